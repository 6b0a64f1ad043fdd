#!/bin/sh
# Runs headless scans (depth 300, seeds 1 to 5) and times compressing their figures at each level and row
# filter, as the PNG files and as the report's image streams (bench_compression): the CPU time of one
# thread per case, and the kilobytes all twenty figures come to.
# Usage: bench/image_compression.sh [PROGRAM [BENCH_COMPRESSION]] [-- BENCHMARK OPTIONS]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$root/build/release/src/app/survey-form"
bench="$root/build/release/bench/maps/bench_compression"
[ $# -gt 0 ] && [ "$1" != -- ] && { program=$(realpath "$1"); shift; }
[ $# -gt 0 ] && [ "$1" != -- ] && { bench=$(realpath "$1"); shift; }
[ $# -gt 0 ] && [ "$1" = -- ] && shift
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for seed in 1 2 3 4 5; do
    mkdir -p "$work/$seed/config"
    (cd "$work/$seed" && XDG_CONFIG_HOME="$work/$seed/config" QT_QPA_PLATFORM=offscreen \
        "$program" scan --customer Bench --depth 300 --seed "$seed" >/dev/null)
done
QT_QPA_PLATFORM=offscreen "$bench" "$@" "$work"/*/Bench/[1-4].png
