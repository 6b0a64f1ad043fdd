#!/bin/sh
# Times whole headless Profile Scans (depth 300, embedded simulated unit without waits) and prints the
# median wall time and the median and largest peak resident set size.
# Usage: bench/whole_scan.sh [RUNS] [PROGRAM]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-20}"
program="${2:-$root/build/release/src/app/survey-form}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/config"
cd "$work"
i=0
while [ "$i" -lt "$runs" ]; do
    XDG_CONFIG_HOME="$work/config" /usr/bin/time -f "%e %M" -o "$work/time.$i" \
        "$program" scan --customer Bench --depth 300 --seed "$i" >/dev/null 2>"$work/err.$i" || {
        echo "whole_scan: run $i failed:" >&2
        cat "$work/err.$i" >&2
        exit 1
    }
    i=$((i + 1))
done
wall=$(cat "$work"/time.* | awk '{ print $1 }' | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
rss=$(cat "$work"/time.* | awk '{ print $2 }' | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f %.1f", v[int((NR + 1) / 2)] / 1024, v[NR] / 1024 }')
echo "whole headless scan, $runs runs: median wall ${wall} s; peak RSS median/largest ${rss% *} / ${rss#* } MB"
