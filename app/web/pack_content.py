#!/usr/bin/env python3
"""Packs the generated content folder for the web page.

Usage: pack_content.py CONTENT_DIR OUT_DIR PACKAGE_LIST [CACHE_DIR]

Writes the packages (the files' bytes one after another) and OUT_DIR/packages.json:
  {"packages": {"<name>": {"file": F, "size": N, "digest": D, "files": [[path, offset, size(, "webp")], ...]}},
   "order": [names in the order a new player needs them], "first": "boot", "early": "early",
   "shared": "shared", "cases": {"1": "case1", ...}, "titles": {CODE: package},
   "latin": [CODE, ...], "variants": {"1": "case1-2x", ...}, "variantCase": RE, "version": V}
PACKAGE_LIST (content-packages.txt) says which files go to which package. "boot" and "early" keep
their names (boot.pack, early.pack: the page asks for them beside the manifest); every other
package's file name carries its digest ("case1.3f2a9c01d4.pack"), so a cache never serves an old
one. A package that gzip shrinks by a tenth or more is also written gzipped ("zfile"/"zsize"), which
the page fetches when the browser can inflate it. "version" changes with any package.

The twice-resolution pictures (the names CONTENT_DIR/2x/index.txt lists, each as 2x/NAME) go to a
package per case, "case<N>-2x" (a case's "View<N>_..." pictures and "DeadBody_<N>.png"; a picture
of no case is left out, with a line), listed under "variants" and not in "order": the page fetches
one only when the game asks for a picture of its case ("variantCase" is the expression that finds
the case in a picture's name: group 1 or 2). Such a package starts with its file table as JSON, "table" bytes long
(offsets count from its end), instead of a "files" list in packages.json. A 2x file the index does not name is left out, with a line saying
so; a name the index lists without its file stops the packing.

Pictures: those of the first, early, title and play packages are recompressed losslessly with
optipng when it is installed; a large opaque picture (a screen's background, 256 KiB or more as a
PNG) is stored as a WebP picture of quality 90 when cwebp is installed (its entry says "webp"), a
fifth to a sixth of the bytes; the page has the browser decode it. Converted pictures are kept in
CACHE_DIR (by default OUT_DIR/../.optipng), keyed by the source's digest. Unchanged content is not
rewritten.
"""
import fnmatch
import gzip
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys

CASE_FILE = re.compile(r"^(?:View|Story_|SubLevel_)(\d+)_")
VARIANT_CASE = re.compile(r"^(?:View(\d+)_|DeadBody_(\d+)\.)")
VARIANTS = "2x/"
WEBP_FROM = 256 * 1024


def read_list(path):
    """(patterns per package in file order, early patterns, titles, latin codes)"""
    sections, early, titles, latin = [], [], {}, []
    current = None
    for line in open(path):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if words[0] == "early" and len(words) == 2:
            early.append(words[1])
        elif words[0] == "title" and len(words) == 3:
            titles[words[1]] = words[2]
        elif words[0] == "latin":
            latin += words[1:]
        elif words[0] == "package" and len(words) == 2:
            current = (words[1], [])
            sections.append(current)
        elif current is not None:
            current[1].append(line)
        else:
            sys.exit(f"pack_content: {path}: cannot read the line {line!r}")
    return sections, early, titles, latin


def package_of(name, sections, titles, early):
    if any(fnmatch.fnmatchcase(name, pattern) for pattern in early):
        return "early"
    m = CASE_FILE.match(name)
    if m:
        return "case" + m.group(1)
    for package, patterns in sections:
        if any(fnmatch.fnmatchcase(name, pattern) for pattern in patterns):
            return package
    for code, title in titles.items():
        if name == title:
            return "title-" + code
    return "shared"


def variant_package(name):
    """The package of the 2x picture of the 1x picture `name`, or None for a picture of no case."""
    m = VARIANT_CASE.match(name)
    return f"case{m.group(1) or m.group(2)}-2x" if m else None


