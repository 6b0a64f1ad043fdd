#!/bin/sh
# Times whole headless Profile Scans (depth 300, embedded simulated unit without waits): median wall and CPU
# time and peak resident set size. With a BASELINE build, runs it in interleaved pairs with PROGRAM and checks
# that both write the same data file and images. --instructions adds callgrind's instruction counts.
# Usage: bench/whole_scan.sh [--instructions] [RUNS] [PROGRAM] [BASELINE]
exec /usr/bin/python3 "$(dirname "$0")/whole_scan.py" "$@"
