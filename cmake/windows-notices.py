#!/usr/bin/env python3
"""Writes the notices of what the Qt DLLs of the Windows release carry.

  windows-notices.py SBOM SOURCE.tar OUT MODULE...

Qt's own build writes an SPDX bill of materials (SBOM) of what each of its
modules and plugins was built from; SOURCE.tar is the Qt source it was built
from. For the MODULEs shipped (their SPDX names, "Core",
"QWindowsIntegrationPlugin"), every bundled component they depend on,
directly or through another, goes into OUT/components.txt with its version,
copyright and licence; each licence's text (the source's LICENSES folder,
one per SPDX identifier) into OUT/<identifier>.txt, and each component's
own licence file (named by its qt_attribution.json) into
OUT/<component>-<file>. The list is the build's own, so it cannot fall
behind a newer Qt; a licence with no text to ship stops the build.
"""

import json
import re
import sys
import tarfile
from pathlib import Path, PurePosixPath


def read_source(path):
    """The licence texts by identifier, and the attributions by folder."""
    texts, attributions, files = {}, {}, {}
    with tarfile.open(path) as tar:
        for member in tar:
            if not member.isfile():
                continue
            parts = PurePosixPath(member.name).parts[1:]  # without the top folder
            relative = "/".join(parts)
            if len(parts) == 2 and parts[0] == "LICENSES" and parts[1].endswith(".txt"):
                texts[parts[1][:-4]] = tar.extractfile(member).read().decode("utf-8")
            elif parts and parts[-1] == "qt_attribution.json":
                entries = json.loads(tar.extractfile(member).read().decode("utf-8"), strict=False)
                folder = "/".join(parts[:-1])
                attributions[folder] = entries if isinstance(entries, list) else [entries]
    wanted = {}
    for folder, entries in attributions.items():
        for entry in entries:
            names = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
            for name in names:
                wanted[str(PurePosixPath(folder) / name)] = None
    with tarfile.open(path) as tar:
        for member in tar:
            relative = "/".join(PurePosixPath(member.name).parts[1:])
            if member.isfile() and relative in wanted:
                files[relative] = tar.extractfile(member).read().decode("utf-8", "replace")
    return texts, attributions, files


def attribution_of(package, attributions):
    """The source's attribution entry of an SBOM package: by its Id, in the
    package's folder or one below it (a module's attributions lie in the
    folders of its sources)."""
    folder = package.get("folder", "")
    if "_Attribution_" in package["name"]:
        wanted = re.sub(r"^\w+?_Attribution_", "", package["name"])
    else:
        wanted = re.sub(r"^Bundled|Private$", "", package["name"])
    key = wanted.lower().replace("_", "-")
    near = [(f, e) for f, entries in attributions.items() for e in entries
            if f == folder or f.startswith(folder + "/")]
    everywhere = [(f, e) for f, entries in attributions.items() for e in entries]
    for candidates in (near, everywhere):
        for f, entry in candidates:
            if entry.get("Id", "").lower().replace("_", "-") == key:
                return f, entry
    own = attributions.get(folder, [])
    return (folder, own[0]) if len(own) == 1 else (folder, None)


def read_sbom(path):
    packages, depends, extracted = {}, {}, {}
    text = Path(path).read_text(encoding="utf-8")
    # Multi-line values are wrapped in <text>...</text>.
    fields = re.findall(r"^(\w+): (<text>.*?</text>|.*?)$", text, re.M | re.S)
    current = None
    license_id = None
    for key, value in fields:
        if value.startswith("<text>"):
            value = value[len("<text>"):-len("</text>")]
        if key == "PackageName":
            current = {"name": value}
        elif key == "SPDXID" and current is not None and "id" not in current:
            current["id"] = value
            packages[value] = current
        elif key in ("PackageVersion", "PackageLicenseConcluded", "PackageCopyrightText") and current:
            current[key] = value
        elif key == "ExternalRef" and current is not None and "pkg:github/qt/qtbase?" in value:
            current["folder"] = value.rsplit("#", 1)[-1]
        elif key == "Relationship":
            a, kind, b = value.split()
            if kind == "DEPENDS_ON":
                depends.setdefault(a, []).append(b)
        elif key == "LicenseID":
            license_id = value
        elif key == "ExtractedText" and license_id:
            extracted[license_id] = value
            license_id = None
    return packages, depends, extracted


