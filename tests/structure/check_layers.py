#!/usr/bin/env python3
"""Checks the layers of src/: includes only point down, and the computing core
never prints, reads the keyboard or ends the process.

  core <- input <- interp <- index <- pipeline   (the computing core)
  library                                  (the library's face on the core)
  display, platform, app                   (beside the application, above it)

A core folder, and library/, may include its own folder, the folders below it
and the public headers kelvane/ (include/kelvane, which the core's Error lives
in); it may not include display/, platform/ or app/. The Python binding
(python/) is a front end on the public headers alone. Exits 1 and lists every
breach."""

import os
import re
import sys

ORDER = ["core", "input", "interp", "index", "pipeline", "library"]
PUBLIC = {"kelvane"}
APPLICATION = {"display", "platform", "app"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')
# Calls that print, read a key or end the process. snprintf into a buffer is fine.
FORBIDDEN = re.compile(
    r"\b(?:std::)?(?:printf|puts|fputs|putchar|fputc|perror|exit|_exit|abort|quick_exit|"
    r"getchar|scanf|system)\s*\(|std::(?:cout|cerr|clog|cin)\b|\bfprintf\s*\("
)


def strip_comments(line):
    return line.split("//", 1)[0]


def source_lines(src, folder):
    """(path relative to src, line number, line) of every C++ file in folder."""
    for dirpath, _, names in os.walk(os.path.join(src, folder)):
        for name in sorted(names):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    yield os.path.relpath(path, src), number, line


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../src")
    breaches = []
    for level, folder in enumerate(ORDER):
        allowed = set(ORDER[: level + 1]) | PUBLIC
        for rel, number, line in source_lines(src, folder):
            m = INCLUDE.match(line)
            if m and m.group(1) not in allowed:
                kind = "above the core" if m.group(1) in APPLICATION else "upward"
                breaches.append(f"{rel}:{number}: includes {m.group(1)}/ ({kind})")
            c = FORBIDDEN.search(strip_comments(line))
            if c:
                breaches.append(f"{rel}:{number}: {c.group(0).strip()} in the core")
    for rel, number, line in source_lines(src, "python"):
        m = INCLUDE.match(line)
        if m and m.group(1) not in PUBLIC:
            breaches.append(f"{rel}:{number}: includes {m.group(1)}/ "
                            "(a front end on the core's private headers)")
    for b in breaches:
        print(b)
    if breaches:
        print(f"{len(breaches)} breach(es) of the layers")
        return 1
    print("layers hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
