// The browser side of WebAudioEngine: one AudioContext, decoded buffers by path, the music source
// (pause keeps its offset, resume starts from it), effect sources by id, and two gain nodes.
mergeInto(LibraryManager.library, {
  $qbAudio: null,
  $qbAudioState__deps: ["$qbAudio"],
  $qbAudioState: function () {
    if (qbAudio) return qbAudio;
    const a = (qbAudio = { ctx: null, buffers: new Map(), pending: new Map(), effects: new Map(), music: null,
                           effectsPaused: false, reported: new Set() });
    const Ctx = window.AudioContext || window.webkitAudioContext;
    if (!Ctx) { console.warn("Sound unavailable: this browser has no Web Audio"); return a; }
    // The page may have made the context already, while the code downloaded.
    try { a.ctx = Module.qbAudioContext || new Ctx(); } catch (e) { console.warn("Sound unavailable: " + e); return a; }
    a.musicGain = a.ctx.createGain();
    a.musicGain.connect(a.ctx.destination);
    a.effectsGain = a.ctx.createGain();
    a.effectsGain.connect(a.ctx.destination);
    // Browsers keep audio suspended until the page gets a gesture.
    const resume = () => { if (a.ctx.state === "suspended") a.ctx.resume(); };
    for (const type of ["pointerdown", "pointerup", "touchstart", "touchend", "keydown", "mousedown"])
      window.addEventListener(type, resume, { capture: true });
    const report = (path, what) => {
      if (a.reported.has(path)) return;
      a.reported.add(path);
      console.warn("Sound file " + what + ": " + path);
    };
    // Calls done(buffer) once the file is decoded (at once when it already is).
    a.decode = (path, done) => {
      if (a.buffers.has(path)) { done(a.buffers.get(path)); return; }
      if (a.pending.has(path)) { a.pending.get(path).push(done); return; }
      let bytes = null;
      try { bytes = FS.readFile(path); } catch (e) {}
      // An empty file stands for one the page is still downloading: decode it once it is there.
      if (bytes && !bytes.length && Module.qbAwaitFile && Module.qbAwaitFile(path, () => a.decode(path, done))) return;
      if (!bytes || !bytes.length) { report(path, "unreadable"); return; }
      a.pending.set(path, [done]);
      const finish = (buffer) => {
        const waiting = a.pending.get(path) || [];
        a.pending.delete(path);
        if (!buffer) return;
        a.buffers.set(path, buffer);
        for (const f of waiting) f(buffer);
      };
      const decoding = a.ctx.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength),
                                             finish, () => { report(path, "cannot be decoded"); finish(null); });
      if (decoding && decoding.catch) decoding.catch(() => {});  // reported by the call-back above
    };
    // A sound is {buffer, loop, offset, paused, source, gain}; start and halt keep its offset.
    a.start = (s) => {
      if (!s.buffer || s.paused || s.source) return;
      const src = a.ctx.createBufferSource();
      src.buffer = s.buffer;
      src.loop = s.loop;
      src.connect(s.gain);
      const offset = s.loop ? s.offset % s.buffer.duration : Math.min(s.offset, s.buffer.duration);
      src.onended = () => { if (s.source === src) { s.source = null; if (s.onDone) s.onDone(); } };
      src.start(0, offset);
      s.source = src;
      s.startedAt = a.ctx.currentTime - offset;
    };
    a.halt = (s) => {
      if (!s || !s.source) return;
      s.offset = a.ctx.currentTime - s.startedAt;
      const src = s.source;
      s.source = null;
      try { src.stop(); } catch (e) {}
    };
    a.sound = (path, loop, gain, paused) =>
      ({ path: path, loop: !!loop, offset: 0, paused: paused, buffer: null, source: null, gain: gain });
    return a;
  },

  qb_audio_init__deps: ["$qbAudioState"],
  qb_audio_init: function () { qbAudioState(); },

  qb_audio_music_play__deps: ["$qbAudioState"],
  qb_audio_music_play: function (path, loop) {
    const a = qbAudioState();
    if (!a.ctx) return;
    a.halt(a.music);
    const m = (a.music = a.sound(UTF8ToString(path), loop, a.musicGain, false));
    a.decode(m.path, (buffer) => { if (a.music === m) { m.buffer = buffer; a.start(m); } });
  },
  qb_audio_music_stop__deps: ["$qbAudioState"],
  qb_audio_music_stop: function () {
    const a = qbAudioState();
    if (!a.ctx) return;
    a.halt(a.music);
    a.music = null;
  },
  qb_audio_music_pause__deps: ["$qbAudioState"],
  qb_audio_music_pause: function (paused) {
    const a = qbAudioState();
    if (!a.ctx || !a.music) return;
    if (paused) a.halt(a.music);
    a.music.paused = !!paused;
    if (!paused) a.start(a.music);
  },
  qb_audio_volume__deps: ["$qbAudioState"],
  qb_audio_volume: function (music, volume) {
    const a = qbAudioState();
    if (a.ctx) (music ? a.musicGain : a.effectsGain).gain.value = volume;
  },
  qb_audio_effect_play__deps: ["$qbAudioState"],
  qb_audio_effect_play: function (id, path, loop) {
    const a = qbAudioState();
    if (!a.ctx) return;
    const e = a.sound(UTF8ToString(path), loop, a.effectsGain, a.effectsPaused);
    e.onDone = () => { if (!e.loop) a.effects.delete(id); };
    a.effects.set(id, e);
    a.decode(e.path, (buffer) => { if (a.effects.get(id) === e) { e.buffer = buffer; a.start(e); } });
  },
  qb_audio_effect_stop__deps: ["$qbAudioState"],
  qb_audio_effect_stop: function (id) {
    const a = qbAudioState();
    if (!a.ctx) return;
    a.halt(a.effects.get(id));
    a.effects.delete(id);
  },
  qb_audio_effects_pause__deps: ["$qbAudioState"],
  qb_audio_effects_pause: function (paused) {
    const a = qbAudioState();
    if (!a.ctx) return;
    a.effectsPaused = !!paused;
    for (const e of a.effects.values()) {
      if (paused) a.halt(e);
      e.paused = !!paused;
      if (!paused) a.start(e);
    }
  },
  qb_audio_effects_stop_all__deps: ["$qbAudioState"],
  qb_audio_effects_stop_all: function () {
    const a = qbAudioState();
    if (!a.ctx) return;
    for (const e of a.effects.values()) a.halt(e);
    a.effects.clear();
  },
  qb_audio_preload__deps: ["$qbAudioState"],
  qb_audio_preload: function (path) {
    const a = qbAudioState();
    if (a.ctx) a.decode(UTF8ToString(path), () => {});
  },
});
