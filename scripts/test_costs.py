#!/usr/bin/env python3
"""Measures the processor seconds of every CTest entry of a test build and
writes the table CTest orders a fresh build folder's run by (cmake/test_costs.txt,
read by cmake/TavTestSuites.cmake).

    scripts/test_costs.py BUILD_DIR [-j JOBS] [--min SECONDS] [-R REGEX --out FILE]

A folder CTest has already run orders by its own timings; a fresh one (CI's)
has none and would start the tests in the order they were added, so a long
entry could start near the end and run alone on few processors. Processor
time rather than the time on the wall: on two processors the tests share
them, and what decides the end is how much work is left, not how long an
entry took beside others on this machine. Entries under --min seconds
(default 1) are left out; they fill in wherever they start."""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys

parser = argparse.ArgumentParser()
parser.add_argument("build")
parser.add_argument("-j", "--jobs", type=int, default=4)
parser.add_argument("--min", type=float, default=1.0)
parser.add_argument("-R", "--regex", help="only the entries CTest's -R picks (to look, not to write the table)")
parser.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake",
                                                    "test_costs.txt"))
args = parser.parse_args()

listing = json.loads(subprocess.check_output(["ctest", "--show-only=json-v1"] + (["-R", args.regex] if args.regex else []),
                                           cwd=args.build))
entries = []
for test in listing["tests"]:
    env = dict(os.environ)
    cwd = args.build
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            for pair in prop["value"]:
                key, value = pair.split("=", 1)
                env[key] = value
        elif prop["name"] == "WORKING_DIRECTORY":
            cwd = prop["value"]
    if "command" in test:
        entries.append((test["name"], test["command"], env, cwd))


def run(entry):
    name, command, env, cwd = entry
    proc = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    return name, usage.ru_utime + usage.ru_stime, status


costs = []
failed = []
with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
    for name, seconds, status in pool.map(run, entries):
        costs.append((name, seconds))
        if status != 0:
            failed.append(name)
if failed:
    # A failing entry's time says little about a passing one's.
    print("test_costs.py: failed, table not written: " + " ".join(failed), file=sys.stderr)
    sys.exit(1)
costs.sort(key=lambda c: (-c[1], c[0]))
with open(args.out, "w") as out:
    out.write("# CTest entry and its processor seconds under the sanitizers, written by scripts/test_costs.py\n")
    for name, seconds in costs:
        if seconds >= args.min:
            out.write(f"{name} {seconds:.1f}\n")
total = sum(s for _, s in costs)
print(f"test_costs.py: {len(costs)} entries, {total / 60:.1f} processor minutes; {args.out}")
