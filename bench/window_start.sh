#!/bin/sh
# Measures how long the form window takes to become visible after the program starts, under a private
# Xvfb display. Prints the median over RUNS starts.
# Usage: bench/window_start.sh [RUNS] [PROGRAM]
set -eu
root="$(cd "$(dirname "$0")/.." && pwd)"
runs="${1:-10}"
program="${2:-$root/build/release/src/app/survey-form}"
work="$(mktemp -d)"
display=":$((200 + $$ % 500))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
mkdir -p "$work/config"
i=0
while [ "$i" -lt "$runs" ]; do
    start=$(date +%s.%N)
    DISPLAY="$display" XDG_CONFIG_HOME="$work/config" "$program" >/dev/null 2>&1 &
    pid=$!
    until DISPLAY="$display" xwininfo -name 'Survey Form' 2>/dev/null | grep -q 'IsViewable'; do
        sleep 0.01
    done
    end=$(date +%s.%N)
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    echo "$start $end" | awk '{ printf "%.3f\n", $2 - $1 }' >>"$work/times"
    i=$((i + 1))
done
median=$(sort -n "$work/times" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "form window visible after start, $runs runs: median ${median} s"
