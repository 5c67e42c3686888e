#!/usr/bin/env python3
"""Checks that the front ends are thin: kelprep (tools/), the Python module's
bindings (src/python, python/) and the QGIS plugin (qgis/) reach the engine
through the public library alone, and none writes again a rule that the
library holds (include/kelvane/*.h, implemented in src/library).

- C++ under tools/ and src/python includes no private header of the core or
  the application: an include with a folder names kelvane/ (the public
  headers), or support/ (the tests' helpers).
- The rules are defined in src/library only: no C++ file elsewhere defines a
  function of theirs, no Python file but python/kelvane/rules.py defines one
  of theirs, nor spells out their limits (32767 points, 2^24).
- The program's file policy (claims, locks, the all-or-none commit) is the
  library's (kelvane/run_files.h): no Python file locks files itself.
- Imports point down: the QGIS plugin uses the package kelvane, not its
  extension kelvane._kelvane; the package kelvane imports no QGIS.

Usage: check_front_ends.py [ROOT]; exits 1 and lists every breach."""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ALLOWED_FOLDERS = {"kelvane", "support"}

# The rules' functions (kelvane/elevations.h, grid_placement.h, contour_lines.h,
# border_fit.h, node_fill.h): a definition at file scope starts
# at the line's beginning.
CPP_RULES = ("split_long_lines", "split_at_antimeridian", "antimeridian_sides",
             "both_sides_message", "check_extent_longitudes", "choose_elevation_scale",
             "elevation_to_attribute", "decimal_factor", "to_elevation_units", "zscale_text",
             "data_set_decimals", "raster_grid_for", "place_kelvane_grid", "compose_grid",
             "keep_on_globe", "snap_axis", "fix_axis", "running_positions_exact",
             "running_drift", "count_for_spacing", "fit_border", "float_argument",
             "plan_node_fill", "keep_planned_fill")
CPP_DEFINITION = re.compile(r"^[A-Za-z].*\b(" + "|".join(CPP_RULES) + r")\s*\(")

PY_RULES = ("split_long_line", "split_long_lines", "split_at_antimeridian", "elevation_factor",
            "elevation_scale", "elevation_attribute", "contour_value", "to_elevation_units",
            "default_pixel_size", "grid_geometry", "round_half_away", "place_grid",
            "fit_border", "antimeridian_refusal", "check_extent_longitudes", "plan_node_fill",
            "keep_planned_fill")
PY_DEFINITION = re.compile(r"^\s*def\s+(" + "|".join(PY_RULES) + r")\b")
# The rules' limits, spelt out in code (a message may name them): 32767
# points or lines, 2^24.
PY_LIMIT = re.compile(r"\b(32767|16777216)\b|2\s*\*\*\s*24\b")
PY_STRING = re.compile(r'"(?:[^"\\]|\\.)*"|\'(?:[^\'\\]|\\.)*\'')
PY_EXTENSION_IMPORT = re.compile(r"^\s*(from\s+kelvane\s+import\s+.*\b_kelvane\b|"
                                 r"(from|import)\s+kelvane\._kelvane\b)")
PY_FILE_LOCK = re.compile(r"\bfcntl\.(flock|lockf)\b")
PY_QGIS_IMPORT = re.compile(r"^\s*(from|import)\s+(qgis|kelvane_processing)\b")


def files(root, folder, suffixes):
    for dirpath, dirnames, names in os.walk(os.path.join(root, folder)):
        dirnames[:] = sorted(d for d in dirnames if d != "__pycache__")
        for name in sorted(names):
            if name.endswith(suffixes):
                path = os.path.join(dirpath, name)
                yield path, os.path.relpath(path, root)


def code_of(line, comment):
    return line.split(comment, 1)[0]


def python_code(lines):
    """The lines of a Python file with comments and docstrings blanked."""
    out, in_string = [], None
    for line in lines:
        text = line
        if in_string:
            end = text.find(in_string)
            if end < 0:
                out.append("")
                continue
            text = text[end + 3:]
            in_string = None
        for quote in ('"""', "'''"):
            start = text.find(quote)
            if start >= 0 and text.find(quote, start + 3) < 0:
                in_string = quote
                text = text[:start]
        out.append(code_of(text, "#"))
    return out


def check_cpp(root, breaches):
    for folder in ("tools", "src/python"):
        for path, rel in files(root, folder, (".h", ".cpp")):
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and ("/" in m.group(1) or m.group(1).startswith(".")):
                        top = m.group(1).split("/", 1)[0]
                        if top not in ALLOWED_FOLDERS:
                            breaches.append(f"{rel}:{number}: includes {m.group(1)}, a private "
                                            "header: use the public headers kelvane/")
    for folder in ("src", "tools"):
        for path, rel in files(root, folder, (".cpp",)):
            if rel.startswith(os.path.join("src", "library") + os.sep):
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    code = code_of(line, "//")
                    m = CPP_DEFINITION.match(code)
                    if m and not code.rstrip().endswith(";"):
                        breaches.append(f"{rel}:{number}: defines {m.group(1)}, a rule of the "
                                        "library's public headers")


def check_python(root, breaches):
    rules_file = os.path.join("python", "kelvane", "rules.py")
    for folder in ("python", "qgis"):
        for path, rel in files(root, folder, (".py",)):
            with open(path, encoding="utf-8") as f:
                lines = python_code(f.read().splitlines())
            plugin = rel.startswith("qgis" + os.sep)
            for number, code in enumerate(lines, 1):
                if rel != rules_file and not rel.startswith(os.path.join("qgis", "tests")):
                    m = PY_DEFINITION.match(code)
                    if m:
                        breaches.append(f"{rel}:{number}: defines {m.group(1)}, a rule of the "
                                        "library (kelvane.rules)")
                    m = PY_LIMIT.search(PY_STRING.sub('""', code))
                    if m:
                        breaches.append(f"{rel}:{number}: spells out {m.group(0)}, a limit of "
                                        "the rules (kelvane.rules)")
                m = PY_FILE_LOCK.search(code)
                if m:
                    breaches.append(f"{rel}:{number}: locks files itself ({m.group(0)}); claims "
                                    "and commits are the library's (kelvane._kelvane.RunFiles)")
                if plugin and PY_EXTENSION_IMPORT.match(code):
                    breaches.append(f"{rel}:{number}: imports the extension kelvane._kelvane; "
                                    "the plugin uses the package kelvane")
                if not plugin and PY_QGIS_IMPORT.match(code):
                    breaches.append(f"{rel}:{number}: imports QGIS or the plugin (upward)")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../..")
    breaches = []
    check_cpp(root, breaches)
    check_python(root, breaches)
    for b in breaches:
        print(b)
    if breaches:
        print(f"{len(breaches)} breach(es): the front ends are not thin")
        return 1
    print("front ends hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
