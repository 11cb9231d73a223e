#!/usr/bin/env bash
# The report chooser on a 100,000-row archive list: first page of the preview, the whole PDF beside
# QPdfWriter, the .xlsx export and the peak memory.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VUZAZO_BUILD_DIR:-$top/build}
QT_QPA_PLATFORM=offscreen "$build/bench/bench_chooser" "${BENCH_CHOOSER_ROWS:-100000}"