def main():
    sbom, source, out, modules = sys.argv[1], sys.argv[2], Path(sys.argv[3]), sys.argv[4:]
    packages, depends, extracted = read_sbom(sbom)
    texts, attributions, files = read_source(source)
    by_name = {p["name"]: i for i, p in packages.items()}
    missing = [m for m in modules if m not in by_name]
    if missing:
        sys.exit(f"windows-notices: the SBOM has no module {', '.join(missing)}")
    seen, todo = set(), [by_name[m] for m in modules]
    while todo:
        package = todo.pop()
        if package in seen:
            continue
        seen.add(package)
        todo.extend(d for d in depends.get(package, []) if d in packages)
    # Bundled third-party code: a bundled library, or sources a module
    # carries with their own attribution. (Qt's own modules are Qt's.)
    bundled = sorted(
        (packages[i] for i in seen if "-3rdparty-" in i and "-system-3rdparty-" not in i),
        key=lambda p: p["name"].lower())
    out.mkdir(parents=True, exist_ok=True)
    used = set()
    lines = [
        "The components that Qt's DLLs here carry besides Qt's own code, as",
        "Qt's build lists them (its SBOM), each with its copyright and licence.",
        "Each licence's text is the file of its name in this folder, and a",
        "component's own licence file, where it has one, is named beside it.",
        "",
    ]
    names = set()
    for p in bundled:
        expression = p.get("PackageLicenseConcluded", "NOASSERTION")
        ids = sorted(set(re.findall(r"[A-Za-z0-9.+-]+", expression)) - {"OR", "AND", "WITH"})
        # Its name without the module it was found in ("Core_Attribution_md5").
        name = re.sub(r"^\w+?_Attribution_", "", p["name"])
        name = re.sub(r"^(Bundled|Wrap)", "", name)
        name = re.sub(r"Private$", "", name)
        key = (name.lower(), p.get("PackageVersion"), expression)
        if key in names:
            continue
        names.add(key)
        lines.append(f"{name} {p.get('PackageVersion', '')}".rstrip())
        lines.append(f"  Licence: {expression}")
        # Its own licence file, as its authors wrote it.
        folder, attribution = attribution_of(p, attributions)
        own = []
        if attribution:
            license_files = attribution.get("LicenseFiles") or (
                [attribution["LicenseFile"]] if attribution.get("LicenseFile") else [])
            for file_name in license_files:
                path = str(PurePosixPath(folder) / file_name)
                if path in files:
                    target = f"{name}-{PurePosixPath(file_name).name}"
                    if not target.endswith(".txt"):
                        target += ".txt"
                    (out / target).write_text(files[path].replace("\r\n", "\n").replace("\n", "\r\n"),
                                              encoding="utf-8", newline="")
                    own.append(target)
        if own:
            lines.append(f"  Its own licence: {', '.join(own)}")
        for license_id in ids:
            if license_id in texts or license_id in extracted:
                used.add(license_id)
            elif not own:
                sys.exit(f"windows-notices: no text for the licence {license_id} of {name}")
        for copyright_line in p.get("PackageCopyrightText", "NOASSERTION").splitlines():
            lines.append(f"  {copyright_line.strip()}")
        lines.append("")
    for license_id in sorted(used | {"LGPL-3.0-only", "GPL-3.0-only"}):
        if license_id == "NOASSERTION":
            continue
        if license_id in texts:
            text = texts[license_id]
        elif license_id in extracted:
            text = extracted[license_id]
        else:
            sys.exit(f"windows-notices: no text for the licence {license_id}")
        (out / f"{license_id}.txt").write_text(text.replace("\r\n", "\n").replace("\n", "\r\n"),
                                               encoding="utf-8", newline="")
    (out / "components.txt").write_text("\r\n".join(lines) + "\r\n", encoding="utf-8", newline="")
    print(f"windows-notices: {len(names)} components, {len(used)} licences")


if __name__ == "__main__":
    main()
