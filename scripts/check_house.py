#!/usr/bin/env python3
"""The rules of the house (HOUSE.md), checked on src/:

1. ranks: a file includes its own folder and folders of lower rank only; folders of one rank
   do not include each other (main.cpp may include anything);
2. src/ui holds subfolders only;
3. no function is longer than 120 lines.

Prints every broken rule and exits with 1 when there is one."""

import os
import re
import sys

# Low to high; folders on one line share a rank. A subfolder (costing/json, designs/readers)
# belongs to its parent; under ui/ each subfolder is a folder of its own. The shop's logo keeps
# its file in the data folder through the storage's safe replacement, so it stands above
# storage, beside pdf (neither includes the other). The PostgreSQL server keeps what storage
# keeps in files, so it stands just above storage and below everything that shows records.
RANKS = [
    ["util"],
    ["designs", "instance"],
    ["threads"],
    ["costing"],
    ["production"],
    ["invoicing"],
    ["storage"],
    ["server"],
    ["pdf", "logo"],
    ["exchange"],
    ["ui/sfoglia"],
    ["ui/state"],
    ["ui/commands"],
    ["ui/screens"],
    ["ui/gui"],
]
RANK = {folder: n for n, folders in enumerate(RANKS) for folder in folders}
LONGEST_FUNCTION = 120
SOURCE = re.compile(r".*\.(cpp|hpp|h|cc|in)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def folder_of(relative):
    parts = relative.split("/")
    if len(parts) == 1:
        return None  # main.cpp
    if parts[0] == "ui":
        return "ui/" + parts[1] if len(parts) > 2 else "ui"
    return parts[0]


def strip_code(text):
    """The text with comments, strings and character literals blanked (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i)
            delim = ")" + text[i + 2:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    # Preprocessor lines (with their continuations) are no code for the brace count.
    lines = "".join(out).split("\n")
    directive = False
    for k, text in enumerate(lines):
        if directive or text.lstrip().startswith("#"):
            directive = text.endswith("\\")
            lines[k] = ""
    return "\n".join(lines)


SCOPE = re.compile(r"\b(namespace|struct|class|union|enum)\b|extern\s*$")
CONTROL = re.compile(r"\b(if|for|while|switch|catch|do|else|try)\s*$")


def long_functions(path):
    """(name, first line, length) of every function body longer than the limit."""
    with open(path, encoding="utf-8", errors="replace") as f:
        code = strip_code(f.read())
    found = []
    stack = []  # per open brace: "scope", or "function" with its start, or "block"
    header_start = 0
    line = 1
    for i, c in enumerate(code):
        if c == "\n":
            line += 1
        elif c == "{":
            header = code[header_start:i]
            in_function = any(kind == "function" for kind, _, _ in stack)
            if in_function:
                stack.append(("block", 0, ""))
            elif SCOPE.search(header.split("(")[0]) or header.strip().endswith("extern \"\"") or "=" in header.split("(")[0]:
                stack.append(("scope", 0, ""))
            elif "(" in header and not CONTROL.search(header.split("(")[0]):
                name = re.findall(r"([~\w:<>]+)\s*\(", header)
                start = line - code.count("\n", header_start + len(header) - len(header.lstrip()), i)
                stack.append(("function", start, name[0] if name else "?"))
            else:
                stack.append(("block", 0, ""))
            header_start = i + 1
        elif c == "}":
            if stack:
                kind, start, name = stack.pop()
                if kind == "function":
                    length = line - start + 1
                    if length > LONGEST_FUNCTION:
                        found.append((name, start, length))
            header_start = i + 1
        elif c == ";":
            header_start = i + 1
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    src = os.path.join(root, "src")
    broken = []
    for dirpath, _, files in os.walk(src):
        for name in sorted(files):
            if not SOURCE.match(name):
                continue
            path = os.path.join(dirpath, name)
            relative = os.path.relpath(path, src)
            folder = folder_of(relative)
            if folder == "ui":
                broken.append(f"src/{relative}: sits in src/ui itself; it belongs in one of its subfolders")
            if folder is not None and folder not in RANK and folder != "ui":
                broken.append(f"src/{relative}: folder {folder} has no rank (scripts/check_house.py)")
            with open(path, encoding="utf-8", errors="replace") as f:
                for number, text in enumerate(f, 1):
                    m = INCLUDE.match(text)
                    if not m or folder is None or folder not in RANK:
                        continue
                    target = folder_of(m.group(1))
                    if target is None or target == folder or not os.path.exists(os.path.join(src, m.group(1))):
                        continue  # its own folder, or a file not under src/ (generated, local)
                    if target not in RANK:
                        broken.append(f"src/{relative}:{number}: includes {m.group(1)}, in a folder without rank")
                    elif RANK[target] > RANK[folder]:
                        broken.append(f"src/{relative}:{number}: includes {m.group(1)} upwards ({folder} < {target})")
                    elif RANK[target] == RANK[folder]:
                        broken.append(f"src/{relative}:{number}: includes {m.group(1)}, a folder of its own rank ({folder} = {target})")
            if name.endswith((".cpp", ".hpp", ".h", ".cc")):
                for fn, start, length in long_functions(path):
                    broken.append(f"src/{relative}:{start}: {fn} is {length} lines long (at most {LONGEST_FUNCTION})")
    for b in broken:
        print(b)
    if broken:
        print(f"check_house: {len(broken)} broken rule(s)")
        return 1
    print("check_house: the house is in order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
