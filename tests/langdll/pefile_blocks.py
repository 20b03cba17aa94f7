#!/usr/bin/env python3
"""Reads a language DLL with pefile, independently of the project's reader.

Prints the image checksum as written and as pefile computes it, then one line
per RT_STRING resource: block name, language and the data bytes in hex.
Exit status 1 when pefile cannot parse the file or reports a warning.
"""
import sys

import pefile


def main(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(
        directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    # A resource-only module has no entry point (AddressOfEntryPoint 0), which
    # pefile mentions; that is expected and not a fault of the layout.
    warnings = [w for w in pe.get_warnings() if "AddressOfEntryPoint" not in w]
    if warnings:
        print("\n".join(warnings), file=sys.stderr)
        return 1
    print("checksum %d %d" % (pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum()))
    root = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for type_entry in (root.entries if root else []):
        if type_entry.id != pefile.RESOURCE_TYPE["RT_STRING"]:
            continue
        for name_entry in type_entry.directory.entries:
            for lang_entry in name_entry.directory.entries:
                data = lang_entry.data.struct
                raw = pe.get_data(data.OffsetToData, data.Size)
                print("block %d %d %s" % (name_entry.id, lang_entry.id, raw.hex()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
