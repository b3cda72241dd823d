// The browser's label layout (engine/platform/web/WebText.js) run in node on a stand-in 2D canvas
// whose every character is one em wide: where its lines start and end in Japanese, Chinese and
// Latin text.
//   node --test tests/web/text_layout_test.mjs
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";

const source = readFileSync(new URL("../../engine/platform/web/WebText.js", import.meta.url), "utf8");

// Lays `text` out in a box `width` points wide at 10 px and gives the lines as drawn.
function linesOf(text, width) {
  const library = {};
  const drawn = [];
  const ctx = {
    font: "10px x",
    measureText(s) {
      const em = parseFloat(this.font);
      return { width: Array.from(s).length * em, fontBoundingBoxAscent: 8, fontBoundingBoxDescent: 2,
               actualBoundingBoxAscent: 7, actualBoundingBoxDescent: 1 };
    },
    fillText(s) { drawn.push(s); },
    clearRect() {},
    getImageData(x, y, w, h) { return { data: new Uint8Array(w * h * 4) }; },
  };
  const canvas = { width: 0, height: 0, getContext: () => ctx };
  const strings = new Map([[1, text], [2, "\"qb:face\""]]);
  const heap = new ArrayBuffer(1 << 22);
  const scope = {
    mergeInto: (target, functions) => Object.assign(library, functions),
    LibraryManager: { library: {} },
    Module: {},
    document: { createElement: () => canvas },
    UTF8ToString: (pointer) => strings.get(pointer),
    HEAP32: new Int32Array(heap),
    HEAPU8: new Uint8Array(heap),
  };
  new Function(...Object.keys(scope), source)(...Object.values(scope));
  assert.equal(library.qb_text_run(1, 2, 10, width, 0, 0, 0, 0, 64), 1);
  return drawn;
}

test("lines start and end only where the writing allows", () => {
  const cases = [
    { name: "japanese", text: "今日は東京でしょう。ちょっと待ってください。「括弧の中」も正しく折り返します！コーヒーとジュースをどうぞ。",
      neverStarts: "。、！」ょっゃーュ", neverEnds: "「" },
    { name: "chinese", text: "你好，世界！我们今天去公园散步。“好的”，他说：走吧。",
      neverStarts: "，！。”：", neverEnds: "“" },
  ];
  for (const c of cases) {
    let wrapped = 0;
    for (let width = 40; width <= 160; width += 10) {
      const lines = linesOf(c.text, width);
      assert.equal(lines.join(""), c.text, `${c.name} at ${width}: every character is drawn once`);
      wrapped += lines.length > 1;
      lines.forEach((line, i) => {
        if (i > 0) assert.ok(!c.neverStarts.includes(Array.from(line)[0]), `${c.name} at ${width}: line "${line}"`);
        if (i < lines.length - 1) assert.ok(!c.neverEnds.includes(Array.from(line).at(-1)), `${c.name} at ${width}: line "${line}"`);
      });
    }
    assert.ok(wrapped > 5, `${c.name} wraps`);
  }
});

test("latin lines break at spaces and each fits its box", () => {
  const text = "Pack the box with five dozen liquor jugs";
  for (let width = 80; width <= 200; width += 20) {
    const lines = linesOf(text, width);
    assert.equal(lines.join(" "), text);
    for (const line of lines) assert.ok(line.length * 10 <= width, `"${line}" fits ${width}`);
  }
});
