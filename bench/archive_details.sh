#!/usr/bin/env bash
# The detail window on one archive of 10,000 items (and 100,000): first rows, count, and 批量删除 of all of
# them with their documents and pictures. Each run makes its own database in a temporary folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VUZAZO_BUILD_DIR:-$top/build}
for n in 10000 100000; do
    QT_QPA_PLATFORM=offscreen "$build/bench/bench_archive_details" "$n"
done
