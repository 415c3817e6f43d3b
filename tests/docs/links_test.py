#!/usr/bin/python3
"""Checks that the documentation's relative links and images lead somewhere.

    links_test.py SOURCE_DIR      checks README.md and docs/*.md there
    links_test.py --self-test     checks the checker on a small broken tree

Every relative link and image in README.md and the pages in docs/ must name
a file or folder inside the tree, and every #anchor a heading of the page it
points to, by the rule GitHub uses to make a heading's anchor: the heading's
text lowercased, letters, digits, '-' and '_' kept, each space turned into
'-', everything else dropped, and a repeated anchor numbered -1, -2 ... Every
page in docs/ must also be reachable by links from README.md, since a page
no link leads to is a page no reader finds. Links with a scheme (https:,
mailto:) are not followed: nothing here goes on the network. Only '#'
headings count; the pages use no underlined ones.
"""

import os
import re
import sys
import tempfile
import unicodedata
import urllib.parse

FENCE = re.compile(r"^ {0,3}(```|~~~)")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
LIST_ITEM = re.compile(r"^\s*(?:[-*+]|\d+[.)])\s")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target "title") and ![alt](target); the text may hold code spans
# and one level of brackets, as in [`a[0]`](x.md).
INLINE = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*<?([^)\s>]*)>?(?:\s+[\"'(].*?[\"')])?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$")
HTML = re.compile(r"<(?:a|img)\s[^>]*?(?:href|src)\s*=\s*[\"']([^\"']*)[\"']", re.I)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def slug(text):
    """The anchor GitHub gives a heading of this text."""
    text = CODE_SPAN.sub(lambda m: m.group(2), text)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = re.sub(r"<[^>]+>", "", text)
    out = []
    for c in text.strip().lower():
        if c == " ":
            out.append("-")
        elif c in "-_" or unicodedata.category(c)[0] in "LNM":
            out.append(c)
    return "".join(out)


def read_page(path):
    """The page's links as (line, target) and its headings' anchors."""
    links, anchors, seen = [], set(), {}
    fence, code, in_list, after_blank = None, False, False, True
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        m = FENCE.match(line)
        if fence:
            if m and m.group(1) == fence:
                fence = None
            continue
        if m:
            fence = m.group(1)
            continue
        if not line.strip():
            after_blank = True
            continue
        if line.startswith("    ") or line.startswith("\t"):
            # Indented after a blank line: code, unless it goes on a list item.
            if code or (after_blank and not in_list):
                code = True
                continue
        else:
            code = False
            if LIST_ITEM.match(line):
                in_list = True
            elif after_blank and not line.startswith(" "):
                in_list = False
        after_blank = False
        h = HEADING.match(line)
        if h:
            base = slug(h.group(2))
            n = seen.get(base, 0)
            seen[base] = n + 1
            anchors.add(base if n == 0 else f"{base}-{n}")
        text = CODE_SPAN.sub("", line)
        for pattern in (INLINE, REFERENCE, HTML):
            for target in pattern.findall(text):
                links.append((number, target))
    return links, anchors


def check(root):
    """Every problem found under root, as 'file:line: what'."""
    root = os.path.realpath(root)
    pages = ["README.md"]
    docs = os.path.join(root, "docs")
    if os.path.isdir(docs):
        pages += sorted(
            os.path.relpath(os.path.join(d, name), root)
            for d, _, names in os.walk(docs)
            for name in names
            if name.endswith(".md")
        )
    parsed = {page: read_page(os.path.join(root, page)) for page in pages}
    problems, linked, count = [], {"README.md": set()}, 0
    for page, (links, anchors) in parsed.items():
        linked.setdefault(page, set())
        folder = os.path.dirname(os.path.join(root, page))
        for number, target in links:
            if not target or SCHEME.match(target) or target.startswith("//"):
                continue
            count += 1
            where = f"{page}:{number}: '{target}'"
            path, _, anchor = target.partition("#")
            path = urllib.parse.unquote(path)
            if path.startswith("/"):
                problems.append(f"{where}: starts at '/', which on GitHub is the site's root, not the project's")
                continue
            full = os.path.realpath(os.path.join(folder, path)) if path else os.path.join(root, page)
            name = os.path.relpath(full, root)
            if name == ".." or name.startswith(".." + os.sep):
                problems.append(f"{where}: leads out of the project's folder")
                continue
            if not os.path.exists(full):
                problems.append(f"{where}: no such file or folder ({name})")
                continue
            if name in parsed:
                linked[page].add(name)
                if anchor and urllib.parse.unquote(anchor).lower() not in parsed[name][1]:
                    known = ", ".join(sorted(parsed[name][1])) or "none"
                    problems.append(f"{where}: no heading in {name} has the anchor '#{anchor}' (its anchors: {known})")
    reached, todo = set(), ["README.md"]
    while todo:
        page = todo.pop()
        if page not in reached:
            reached.add(page)
            todo += linked.get(page, ())
    for page in pages:
        if page not in reached:
            problems.append(f"{page}: no link from README.md, or from a page it links to, leads to this page")
    return problems, count, len(pages)


def self_test():
    """The checker finds each fault of a small tree, and nothing else."""
    files = {
        "README.md": """# Front

![picture](docs/a.png) [ok](docs/a.md#the-b-section) [gone](docs/none.md)
[bad anchor](docs/a.md#nowhere) [outside](../x.md) [web](https://example.org/y.md)
`[code](not-a-link.md)` and [here](#front) [a folder](docs/)

    [indented code](not-a-link-either.md)

```
[fenced](nor-this.md)
```
""",
        "docs/a.md": """# A page

## The `b` section!

## The `b` section!

[up](../README.md#front) [twice](#the-b-section-1) [image](missing.png)
[ref]: #a-page
- a list item

    [continued, not code](a.md#a-page)
""",
        "docs/a.png": "",
        "docs/orphan.md": "# Orphan\n",
    }
    expected = [
        "README.md:3: 'docs/none.md': no such file or folder (docs/none.md)",
        "README.md:4: '../x.md': leads out of the project's folder",
        "README.md:4: 'docs/a.md#nowhere': no heading in docs/a.md has the anchor '#nowhere'"
        " (its anchors: a-page, the-b-section, the-b-section-1)",
        "docs/a.md:7: 'missing.png': no such file or folder (docs/missing.png)",
        "docs/orphan.md: no link from README.md, or from a page it links to, leads to this page",
    ]
    slugs = [
        ("Giving a state its handler", "giving-a-state-its-handler"),
        ("What `script/run` installs", "what-scriptrun-installs"),
        ("Tests: g++, clang & sanitizers", "tests-g-clang--sanitizers"),
        ("Ünïcode, größer", "ünïcode-größer"),
        ("[Linked](x.md) title_with_underscores", "linked-title_with_underscores"),
        ("  Trimmed  ", "trimmed"),
    ]
    failures = [f"slug({text!r}) is {slug(text)!r}, GitHub's is {want!r}" for text, want in slugs if slug(text) != want]
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "project", "docs"))
        for name, text in files.items():
            with open(os.path.join(root, "project", name), "w", encoding="utf-8") as f:
                f.write(text)
        problems, count, pages = check(os.path.join(root, "project"))
    for line in sorted(set(expected) - set(problems)):
        failures.append(f"not reported: {line}")
    for line in sorted(set(problems) - set(expected)):
        failures.append(f"reported, but no fault: {line}")
    if count != 12 or pages != 3:
        failures.append(f"checked {count} links in {pages} pages, expected 12 links in 3 pages")
    for line in failures:
        print("FAIL ", line)
    print(f"links_test --self-test: {len(failures)} failures")
    return 1 if failures else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    problems, count, pages = check(sys.argv[1])
    for line in problems:
        print("FAIL ", line)
    print(f"links_test: {count} relative links and images in {pages} pages, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
