"""Times whole headless Profile Scans (depth 300, embedded simulated unit without waits).

Each run is one process: its wall time, its CPU time (user + system, all threads) and its peak resident
set size are taken from the kernel's accounting of the child. With a baseline program, the two programs
run in pairs, interleaved (A B, then B A, ...), with the same seed in separate folders, so both see the
same machine load; each pair's data file must be byte-identical, and its four images and the images
embedded in the two reports must keep to the image rule of image_rule.py (pixels change only along band
boundaries; colours, axes, ticks and texts stay). Instruction counts (callgrind, all threads) do not depend on
the load of the machine and can be added with --instructions.

--floor sets each scan of the new program against a floor for the job on this machine, measured right
after it: starting and ending a process that loads the program's libraries (a `--version` run), plus
drawing the four figures on one thread, as bench_maps times it (renderFourFiguresFiveTimes: warm caches,
no encoding). Compression and writing run on the other core and are left out, so the floor is on the low
side. The ratio printed is the median of the scans' own ratios, which a machine whose speed drifts does not
move as it moves single figures.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import image_rule

ROOT = Path(__file__).resolve().parent.parent
CUSTOMER = "Bench"


def scan(program, folder, seed, wrapper=()):
    """Runs one scan in `folder`; returns (wall s, cpu s, peak RSS MB)."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "config").mkdir(exist_ok=True)
    environment = dict(os.environ, XDG_CONFIG_HOME=str(folder / "config"), QT_QPA_PLATFORM="offscreen")
    command = [*wrapper, str(program), "scan", "--customer", CUSTOMER, "--depth", "300", "--seed", str(seed)]
    with open(folder / "err", "wb") as err:
        start = time.perf_counter()
        child = subprocess.Popen(command, cwd=folder, env=environment, stdout=subprocess.DEVNULL, stderr=err)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"whole_scan: {program} failed:\n{(folder / 'err').read_text()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024


def decoded_images(report, into):
    """The report's images as pdfimages writes them (PNG files, one per image, in page order)."""
    into.mkdir()
    subprocess.run(["pdfimages", "-png", str(report), str(into / "image")], check=True)
    return sorted(into.iterdir())


def compare_outputs(a, b):
    """Differences between the outputs of two scans with the same seed, as texts."""
    problems = []
    if (a / CUSTOMER / f"{CUSTOMER}.csv").read_bytes() != (b / CUSTOMER / f"{CUSTOMER}.csv").read_bytes():
        problems.append(f"{CUSTOMER}.csv differs")
    for name in ["1.png", "2.png", "3.png", "4.png"]:
        problems += image_rule.problems(a / CUSTOMER / name, b / CUSTOMER / name)
    report = f"{CUSTOMER}/{CUSTOMER}.pdf"
    old_images, new_images = decoded_images(a / report, a / "decoded"), decoded_images(b / report, b / "decoded")
    if len(old_images) != len(new_images):
        problems.append("the reports hold different numbers of images")
    for old, new in zip(old_images, new_images):
        problems += image_rule.problems(old, new)
    return problems


def instructions(program, folder):
    """Instructions executed by one scan, all threads, as callgrind counts them."""
    out = folder / "callgrind.out"
    scan(program, folder, 1, ("valgrind", "--tool=callgrind", "--quiet", f"--callgrind-out-file={out}"))
    for line in out.read_text(errors="replace").splitlines():
        if line.startswith("summary:") or line.startswith("totals:"):
            return int(line.split()[1])
    return None


def version_wall(program):
    start = time.perf_counter()
    subprocess.run([str(program), "--version"], check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def drawing_ms(bench_maps):
    """The mean wall time of drawing the four figures in one short bench_maps run (five drawings)."""
    result = subprocess.run([str(bench_maps), "--benchmark_filter=^renderFourFiguresFiveTimes/",
                             "--benchmark_format=json"],
                            check=True, capture_output=True, text=True,
                            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    for entry in json.loads(result.stdout)["benchmarks"]:
        assert entry["time_unit"] == "ms"
        return entry["real_time"]
    sys.exit("whole_scan: bench_maps reported nothing")


def summary(name, runs):
    walls, cpus, rss = zip(*runs)
    return (f"{name}: median wall {statistics.median(walls) * 1000:.1f} ms, "
            f"median CPU {statistics.median(cpus) * 1000:.1f} ms, "
            f"peak RSS median/largest {statistics.median(rss):.1f} / {max(rss):.1f} MB")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("runs", nargs="?", type=int, default=20, help="scans (pairs with a baseline)")
    parser.add_argument("program", nargs="?", default=str(ROOT / "build/release/src/app/survey-form"))
    parser.add_argument("baseline", nargs="?", help="an earlier build to run in pairs with PROGRAM")
    parser.add_argument("--instructions", action="store_true", help="also count instructions (callgrind)")
    parser.add_argument("--floor", action="store_true", help="also set the scan against the job's floor")
    parser.add_argument("--bench-maps", default=str(ROOT / "build/release/bench/maps/bench_maps"),
                        help="the bench_maps program for --floor")
    options = parser.parse_args()

    programs = {"new": Path(options.program).resolve()}
    if options.baseline:
        programs = {"baseline": Path(options.baseline).resolve(), **programs}
    work = Path(tempfile.mkdtemp(prefix="whole-scan-"))
    try:
        load_before = os.getloadavg()
        results = {name: [] for name in programs}
        floors = []
        problems = []
        for i in range(options.runs):
            order = list(programs) if i % 2 == 0 else list(reversed(programs))
            for name in order:
                shutil.rmtree(work / name, ignore_errors=True)
                results[name].append(scan(programs[name], work / name, i))
            if options.floor:
                floors.append((version_wall(programs["new"]) * 1000, drawing_ms(options.bench_maps)))
            if len(programs) == 2:
                problems += [f"run {i}: {p}" for p in compare_outputs(*(work / name for name in programs))]
        load_after = os.getloadavg()

        print(f"whole headless scan, depth 300, {options.runs} {'pairs' if len(programs) == 2 else 'runs'}; "
              f"load average {load_before[0]:.2f} before, {load_after[0]:.2f} after, {os.cpu_count()} cores")
        for name, runs in results.items():
            print("  " + summary(name, runs))
        if len(programs) == 2:
            a, b = (results[name] for name in programs)
            for what, index in (("wall", 0), ("CPU", 1)):
                ratios = [new[index] / old[index] for old, new in zip(a, b)]
                print(f"  new / baseline, median of the pairs' ratios: {what} {statistics.median(ratios):.3f}")
            print("  outputs: " + ("data files byte-identical, images and report images keep to the image rule"
                                   if not problems else "; ".join(problems)))
        if options.floor:
            start = statistics.median(f[0] for f in floors)
            drawing = statistics.median(f[1] for f in floors)
            ratios = [run[0] * 1000 / (f[0] + f[1]) for run, f in zip(results["new"], floors)]
            print(f"  floor, medians of {options.runs}: start and exit {start:.1f} ms (--version) + drawing "
                  f"{drawing:.1f} ms (bench_maps) = {start + drawing:.1f} ms; new scan / floor, median of "
                  f"the scans' own ratios: {statistics.median(ratios):.2f} (from {min(ratios):.2f} to "
                  f"{max(ratios):.2f})")
        if options.instructions:
            for name, program in programs.items():
                count = instructions(program, work / f"{name}-callgrind")
                print(f"  {name}: {count / 1e6:.1f} million instructions (callgrind, all threads)")
        return 1 if problems else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
