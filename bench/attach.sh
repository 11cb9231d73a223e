#!/usr/bin/env bash
# Attaching a 1 GB file (VUZAZO_BENCH_ATTACH_MB): time and peak memory of the chunked copy, alone and under
# the progress window, beside QFile::copy and cp on the same bytes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VUZAZO_BUILD_DIR:-$top/build}
mb=${VUZAZO_BENCH_ATTACH_MB:-1024}
work=$(mktemp -d "${TMPDIR:-/tmp}/vuzazo-attach-run.XXXXXX")
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench/bench_attach" "$mb" "$work"
head -c $((mb * 1048576)) /dev/urandom >"$work/src"
start=$(date +%s.%N)
/usr/bin/time -f %M -o "$work/rss" cp "$work/src" "$work/dst"
end=$(date +%s.%N)
printf '%-28s %8.2f s %9.1f MB/s %8.1f MB\n' "cp (reference)" "$(echo "$end - $start" | bc -l)" \
    "$(echo "$mb * 1.048576 / ($end - $start)" | bc -l)" "$(echo "$(cat "$work/rss") / 1024" | bc -l)"
