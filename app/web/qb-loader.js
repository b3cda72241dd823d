// Quillbrook's page: fits the canvas to the window at 4:3, downloads the content packages (the first
// one before the game starts, with a progress bar; each case's later, the next ones ahead of time),
// registers the game's fonts with the browser, keeps the player's store in localStorage and starts
// the game (quillbrook.js). Opened with ?test, it exposes window.quillbrook for the browser tests.
// Work the game would otherwise do before its first frame is done here while the code downloads:
// the WebGL context and its extensions, the audio context, and the splash picture's decoding.
"use strict";
(function () {
  const STORE_KEY = "quillbrook.store";
  const STORE_DIR = "/store";
  const STORE_FILE = STORE_DIR + "/UserDefault.plist";
  const CONTENT_DIR = "/content";
  const params = new URLSearchParams(location.search);
  const testing = params.has("test");
  const timings = { start: performance.now() };
  const $ = (id) => document.getElementById(id);
  const frame = $("frame"), canvas = $("canvas");

  // ---- layout: the largest 4:3 box that fits the window
  function fit() {
    const w = window.innerWidth, h = window.innerHeight;
    const scale = Math.min(w / 1024, h / 768);
    frame.style.width = Math.max(1, Math.floor(1024 * scale)) + "px";
    frame.style.height = Math.max(1, Math.floor(768 * scale)) + "px";
  }
  window.addEventListener("resize", fit);
  fit();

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

  $("fullscreen").onclick = () => {
    const el = document.documentElement;
    if (document.fullscreenElement) document.exitFullscreen();
    else if (el.requestFullscreen) el.requestFullscreen().catch(() => notice("Full screen is not allowed here."));
  };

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
  if (!webglAvailable()) { showNoWebGL(); return; }

  // ---- downloads with retry: a 404, a network error or a cut transfer (fewer bytes than the
  // manifest says) is tried again after a growing pause, with a message, never given up.
  function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }
  async function download(url, expectedSize, onProgress, attempts = Infinity) {
    for (let attempt = 1; ; ++attempt) {
      try {
        const response = await fetch(url, { cache: attempt > 1 ? "reload" : "default" });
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
        if (attempt > 1) notice("");
        return bytes;
      } catch (e) {
        if (attempt >= attempts) return null;
        const wait = Math.min(30000, 500 * Math.pow(2, attempt - 1));
        console.warn("Quillbrook: " + url + " failed (" + e.message + "); retrying in " + wait / 1000 + " s");
        notice("Downloading the game's content failed (" + e.message + "). Retrying…");
        await sleep(wait);
      }
    }
  }

  // ---- content packages: the first one before the game starts; then "shared" (every other screen,
  // the fonts, the music) and the cases, one at a time, a case the player is about to open first.
  // Packages that gzip shrinks also come gzipped (.zpack) for a browser that can inflate them; one
  // that fails to inflate (a server that already unpacked it, say) is fetched as it is.
  const canInflate = typeof DecompressionStream === "function";
  async function inflate(bytes, size) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("gzip"));
    const out = new Uint8Array(await new Response(stream).arrayBuffer());
    if (out.length !== size) throw new Error("inflated to " + out.length + " of " + size + " bytes");
    return out;
  }
  async function downloadPackage(p, onProgress) {
    if (canInflate && p.zfile) {
      const zipped = await download("content/" + p.zfile, p.zsize, onProgress);
      try { return await inflate(zipped, p.size); } catch (e) {
        console.warn("Quillbrook: content/" + p.zfile + " did not inflate (" + e.message + "); fetching " + p.file);
      }
    }
    return download("content/" + p.file, p.size, onProgress);
  }
  const manifestPromise = download("content/packages.json").then((b) => JSON.parse(new TextDecoder().decode(b)));
  const bar = $("bar").firstElementChild;
  const progress = (got, size) => { bar.style.width = (100 * Math.min(1, got / size)).toFixed(1) + "%"; };
  // The first package and the early one (the splash picture) are asked for at once by their usual
  // file names, beside the manifest, once: if that fails or does not match the manifest, the
  // manifest's file is fetched (with retries) once it is in. The bar shows both.
  const arrived = {};
  const firstProgress = (name) => (got) => {
    arrived[name] = got;
    progress(Object.values(arrived).reduce((a, b) => a + b, 0), 2.2 * (1 << 20));
  };
  function eagerPackage(nameIn, file) {
    const early = download("content/" + file, undefined, firstProgress(file), 1);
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
      return { p, bytes: await downloadPackage(p, firstProgress(file)) };
    });
  }
  const firstPackage = eagerPackage((m) => m.first, "boot" + (canInflate ? ".zpack" : ".pack"));
  const earlyPackage = eagerPackage((m) => m.early, "early.pack");
  // The language the game will pick from the browser (as the desktop reads it from the locale):
  // its title picture, when it has one outside the first package, comes beside the first package.
  const language = ((navigator.languages && navigator.languages[0]) || navigator.language || "en")
    .toLowerCase().split(/[-_.@]/)[0];
  const titlePackage = manifestPromise.then(async (m) => {
    const name = (m.titles || {})[language];
    if (!name || name === m.first) return null;
    const p = m.packages[name];
    return { name, pkg: { p, bytes: await downloadPackage(p) } };
  });
  // The pictures of the early package are decoded by the browser (off the main thread) as soon as
  // it is in, and their pixels read out while the code still downloads; the game takes them
  // instead of decoding the files itself (WebPlatform.js). Only an opaque picture is kept: a
  // canvas keeps colours premultiplied, so its copy of a translucent pixel may differ from the
  // file's, and the game decodes such a picture itself.
  const pictures = new Map();  // content path -> {width, height, data: RGBA bytes}
  const picturesDecoded = earlyPackage.then(async (pkg) => {
    if (!pkg || typeof createImageBitmap !== "function" || typeof OffscreenCanvas !== "function") return;
    await Promise.all(pkg.p.files.filter(([path]) => /\.png$/i.test(path)).map(async ([path, offset, size]) => {
      try {
        const blob = new Blob([pkg.bytes.subarray(offset, offset + size)], { type: "image/png" });
        const bitmap = await createImageBitmap(blob, { premultiplyAlpha: "none", colorSpaceConversion: "none" });
        const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
        const g = canvas.getContext("2d", { willReadFrequently: true });
        g.drawImage(bitmap, 0, 0);
        const data = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
        bitmap.close();
        for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) return;
        pictures.set(CONTENT_DIR + "/" + path, { width: canvas.width, height: canvas.height, data });
      } catch (e) { console.warn("Quillbrook: the browser did not decode " + path + " (" + e.message + ")"); }
    }));
    timings.pictures = performance.now();
  });
  const installed = new Set();
  const waiters = new Map();  // content path -> call-backs waiting for it
  let current = null;         // the package downloading now: {name, got, size}
  const queue = [];
  const done = new Map();     // package name -> {promise, resolve}: resolved once installed
  function entry(name) {
    if (!done.has(name)) {
      let resolve;
      const promise = new Promise((r) => (resolve = r));
      done.set(name, { promise, resolve });
    }
    return done.get(name);
  }
  const whenInstalled = (name) => entry(name).promise;
  const placeholderOf = new Map();  // content path of an empty stand-in -> its package
  function prioritize(name) {
    const i = queue.indexOf(name);
    if (i > 0) { queue.splice(i, 1); queue.unshift(name); }
  }
  async function fetchRest(manifest) {
    while (queue.length) {
      const name = queue.shift();
      const p = manifest.packages[name];
      current = { name: name, got: 0, size: canInflate && p.zfile ? p.zsize : p.size };
      const bytes = await downloadPackage(p, (got) => { current.got = got; });
      await install(Module.FS, name, { p, bytes });
      timings[name] = performance.now();
    }
    current = null;
    timings.allContent = performance.now();
  }

  function install(FS, name, pkg) {
    for (const [path, offset, size] of pkg.p.files) {
      const full = CONTENT_DIR + "/" + path;
      FS.mkdirTree(full.substring(0, full.lastIndexOf("/")));
      FS.writeFile(full, pkg.bytes.subarray(offset, offset + size));
    }
    installed.add(name);
    return registerFonts(pkg).then(() => {
      for (const [path] of pkg.p.files) {
        const full = CONTENT_DIR + "/" + path;
        placeholderOf.delete(full);
        for (const f of waiters.get(full) || []) f();
        waiters.delete(full);
      }
      entry(name).resolve();
    });
  }
  // Sounds of packages still to come are empty files until then, so the game can ask for them
  // at once; the sound plays when its file arrives (see qbAwaitFile).
  function placeholders(FS, manifest) {
    for (const [name, p] of Object.entries(manifest.packages)) {
      if (name === manifest.first) continue;
      for (const [path] of p.files) {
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

  // Until the shared package is in, and while the player is on the level choice of a case whose
  // package is still coming, taps and keys wait: a bar shows the download instead.
  let gate = "";
  function setGate(text) {
    gate = text;
    $("loading").hidden = !text;
    if (text) $("loading-text").textContent = text;
  }
  for (const type of ["pointerdown", "pointerup", "mousedown", "mouseup", "mousemove", "touchstart",
                      "touchmove", "touchend", "touchcancel", "keydown", "keyup"]) {
    window.addEventListener(type, (e) => {
      if (!gate || (e.target !== canvas && !/^key/.test(type))) return;
      e.stopPropagation();
      if (e.cancelable && type !== "keyup") e.preventDefault();
    }, { capture: true, passive: false });
  }
  function watchDownloads(manifest) {
    const timer = setInterval(() => {
      if (current) progress(current.got, current.size);
      if (!installed.has(manifest.shared)) { setGate("Loading the game…"); return; }
      const caseNumber = caseOnScreen();
      const name = caseNumber && manifest.cases[caseNumber];
      if (name && !installed.has(name)) {
        prioritize(name);
        setGate("Loading case " + caseNumber + "…");
      } else {
        setGate("");
        if (!queue.length && !current) clearInterval(timer);
      }
    }, 200);
  }
  // The case whose level choice is open, from the running scene.
  function caseOnScreen() {
    if (!Module._qb_dump) return 0;
    const m = Module.UTF8ToString(Module._qb_dump()).match(/"texture":"SubLevel_(\d+)_\d+\.png"/);
    return m ? Number(m[1]) : 0;
  }

  // Languages without a title picture draw the main screen's title with the fonts of the shared
  // package; so does a language the player chose (it may be any of them: the title packages come
  // before the shared one, so its title is there too).
  function needsSharedFonts(manifest, storeText) {
    return !(manifest.titles || {})[language] || /<key>IsLocalAppLanguage<\/key>\s*<true\/>/.test(storeText || "");
  }

  // ---- the store: one localStorage key holding the property-list text of the store file.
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
  function saveStore(FS) {
    if (pendingSave) { clearTimeout(pendingSave); pendingSave = 0; }
    if (!storage) return;
    let text;
    try { text = FS.readFile(STORE_FILE, { encoding: "utf8" }); } catch (e) { return; }
    try {
      storage.setItem(STORE_KEY, text);
    } catch (e) {
      console.error("Quillbrook: the store could not be saved (" + e.message + "); the last saved progress is kept");
      notice("The browser's storage is full: the latest progress could not be saved.");
    }
  }
  // Each finished write reaches localStorage a moment later, outside the game's frame (writing
  // there takes milliseconds: the launch's write would hold up the splash's first frame), and at
  // once when the page is hidden or goes away, when it may not get another moment.
  let pendingSave = 0;
  function saveStoreSoon(FS) {
    if (document.hidden) saveStore(FS);
    else if (!pendingSave) pendingSave = setTimeout(() => saveStore(FS), 100);
  }
  function watchStore(FS) {
    // The store is written atomically (a temporary file renamed over it): each rename onto the
    // store file is a finished write; a rename away from it keeps a damaged store aside.
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename.call(FS, from, to);
      if (to === STORE_FILE) saveStoreSoon(FS);
      else if (from === STORE_FILE && storage) {
        try {
          storage.setItem(STORE_KEY + ".damaged", FS.readFile(to, { encoding: "utf8" }));
          storage.removeItem(STORE_KEY);
        } catch (e) { console.warn("Quillbrook: the damaged store could not be kept aside: " + e.message); }
      }
    };
  }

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

  // ---- the module
  const Module = (window.Module = {
    instantiateWasm: instantiateWasm,
    qbPictures: pictures,
    canvas: canvas,
    arguments: /^\d+$/.test(params.get("seed") || "") ? ["--seed", params.get("seed")] : [],
    showMessage: showMessage,
    showNoWebGL: showNoWebGL,
    print: (t) => console.log(t),
    printErr: (t) => console.warn(t),
    preRun: [function () {
      timings.runtime = performance.now();
      const FS = Module.FS;
      Module.addRunDependency("qb-content");
      FS.mkdirTree(STORE_DIR);
      FS.mkdirTree(CONTENT_DIR);
      let storeText = null;
      if (storage) {
        storeText = storage.getItem(STORE_KEY);
        if (storeText !== null) FS.writeFile(STORE_FILE, storeText);
      }
      watchStore(FS);
      // Deployment settings on the page become the game's environment, as on the desktop. The
      // runtime copies each character of an environment string as one byte: the value goes in as
      // its UTF-8 bytes, so the game reads the same text as from a desktop environment.
      for (const meta of document.querySelectorAll('meta[name^="QUILLBROOK_"]'))
        if (meta.content)
          Module.ENV[meta.name] = String.fromCharCode(...new TextEncoder().encode(meta.content));
      Promise.all([manifestPromise, firstPackage]).then(async ([manifest, pkg]) => {
        timings.firstPackage = performance.now();
        placeholders(FS, manifest);
        await install(FS, manifest.first, pkg);
        const early = await earlyPackage;
        if (early) await install(FS, manifest.early, early);
        const title = await titlePackage;
        if (title) await install(FS, title.name, title.pkg);
        // The splash's decoding is nearly done by now (a second at most: else the game decodes it).
        await Promise.race([picturesDecoded, sleep(1000)]);
        timings.installed = performance.now();
        const titles = Object.values(manifest.titles || {}).filter((n) => !installed.has(n));
        queue.push(...new Set(titles), manifest.shared, ...Object.values(manifest.cases));
        fetchRest(manifest);
        if (needsSharedFonts(manifest, storeText)) await whenInstalled(manifest.shared);
        Module.removeRunDependency("qb-content");
        watchDownloads(manifest);
      });
    }],
    postRun: [function () {
      timings.started = performance.now();
      requestAnimationFrame(() => { timings.firstFrame = performance.now(); });
      // Pictures the game did not take by then are let go.
      setTimeout(() => pictures.clear(), 5000);
    }],
    // Called by the sound backend for an empty file: true when it is still downloading; `then`
    // runs once it is there.
    qbAwaitFile: (path, then) => {
      if (!placeholderOf.has(path)) return false;
      if (!waiters.has(path)) waiters.set(path, []);
      waiters.get(path).push(then);
      return true;
    },
    onAbort: (what) => showMessage("Quillbrook stopped", "Something went wrong: " + what + ". Reload the page to go on."),
  });

  // The browser's Back gesture steps back in the page's own history entry: that is the Back key.
  history.pushState({ quillbrook: true }, "");
  window.addEventListener("popstate", () => {
    history.pushState({ quillbrook: true }, "");
    if (Module._qb_back) Module._qb_back();
  });
  // Going away: write the store now.
  window.addEventListener("pagehide", () => {
    if (Module._qb_flush) Module._qb_flush();
    if (pendingSave) saveStore(Module.FS);
  });

  if (testing) {
    window.quillbrook = {
      // The running scene as the driver dumps it; "{}" until the game has started.
      dump: () => (timings.started ? Module.UTF8ToString(Module._qb_dump()) : "{}"),
      timings: timings,
      ready: () => !!timings.firstFrame,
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
