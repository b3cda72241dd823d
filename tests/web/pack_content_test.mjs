// The web packaging's twice-resolution packages (app/web/pack_content.py) on a small content folder:
// which 2x pictures go where, the file table a 2x package starts with, and that the packages a
// first visit fetches are the same bytes with or without the 2x pictures.
//
//   node --test tests/web/pack_content_test.mjs
import { after, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { repo } from "./cli.mjs";

const packer = path.join(repo, "app/web/pack_content.py");
const list = path.join(repo, "app/web/content-packages.txt");

// A w x h grey PNG (a real one: the packer may hand it to optipng).
function png(w, h, grey) {
  const chunk = (type, body) => {
    const len = Buffer.alloc(4), crc = Buffer.alloc(4);
    len.writeUInt32BE(body.length);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([Buffer.from(type), body])));
    return Buffer.concat([len, Buffer.from(type), body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(w, 0);
  header.writeUInt32BE(h, 4);
  header.set([8, 0, 0, 0, 0], 8);
  const rows = Buffer.alloc((w + 1) * h, grey);
  for (let y = 0; y < h; ++y) rows[y * (w + 1)] = 0;
  return Buffer.concat([Buffer.from("\x89PNG\r\n\x1a\n", "latin1"), chunk("IHDR", header),
                        chunk("IDAT", zlib.deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

// Writes a content folder with `files` ({name: bytes}) and packs it: {status, out, manifest, dir}.
const folders = [];
after(() => folders.forEach((dir) => fs.rmSync(dir, { recursive: true, force: true })));
function pack(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qb-pack-"));
  folders.push(dir);
  for (const [name, bytes] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, "content", name)), { recursive: true });
    fs.writeFileSync(path.join(dir, "content", name), bytes);
  }
  const run = spawnSync(process.env.QB_PYTHON || "python3", [packer, path.join(dir, "content"), path.join(dir, "site"), list, path.join(dir, "cache")],
                        { encoding: "utf8" });
  const manifestFile = path.join(dir, "site", "packages.json");
  const manifest = fs.existsSync(manifestFile) ? JSON.parse(fs.readFileSync(manifestFile, "utf8")) : null;
  return { status: run.status, out: run.stdout + run.stderr, manifest, dir };
}

const base = {
  "Config.plist": Buffer.from("<plist/>"), "MainScreen_Play.png": png(4, 4, 9),
  "View1_Background.png": png(8, 6, 20), "View1_Hideen_Object_1.png": png(2, 2, 30),
  "View2_Background.png": png(8, 6, 40), "DeadBody_1.png": png(3, 5, 50), "Story_1_Text.png": png(2, 2, 60),
};
const twice = {
  "2x/View1_Background.png": png(16, 12, 21), "2x/View1_Hideen_Object_1.png": png(4, 4, 31),
  "2x/View2_Background.png": png(16, 12, 41), "2x/DeadBody_1.png": png(6, 10, 51),
};

test("each case's 2x pictures form a package of their own that starts with its file table", () => {
  const index = Buffer.from(Object.keys(twice).map((n) => n.slice(3)).sort().join("\n") + "\n");
  const plain = pack(base), with2x = pack({ ...base, ...twice, "2x/index.txt": index });
  assert.equal(with2x.status, 0, with2x.out);
  const m = with2x.manifest;
  assert.deepEqual(m.variants, { 1: "case1-2x", 2: "case2-2x" });
  assert.ok(!m.order.some((n) => n.endsWith("-2x")), "no 2x package is in the order of need");
  // What every visit fetches is as without the 2x pictures: the same packages, byte for byte.
  for (const [name, p] of Object.entries(plain.manifest.packages))
    assert.equal(m.packages[name].digest, p.digest, name);
  assert.equal(Object.keys(m.packages).length, Object.keys(plain.manifest.packages).length + 2);
  // The table, then the files it names, each the 2x file's bytes.
  const p = m.packages["case1-2x"];
  assert.ok(!p.files && p.table > 0);
  const bytes = fs.readFileSync(path.join(with2x.dir, "site", p.file));
  assert.equal(bytes.length, p.size);
  const files = JSON.parse(bytes.subarray(0, p.table).toString());
  assert.deepEqual(files.map((f) => f[0]), ["2x/DeadBody_1.png", "2x/View1_Background.png", "2x/View1_Hideen_Object_1.png"]);
  for (const [rel, offset, size] of files)
    assert.ok(bytes.subarray(p.table + offset, p.table + offset + size).equals(twice[rel]), rel);
  // The page finds a picture's case with the packer's expression.
  const caseOf = (name) => { const r = new RegExp(m.variantCase).exec(name); return r && (r[1] || r[2]); };
  assert.deepEqual(["View1_Panel_Object_2.png", "DeadBody_10.png", "View12_Background.png", "MainScreen_Play.png",
                    "Story_1_Text.png"].map(caseOf), ["1", "10", "12", null, null]);
});

test("the 2x index decides what is packed", () => {
  const cases = [
    // [what, extra files, index lines, exit status, expected 2x files packed, line printed]
    ["a 2x file the index does not name is left out", twice, ["View1_Background.png"], 0,
     ["2x/View1_Background.png"], /2x\/View2_Background\.png is not in 2x\/index\.txt/],
    ["a picture of no case is left out", { ...twice, "2x/Story_1_Text.png": png(4, 4, 61) },
     ["Story_1_Text.png", "View2_Background.png"], 0, ["2x/View2_Background.png"], /Story_1_Text\.png belongs to no case/],
    ["without an index nothing of 2x/ is packed", twice, null, 0, [], /no 2x\/index\.txt: left out/],
    ["a name the index lists without its file stops the packing", twice, ["View1_Background.png", "View1_Gone.png"], 1,
     null, /lists 1 pictures that are not there \(2x\/View1_Gone\.png/],
  ];
  for (const [what, extra, lines, status, packed, said] of cases) {
    const files = { ...base, ...extra };
    if (lines) files["2x/index.txt"] = Buffer.from(lines.join("\n") + "\n");
    const r = pack(files);
    assert.equal(r.status, status, what + ": " + r.out);
    assert.match(r.out, said, what);
    if (!packed) continue;
    const got = Object.values(r.manifest.variants).flatMap((name) => {
      const p = r.manifest.packages[name];
      const bytes = fs.readFileSync(path.join(r.dir, "site", p.file));
      return JSON.parse(bytes.subarray(0, p.table).toString()).map((f) => f[0]);
    });
    assert.deepEqual(got.sort(), packed, what);
    const everywhere = Object.values(r.manifest.packages).flatMap((p) => (p.files || []).map((f) => f[0]));
    assert.ok(!everywhere.some((f) => f.startsWith("2x/")), what + ": no 2x file in another package");
  }
});
