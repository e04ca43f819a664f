#!/usr/bin/env python3
"""Fails when an include in src/ goes up the layering or folders include each other in a cycle.

The layers, lowest first; a folder may include its own layer's folders and any lower layer's.
"""
import re
import sys
from pathlib import Path

LAYERS = [
    ["platform"],
    ["core"],
    ["widgets"],
    ["browser", "blocking", "search"],
    ["tabs"],
    ["ui"],
    ["favorites", "privacy", "views", "options"],
    ["app"],
]
LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
# Headers a folder may not include although their layer is below it: features reach the window
# through the narrow interfaces made for them.
FORBIDDEN = {
    "options": ["ui/main_window.h"],
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def main() -> int:
    src = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "src")
    problems = []
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        folder = path.relative_to(src).parts[0]
        if folder not in LEVEL:
            problems.append(f"{path.relative_to(src)}: folder '{folder}' has no layer")
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        for header in FORBIDDEN.get(folder, []):
            if re.search(r'^\s*#\s*include\s+"' + re.escape(header) + '"', text, re.MULTILINE):
                problems.append(f"{path.relative_to(src)}: includes {header}, which {folder}/ may not")
        for target in INCLUDE.findall(text):
            if target not in LEVEL:
                continue
            if LEVEL[target] > LEVEL[folder]:
                problems.append(f"{path.relative_to(src)}: includes {target}/, a higher layer")
            elif target != folder:
                edges.setdefault(folder, set()).add(target)
    # Folders of one layer may use each other, but not both ways round.
    for a, targets in edges.items():
        for b in targets:
            if a < b and a in edges.get(b, set()):
                problems.append(f"{a}/ and {b}/ include each other")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
