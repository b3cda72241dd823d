// Quillbrook's page: lays the game out (4:3 in the window, bands that match it, a notice to turn a
// phone held upright), downloads the content packages in the order a new player needs them,
// registers the game's fonts with the browser, keeps the player's store in localStorage (one tab
// plays at a time), registers the service worker that keeps the game for later and offline visits,
// and starts the game (quillbrook.js). Opened with ?test, it exposes window.quillbrook for the
// browser tests; with ?verbose, the game's log lines reach the console.
// Work the game would otherwise do before its first frame is done here while the code downloads:
// the WebGL context and its extensions, the audio context, and the splash picture's decoding.
"use strict";
(function () {
  const STORE_KEY = "quillbrook.store";
  const GOOD_KEY = STORE_KEY + ".good";
  const DAMAGED_KEY = STORE_KEY + ".damaged";
  const STORE_DIR = "/store";
  const STORE_FILE = STORE_DIR + "/UserDefault.plist";
  const CONTENT_DIR = "/content";
  const params = new URLSearchParams(location.search);
  const testing = params.has("test");
  const verbose = params.has("verbose");
  const timings = { start: performance.now() };
  const $ = (id) => document.getElementById(id);
  const frame = $("frame"), canvas = $("canvas"), bands = $("bands");

  // ---- the player's language (as the game picks it from the browser, as the desktop from the locale)
  const language = ((navigator.languages && navigator.languages[0]) || navigator.language || "en")
    .toLowerCase().split(/[-_.@]/)[0];
  const TURN = {
    en: "Turn your phone sideways to play.", de: "Drehe dein Handy quer, um zu spielen.",
    es: "Gira el teléfono en horizontal para jugar.", fr: "Tournez votre téléphone à l'horizontale pour jouer.",
    nl: "Draai je telefoon een kwartslag om te spelen.", pt: "Vire o telemóvel na horizontal para jogar.",
    it: "Ruota il telefono in orizzontale per giocare.", ru: "Поверните телефон горизонтально, чтобы играть.",
    ar: "أدر هاتفك أفقيًا لتلعب.", hi: "खेलने के लिए अपना फ़ोन आड़ा करें।", ja: "スマートフォンを横向きにしてプレイしてください。",
    ko: "휴대폰을 가로로 돌려 플레이하세요.", zh: "请将手机横过来玩。",
  };

  // ---- layout: the largest 4:3 box inside the safe area; the fullscreen button sits in a band
  // beside or below it, and the box leaves room for it where no band would.
  const fullscreenButton = $("fullscreen");
  const canFullscreen = !!(document.fullscreenEnabled && document.documentElement.requestFullscreen);
  fullscreenButton.hidden = !canFullscreen;
  let turned = false;  // a phone held upright: the game waits behind the notice to turn it
  function fit() {
    const safe = $("safe").getBoundingClientRect();
    let w = Math.max(1, safe.width), h = Math.max(1, safe.height);
    const button = canFullscreen ? 44 : 0;
    let scale = Math.min(w / 1024, h / 768);
    if (button && w - 1024 * scale < 2 * button && h - 768 * scale < button) scale = Math.min(w / 1024, (h - button) / 768);
    const fw = Math.max(1, Math.floor(1024 * scale)), fh = Math.max(1, Math.floor(768 * scale));
    frame.style.width = fw + "px";
    frame.style.height = fh + "px";
    frame.style.left = Math.round(safe.left + (w - fw) / 2) + "px";
    frame.style.top = Math.round(safe.top + (h - fh - (h - fh >= button && w - fw < 2 * button ? button : 0)) / 2) + "px";
    const upright = window.matchMedia("(pointer: coarse)").matches && window.innerHeight > window.innerWidth;
    if (upright !== turned) {
      turned = upright;
      $("turn").hidden = !upright;
      $("turn-text").textContent = TURN[language] || TURN.en;
      document.body.classList.toggle("turned", upright);
      if (timings.started) Module._qb_set_turned(upright ? 1 : 0);
    }
  }
  window.addEventListener("resize", fit);
  window.addEventListener("orientationchange", fit);

  // The bands beside the game show it, blurred and darkened: a small copy of the canvas taken
  // right after the game drew a frame (the drawing is still there then).
  const bandContext = bands.getContext("2d");
  let bandFrame = 0;
  function drawBands() {
    requestAnimationFrame(drawBands);
    if (++bandFrame % 15 || !timings.firstFrame) return;
    try { bandContext.drawImage(canvas, 0, 0, bands.width, bands.height); } catch (e) { /* not drawable yet */ }
  }

  function notice(text) {
    const n = $("notice");
    n.textContent = text;
    n.hidden = !text;
  }
  function showMessage(title, text) {
    const m = $("message");
    m.querySelector("h2").textContent = title;
    m.querySelector("p").textContent = text;
    m.hidden = false;
    m.querySelector("button").onclick = () => { m.hidden = true; canvas.focus(); };
  }

  fullscreenButton.onclick = () => {
    const el = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else el.requestFullscreen().catch(() => notice("Full screen is not allowed here."));
  };
  // The Escape that leaves full screen is the browser's: the game does not take it as its Back.
  document.addEventListener("fullscreenchange", () => {
    if (!document.fullscreenElement) Module.qbFullscreenLeftAt = performance.now();
    fit();
  });

  // ---- WebGL present? The game's own context is made here on its canvas, with the attributes the
  // game asks for, while the code and the content download: making one is slow (tens of
  // milliseconds with a software rasterizer), and the game's request later gets this one back.
  function webglAvailable() {
    try {
      return !!(window.WebGLRenderingContext &&
                canvas.getContext("webgl", { alpha: false, depth: false, stencil: false, antialias: false,
                                             premultipliedAlpha: false, preserveDrawingBuffer: false }));
    } catch (e) { return false; }
  }
  function showNoWebGL() {
    $("loading").hidden = true;
    $("nowebgl").hidden = false;
    console.error("Quillbrook: WebGL is not available; the game cannot start");
  }
  const Module = (window.Module = {});
  fit();
  if (!webglAvailable()) { showNoWebGL(); return; }

  // ---- downloads with retry: a 404, a network error or a cut transfer (fewer bytes than the
  // manifest says) is tried again after a growing pause, with a message, never given up (but for
  // what the game can do without: see downloadPackage).
  function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }
  // A `quiet` one (what the game can do without) shows no message.
  async function download(url, expectedSize, onProgress, attempts = Infinity, priority = "auto", quiet = false) {
    for (let attempt = 1; ; ++attempt) {
      try {
        const response = await fetch(url, { cache: attempt > 1 ? "reload" : "default", priority });
        if (!response.ok) throw new Error("HTTP " + response.status);
        let bytes;
        if (response.body && response.body.getReader) {
          const reader = response.body.getReader();
          const chunks = [];
          let got = 0;
          for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            chunks.push(value);
            got += value.length;
            if (onProgress) onProgress(got);
          }
          bytes = new Uint8Array(got);
          let at = 0;
          for (const c of chunks) { bytes.set(c, at); at += c.length; }
        } else {
          bytes = new Uint8Array(await response.arrayBuffer());
        }
        if (expectedSize !== undefined && bytes.length !== expectedSize)
          throw new Error("download cut short (" + bytes.length + " of " + expectedSize + " bytes)");
        if (attempt > 1 && !quiet) notice("");
        return bytes;
      } catch (e) {
        if (attempt >= attempts) return null;
        const wait = Math.min(30000, 500 * Math.pow(2, attempt - 1));
        console.warn("Quillbrook: " + url + " failed (" + e.message + "); retrying in " + wait / 1000 + " s");
        if (!quiet) notice("Downloading the game's content failed (" + e.message + "). Retrying…");
        await sleep(wait);
      }
    }
  }

  // ---- content packages (pack_content.py): the manifest, then one package at a time in the order
  // of need; a screen that waits for one moves it to the front. Packages that gzip shrinks also
  // come gzipped (.zpack) for a browser that can inflate them; one that fails to inflate (a server
  // that already unpacked it, say) is fetched as it is.
  const canInflate = typeof DecompressionStream === "function";
  async function inflate(bytes, size) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    const out = new Uint8Array(await new Response(stream).arrayBuffer());
    if (out.length !== size) throw new Error("inflated to " + out.length + " of " + size + " bytes");
    return out;
  }
  const fetchSize = (p) => (canInflate && p.zfile ? p.zsize : p.size);
  // An optional package (2x pictures) is tried three times, quietly; null when it did not come.
  async function downloadPackage(p, onProgress, priority, optional = false) {
    const attempts = optional ? 3 : Infinity;
    if (canInflate && p.zfile) {
      const zipped = await download("content/" + p.zfile, p.zsize, onProgress, attempts, priority, optional);
      if (!zipped) return null;
      try { return await inflate(zipped, p.size); } catch (e) {
        console.warn("Quillbrook: content/" + p.zfile + " did not inflate (" + e.message + "); fetching " + p.file);
      }
    }
    return download("content/" + p.file, p.size, onProgress, attempts, priority, optional);
  }
  const manifestPromise = download("content/packages.json").then((b) => JSON.parse(new TextDecoder().decode(b)));

  // One bar, from the first byte to the game's start: the packages the game starts with.
  const bar = $("bar").firstElementChild;
  let barShown = 0;
  const progress = (fraction) => {
    barShown = Math.max(barShown, Math.min(1, fraction));
    bar.style.width = (100 * barShown).toFixed(1) + "%";
  };
  const arrived = {};  // package name -> bytes arrived (of the packages the game starts with)
  let startBytes = 2 << 20;  // an estimate until the manifest says
  const startProgress = (name) => (got) => {
    arrived[name] = got;
    progress(Object.values(arrived).reduce((a, b) => a + b, 0) / startBytes);
  };

  // The first package and the early one (the splash picture) are asked for at once by their usual
  // file names, beside the manifest, once: if that fails or does not match the manifest, the
  // manifest's file is fetched (with retries) once it is in.
  function eagerPackage(nameIn, file) {
    const early = download("content/" + file, undefined, startProgress(file), 1);
    return Promise.all([manifestPromise, early]).then(async ([m, bytes]) => {
      const name = nameIn(m);
      const p = name && m.packages[name];
      if (!p) return null;
      if (bytes && file === p.zfile && canInflate && bytes.length === p.zsize) {
        try { return { p, bytes: await inflate(bytes, p.size) }; } catch (e) {
          console.warn("Quillbrook: content/" + file + " did not inflate (" + e.message + ")");
        }
      } else if (bytes && file === p.file && !(canInflate && p.zfile) && bytes.length === p.size) {
        return { p, bytes };
      }
      console.warn("Quillbrook: the package " + name + " did not arrive whole; fetching it again");
      return { p, bytes: await downloadPackage(p, startProgress(file)) };
    });
  }
  const firstPackage = eagerPackage((m) => m.first, "boot" + (canInflate ? ".zpack" : ".pack"));
  const earlyPackage = eagerPackage((m) => m.early, "early.pack");

  // Pictures stored as WebP (the large opaque ones) are decoded by the browser, off the main thread,
  // when their package is installed; the game takes their pixels when it loads them (WebPlatform.js)
  // instead of decoding the file itself, as often as it loads them.
  // Only the open case's pictures are kept decoded (see openCase): a case left has its bitmaps
  // closed, and is decoded again from its package's bytes when it opens again.
  const pictures = new Map();  // content path -> {width, height, bitmap, small, pkg}
  async function decodePictures(name, pkg) {
    if (typeof createImageBitmap !== "function") return;
    await Promise.all(pkg.p.files.filter((f) => f[3] === "webp").map(async ([path, offset, size]) => {
      try {
        const blob = new Blob([pkg.bytes.subarray(offset, offset + size)], { type: "image/webp" });
        const bitmap = await createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
        const full = CONTENT_DIR + "/" + path, old = pictures.get(full);
        if (old && old.small) old.small.close();
        pictures.set(full, { width: bitmap.width, height: bitmap.height, bitmap, small: null, pkg: name });
      } catch (e) { console.error("Quillbrook: the browser did not decode " + path + " (" + e.message + ")"); }
    }));
  }

  let manifest = null;
  const fetched = new Map();  // package name -> promise of {p, bytes}, resolved once downloaded
  const ready = new Map();    // package name -> promise, resolved once installed (files, fonts, pictures)
  const installedNames = new Set();
  const waiters = new Map();  // content path -> call-backs waiting for it
  const placeholderOf = new Map();  // content path of an empty stand-in -> its package
  const queue = [];           // package names still to fetch, in the order of need
  const wanted = new Set();   // of those, the ones a screen or the start needs: fetched before the rest
  const urgent = [];          // of those, the ones a held tap waits for: first of all, the latest first
  const startNames = new Set();  // the packages the start waits for (the bar shows them)
  const downloaded = new Set();
  let current = null;         // the package downloading now: {name, got, size}
  let pumping = false;

  function slot(name) {
    if (!fetched.has(name)) {
      let resolve;
      const promise = new Promise((r) => (resolve = r));
      promise.resolve = resolve;
      fetched.set(name, promise);
    }
    return fetched.get(name);
  }
  // The package `name`, fetched ahead of what is not needed yet, and installed.
  function need(name, now = false) {
    if (!manifest || !manifest.packages[name]) return Promise.resolve();
    if (now) {
      const i = urgent.indexOf(name);
      if (i >= 0) urgent.splice(i, 1);
      urgent.unshift(name);
    }
    if (!ready.has(name)) {
      wanted.add(name);
      ready.set(name, slot(name).then((pkg) => install(name, pkg)));
      pump();
    }
    return ready.get(name);
  }
  function next() {
    const u = urgent.find((n) => queue.includes(n));
    const name = u || queue.find((n) => wanted.has(n)) || queue[0];
    queue.splice(queue.indexOf(name), 1);
    return name;
  }
  async function pump() {
    if (pumping || !manifest) return;
    pumping = true;
    while (queue.length) {
      const name = next();
      const p = manifest.packages[name];
      const idle = !wanted.has(name);
      current = { name, got: 0, size: fetchSize(p) };
      const onStart = startNames.has(name) ? startProgress(name) : null;
      const optional = isVariants(name);
      const bytes = await downloadPackage(p, (got) => { current.got = got; if (onStart) onStart(got); }, idle ? "low" : "high",
                                          optional);
      if (!bytes) {
        // 2x pictures that did not come (offline, say): the game goes on with the 1x ones; the next
        // picture of the case it draws asks again, and so does the game once the browser is online.
        console.warn("Quillbrook: the package " + name + " did not download; the game goes on with the pictures it has");
        fetched.delete(name);
        ready.delete(name);
        wanted.delete(name);
        variantsMissed = true;
        timings.missed = name;
        continue;
      }
      timings[name] = performance.now();
      slot(name).resolve({ p: withTable(p, bytes), bytes });
      downloaded.add(name);
      // Fetched ahead of need: installed now too, but for a case (its pictures wait until it opens).
      if (idle && !/^case\d+$/.test(name)) need(name);
    }
    current = null;
    pumping = false;
    timings.allContent = performance.now();
    keepInWorker();
  }

  // A PNG header of a picture's size: what the game's file holds for a picture the browser decoded
  // (the game reads the size from the file and takes the pixels from the page).
  function pngHeader(width, height) {
    const bytes = new Uint8Array(8 + 25 + 12);
    bytes.set([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
    const view = new DataView(bytes.buffer);
    view.setUint32(8, 13);
    bytes.set([0x49, 0x48, 0x44, 0x52], 12);  // IHDR
    view.setUint32(16, width);
    view.setUint32(20, height);
    bytes.set([8, 2, 0, 0, 0], 24);  // 8-bit RGB
    view.setUint32(29, crc32(bytes.subarray(12, 29)));
    bytes.set([0, 0, 0, 0, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82], 33);  // IEND
    return bytes;
  }
  function crc32(bytes) {
    let c = ~0;
    for (const b of bytes) {
      c ^= b;
      for (let k = 0; k < 8; ++k) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
    }
    return ~c >>> 0;
  }

  async function install(name, pkg) {
    await Promise.all([registerFonts(pkg), decodePictures(name, pkg)]);
    const FS = await fileSystem;
    for (const [path, offset, size] of pkg.p.files) {
      const full = CONTENT_DIR + "/" + path;
      FS.mkdirTree(full.substring(0, full.lastIndexOf("/")));
      const picture = pictures.get(full);
      FS.writeFile(full, picture ? pngHeader(picture.width, picture.height) : pkg.bytes.subarray(offset, offset + size));
    }
    installedNames.add(name);
    if (name === manifest.early) timings.pictures = performance.now();
    for (const [path] of pkg.p.files) {
      const full = CONTENT_DIR + "/" + path;
      placeholderOf.delete(full);
      for (const f of waiters.get(full) || []) f();
      waiters.delete(full);
    }
  }
  // Sounds of packages still to come are empty files until then, so the game can ask for them
  // at once; the sound plays when its file arrives (see qbAwaitFile).
  function placeholders(FS) {
    for (const [name, p] of Object.entries(manifest.packages)) {
      if (installedNames.has(name)) continue;
      for (const [path] of p.files || []) {
        if (!/\.mp3$/i.test(path)) continue;
        const full = CONTENT_DIR + "/" + path;
        FS.mkdirTree(full.substring(0, full.lastIndexOf("/")));
        FS.writeFile(full, new Uint8Array(0));
        placeholderOf.set(full, name);
      }
    }
  }

  // The game's fonts, as FontFaces named "qb:<file>" (the text rasterizer's font stacks).
  function registerFonts(pkg) {
    const loads = [];
    for (const [path, offset, size] of pkg.p.files) {
      if (!/\.(ttf|otf)$/i.test(path)) continue;
      const name = path.substring(path.lastIndexOf("/") + 1);
      try {
        const face = new FontFace("qb:" + name, pkg.bytes.slice(offset, offset + size));
        document.fonts.add(face);
        loads.push(face.load().catch((e) => console.warn("Quillbrook: font " + name + " unusable: " + e)));
      } catch (e) { console.warn("Quillbrook: font " + name + " unusable: " + e); }
    }
    return Promise.all(loads);
  }

  // ---- what each screen needs before it takes a tap. A tap made while that is still coming is
  // held (the screen says what it waits for) and given to the game once it is in, if the same
  // screen is still up; a tap on another screen by then is dropped with the screen it was for.
  const latinText = () => !manifest || (manifest.latin || []).includes(language);
  const titlePackages = () => Object.values((manifest && manifest.titles) || {});
  function fontsFor() { return latinText() ? ["fonts"] : ["fonts", "fonts-world"]; }
  function screenNow() {
    if (!timings.started) return null;
    const text = Module.UTF8ToString(Module._qb_dump());
    let dump;
    try { dump = JSON.parse(text); } catch (e) { return null; }
    return { text, dump, key: (dump.children || []).map((c) => c.class).join("/") };
  }
  // The nodes of the dump whose box holds the design point (x, y).
  function under(dump, x, y, list = []) {
    const b = dump.box;
    if (b && dump.visible !== false && x >= b[0] && x <= b[0] + b[2] && y >= b[1] && y <= b[1] + b[3]) list.push(dump);
    for (const c of dump.children || []) under(c, x, y, list);
    return list;
  }
  // [packages, what the screen waits for] for a tap at the canvas point (x, y) in CSS pixels.
  function needsOf(screen, x, y) {
    const r = canvas.getBoundingClientRect();
    const dx = (x * 1024) / r.width, dy = 768 - (y * 768) / r.height;
    const hits = under(screen.dump, dx, dy);
    const textures = hits.map((n) => n.texture || "");
    const key = screen.key;
    if (/LanguageSelection/.test(screen.text) || textures.includes("MainScreen_Multilanguage.png"))
      return [["fonts", "fonts-world", ...titlePackages()], "the languages"];
    if (/Main_screen|SplashScreen/.test(key)) return [["casescreen"], "the case screen"];
    const caseOf = screen.text.match(/"texture":"(?:SubLevel|Story)_(\d+)_/);
    if (caseOf) return [["play", ...fontsFor(), manifest.cases[caseOf[1]]], "case " + caseOf[1]];
    if (/LevelScreen/.test(key)) {
      // A case's button under the tap counts only when nothing above it was hit: a popup over the
      // cards (the story's OK) takes the tap itself. A locked case's button opens nothing: it waits
      // for nothing of its own.
      const at = hits.findIndex((n) => /^LevelScreen_Level_\d+\.png$/.test(n.texture || ""));
      const inside = (root, n) => root === n || (root.children || []).some((c) => inside(c, n));
      const covered = at >= 0 && hits.slice(at + 1).some((n) => !inside(hits[at], n));
      const tapped = !covered && !textures.includes("Level_Lock.png") && textures.map((t) => t.match(/^LevelScreen_Level_(\d+)\.png$/)).find(Boolean);
      return tapped ? [["play", ...fontsFor(), manifest.cases[tapped[1]]], "case " + tapped[1]]
                    : [["play", ...fontsFor()], "the game"];
    }
    return [["play", ...fontsFor()], "the game"];
  }
  const missing = (names) => names.filter((n) => n && manifest.packages[n] && !installedNames.has(n));

  // ---- one case's pictures at a time. Decoded, a case's large pictures take tens of megabytes
  // (its 2x background alone 14 MB): when a tap opens another case, the pictures of the case left
  // and of its 2x package are closed, and the packages count as not installed, so that opening it
  // again waits for them (the tap held with its bar) and decodes them again from the bytes the
  // page keeps. The 2x package's files leave the file system, so the game goes back to the case's
  // 1x pictures until it asks for the 2x ones again. A picture the game still draws after its
  // bitmap was closed (it should draw none) gets a small copy scaled up, never a blank, while the
  // whole one is decoded again (qbPictureStale).
  const casePackages = () => new Set(Object.values(manifest.cases || {}));
  const caseOfPackage = (name) => {
    for (const [n, p] of Object.entries(manifest.cases || {})) if (p === name) return n;
    for (const [n, p] of Object.entries(manifest.variants || {})) if (p === name) return n;
    return null;
  };
  let openCase = "1";  // what the first screens decode
  function openCaseOf(names) {
    const cases = casePackages();
    const opening = names.find((n) => cases.has(n));
    if (!opening || caseOfPackage(opening) === openCase) return;
    openCase = caseOfPackage(opening);
    const left = new Set([...installedNames, ...[...pictures.values()].map((p) => p.pkg)]);
    for (const name of left) if (caseOfPackage(name) === null || caseOfPackage(name) === openCase) left.delete(name);
    left.forEach(leave);
    // The game asks again for the 2x pictures of the case opened (and of no other: wantVariants).
    if (timings.started) Module._qb_refresh_variants();
  }
  // The package `name` of a case left: its decoded pictures go, and a 2x package's files too.
  function leave(name) {
    for (const [full, picture] of pictures) {
      if (picture.pkg !== name || !picture.bitmap) continue;
      if (isVariants(name)) {
        picture.bitmap.close();
        pictures.delete(full);
      } else {
        letGo(full, picture);
      }
    }
    ready.delete(name);
    installedNames.delete(name);
    wanted.delete(name);
    const FS = Module.FS;
    if (!isVariants(name) || !FS || !fetched.has(name)) return;
    // Only what was installed from the package leaves (a table's paths are under 2x/).
    fetched.get(name).then(({ p }) => {
      if (installedNames.has(name)) return;
      for (const [path] of p.files) try { FS.unlink(CONTENT_DIR + "/" + path); } catch (e) { /* not there */ }
      if (timings.started) Module._qb_refresh_variants();
    });
  }
  // A small copy (an eighth each way) stays for the picture's texture, should the game draw it;
  // the whole bitmap is closed once that copy is made.
  function letGo(full, picture, evenOpen = false) {
    const bitmap = picture.bitmap;
    const closeIt = (small) => {
      if (picture.bitmap !== bitmap || pictures.get(full) !== picture || (!evenOpen && caseOfPackage(picture.pkg) === openCase)) {
        if (small) small.close();
        return;
      }
      picture.small = small;
      picture.bitmap = null;
      bitmap.close();
    };
    return createImageBitmap(bitmap, { resizeWidth: Math.max(1, picture.width >> 3), resizeHeight: Math.max(1, picture.height >> 3),
                                       resizeQuality: "medium" })
      .then(closeIt, () => closeIt(null));
  }
  // The game took the small copy of `full`: its package is installed again and the game reads
  // the whole picture again.
  const stale = new Set(), renewed = new Set();
  function pictureStale(full) {
    const picture = pictures.get(full);
    if (!picture || stale.has(full)) return;
    stale.add(full);
    console.warn("Quillbrook: " + full + " was drawn after its case was left; decoding it again");
    // Out of the frame that drew it: the game reads it again between frames.
    queueMicrotask(() => need(picture.pkg).then(() => {
      stale.delete(full);
      renewed.add(full);
      Module._qb_reload_pictures();
      renewed.clear();
    }));
  }
  let held = null;  // {screen, x, y, finger, names, what, ended}
  const gestures = new Map();  // pointer key -> true when the gesture is held back
  function canvasPoint(e) {
    const r = canvas.getBoundingClientRect();
    const t = e.changedTouches ? e.changedTouches[0] : e;
    return [t.clientX - r.left, t.clientY - r.top];
  }
  function holdIfWaiting(e) {
    if (!manifest || !timings.started) return false;
    const touch = !!e.changedTouches;
    const gestureKey = touch ? "t" + e.changedTouches[0].identifier : "mouse";
    const start = e.type === "mousedown" || e.type === "touchstart";
    if (!start) return gestures.get(gestureKey) === true;
    if (touch && e.touches.length > 1) return gestures.get("t" + e.touches[0].identifier) === true;
    if (!touch && e.button !== 0) return false;
    const screen = screenNow();
    if (!screen) return false;
    const [x, y] = canvasPoint(e);
    const [names, what] = needsOf(screen, x, y);
    openCaseOf(names);
    const absent = missing(names);
    gestures.set(gestureKey, absent.length > 0);
    if (!absent.length) return false;
    held = { screen: screen.key, x, y, finger: touch, names: absent, what };
    absent.forEach((n) => need(n, true));
    waitForHeld();
    return true;
  }
  for (const type of ["mousedown", "mouseup", "touchstart", "touchend", "touchcancel", "touchmove"]) {
    window.addEventListener(type, (e) => {
      if (e.target !== canvas && type !== "mouseup") return;
      const hold = holdIfWaiting(e);
      if (/end|up|cancel/.test(type)) {
        const key = e.changedTouches ? "t" + e.changedTouches[0].identifier : "mouse";
        if (type !== "touchcancel" && gestures.get(key) === false) tapTaken();  // a tap the game had at once
        gestures.delete(key);
      }
      if (!hold) return;
      e.stopPropagation();
      if (e.cancelable) e.preventDefault();
    }, { capture: true, passive: false });
  }
  async function waitForHeld() {
    const tap = held;
    const total = tap.names.reduce((s, n) => s + fetchSize(manifest.packages[n]), 0);
    $("loading-text").textContent = "Loading " + tap.what + "…";
    $("loading").hidden = false;
    bar.style.width = "0%";
    const timer = setInterval(() => {
      const done = tap.names.filter((n) => downloaded.has(n))
        .reduce((s, n) => s + fetchSize(manifest.packages[n]), 0);
      const now = current && tap.names.includes(current.name) ? current.got : 0;
      bar.style.width = (100 * Math.min(1, (done + now) / total)).toFixed(1) + "%";
    }, 200);
    await Promise.all(tap.names.map(need));
    clearInterval(timer);
    if (held !== tap) return;
    held = null;
    $("loading").hidden = true;
    const screen = screenNow();
    if (!screen || screen.key !== tap.screen) return;  // that screen has gone: the tap was for it
    timings.heldTap = performance.now();
    tapTaken();
    Module._qb_touch(0, 99, tap.x, tap.y, tap.finger ? 1 : 0);
    requestAnimationFrame(() => requestAnimationFrame(() => Module._qb_touch(1, 99, tap.x, tap.y, tap.finger ? 1 : 0)));
  }

  // ---- the twice-resolution pictures: a case's come in a package of their own ("case<N>-2x",
  // manifest.variants), fetched only when the game draws one of its pictures at the 2x scale and
  // finds no 2x file (qbVariantMissing: where the screen or the zoom needs it), and never before the
  // player's first tap (those asked for earlier wait for it). Once a package is in, its files are
  // under 2x/ and the game re-reads its pictures (qb_refresh_variants): the sharper ones replace
  // the soft ones in place.
  // A 2x package carries its own file table (manifest.packages[name].table bytes of JSON at its
  // start), so the manifest is as small as without them; manifest.variantCase finds a picture's case.
  const variantsAsked = new Set();  // packages asked for before the first tap
  let variantsMissed = false;  // one did not download: the game asks again once the browser is online
  const isVariants = (name) => Object.values((manifest && manifest.variants) || {}).includes(name);
  window.addEventListener("online", () => {
    if (!variantsMissed || !timings.started) return;
    variantsMissed = false;
    Module._qb_refresh_variants();  // the game asks for the 2x pictures it still lacks
  });
  let caseOf = null;  // the expression of manifest.variantCase
  function variantPackage(picture) {
    if (!manifest || !manifest.variantCase) return undefined;
    caseOf = caseOf || new RegExp(manifest.variantCase);
    const m = caseOf.exec(picture);
    return m ? (manifest.variants || {})[m[1] || m[2]] : undefined;
  }
  function withTable(p, bytes) {
    if (!p.table) return p;
    const files = JSON.parse(new TextDecoder().decode(bytes.subarray(0, p.table)));
    return { ...p, files: files.map(([path, offset, ...rest]) => [path, offset + p.table, ...rest]) };
  }
  function wantVariants(name) {
    if (ready.has(name) || caseOfPackage(name) !== openCase) return;
    if (!timings.firstTap) { variantsAsked.add(name); return; }
    if (!queue.includes(name) && !downloaded.has(name)) queue.push(name);
    need(name).then(() => {
      // Its case was left while it came: it goes at once.
      if (caseOfPackage(name) !== openCase) return leave(name);
      timings.refreshed = performance.now();
      Module._qb_refresh_variants();
    });
  }
  // The first tap the game takes: what the game asked for meanwhile comes now.
  function tapTaken() {
    if (timings.firstTap) return;
    timings.firstTap = performance.now();
    for (const name of variantsAsked) wantVariants(name);
    variantsAsked.clear();
  }

  // ---- the store: one localStorage key holding the property-list text of the store file, the
  // last good copy beside it, a damaged one kept aside. Each write is there when the game's flush
  // returns (the page may be closed or killed at any moment).
  let storage = null;
  try {
    storage = window.localStorage;
    const probe = STORE_KEY + ".probe";
    storage.setItem(probe, "1");
    storage.removeItem(probe);
  } catch (e) {
    storage = null;
    console.warn("Quillbrook: storage unavailable (" + e.message + "); progress lasts only while the page is open");
    notice("This browser does not let the game save (private mode or storage switched off): " +
           "progress lasts only while the page is open.");
  }
  Module.qbSaveStore = (text) => {
    if (!storage) return true;  // the player was told: progress lasts while the page is open
    try {
      storage.setItem(STORE_KEY, text);
    } catch (e) {
      console.error("Quillbrook: the store could not be saved (" + e.message + "); the last saved progress is kept");
      notice("The browser's storage is full: the latest progress could not be saved.");
      return false;
    }
    try { storage.setItem(GOOD_KEY, text); } catch (e) { /* the store itself is saved */ }
    return true;
  };
  function watchStore(FS) {
    // A rename away from the store file keeps a damaged store aside (the game reads the last good
    // copy, "<store>.good", then).
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (from === STORE_FILE && storage) {
        try {
          storage.setItem(DAMAGED_KEY, new TextDecoder().decode(FS.readFile(to)));
          // The game goes on from the last good copy when there is one: so does the next visit.
          const good = storage.getItem(GOOD_KEY);
          if (good !== null) storage.setItem(STORE_KEY, good);
          else storage.removeItem(STORE_KEY);
        } catch (e) { console.warn("Quillbrook: the damaged store could not be kept aside: " + e.message); }
      }
    };
  }
  // The text as the game's file: UTF-8, a lone surrogate (which no UTF-8 can hold) read as U+FFFD.
  const utf8 = (text) => new TextEncoder().encode(text);

  // One tab plays at a time: a second tab of the game says so and starts (reading the store then)
  // only once the first one is closed, so no tab writes over what another saved.
  const playLock = navigator.locks && navigator.locks.request ? new Promise((resolve) => {
    const hold = () => { $("othertab").hidden = true; resolve(); return new Promise(() => {}); };
    navigator.locks.request("quillbrook.play", { ifAvailable: true }, (lock) => {
      if (lock) return hold();
      $("othertab").hidden = false;
      $("loading").hidden = true;
      timings.otherTab = performance.now();
      navigator.locks.request("quillbrook.play", hold);
      return undefined;
    });
  }) : Promise.resolve();

  // ---- the game's code: the wasm comes gzipped (quillbrook.zwasm) and is compiled now, while it
  // inflates and while quillbrook.js downloads, so that it arrives beside the first package;
  // quillbrook.wasm as it is when the browser cannot inflate or that fails.
  const compilePlain = () => WebAssembly.compileStreaming(fetch("quillbrook.wasm", { credentials: "same-origin" }));
  const compiled = (canInflate ? fetch("quillbrook.zwasm", { credentials: "same-origin" }).then((r) => {
    if (!r.ok) throw new Error("HTTP " + r.status);
    const body = r.body.pipeThrough(new DecompressionStream("gzip"));
    return WebAssembly.compileStreaming(new Response(body, { headers: { "Content-Type": "application/wasm" } }));
  }).catch((e) => {
    console.warn("Quillbrook: quillbrook.zwasm unusable (" + e.message + "); fetching quillbrook.wasm");
    return compilePlain();
  }) : compilePlain());
  compiled.catch(() => {});  // reported when the game asks for it
  function instantiateWasm(imports, receive) {
    compiled.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
      .catch((e) => {
        showMessage("Quillbrook could not start", "The game's code did not load (" + e.message + "). Reload the page.");
      });
    return {};
  }

  // Once the manifest and the first packages are in, the rest is fetched in the order of need (the
  // code may still be coming; what arrives is installed once the game's file system is there).
  let fileSystemReady;
  const fileSystem = new Promise((r) => (fileSystemReady = r));
  const plan = Promise.all([manifestPromise, firstPackage, earlyPackage]).then(([m, pkg, early]) => {
    manifest = m;
    const title = (m.titles || {})[language];
    const beforeStart = [m.early, title !== m.first && title].filter(Boolean);
    if (!title) beforeStart.push(...fontsFor());
    startBytes = fetchSize(m.packages[m.first]) + beforeStart.reduce((s, n) => s + fetchSize(m.packages[n]), 0);
    ready.set(m.first, install(m.first, pkg));
    slot(m.early).resolve(early);
    downloaded.add(m.first).add(m.early);
    const firstScreens = ["casescreen", "play", ...fontsFor(), m.cases["1"]];
    beforeStart.forEach((n) => startNames.add(n));
    queue.push(...new Set([...beforeStart, ...firstScreens, ...m.order].filter((n) => n !== m.first && n !== m.early)));
    for (const n of [...beforeStart, ...firstScreens]) need(n);
    // Once case 1 is in, the service worker may come: the rest of the first visit goes through it.
    need(m.cases["1"]).then(registerWorker);
    return beforeStart;
  });

  // ---- the module
  const logTo = [console.debug, console.log, console.warn, console.error];
  Object.assign(Module, {
    instantiateWasm: instantiateWasm,
    qbPictures: pictures,
    qbPictureStale: pictureStale,
    qbPictureRenewed: (full) => renewed.has(full),
    canvas: canvas,
    arguments: /^\d+$/.test(params.get("seed") || "") ? ["--seed", params.get("seed")] : [],
    showMessage: showMessage,
    showNoWebGL: showNoWebGL,
    // The game's log: on the console with ?verbose; errors always.
    qbLog: (level, line) => { if (verbose || level >= 3) logTo[Math.max(0, Math.min(3, level))].call(console, line); },
    print: (t) => { if (verbose) console.log(t); },
    printErr: (t) => { if (verbose) console.warn(t); },
    preRun: [function () {
      timings.runtime = performance.now();
      const FS = Module.FS;
      Module.addRunDependency("qb-content");
      FS.mkdirTree(STORE_DIR);
      FS.mkdirTree(CONTENT_DIR);
      watchStore(FS);
      // Deployment settings on the page become the game's environment, as on the desktop. The
      // runtime copies each character of an environment string as one byte: the value goes in as
      // its UTF-8 bytes, so the game reads the same text as from a desktop environment.
      for (const meta of document.querySelectorAll('meta[name^="QUILLBROOK_"]'))
        if (meta.content)
          Module.ENV[meta.name] = String.fromCharCode(...new TextEncoder().encode(meta.content));
      fileSystemReady(FS);
      Promise.all([manifestPromise, firstPackage, playLock, plan]).then(async ([m, pkg, , beforeStart]) => {
        timings.firstPackage = performance.now();
        let storeText = null;
        if (storage) {
          storeText = storage.getItem(STORE_KEY);
          const good = storage.getItem(GOOD_KEY);
          if (storeText !== null) FS.writeFile(STORE_FILE, utf8(storeText));
          if (good !== null) FS.writeFile(STORE_FILE + ".good", utf8(good));
        }
        placeholders(FS);
        // A language the player chose may be any: all of them are there before the main screen.
        if (/<key>IsLocalAppLanguage<\/key>\s*<true\/>/.test(storeText || ""))
          beforeStart.push(...["fonts", "fonts-world", ...titlePackages()].filter((n) => !beforeStart.includes(n)));
        await ready.get(m.first);
        await Promise.all(beforeStart.map(need));
        timings.installed = performance.now();
        progress(1);
        Module.removeRunDependency("qb-content");
      });
    }],
    postRun: [function () {
      timings.started = performance.now();
      $("loading").hidden = true;
      if (turned) Module._qb_set_turned(1);
      requestAnimationFrame(() => { timings.firstFrame = performance.now(); });
      requestAnimationFrame(drawBands);
    }],
    // Called by the sound backend for an empty file: true when it is still downloading; `then`
    // runs once it is there.
    qbAwaitFile: (path, then) => {
      if (!placeholderOf.has(path)) return false;
      if (!waiters.has(path)) waiters.set(path, []);
      waiters.get(path).push(then);
      need(placeholderOf.get(path));
      return true;
    },
    // Called by the game (from within a frame) for a picture it wants at the 2x scale and has no
    // 2x file of: the package holding it is fetched once the frame is done.
    qbVariantMissing: (name) => {
      const pkg = variantPackage(name);
      if (pkg && !ready.has(pkg)) queueMicrotask(() => wantVariants(pkg));
    },
    onAbort: (what) => showMessage("Quillbrook stopped", "Something went wrong: " + what + ". Reload the page to go on."),
  });

  // ---- the browser's Back steps back in the page's own history entry: that is the game's Back
  // key. On the main screen the game asks to leave (qbLeave), and the page goes back as any page
  // would; elsewhere the entry is put back for the next Back.
  history.pushState({ quillbrook: true }, "");
  let backAt = 0, leaving = false;
  window.addEventListener("popstate", () => {
    if (!timings.started) { history.pushState({ quillbrook: true }, ""); return; }
    backAt = performance.now();
    Module._qb_back();
    setTimeout(() => { if (!leaving) history.pushState({ quillbrook: true }, ""); backAt = 0; }, 400);
  });
  Module.qbLeave = () => {
    if (!backAt) return;  // Escape on the main screen: a web page stays
    leaving = true;
    history.back();
  };
  // Going away: whatever the game has not flushed yet.
  // (The game's functions exist before its code is ready: none is called before it has started.)
  window.addEventListener("pagehide", () => { if (timings.started) Module._qb_flush(); });

  // ---- the service worker (sw.js) keeps the page, the code and the packages of this build for
  // the next visits and for offline play; it is registered once the content is in, so that it
  // takes no bandwidth from a first visit, and told which packages the page fetched before it ran.
  let worker = null;
  function registerWorker() {
    if (worker || !("serviceWorker" in navigator) || params.has("noworker")) return;
    const ready = () => notice("A new version of Quillbrook is ready: it starts the next time the game is opened.");
    // A page the worker already serves asks it for a newer build (registering again would not).
    const registered = navigator.serviceWorker.controller
      ? navigator.serviceWorker.getRegistration().then((registration) => {
        registration.update().catch((e) => console.warn("Quillbrook: looking for a newer version failed: " + e.message));
        return registration;
      })
      : navigator.serviceWorker.register("sw.js");
    worker = registered.then((registration) => {
      // A newer build's worker found now, or before (by the browser's own check as the page opened).
      const watch = (next) => next && next.addEventListener("statechange", () => {
        if (next.state === "installed" && navigator.serviceWorker.controller) ready();
      });
      if (registration.waiting && navigator.serviceWorker.controller) ready();
      watch(registration.installing);
      registration.addEventListener("updatefound", () => watch(registration.installing));
      return navigator.serviceWorker.ready;
    }).catch((e) => { console.warn("Quillbrook: no service worker (" + e.message + "): the next visit downloads again"); });
    keepInWorker();
  }
  // Tells the worker which packages the page has fetched: it keeps those it did not see go by.
  function keepInWorker() {
    if (!worker) return;
    const urls = [...downloaded].map((n) => manifest.packages[n]).map((p) => "content/" + (canInflate && p.zfile ? p.zfile : p.file));
    worker.then((registration) => {
      if (!registration || !registration.active) return;
      registration.active.postMessage({ keep: urls });
      timings.worker = performance.now();
    });
  }

  if (testing) {
    window.quillbrook = {
      // The running scene as the driver dumps it; "{}" until the game has started.
      dump: () => (timings.started ? Module.UTF8ToString(Module._qb_dump()) : "{}"),
      timings: timings,
      ready: () => !!timings.firstFrame,
      installed: () => [...installedNames],
      // The decoded pictures the page holds: [path, package, bytes (width * height * 4)], and the
      // small copies of those let go.
      pictures: () => [...pictures].filter(([, p]) => p.bitmap).map(([path, p]) => [path, p.pkg, p.width * p.height * 4]),
      // Lets go of a package's decoded pictures as if its case had been left, though the game
      // may be showing them (what the game then draws of them comes from the small copies).
      letGo: (name) => {
        ready.delete(name);
        installedNames.delete(name);
        return Promise.all([...pictures].filter(([, p]) => p.pkg === name && p.bitmap).map(([full, p]) => letGo(full, p, true)));
      },
      smallCopies: () => [...pictures].filter(([, p]) => p.small).map(([path, p]) => [path, p.pkg, p.small.width * p.small.height * 4]),
    };
  }

  const script = document.createElement("script");
  script.src = "quillbrook.js";
  script.async = true;
  script.onerror = () => showMessage("Quillbrook could not start", "The game's code did not download. Reload the page.");
  document.body.appendChild(script);
  // The game's GL layer turns on every extension the context offers (but the debug and
  // lose-context ones) when it takes the context over; asking for each is slow with a software
  // rasterizer, so it is done now, while the code downloads, and the game's asks are then answered
  // at once.
  try {
    const gl = canvas.getContext("webgl");
    for (const ext of gl.getSupportedExtensions() || [])
      if (!ext.includes("lose_context") && !ext.includes("debug")) gl.getExtension(ext);
  } catch (e) { console.warn("Quillbrook: WebGL extensions: " + e.message); }
  // The sound backend's audio context, made now for the same reason (starting the browser's audio
  // takes tens of milliseconds); it stays suspended until the first input.
  try {
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (Ctx) Module.qbAudioContext = new Ctx();
  } catch (e) { console.warn("Quillbrook: no audio context yet (" + e.message + ")"); }
  canvas.focus();
})();
