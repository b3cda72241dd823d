#!/usr/bin/env python3
"""Packs the generated content folder for the web page.

Usage: pack_content.py CONTENT_DIR OUT_DIR FIRST_PACKAGE_LIST

Writes OUT_DIR/<name>.pack (the files' bytes one after another) and OUT_DIR/packages.json:
  {"packages": {"<name>": {"file": "<name>.pack", "size": N, "files": [[path, offset, size], ...]}},
   "first": "boot", "shared": "shared", "cases": {"1": "case1", ...}}
"boot" holds the files FIRST_PACKAGE_LIST names (shell patterns): what the splash and the main
screen show. The pictures and sounds of a case's play areas and story ("View<N>_...",
"Story_<N>_...") form that case's package; "shared" holds everything else. Unchanged content is
not rewritten.
"""
import fnmatch
import hashlib
import json
import os
import re
import sys

CASE_FILE = re.compile(r"^(?:View|Story_)(\d+)_")


def package_of(name, first):
    if any(fnmatch.fnmatchcase(name, pattern) for pattern in first):
        return "boot"
    m = CASE_FILE.match(name)
    return "case" + m.group(1) if m else "shared"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    first = [line.strip() for line in open(sys.argv[3]) if line.strip() and not line.startswith("#")]
    if not os.path.isdir(src):
        sys.exit(f"pack_content: no content folder at {src}; build the native content first")
    names = []
    for root, _, files in os.walk(src):
        for f in files:
            rel = os.path.relpath(os.path.join(root, f), src).replace(os.sep, "/")
            if rel.startswith(".") or rel.endswith(".stamp"):
                continue
            names.append(rel)
    names.sort()
    groups = {}
    for rel in names:
        groups.setdefault(package_of(os.path.basename(rel), first), []).append(rel)

    # Skip the work when nothing changed since the last run.
    digest = hashlib.sha256(open(sys.argv[3], "rb").read())
    for rel in names:
        st = os.stat(os.path.join(src, rel))
        digest.update(f"{rel}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    stamp = os.path.join(out, ".source-digest")
    if os.path.exists(stamp) and open(stamp).read() == digest.hexdigest():
        return
    os.makedirs(out, exist_ok=True)

    packages = {}
    for name, files in sorted(groups.items()):
        entries, offset = [], 0
        tmp = os.path.join(out, name + ".pack.tmp")
        with open(tmp, "wb") as pack:
            for rel in files:
                data = open(os.path.join(src, rel), "rb").read()
                pack.write(data)
                entries.append([rel, offset, len(data)])
                offset += len(data)
        os.replace(tmp, os.path.join(out, name + ".pack"))
        packages[name] = {"file": name + ".pack", "size": offset, "files": entries}
    cases = {name[4:]: name for name in packages if name.startswith("case")}
    manifest = {"packages": packages, "first": "boot", "shared": "shared", "cases": dict(sorted(cases.items(), key=lambda kv: int(kv[0])))}
    tmp = os.path.join(out, "packages.json.tmp")
    with open(tmp, "w") as f:
        json.dump(manifest, f, separators=(",", ":"))
    os.replace(tmp, os.path.join(out, "packages.json"))
    with open(stamp, "w") as f:
        f.write(digest.hexdigest())
    total = sum(p["size"] for p in packages.values())
    print(f"pack_content: {len(names)} files in {len(packages)} packages, {total // 1024} KiB "
          f"(first package {packages['boot']['size'] // 1024} KiB, shared {packages['shared']['size'] // 1024} KiB)")


if __name__ == "__main__":
    main()
