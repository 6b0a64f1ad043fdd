#!/bin/sh
# Runs headless scans with two builds for seeds 1 to 5 and depths 2, 300 and 10000 and compares what they
# leave behind: the console output, the data file, the four maps and the report's images (decoded, under the
# image rule of image_rule.py: pixels may change only within 2 px of a band boundary of the old image, the
# colours of solid areas stay the same set, and axes, ticks and texts stay pixel for pixel), the report's
# text, and the archive's entry names and the data file's CRC. Each run has its own empty working folder and
# a private HOME and XDG folders, so both use the embedded settings. Prints one line per case; exits 1 on
# any difference.
# The console and the report print the time of the scan: lines with a date or a clock time are left out
# of the comparison of those texts, and the archive's images and report are compared by name only (their
# content is compared as the folder's maps and the report's text and images).
# Usage: bench/compare_builds.sh OLD_PROGRAM NEW_PROGRAM
set -u
[ $# -eq 2 ] || { echo "usage: $0 OLD_PROGRAM NEW_PROGRAM" >&2; exit 2; }
old=$(realpath "$1") new=$(realpath "$2")
work=$(mktemp -d) || exit 2
trap 'rm -rf "$work"' EXIT
customer=Compare

untimed() { grep -Ev '[0-9]{4}-[0-9]{2}-[0-9]{2}|[0-9]{1,2}:[0-9]{2}:[0-9]{2}'; }

scan() { # program folder seed depth
    mkdir -p "$2/home"
    (cd "$2" && HOME="$2/home" XDG_CONFIG_HOME="$2/home/config" XDG_STATE_HOME="$2/home/state" \
        XDG_DATA_HOME="$2/home/data" XDG_CACHE_HOME="$2/home/cache" QT_QPA_PLATFORM=offscreen \
        "$1" scan --customer "$customer" --depth "$4" --seed "$3" >console.out 2>errors.txt) ||
        { echo "scan failed: $1 (seed $3, depth $4)"; cat "$2/errors.txt"; return 1; }
    untimed <"$2/console.out" >"$2/console.txt"
    report="$2/$customer/$customer.pdf"
    pdftotext -layout "$report" - | untimed >"$2/report.txt"
    mkdir "$2/images" && pdfimages -png "$report" "$2/images/image"
    /usr/bin/python3 -c 'import sys, zipfile
for entry in zipfile.ZipFile(sys.argv[1]).infolist():
    print(entry.filename, format(entry.CRC, "08x") if entry.filename.endswith(".csv") else "")' \
        "$2/$customer.zip" >"$2/archive.txt"
}

failed=0
for seed in 1 2 3 4 5; do
    for depth in 2 300 10000; do
        case=$work/$seed-$depth
        scan "$old" "$case/old" "$seed" "$depth" && scan "$new" "$case/new" "$seed" "$depth" ||
            { failed=1; continue; }
        differences=
        for file in console.txt "$customer/$customer.csv" report.txt archive.txt; do
            cmp -s "$case/old/$file" "$case/new/$file" || differences="$differences $file"
        done
        for file in $customer/1.png $customer/2.png $customer/3.png $customer/4.png $(cd "$case/old" && ls images/*); do
            [ -f "$case/new/$file" ] && /usr/bin/python3 "$(dirname "$0")/image_rule.py" "$case/old/$file" \
                "$case/new/$file" >>"$case/image-rule.txt" || differences="$differences $file"
        done
        [ "$(ls "$case/old/images")" = "$(ls "$case/new/images")" ] || differences="$differences report-images"
        if [ -z "$differences" ]; then
            echo "seed $seed depth $depth: same (images within the image rule)"
        else
            echo "seed $seed depth $depth: DIFFERENT:$differences"
            sed 's|^.*/\(new/\)|    |' "$case/image-rule.txt" 2>/dev/null
            failed=1
        fi
    done
done
exit $failed
