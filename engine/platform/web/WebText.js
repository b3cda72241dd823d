// The browser side of WebTextRasterizer: Canvas 2D layout and drawing of label text.
mergeInto(LibraryManager.library, {
  qb_text_run: function (textPtr, stackPtr, fontSize, boxW, boxH, hAlign, vAlign, size, pixels) {
    if (!Module.qbText) {
      const canvas = document.createElement("canvas");
      const ctx = canvas.getContext("2d", { willReadFrequently: true });
      if (!ctx) { console.warn("Text unavailable: no 2D canvas"); return 0; }
      Module.qbText = { canvas: canvas, ctx: ctx,
        segmenter: typeof Intl !== "undefined" && Intl.Segmenter ? new Intl.Segmenter() : null };
    }
    const T = Module.qbText, ctx = T.ctx;
    const text = UTF8ToString(textPtr), stack = UTF8ToString(stackPtr);
    const rtlChar = /[\u0590-\u08FF\uFB1D-\uFDFF\uFE70-\uFEFF]/;
    const strongChar = /[A-Za-z\u00C0-\u024F\u0370-\u052F\u0590-\u08FF\u0900-\u0DFF\u0E00-\u0EFF\u1000-\u109F\u10A0-\u10FF\u3040-\u30FF\u3400-\u9FFF\uAC00-\uD7AF]/;
    const cjk = (c) => /[\u3000-\u30FF\u3400-\u4DBF\u4E00-\u9FFF\uF900-\uFAFF\uFF00-\uFFEF]/.test(c);
    const graphemes = (s) => T.segmenter ? Array.from(T.segmenter.segment(s), (g) => g.segment) : Array.from(s);
    // Strict Japanese and Chinese line breaking: no line starts with closing punctuation, small kana,
    // the prolonged sound mark or an iteration mark, and none ends with an opening bracket.
    const noStart = /^[\u3001\u3002\u3005\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u3019\u301B\u301E\u301F\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u3095\u3096\u309D\u309E\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC-\u30FE\u31F0-\u31FF\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF60\uFF61\uFF63-\uFF65\uFF67-\uFF70\u2019\u201D]/;
    const noEnd = /[\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D\uFF08\uFF3B\uFF5B\uFF5F\uFF62\u2018\u201C][\s\u3000]*$/;

    const layout = (size) => {
      ctx.font = size + "px " + stack;
      ctx.direction = "ltr";
      const probe = ctx.measureText("Hg");
      const ascent = Math.ceil(probe.fontBoundingBoxAscent || size * 0.8);
      const descent = Math.ceil(probe.fontBoundingBoxDescent || size * 0.2);
      const wrap = boxW > 0 ? Math.floor(boxW) : 0;
      const width = (s) => ctx.measureText(s).width;
      const lines = [];
      for (const paragraph of text.split("\n")) {
        // Words keep the spaces after them; CJK characters are words of their own.
        const words = [];
        const re = /[^\s\u3000]*[\s\u3000]*/g;
        let m;
        while ((m = re.exec(paragraph)) && m[0].length) {
          let word = m[0], cur = "";
          for (const g of graphemes(word)) {
            cur += g;
            if (cjk(g)) { words.push(cur); cur = ""; }
          }
          if (cur) words.push(cur);
        }
        for (let i = 1; i < words.length;) {
          if (noStart.test(words[i]) || noEnd.test(words[i - 1])) words.splice(i - 1, 2, words[i - 1] + words[i]);
          else ++i;
        }
        const strong = paragraph.match(strongChar);
        const rtl = !!(strong && rtlChar.test(strong[0]));
        let line = "";
        const push = () => { lines.push({ text: line.replace(/[\s\u3000]+$/, ""), rtl: rtl }); line = ""; };
        for (let word of words) {
          if (wrap > 0 && line && width((line + word).replace(/[\s\u3000]+$/, "")) > wrap) push();
          if (wrap > 0 && !line && width(word.replace(/[\s\u3000]+$/, "")) > wrap) {
            // A word wider than the box breaks between characters.
            for (const g of graphemes(word)) {
              if (line && width((line + g).replace(/[\s\u3000]+$/, "")) > wrap) push();
              line += g;
            }
            continue;
          }
          line += word;
        }
        push();
      }
      let lineAscent = ascent, lineDescent = descent, textWidth = 0;
      for (const l of lines) {
        ctx.direction = l.rtl ? "rtl" : "ltr";
        const mt = ctx.measureText(l.text);
        l.width = Math.ceil(mt.width);
        textWidth = Math.max(textWidth, l.width);
        // Taller fallback ink (Arabic, Indic marks) grows the line instead of being cut off.
        if (l.text) {
          lineAscent = Math.max(lineAscent, Math.ceil(mt.actualBoundingBoxAscent) + 1);
          lineDescent = Math.max(lineDescent, Math.ceil(mt.actualBoundingBoxDescent) + 1);
        }
      }
      const lineHeight = lineAscent + lineDescent;
      const textHeight = text.length ? lines.length * lineHeight : 0;
      if (!text.length) textWidth = 0;
      return { size: size, lines: lines, ascent: lineAscent, lineHeight: lineHeight, textWidth: textWidth,
               textHeight: textHeight, boxW: boxW > 0 ? Math.ceil(boxW) : textWidth,
               boxH: boxH > 0 ? Math.ceil(boxH) : textHeight };
    };

    let L = layout(fontSize);
    if (boxH > 0 && L.textHeight > L.boxH) {
      const min = Math.max(6, 0.6 * fontSize);
      for (let s = Math.floor(fontSize - Math.max(1, 0.05 * fontSize)); s >= min && L.textHeight > L.boxH;
           s = Math.floor(s - Math.max(1, 0.05 * s)))
        L = layout(s);
    }
    HEAP32[size >> 2] = L.boxW;
    HEAP32[(size >> 2) + 1] = L.boxH;
    if (!pixels || L.boxW <= 0 || L.boxH <= 0) return 1;

    const canvas = T.canvas;
    if (canvas.width < L.boxW || canvas.height < L.boxH) {
      canvas.width = Math.max(canvas.width, L.boxW);
      canvas.height = Math.max(canvas.height, L.boxH);
    }
    ctx.clearRect(0, 0, L.boxW, L.boxH);
    ctx.font = L.size + "px " + stack;
    ctx.fillStyle = "#fff";
    ctx.textBaseline = "alphabetic";
    ctx.textAlign = "left";
    let top = 0;
    if (vAlign === 1) top = Math.floor((L.boxH - L.textHeight) / 2);
    if (vAlign === 2) top = L.boxH - L.textHeight;
    L.lines.forEach((l, i) => {
      let x = 0;
      if (hAlign === 1) x = Math.floor((L.boxW - l.width) / 2);
      if (hAlign === 2) x = L.boxW - l.width;
      ctx.direction = l.rtl ? "rtl" : "ltr";
      ctx.fillText(l.text, x, top + i * L.lineHeight + L.ascent);
    });
    const data = ctx.getImageData(0, 0, L.boxW, L.boxH).data;
    // White glyphs, coverage in alpha.
    for (let p = 0; p < data.length; p += 4) {
      HEAPU8[pixels + p] = 255; HEAPU8[pixels + p + 1] = 255; HEAPU8[pixels + p + 2] = 255;
      HEAPU8[pixels + p + 3] = data[p + 3];
    }
    return 1;
  },
});
