#!/usr/bin/env python3
"""Paired whole-process runs: ours (A) and a reference tool (B) in turn.

Usage: paired.py LABEL GOAL RUNS -- A_COMMAND ... --vs B_COMMAND ...

Each command runs as a child process with its output thrown away, one
warm-up pair first, then RUNS pairs A B A B ... The CPU time of a run is the
child's user plus system time as the kernel accounts it (wait4), which a
machine's speed drifts over a pair affect alike; the ratio is taken pair by
pair and its median printed beside the medians of both commands. GOAL is the
largest ratio that passes ("-" for a row that only reports). A run that exits
non-zero makes the row FAILED: a timing of a refusal means nothing.

Prints one table row: label, ours ms, reference ms, ratio, goal, verdict.
"""
import os
import statistics
import subprocess
import sys


def run(cmd):
    with open(os.devnull, "wb") as null:
        proc = subprocess.Popen(cmd, stdout=null, stderr=null)
        _, status, usage = os.wait4(proc.pid, 0)
    code = os.waitstatus_to_exitcode(status)
    return code, (usage.ru_utime + usage.ru_stime) * 1000.0, usage.ru_maxrss


def main(argv):
    if len(argv) < 6 or argv[3] != "--" or "--vs" not in argv:
        sys.stderr.write(__doc__)
        return 2
    label, goal, runs = argv[0], argv[1], int(argv[2])
    split = argv.index("--vs")
    a, b = argv[4:split], argv[split + 1:]
    a_ms, b_ms, ratios = [], [], []
    for i in range(runs + 1):
        code_a, ta, _ = run(a)
        code_b, tb, _ = run(b)
        if code_a != 0 or code_b != 0:
            which = " ".join(a) if code_a != 0 else " ".join(b)
            print(f"{label:<34} FAILED (exit status {code_a or code_b}: {which})")
            return 1
        if i == 0:
            continue  # warm-up: page cache, dynamic loader
        a_ms.append(ta)
        b_ms.append(tb)
        ratios.append(ta / tb if tb > 0 else float("inf"))
    ratio = statistics.median(ratios)
    verdict = "-"
    if goal != "-":
        verdict = "ok" if ratio <= float(goal) else "MISSED"
    print(f"{label:<34} {statistics.median(a_ms):9.1f} {statistics.median(b_ms):9.1f} "
          f"{ratio:8.3f} {'<= ' + goal if goal != '-' else '-':>8} {verdict:>7}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
