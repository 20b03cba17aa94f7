#!/usr/bin/env python3
"""Runs translate-toolkit's pofilter over pairs of texts and prints what it found.

Input (argument 1): a JSON file, a list of {"id", "source", "dest"} with the
texts as the record table holds them (a line break is the four characters
backslash r backslash n). The pairs go into a PO file, one unit per pair with
the ID as its context and every escaped line break as a real one. Output on
standard output: a JSON object mapping each ID to the sorted names of the
pofilter tests that failed for it.
"""

import json
import os
import subprocess
import sys
import tempfile

from translate.storage import po as pofile

ESCAPED_BREAK = "\\r\\n"

# The tests that have a counterpart among the translation checks. Mnemonics
# run apart: only a checker with '&' as its accelerator marker counts them,
# and --kde is the one that has no other effect on that test.
PLAIN_TESTS = ["printf", "startwhitespace", "endwhitespace", "newlines", "endpunc", "untranslated", "unchanged"]
ACCELERATOR_TESTS = ["accelerators"]


def write_po(pairs, path):
    store = pofile.pofile()
    for pair in pairs:
        unit = store.addsourceunit(pair["source"].replace(ESCAPED_BREAK, "\n"))
        unit.setcontext(pair["id"])
        unit.target = pair["dest"].replace(ESCAPED_BREAK, "\n")
    with open(path, "wb") as out:
        out.write(bytes(store))


def run_pofilter(po_path, out_path, tests, extra):
    args = ["pofilter", "--progress=none", "--errorlevel=traceback"] + extra
    for test in tests:
        args += ["-t", test]
    subprocess.run(args + [po_path, out_path], check=True)
    if not os.path.exists(out_path):
        return {}
    with open(out_path, "rb") as handle:
        store = pofile.pofile(handle.read())
    found = {}
    for unit in store.units:
        if unit.isheader():
            continue
        found.setdefault(unit.getcontext(), set()).update(unit.geterrors().keys())
    return found


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        pairs = json.load(handle)
    with tempfile.TemporaryDirectory() as tmp:
        po_path = os.path.join(tmp, "pairs.po")
        write_po(pairs, po_path)
        found = run_pofilter(po_path, os.path.join(tmp, "plain.po"), PLAIN_TESTS, [])
        for key, tests in run_pofilter(po_path, os.path.join(tmp, "accel.po"), ACCELERATOR_TESTS, ["--kde"]).items():
            found.setdefault(key, set()).update(tests)
    json.dump({key: sorted(tests) for key, tests in found.items()}, sys.stdout, ensure_ascii=False, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
