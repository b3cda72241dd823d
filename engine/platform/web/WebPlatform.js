// The browser side of WebPlatform: the page's message panel, the browser's language, new tabs and
// the canvas's layout size.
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
});
