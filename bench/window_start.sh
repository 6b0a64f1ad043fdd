#!/bin/sh
# Times the form window's first paint after the program starts (private Xvfb display): the median over
# RUNS starts. --bare also starts an empty Qt Widgets window in turn with it and prints the ratio;
# --bare-label the same window holding one label (text needs the font database, an empty window does not).
# Usage: bench/window_start.sh [--bare | --bare-label] [RUNS] [PROGRAM]
exec /usr/bin/python3 "$(dirname "$0")/window_start.py" "$@"
