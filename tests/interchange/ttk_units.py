#!/usr/bin/env python3
"""Reads a PO or XLIFF file with translate-toolkit and prints its units as
JSON: id (PO msgctxt, XLIFF trans-unit id), source, target, fuzzy. XLIFF
character placeholders are printed as <ph:CTYPE> so the caller sees which
ones translate-toolkit kept. With a second file name the store is also saved
there, which is translate-toolkit writing the file."""
import json
import sys

from translate.storage import factory


def xliff_text(rich):
    out = []
    if not rich:
        return ""
    for node in rich[0].flatten():
        xml = getattr(node, "xml_node", None)
        if xml is not None and xml.tag.endswith("}ph"):
            out.append("<ph:%s>" % xml.get("ctype"))
        else:
            out.append(str(node))
    return "".join(out)


def main():
    store = factory.getobject(sys.argv[1])
    is_po = sys.argv[1].endswith((".po", ".pot"))
    units = []
    for unit in store.units:
        if unit.isheader():
            continue
        if is_po:
            units.append({"id": unit.getcontext(), "source": unit.source,
                          "target": unit.target or "", "fuzzy": unit.isfuzzy()})
        else:
            units.append({"id": unit.xmlelement.get("id"),
                          "source": xliff_text(unit.rich_source),
                          "target": xliff_text(unit.rich_target) if unit.target else "",
                          "fuzzy": unit.isfuzzy()})
    json.dump({"units": units}, sys.stdout, ensure_ascii=True)
    if len(sys.argv) > 2:
        store.savefile(sys.argv[2])


if __name__ == "__main__":
    main()
