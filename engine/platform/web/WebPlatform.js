// The browser side of WebPlatform: the page's message panel, the browser's language, new tabs,
// the canvas's layout size and the pictures the page had the browser decode.
mergeInto(LibraryManager.library, {
  qb_page_message: function (title, text) {
    if (Module.showMessage) Module.showMessage(UTF8ToString(title), UTF8ToString(text));
    else console.log(UTF8ToString(title) + ": " + UTF8ToString(text));
  },
  qb_page_language: function (out, size) {
    const lang = (navigator.languages && navigator.languages[0]) || navigator.language || "en";
    stringToUTF8(lang, out, size);
  },
  qb_page_open: function (url) {
    try { window.open(UTF8ToString(url), "_blank", "noopener"); }
    catch (e) { console.warn("Cannot open " + UTF8ToString(url)); }
  },
  // Layout size of the canvas (CSS pixels) and the device pixel ratio.
  qb_canvas_metrics: function (out) {
    const canvas = Module.canvas || document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    HEAPF64[out >> 3] = r.width || canvas.width;
    HEAPF64[(out >> 3) + 1] = r.height || canvas.height;
    HEAPF64[(out >> 3) + 2] = window.devicePixelRatio || 1;
  },
  qb_no_webgl: function () {
    if (Module.showNoWebGL) Module.showNoWebGL();
  },
  // Module.qbPictures maps a content path to the ImageBitmap the browser decoded from it (the page
  // fills it in). The size of a decoded one, or 0 when there is none (yet).
  qb_picture_size: function (path, width, height) {
    const bitmap = Module.qbPictures && Module.qbPictures.get(UTF8ToString(path));
    if (!bitmap || !bitmap.width) return 0;
    HEAP32[width >> 2] = bitmap.width;
    HEAP32[height >> 2] = bitmap.height;
    return 1;
  },
  // Copies its RGBA pixels to `rgba` (width * height * 4 bytes) and forgets it. Only an opaque
  // picture is handed over: a canvas keeps colours premultiplied, so the browser's copy of a
  // translucent pixel may differ from the file's; the engine decodes such a picture itself.
  qb_picture_take: function (path, rgba) {
    const key = UTF8ToString(path);
    const bitmap = Module.qbPictures.get(key);
    Module.qbPictures.delete(key);
    try {
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const g = canvas.getContext("2d", { willReadFrequently: true });
      g.drawImage(bitmap, 0, 0);
      const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
      bitmap.close();
      for (let i = 3; i < data.length; i += 4)
        if (data[i] !== 255) return 0;
      HEAPU8.set(data, rgba);
      return 1;
    } catch (e) {
      console.warn("Quillbrook: the browser's copy of " + key + " is unusable (" + e.message + ")");
      return 0;
    }
  },
});
