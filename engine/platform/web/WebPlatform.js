// The browser side of WebPlatform: the page's message panel, the browser's language, new tabs,
// the canvas's layout size, the pictures the page had the browser decode, the log and full screen.
mergeInto(LibraryManager.library, {
  // A game log line (level 0 debug, 1 info, 2 warning, 3 error). The console shows them when the
  // page is opened with ?verbose; otherwise only errors, so a clean run leaves a clean console.
  qb_log: function (level, text) {
    const line = UTF8ToString(text);
    if (Module.qbLog) Module.qbLog(level, line);
    else if (level >= 3) console.error(line);
  },
  // True when an Escape going down now is the one that leaves full screen (the browser's own use of
  // it), or came just after full screen was left by it.
  qb_escape_is_for_fullscreen: function () {
    return document.fullscreenElement || (Module.qbFullscreenLeftAt && performance.now() - Module.qbFullscreenLeftAt < 500)
      ? 1 : 0;
  },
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
  // The store text into the page's storage (Module.qbSaveStore, set by the page); 1 when it is there.
  qb_store_write: function (text, size) {
    if (!Module.qbSaveStore) return 1;
    return Module.qbSaveStore(new TextDecoder().decode(HEAPU8.subarray(text, text + size))) ? 1 : 0;
  },
  // The game asks to be left (its main screen's Back): the page decides (Module.qbLeave).
  qb_page_leave: function () {
    if (Module.qbLeave) Module.qbLeave();
  },
  qb_no_webgl: function () {
    if (Module.showNoWebGL) Module.showNoWebGL();
  },
  // The game draws the picture `name` at the 2x scale and has no 2x file of it: the page fetches
  // the package holding it, if any (Module.qbVariantMissing).
  qb_variant_missing: function (name) {
    if (Module.qbVariantMissing) Module.qbVariantMissing(UTF8ToString(name));
  },
  // Module.qbPictures maps a content path to a picture the browser decoded (the page fills it in:
  // {width, height, bitmap}, opaque). The size of such a picture, or 0 when there is none.
  qb_picture_size: function (path, width, height) {
    const picture = Module.qbPictures && Module.qbPictures.get(UTF8ToString(path));
    if (!picture || !(picture.bitmap || picture.small)) return 0;
    HEAP32[width >> 2] = picture.width;
    HEAP32[height >> 2] = picture.height;
    return 1;
  },
  // 1 when the page decoded `path` again after the game drew it from a small copy (once per time).
  qb_picture_renewed: function (path) {
    return Module.qbPictureRenewed && Module.qbPictureRenewed(UTF8ToString(path)) ? 1 : 0;
  },
  // Copies its pixels to `rgba` (width * height * 4 bytes); the picture stays for the next load.
  // A picture whose whole bitmap the page let go (its case was left) is drawn from its small copy,
  // scaled up, and the page decodes it again (Module.qbPictureStale), then has the game read it
  // again (qb_reload_pictures).
  qb_picture_take: function (path, rgba) {
    const picture = Module.qbPictures.get(UTF8ToString(path));
    const source = picture && (picture.bitmap || picture.small);
    if (!source) return 0;
    try {
      const canvas = new OffscreenCanvas(picture.width, picture.height);
      const g = canvas.getContext("2d", { willReadFrequently: true });
      g.drawImage(source, 0, 0, picture.width, picture.height);
      if (!picture.bitmap && Module.qbPictureStale) Module.qbPictureStale(UTF8ToString(path));
      HEAPU8.set(g.getImageData(0, 0, picture.width, picture.height).data, rgba);
      return 1;
    } catch (e) {
      console.error("Quillbrook: the pixels of " + UTF8ToString(path) + " could not be read (" + e.message + ")");
      return 0;
    }
  },
});
