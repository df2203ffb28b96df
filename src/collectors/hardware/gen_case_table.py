#!/usr/bin/env python3
"""Writes the full Unicode upper- and lower-case mappings (special casing included, so
U+00DF becomes "SS") as sorted C++ tables, from the Unicode data of the running Python."""
import sys


def table(name, fn):
    rows = []
    for c in range(0x110000):
        if 0xD800 <= c < 0xE000:
            continue
        mapped = fn(chr(c))
        if mapped != chr(c):
            to = [ord(x) for x in mapped] + [0] * (3 - len(mapped))
            rows.append("    {0x%x, {0x%x, 0x%x, 0x%x}}," % (c, *to))
    return "const CaseMapping %s[] = {\n%s\n};\nconst std::size_t %sCount = %d;\n" % (
        name, "\n".join(rows), name, len(rows))


def main():
    with open(sys.argv[1], "w", encoding="ascii") as out:
        out.write("// Generated at build time by gen_case_table.py. Do not edit.\n")
        out.write('#include "collectors/hardware/unicode_case.h"\n\n')
        out.write("namespace velto::collectors::unicode_case {\n\n")
        out.write(table("kUpper", str.upper))
        out.write("\n")
        out.write(table("kLower", str.lower))
        out.write("\n}  // namespace velto::collectors::unicode_case\n")


if __name__ == "__main__":
    main()
