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
  // Module.qbPictures maps a content path to the RGBA pixels the browser decoded from it (the page
  // fills it in: {width, height, data}). The size of such a picture, or 0 when there is none.
  qb_picture_size: function (path, width, height) {
    const picture = Module.qbPictures && Module.qbPictures.get(UTF8ToString(path));
    if (!picture || picture.data.length !== picture.width * picture.height * 4) return 0;
    HEAP32[width >> 2] = picture.width;
    HEAP32[height >> 2] = picture.height;
    return 1;
  },
  // Copies its pixels to `rgba` (width * height * 4 bytes) and forgets them.
  qb_picture_take: function (path, rgba) {
    const key = UTF8ToString(path);
    const picture = Module.qbPictures.get(key);
    Module.qbPictures.delete(key);
    if (!picture) return 0;
    HEAPU8.set(picture.data, rgba);
    return 1;
  },
});
