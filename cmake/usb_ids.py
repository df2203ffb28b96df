#!/usr/bin/env python3
"""Turns the public USB ID list (usb.ids) into a C++ table of product names.

Only the vendor/product section is read: a vendor line is four hex digits, two spaces and a
name; its product lines follow, each indented by one tab. Interface lines (two tabs) and the
later sections (C, AT, HID, L, ...) are skipped. Names are written as octal escapes where not
plain ASCII, so the table compiles the same with every compiler and source charset.
"""
import re
import sys

VENDOR = re.compile(r"^([0-9a-fA-F]{4})  (.*)$")
PRODUCT = re.compile(r"^\t([0-9a-fA-F]{4})  (.*)$")
SECTION = re.compile(r"^[A-Z]")


def read_products(path):
    products = {}
    vendor = None
    with open(path, "rb") as f:
        for raw in f:
            try:
                line = raw.decode("utf-8")
            except UnicodeDecodeError:
                # Old copies of the list held a few Latin-1 names.
                line = raw.decode("latin-1")
            line = line.rstrip("\r\n")
            if not line or line.startswith("#"):
                continue
            m = VENDOR.match(line)
            if m:
                vendor = int(m.group(1), 16)
                continue
            if SECTION.match(line):
                vendor = None
                continue
            m = PRODUCT.match(line)
            if m and vendor is not None:
                key = (vendor << 16) | int(m.group(1), 16)
                name = m.group(2).strip()
                if name and key not in products:
                    products[key] = name
    return products


def c_literal(text):
    out = []
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if ch in "\\\"?":
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '\\0"'


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: usb_ids.py usb.ids output.cpp")
    products = read_products(sys.argv[1])
    if not products:
        sys.exit("usb_ids.py: no products found in " + sys.argv[1])
    keys = sorted(products)
    offsets = []
    literals = []
    offset = 0
    for key in keys:
        offsets.append(offset)
        literals.append(c_literal(products[key]))
        offset += len(products[key].encode("utf-8")) + 1
    with open(sys.argv[2], "w", encoding="ascii") as out:
        out.write("// Generated at build time from usb.ids by cmake/usb_ids.py. Do not edit.\n")
        out.write('#include "collectors/hardware/usb_id_table.h"\n\n')
        out.write("namespace velto::collectors::usb_ids {\n\n")
        out.write("const char kNames[] =\n")
        for lit in literals:
            out.write("    " + lit + "\n")
        out.write("    ;\n\n")
        out.write("const Entry kEntries[] = {\n")
        for key, off in zip(keys, offsets):
            out.write("    {0x%08xu, %du},\n" % (key, off))
        out.write("};\n\n")
        out.write("const std::size_t kEntryCount = %d;\n\n" % len(keys))
        out.write("}  // namespace velto::collectors::usb_ids\n")


if __name__ == "__main__":
    main()
