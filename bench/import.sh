#!/usr/bin/env bash
# Spreadsheet import: 100,000 rows of an .xlsx into the staging table beside sqlite3 .import of the same csv,
# then verification into the demo catalogue of 1,000,000 archives (on a copy of its database).
# Usage: bench/import.sh [INSTALL_DIR] — without it the demo archive room is made once (see lib/).
set -euo pipefail
if [ $# -ge 1 ]; then
    top=$(cd "$(dirname "$0")/.." && pwd)
    build=${VUZAZO_BUILD_DIR:-$top/build}
    install=$1
else
    BENCH_DETAILS=${BENCH_DETAILS:-0}
    source "$(dirname "$0")/lib/demo-database.sh"
    install=$data/install
fi
QT_QPA_PLATFORM=offscreen "$build/bench/bench_import" "$install" --rows "${BENCH_ROWS:-100000}"
