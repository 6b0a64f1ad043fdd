#!/bin/sh
# Times the form window's first paint after the program starts (private Xvfb display): the median over
# RUNS starts. --bare also starts an empty Qt Widgets window in turn with it and prints the ratio.
# Usage: bench/window_start.sh [--bare] [RUNS] [PROGRAM]
exec /usr/bin/python3 "$(dirname "$0")/window_start.py" "$@"
