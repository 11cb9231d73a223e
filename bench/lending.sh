#!/usr/bin/env bash
# The lending and detail queries on the demo archive room of 1,000,000 archives (made once under
# $VUZAZO_BENCH_DIR), beside the sqlite3 shell's time for the same statements.
set -euo pipefail
source "$(dirname "$0")/lib/demo-database.sh"
db=$data/install/Database/vuzazo.db
echo "database: $(du -h "$db" | cut -f1), $(sqlite3 "$db" 'SELECT COUNT(*) FROM QN_ARCHIVE_DETAIL_TABLE') detail items," \
    "$(sqlite3 "$db" 'SELECT COUNT(*) FROM QN_ARCHIVE_LEND_TABLE') lendings"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_lending" "$data/install"

shell_time() { # best of three; the statement's own run time as the shell reports it
    local best=""
    for _ in 1 2 3; do
        t=$(printf '.timer on\n%s\n' "$1" | sqlite3 "$db" | grep -a -o 'Run Time: real [0-9.]*' |
            awk '{s+=$4} END {printf "%.1f", s*1000}')
        if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    done
    echo "$best"
}
row() { printf "sqlite3                 %-34s %8.1f ms\n" "$1" "$(shell_time "$2")"; }
today=$(date +%Y-%m-%d)
from="FROM QN_ARCHIVE_LEND_TABLE A,QN_ARCHIVE_MASTER_TABLE B WHERE (A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID)"
overdue="(A.RETURN_DATE IS NULL) AND (A.RETURN_LIMIT_DATE < '$today')"
row "overdue reminder, count" "SELECT COUNT(A.ARCHIVE_RECORD_ID) $from AND $overdue;"
row "overdue, first rows" "SELECT A.*,B.ARCHIVE_ID,B.ARCHIVE_NAME,B.ARCHIVE_TYPE_ID $from AND $overdue ORDER BY A.LEND_ID LIMIT 50;"
number=$(sqlite3 "$db" "SELECT ARCHIVE_ID FROM QN_ARCHIVE_MASTER_TABLE ORDER BY ARCHIVE_RECORD_ID LIMIT 1 OFFSET 500000")
d="SELECT A.*,B.ARCHIVE_TYPE_ID FROM QN_ARCHIVE_DETAIL_TABLE A,QN_ARCHIVE_MASTER_TABLE B WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID"
c="SELECT COUNT(*), TOTAL(A.DETAIL_NUMBER_FIELD1) FROM QN_ARCHIVE_DETAIL_TABLE A,QN_ARCHIVE_MASTER_TABLE B WHERE A.ARCHIVE_RECORD_ID = B.ARCHIVE_RECORD_ID"
for cond in "B.ARCHIVE_ID = '$number'|archive number =" "A.DETAIL_ARCHIVE_ID = '0003'|item number = '0003'" \
    "A.DETAIL_ARCHIVE_NAME LIKE '%纪要%'|item name LIKE '%纪要%'" \
    "A.DETAIL_ARCHIVE_NAME LIKE '%没有这样的名称%'|item name LIKE '%没有%'"; do
    w=${cond%%|*}
    label=${cond#*|}
    row "$label, first rows" "$d AND ($w) ORDER BY A.DETAIL_ARCHIVE_ID LIMIT 50;"
    row "$label, count" "$c AND ($w);"
done