def variant_names(src, names):
    """The 2x files to pack ("2x/NAME"): those 2x/index.txt lists."""
    index = os.path.join(src, VARIANTS, "index.txt")
    present = {rel for rel in names if rel.startswith(VARIANTS)} - {VARIANTS + "index.txt"}
    if not os.path.exists(index):
        if present:
            print(f"pack_content: {len(present)} files in {VARIANTS} but no {VARIANTS}index.txt: left out")
        return set()
    listed = {VARIANTS + line.strip() for line in open(index) if line.strip()}
    absent = sorted(listed - present)
    if absent:
        sys.exit(f"pack_content: {VARIANTS}index.txt lists {len(absent)} pictures that are not there ({absent[0]}, ...)")
    for rel in sorted(present - listed):
        print(f"pack_content: {rel} is not in {VARIANTS}index.txt: left out")
    for rel in sorted(rel for rel in listed if not variant_package(rel[len(VARIANTS):])):
        print(f"pack_content: {rel} belongs to no case (only a case's pictures come in 2x packages): left out")
    return {rel for rel in listed if variant_package(rel[len(VARIANTS):])}


def cached_tool(data, cache, suffix, command):
    """The output of command(src, out) on data, kept in cache by the data's digest; None on failure."""
    key = hashlib.sha256(data).hexdigest()
    cached = os.path.join(cache, key + suffix)
    if not os.path.exists(cached):
        os.makedirs(cache, exist_ok=True)
        src, tmp = cached + ".src", cached + ".tmp"
        with open(src, "wb") as f:
            f.write(data)
        r = subprocess.run(command(src, tmp), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.remove(src)
        if r.returncode != 0 or not os.path.exists(tmp):
            print(f"pack_content: {command(src, tmp)[0]} failed: {r.stderr.decode().strip()}")
            return None
        os.replace(tmp, cached)
    return open(cached, "rb").read()


def opaque_png(data):
    """True for a PNG without an alpha channel or transparency (colour type 0 or 2, no tRNS)."""
    return data[:8] == b"\x89PNG\r\n\x1a\n" and data[25] in (0, 2) and b"tRNS" not in data[:4096]


def packed_picture(path, cache, optimize):
    """(bytes, "webp" or None) for the picture at path."""
    data = open(path, "rb").read()
    if len(data) >= WEBP_FROM and opaque_png(data) and shutil.which("cwebp"):
        webp = cached_tool(data, cache, ".webp", lambda src, out: ["cwebp", "-quiet", "-q", "90", "-m", "6", src, "-o", out])
        if webp and len(webp) < len(data):
            return webp, "webp"
    if optimize and shutil.which("optipng"):
        better = cached_tool(data, cache, ".png", lambda src, out: ["optipng", "-quiet", "-o2", "-strip", "all", "-out", out, src])
        if better and len(better) < len(data):
            return better, None
    return data, None


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    src, out = sys.argv[1], sys.argv[2]
    sections, early, titles, latin = read_list(sys.argv[3])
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
    found, variants = names, variant_names(src, names)
    names = [rel for rel in names if not rel.startswith(VARIANTS) or rel in variants]
    groups = {}
    for rel in names:
        base = os.path.basename(rel)
        package = variant_package(base) if rel in variants else package_of(base, sections, titles, early)
        groups.setdefault(package, []).append(rel)

    # Skip the work when nothing changed since the last run.
    digest = hashlib.sha256(open(sys.argv[3], "rb").read() + open(__file__, "rb").read())
    digest.update(str(bool(shutil.which("cwebp"))).encode() + str(bool(shutil.which("optipng"))).encode())
    for rel in found:
        st = os.stat(os.path.join(src, rel))
        digest.update(f"{rel}\0{st.st_size}\0{st.st_mtime_ns}\n".encode())
    stamp = os.path.join(out, ".source-digest")
    if os.path.exists(stamp) and open(stamp).read() == digest.hexdigest():
        return
    os.makedirs(out, exist_ok=True)
    cache = sys.argv[4] if len(sys.argv) == 5 else os.path.join(os.path.dirname(os.path.abspath(out)), ".optipng")

    def write(name, data):
        with open(os.path.join(out, name + ".tmp"), "wb") as f:
            f.write(data)
        os.replace(os.path.join(out, name + ".tmp"), os.path.join(out, name))

    packages, written = {}, {"packages.json", ".source-digest"}
    for name, files in sorted(groups.items()):
        entries, offset, chunks = [], 0, []
        optimize = name in ("boot", "early", "play") or name.startswith("title-")
        for rel in files:
            full = os.path.join(src, rel)
            kind = None
            if rel.lower().endswith(".png"):
                data, kind = packed_picture(full, cache, optimize)
            else:
                data = open(full, "rb").read()
            chunks.append(data)
            entries.append([rel, offset, len(data)] + ([kind] if kind else []))
            offset += len(data)
        # A 2x package carries its own file table, ahead of the files, so the manifest every visit
        # fetches stays as small as without the 2x pictures.
        table = json.dumps(entries, separators=(",", ":")).encode() if name.endswith("-2x") else b""
        raw = table + b"".join(chunks)
        package_digest = hashlib.sha256(raw).hexdigest()[:10]
        stem = name if name in ("boot", "early") else f"{name}.{package_digest}"
        write(stem + ".pack", raw)
        written.add(stem + ".pack")
        packages[name] = {"file": stem + ".pack", "size": len(raw), "digest": package_digest}
        packages[name].update({"table": len(table)} if table else {"files": entries})
        zipped = gzip.compress(raw, compresslevel=9, mtime=0)
        if len(zipped) <= 0.9 * len(raw):
            write(stem + ".zpack", zipped)
            written.add(stem + ".zpack")
            packages[name].update({"zfile": stem + ".zpack", "zsize": len(zipped)})
    # Packages of earlier content go.
    for f in os.listdir(out):
        if (f.endswith(".pack") or f.endswith(".zpack")) and f not in written:
            os.remove(os.path.join(out, f))

    cases = {name[4:]: name for name in packages if re.fullmatch(r"case\d+", name)}
    cases = dict(sorted(cases.items(), key=lambda kv: int(kv[0])))
    variant_packages = dict(sorted({n[4:-3]: n for n in packages if n.endswith("-2x")}.items(),
                                   key=lambda kv: int(kv[0])))
    title_packages = {}
    for code, title in sorted(titles.items()):
        name = package_of(title, sections, titles, early)
        if any(os.path.basename(rel) == title for rel in groups.get(name, [])):
            title_packages[code] = name
        else:
            print(f"pack_content: the title picture {title} of {code} is not in the content")
    order = [n for n in ["early", "boot"] + [s[0] for s in sections if s[0] != "boot"] if n in packages]
    order += [n for n in cases.values()] + sorted(n for n in packages if n.startswith("title-"))
    order += [n for n in packages if n not in order and n not in variant_packages.values()]
    version = hashlib.sha256("".join(packages[n]["digest"] for n in sorted(packages)).encode()).hexdigest()[:12]
    manifest = {"packages": packages, "order": order, "first": "boot", "shared": "shared", "cases": cases,
                "titles": title_packages, "latin": latin, "variants": variant_packages,
                "variantCase": VARIANT_CASE.pattern, "version": version}
    if "early" in packages:
        manifest["early"] = "early"
    tmp = os.path.join(out, "packages.json.tmp")
    with open(tmp, "w") as f:
        json.dump(manifest, f, separators=(",", ":"))
    os.replace(tmp, os.path.join(out, "packages.json"))
    with open(stamp, "w") as f:
        f.write(digest.hexdigest())
    total = sum(p.get("zsize", p["size"]) for n, p in packages.items() if n not in variant_packages.values())
    print(f"pack_content: {len(names)} files in {len(packages)} packages, {total // 1024} KiB to fetch "
          f"(first package {packages['boot'].get('zsize', packages['boot']['size']) // 1024} KiB)"
          + (f"; {len(variants)} 2x pictures in {len(variant_packages)} packages fetched as the game asks, "
             f"{sum(packages[n].get('zsize', packages[n]['size']) for n in variant_packages.values()) // 1024} KiB"
             if variants else ""))


if __name__ == "__main__":
    main()
