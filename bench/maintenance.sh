#!/usr/bin/env bash
# The maintenance procedures (backup, restore, removal of 100,000 archives, packing, check, rebuild) on a copy of
# the demo archive room of 1,000,000 archives, beside the sqlite3 shell and pigz doing the same work on another
# copy: `.backup` then `pigz -1 -p 2` of the snapshot, VACUUM after the same removal, integrity_check.
set -euo pipefail
source "$(dirname "$0")/lib/demo-database.sh"
db=$data/install/Database/vuzazo.db
echo "database: $(du -h "$db" | cut -f1), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
work=$(mktemp -d "${TMPDIR:-/tmp}/vuzazo-maintenance.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The procedures change the database: they run on a copy.
cp -r "$data/install" "$work/install"
QT_QPA_PLATFORM=offscreen /usr/bin/time -f "vuzazo  whole run: %e s, %M KB peak" \
    "$build/bench/bench_maintenance" "$work/install" "$work/run" 2>&1
rm -rf "$work/install" "$work/run"

now() { date +%s.%N; }
secs() { echo "$(now) - $1" | bc -l; }
shell_row() { printf "shell   %-34s %9.2f s  %s\n" "$1" "$2" "${3:-}"; }
copy=$work/shell.db
cp "$db" "$copy"
start=$(now)
sqlite3 "$copy" ".backup '$work/snap.db'"
t_backup=$(secs "$start")
start=$(now)
pigz -1 -p 2 -c "$work/snap.db" >"$work/snap.db.gz"
t_pigz=$(secs "$start")
shell_row "sqlite3 .backup" "$t_backup"
shell_row "pigz -1 -p 2 of the snapshot" "$t_pigz" "$(du -m "$work/snap.db.gz" | cut -f1) MB"
shell_row "both" "$(echo "$t_backup + $t_pigz" | bc -l)"
rm -f "$work/snap.db" "$work/snap.db.gz"
start=$(now)
sqlite3 "$copy" "PRAGMA integrity_check;" >/dev/null
shell_row "sqlite3 integrity_check" "$(secs "$start")"
# The same removal in plain SQL, then VACUUM.
start=$(now)
sqlite3 "$copy" <<'SQL'
BEGIN;
DELETE FROM QN_ARCHIVE_MASTER_TABLE WHERE ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE
    WHERE ARCHIVE_TYPE_ID GLOB '001*' ORDER BY ARCHIVE_RECORD_ID LIMIT 100000);
DELETE FROM QN_ARCHIVE_DETAIL_TABLE WHERE NOT(ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE));
DELETE FROM QN_ARCHIVE_LEND_TABLE WHERE NOT(ARCHIVE_RECORD_ID IN (SELECT ARCHIVE_RECORD_ID FROM QN_ARCHIVE_MASTER_TABLE));
COMMIT;
SQL
shell_row "sqlite3 DELETE of the same archives" "$(secs "$start")"
start=$(now)
sqlite3 "$copy" "VACUUM;"
shell_row "sqlite3 VACUUM" "$(secs "$start")" "file now $(du -m "$copy" | cut -f1) MB"
