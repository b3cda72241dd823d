#!/usr/bin/env python3
"""Packs the generated content folder for the web page.

Usage: pack_content.py CONTENT_DIR OUT_DIR FIRST_PACKAGE_LIST [CACHE_DIR]

Writes OUT_DIR/<name>.pack (the files' bytes one after another) and OUT_DIR/packages.json:
  {"packages": {"<name>": {"file": "<name>.pack", "size": N, "files": [[path, offset, size], ...]}},
   "first": "boot", "shared": "shared", "cases": {"1": "case1", ...}, "titles": {...}, "early": "early"}
"boot" holds the files FIRST_PACKAGE_LIST names (shell patterns): what the splash and the main
screen show. Its lines "early FILE" name pictures the splash shows first: they form the package
"early", which the page fetches beside the first one and has the browser decode while the game's
code downloads. Its lines
"title CODE FILE" name the main screen's title picture for the language CODE ("titles" in the
manifest: CODE -> package); a title not in the first package gets a package of its own,
"title-CODE", which the page fetches beside the first package for a player of that language.
The pictures of the first and early packages and of the titles are recompressed losslessly with optipng
when it is installed (kept in CACHE_DIR, by default OUT_DIR/../.optipng, keyed by the source's
digest). A package that gzip shrinks by a tenth or more is
also written gzipped as <name>.zpack ("zfile"/"zsize" in its entry), which the page fetches when
the browser can inflate it. The pictures and sounds of a case's play areas and story ("View<N>_...",
"Story_<N>_...") form that case's package; "shared" holds everything else. Unchanged content is
not rewritten.
"""
import fnmatch
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

CASE_FILE = re.compile(r"^(?:View|Story_)(\d+)_")


def package_of(name, first, titles, early):
    if any(fnmatch.fnmatchcase(name, pattern) for pattern in early):
        return "early"
    if any(fnmatch.fnmatchcase(name, pattern) for pattern in first):
        return "boot"
    for code, title in titles.items():
        if name == title:
            return "title-" + code
    m = CASE_FILE.match(name)
    return "case" + m.group(1) if m else "shared"


def optimized_png(path, cache):
    """The bytes of the PNG at path after a lossless optipng pass (or as they are without optipng)."""
    data = open(path, "rb").read()
    if not shutil.which("optipng"):
        return data
    key = hashlib.sha256(data).hexdigest()
    cached = os.path.join(cache, key + ".png")
    if not os.path.exists(cached):
        os.makedirs(cache, exist_ok=True)
        tmp = cached + ".tmp"
        r = subprocess.run(["optipng", "-quiet", "-o2", "-strip", "all", "-out", tmp, path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if r.returncode != 0 or not os.path.exists(tmp):
            print(f"pack_content: optipng failed on {path}; packing it as it is: {r.stderr.decode().strip()}")
            return data
        os.replace(tmp, cached)
    better = open(cached, "rb").read()
    return better if len(better) < len(data) else data


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    first, early, titles = [], [], {}
    for line in open(sys.argv[3]):
        words = line.split()
        if not words or words[0].startswith("#"):
            continue
        if words[0] == "early" and len(words) == 2:
            early.append(words[1])
        elif words[0] == "title" and len(words) == 3:
            titles[words[1]] = words[2]
        elif len(words) == 1:
            first.append(words[0])
        else:
            sys.exit(f"pack_content: {sys.argv[3]}: cannot read the line {line.strip()!r}")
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
        groups.setdefault(package_of(os.path.basename(rel), first, titles, early), []).append(rel)

    # Skip the work when nothing changed since the last run.
    digest = hashlib.sha256(open(sys.argv[3], "rb").read() + open(__file__, "rb").read())
    for rel in names:
        st = os.stat(os.path.join(src, rel))
        digest.update(f"{rel}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    stamp = os.path.join(out, ".source-digest")
    if os.path.exists(stamp) and open(stamp).read() == digest.hexdigest():
        return
    os.makedirs(out, exist_ok=True)
    cache = sys.argv[4] if len(sys.argv) == 5 else os.path.join(os.path.dirname(os.path.abspath(out)), ".optipng")

    packages = {}
    for name, files in sorted(groups.items()):
        entries, offset = [], 0
        tmp = os.path.join(out, name + ".pack.tmp")
        chunks = []
        for rel in files:
            full = os.path.join(src, rel)
            if (name in ("boot", "early") or name.startswith("title-")) and rel.lower().endswith(".png"):
                data = optimized_png(full, cache)
            else:
                data = open(full, "rb").read()
            chunks.append(data)
            entries.append([rel, offset, len(data)])
            offset += len(data)
        raw = b"".join(chunks)
        with open(tmp, "wb") as pack:
            pack.write(raw)
        os.replace(tmp, os.path.join(out, name + ".pack"))
        packages[name] = {"file": name + ".pack", "size": offset, "files": entries}
        zipped = gzip.compress(raw, compresslevel=9, mtime=0)
        zpath = os.path.join(out, name + ".zpack")
        if len(zipped) <= 0.9 * len(raw):
            with open(zpath + ".tmp", "wb") as pack:
                pack.write(zipped)
            os.replace(zpath + ".tmp", zpath)
            packages[name].update({"zfile": name + ".zpack", "zsize": len(zipped)})
        elif os.path.exists(zpath):
            os.remove(zpath)
    cases = {name[4:]: name for name in packages if name.startswith("case")}
    title_packages = {}
    for code, title in sorted(titles.items()):
        name = package_of(title, first, titles, early)
        if any(os.path.basename(rel) == title for rel in groups.get(name, [])):
            title_packages[code] = name
        else:
            print(f"pack_content: the title picture {title} of {code} is not in the content")
    manifest = {"packages": packages, "first": "boot", "shared": "shared",
                "cases": dict(sorted(cases.items(), key=lambda kv: int(kv[0]))),
                "titles": title_packages}
    if "early" in packages:
        manifest["early"] = "early"
    tmp = os.path.join(out, "packages.json.tmp")
    with open(tmp, "w") as f:
        json.dump(manifest, f, separators=(",", ":"))
    os.replace(tmp, os.path.join(out, "packages.json"))
    with open(stamp, "w") as f:
        f.write(digest.hexdigest())
    total = sum(p["size"] for p in packages.values())
    print(f"pack_content: {len(names)} files in {len(packages)} packages, {total // 1024} KiB "
          f"(first package {packages['boot'].get('zsize', packages['boot']['size']) // 1024} KiB, shared {packages['shared']['size'] // 1024} KiB)")


if __name__ == "__main__":
    main()
