"""Times the form window's first paint after the program starts, under a private Xvfb display.

A start counts from the moment the process is started to the moment its window, found by its title, is
viewable and holds painted pixels (an X window that nothing has painted yet reads back as all zeros).
Prints the median over RUNS starts. With --bare, an empty Qt Widgets window (bench_empty_window) is
started in turn with the program, interleaved, on the same display, and the ratio of the medians and the
median of the pairs' ratios are printed too. With --bare-label, the empty window holds one label: a
window that shows any text waits for the font database (the font configuration, the fonts' list, a
matched font), which the empty window never loads.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FORM_TITLE = "Survey Form"
EMPTY_TITLE = "Empty Window"


def window_id(display, title):
    """The id of the viewable window named `title`, or None."""
    result = subprocess.run(["xwininfo", "-display", display, "-name", title], capture_output=True, text=True)
    if "IsViewable" not in result.stdout:
        return None
    for line in result.stdout.splitlines():
        if "Window id:" in line:
            return line.split("Window id:")[1].split()[0]
    return None


def painted(display, window):
    """Whether any pixel of the window is not zero (xwd's dump after its header and colour map)."""
    dump = subprocess.run(["xwd", "-display", display, "-id", window, "-silent"], capture_output=True).stdout
    if len(dump) < 100:
        return False
    header_size = int.from_bytes(dump[0:4], "big")
    colours = int.from_bytes(dump[76:80], "big")
    return any(dump[header_size + 12 * colours:])


def first_paint(command, title, display, environment):
    start = time.perf_counter()
    process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        while True:
            if process.poll() is not None:
                sys.exit(f"window_start: {command[0]} ended before its window was painted")
            window = window or window_id(display, title)
            if window and painted(display, window):
                return time.perf_counter() - start
            time.sleep(0.002)
    finally:
        process.kill()
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="?", type=int, default=10)
    parser.add_argument("program", nargs="?", default=str(ROOT / "build/release/src/app/survey-form"))
    parser.add_argument("--bare", action="store_true", help="also time an empty Qt Widgets window")
    parser.add_argument("--bare-label", action="store_true",
                        help="like --bare, with one label in the empty window")
    parser.add_argument("--empty-window", default=str(ROOT / "build/release/bench/window/bench_empty_window"))
    options = parser.parse_args()

    work = Path(tempfile.mkdtemp(prefix="window-start-"))
    display = f":{200 + os.getpid() % 500}"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1)
        (work / "config").mkdir()
        environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=str(work / "config"))
        environment.pop("QT_QPA_PLATFORM", None)
        cases = {"form": ([options.program], FORM_TITLE)}
        options.bare = options.bare or options.bare_label
        if options.bare:
            cases["empty"] = ([options.empty_window, *(["--label"] if options.bare_label else [])], EMPTY_TITLE)
        times = {name: [] for name in cases}
        for i in range(options.runs):
            for name in (list(cases) if i % 2 == 0 else list(reversed(cases))):
                command, title = cases[name]
                times[name].append(first_paint(command, title, display, environment))
        load = os.getloadavg()[0]
        print(f"first paint after start, {options.runs} runs, load average {load:.2f}, {os.cpu_count()} cores")
        print(f"  form window: median {statistics.median(times['form']) * 1000:.1f} ms")
        if options.bare:
            partner = "empty Qt Widgets window" + (" with one label" if options.bare_label else "")
            print(f"  {partner}: median {statistics.median(times['empty']) * 1000:.1f} ms")
            ratios = [form / empty for form, empty in zip(times["form"], times["empty"])]
            print(f"  form / empty, median of the pairs' ratios: {statistics.median(ratios):.2f}")
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
