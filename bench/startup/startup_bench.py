#!/usr/bin/env python3
"""Time to a ready editor: quorvel against a minimal web-view program.

    bench/startup/startup_bench.py [--build build] [--runs 10] [--cpus 2-3]
                                   [--display :81] [--mode existing|first|both]

Both programs run under one virtual X server (Xvfb, 1400x900x24), pinned to
the same cores, alternating run by run so that both see the same load. Each
run is timed from its start until it has exited; `quorvel --quit-after-load`
quits as soon as the editor page has loaded, the yardstick program
(minimal_webview) as soon as its small page has.

Modes:
  existing  a profile made once beforehand, as a returning user starts it;
  first     a fresh profile for every run (the first start, with its relaunch
            after the language choice); the yardstick gets fresh folders too.

Two ratios of medians: "ready", the time from the process's start until the
page has loaded (as each program reports it), and "wall", the whole run until
the process has exited. Every run has its own XDG_RUNTIME_DIR. The phases
each program reports ("Start-up phases: ..." on its verbose output) are summed
up as medians. The last line is the benchmark's row:
  startup  existing ready <r>x wall <w>x (...)  first ready <r>x wall <w>x (...)
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PHASES = re.compile(
    r"Start-up phases: set-up (\S+) s, page load (\S+) s, first paint at (\S+) s, "
    r"loaded at (\S+) s")
# A hang guard for one run, not a speed limit.
RUN_LIMIT_S = 120


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def start_xvfb(display):
    """A virtual X server: on `display` when given, else the first free one.
    It must not reset between two runs (when the last client leaves), since
    it refuses the next run's program while it does."""
    if display:
        proc = subprocess.Popen(
            ["Xvfb", display, "-screen", "0", "1400x900x24", "-nolisten", "tcp", "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        name = display
    else:
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1400x900x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            proc.kill()
            sys.exit("startup_bench: Xvfb did not start")
        name = ":" + number
    # Ready once a client can connect.
    for _ in range(100):
        if subprocess.run(["xdotool", "getdisplaygeometry"], env=dict(os.environ, DISPLAY=name),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return proc, name
        if proc.poll() is not None:
            break
        time.sleep(0.1)
    proc.kill()
    sys.exit("startup_bench: Xvfb on %s did not come up" % name)


def profile_env(display, root):
    env = {k: v for k, v in os.environ.items()
           if not k.startswith("XDG_") and k not in ("QUORVEL_RESOURCES", "QUORVEL_VERBOSE")}
    for name in ("cache", "data", "config", "runtime"):
        os.makedirs(os.path.join(root, name), mode=0o700, exist_ok=True)
    env.update({
        "DISPLAY": display,
        "HOME": root,
        "XDG_CACHE_HOME": os.path.join(root, "cache"),
        "XDG_DATA_HOME": os.path.join(root, "data"),
        "XDG_CONFIG_HOME": os.path.join(root, "config"),
        "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
    })
    return env


def fresh_runtime(env, root):
    runtime = tempfile.mkdtemp(prefix="runtime-", dir=root)
    os.chmod(runtime, 0o700)
    env = dict(env)
    env["XDG_RUNTIME_DIR"] = runtime
    return env, runtime


def timed_run(argv, env, cpus):
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    started = time.monotonic()
    proc = subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, timeout=RUN_LIMIT_S)
    elapsed = time.monotonic() - started
    errors = proc.stderr.decode("utf-8", "replace")
    if proc.returncode != 0:
        sys.exit("startup_bench: %s exited with %d:\n%s" % (argv[-1], proc.returncode, errors))
    phases = None
    for match in PHASES.finditer(errors):
        phases = match.groups()
    return elapsed, phases


def median_phase(runs, index):
    values = [float(p[index]) for _, p in runs if p and p[index] != "?"]
    return "%.3f" % statistics.median(values) if values else "?"


def describe(label, runs):
    times = [t for t, _ in runs]
    return ("  %-8s median %.3f s (min %.3f, max %.3f); phases (median): set-up %s s, "
            "page load %s s, first paint at %s s, loaded at %s s" % (
                label, statistics.median(times), min(times), max(times),
                median_phase(runs, 0), median_phase(runs, 1), median_phase(runs, 2),
                median_phase(runs, 3)))


def bench(mode, args, display, work):
    quorvel = os.path.join(args.build, "quorvel")
    minimal = os.path.join(args.build, "bench", "minimal_webview")
    page = os.path.join(HERE, "small-page.html")
    shared = os.path.join(work, mode)
    env = profile_env(display, shared)
    if mode == "existing":
        # The profile a returning user has: made by one start beforehand.
        timed_run([quorvel, "--quit-after-load"], fresh_runtime(env, shared)[0], args.cpus)
        timed_run([minimal, page], fresh_runtime(env, shared)[0], args.cpus)

    runs = {"quorvel": [], "minimal": []}
    for i in range(args.runs):
        # Alternating, and each side first in turn.
        order = ["quorvel", "minimal"] if i % 2 == 0 else ["minimal", "quorvel"]
        for side in order:
            if mode == "first":
                root = os.path.join(work, "first-%s-%d" % (side, i))
                run_env = profile_env(display, root)
            else:
                root = shared
                run_env, _ = fresh_runtime(env, shared)
            run_env["QUORVEL_VERBOSE"] = "1"
            argv = [quorvel, "--quit-after-load"] if side == "quorvel" else [minimal, page]
            runs[side].append(timed_run(argv, run_env, args.cpus))
            if mode == "first":
                shutil.rmtree(root, ignore_errors=True)
    return runs


def ready_times(runs):
    return [float(p[3]) for _, p in runs if p and p[3] != "?"]


def ratios(runs):
    wall = statistics.median(t for t, _ in runs["quorvel"]) / statistics.median(
        t for t, _ in runs["minimal"])
    ready_q, ready_m = ready_times(runs["quorvel"]), ready_times(runs["minimal"])
    ready = (statistics.median(ready_q) / statistics.median(ready_m)
             if ready_q and ready_m else float("nan"))
    return ready, wall


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--cpus", default="2-3", help="cores both sides are pinned to ('' for none)")
    parser.add_argument("--display", default="", help="display for Xvfb (default: a free one)")
    parser.add_argument("--mode", choices=["existing", "first", "both"], default="both")
    args = parser.parse_args()
    for program in (os.path.join(args.build, "quorvel"),
                    os.path.join(args.build, "bench", "minimal_webview")):
        if not os.access(program, os.X_OK):
            sys.exit("startup_bench: %s is not built (cmake --build %s --target quorvel "
                     "minimal_webview)" % (program, args.build))

    modes = ["existing", "first"] if args.mode == "both" else [args.mode]
    xvfb, display = start_xvfb(args.display)
    work = tempfile.mkdtemp(prefix="quorvel-startup-bench-")
    results = {}
    try:
        print("start-up: %d runs each, alternating, cores %s, display %s; load average %s" % (
            args.runs, args.cpus or "any", display, load_average()))
        for mode in modes:
            runs = bench(mode, args, display, work)
            results[mode] = runs
            ready, wall = ratios(runs)
            print("%s profile: quorvel / minimal = %.2fx to a ready page, %.2fx to the end" % (
                mode, ready, wall))
            print(describe("quorvel", runs["quorvel"]))
            print(describe("minimal", runs["minimal"]))
        print("load average after: %s" % load_average())
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)

    row = "startup"
    for mode in modes:
        runs = results[mode]
        ready, wall = ratios(runs)
        row += "  %s ready %.2fx wall %.2fx (quorvel %.3f/%.3f s, minimal %.3f/%.3f s)" % (
            mode, ready, wall, statistics.median(ready_times(runs["quorvel"]) or [float("nan")]),
            statistics.median(t for t, _ in runs["quorvel"]),
            statistics.median(ready_times(runs["minimal"]) or [float("nan")]),
            statistics.median(t for t, _ in runs["minimal"]))
    print(row)


if __name__ == "__main__":
    main()
