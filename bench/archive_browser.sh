#!/usr/bin/env bash
# The archive browser on the demo archive room of 1,000,000 archives (made once under $VUZAZO_BENCH_DIR), beside
# the sqlite3 shell's time for the same statements. The batches run on a copy of the database.
set -euo pipefail
source "$(dirname "$0")/lib/demo-database.sh"
db=$data/install/Database/vuzazo.db
echo "database: $(du -h "$db" | cut -f1)"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_archive_browser" "$data/install"

shell_time() { # best of three; the statement's own run time as the shell reports it
    local best=""
    for _ in 1 2 3; do
        t=$(printf '.timer on\n%s\n' "$1" | sqlite3 "$db" | grep -a -o 'Run Time: real [0-9.]*' |
            awk '{s+=$4} END {printf "%.1f", s*1000}')
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
row() { printf "sqlite3       %-40s %8.1f ms\n" "$1" "$(shell_time "$2")"; }
t="SELECT * FROM QN_ARCHIVE_MASTER_TABLE"
row "whole catalogue, first 50 rows" "$t ORDER BY ARCHIVE_ID LIMIT 50;"
row "whole catalogue, count" "SELECT COUNT(*), TOTAL(NUMBER_FIELD1) FROM QN_ARCHIVE_MASTER_TABLE;"
row "branch 001, first 50 rows" "$t WHERE +ARCHIVE_TYPE_ID GLOB '001*' ORDER BY ARCHIVE_ID LIMIT 50;"
row "branch 001001001001, first 50 rows" "$t WHERE +ARCHIVE_TYPE_ID GLOB '001001001001*' ORDER BY ARCHIVE_ID LIMIT 50;"
for c in ARCHIVE_NAME TEXT_FIELD3 TEXT_FIELD4 DATE_FIELD1 TEXT_FIELD1 TEXT_FIELD2 DATE_FIELD2 TEXT_NOTE; do
    row "branch 001 by $c, first 50 rows" "$t WHERE +ARCHIVE_TYPE_ID GLOB '001*' ORDER BY $c LIMIT 50;"
done
row "LIKE '%财务%', first 50 rows" "$t WHERE (ARCHIVE_NAME LIKE '%财务%') ORDER BY ARCHIVE_ID LIMIT 50;"
row "LIKE '%财务%', count" "SELECT COUNT(*), TOTAL(NUMBER_FIELD1) FROM QN_ARCHIVE_MASTER_TABLE WHERE (ARCHIVE_NAME LIKE '%财务%');"

# The batches change the database: they run on a copy.
copy=$data/batch-copy
rm -rf "$copy"
cp -r "$data/install" "$copy"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_archive_browser" "$copy" --batch | grep -E 'batch|peak'
rm -rf "$copy"
