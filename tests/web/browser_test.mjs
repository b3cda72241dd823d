// Browser test of the web build: Debian's chromium, driven by playwright-core, plays case 1 on the
// page served from build/web with real mouse, touch and key events, checks that progress survives
// a reload, compares screenshots (and the story in Arabic, Hindi, Japanese and Russian) with the
// desktop's offscreen screenshots of the same states, and checks the bad-input paths (no WebGL,
// storage off, failed downloads, a damaged store, a long hidden tab), several fingers at once, the
// browser's Back, the fullscreen button and the analytics hit; on a phone, that the twice-resolution
// pictures come only after the first tap, sharpen the zoomed scene without a reload, and are kept
// by the service worker.
//
//   node tests/web/browser_test.mjs [--site build/web] [--native build/dev/quillbrook] [--out DIR]
// Exits non-zero when a check failed (a step that cannot go on ends the run); screenshots and differences are written to --out
// (default build/web-test).
import { chromium } from "playwright-core";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "./server.mjs";
import { arg, chromiumOptions, native, repo, site } from "./cli.mjs";

const out = path.resolve(arg("--out", path.join(repo, "build/web-test")));
fs.mkdirSync(out, { recursive: true });

const failures = [];
const testStart = Date.now();
const sleepMs = (ms) => new Promise((r) => setTimeout(r, ms));
function check(ok, what) {
  // Each line says when it came (seconds into the run), to see where the run's time goes.
  console.log((ok ? "ok   " : "FAIL ") + `[${((Date.now() - testStart) / 1000).toFixed(0).padStart(3)} s] ` + what);
  if (!ok) failures.push(what);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// The scene as the driver's dump reports it

function walk(node, list = [], trail = "") {
  const here = trail + "/" + node.class;
  list.push({ path: here, node });
  for (const child of node.children || []) walk(child, list, here);
  return list;
}
const centre = (n) => [n.box[0] + n.box[2] / 2, n.box[1] + n.box[3] / 2];
const visibleWith = (nodes, texture, cls = null) =>
  nodes.filter(({ node }) => node.texture === texture && node.visible && (!cls || node.class === cls));
const storyOk = (nodes) => nodes.find(({ path: p, node }) => p.includes("StoryScene") && node.visible &&
                                                         node.class === "MenuItemImage" && node.texture === "EnterName_Ok.png");
const tourOk = (nodes) => visibleWith(nodes, "HintPlayarea_ok.png", "MenuItemImage")[0];

class Game {
  constructor(page) { this.page = page; }
  async dump() { return JSON.parse(await this.page.evaluate(() => window.quillbrook.dump())); }
  async nodes() { return walk(await this.dump()); }
  async scene() { return ((await this.dump()).children || []).map((c) => c.class); }
  // Polls until fn(nodes) returns something truthy; throws after `seconds`.
  async until(what, fn, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const value = fn(await this.nodes());
      if (value) return value;
      if (Date.now() > end) throw new Error("timed out waiting for " + what);
      await this.page.waitForTimeout(100);
    }
  }
  // A design point (origin bottom-left) in page pixels.
  async pagePoint(x, y) {
    const r = await this.page.locator("#canvas").boundingBox();
    return [r.x + (x * r.width) / 1024, r.y + ((768 - y) * r.height) / 768];
  }
  // Waits for the node fn finds to stand still (screens and popups slide and pop in).
  async steady(what, fn) {
    let last = null;
    for (;;) {
      const found = await this.until(what, fn);
      const box = JSON.stringify(found.node.box);
      if (box === last) return found.node;
      last = box;
      await this.page.waitForTimeout(250);
    }
  }
  // Waits until nothing on the screen moves: no visible node runs an action (screens and popups
  // slide, pop and fade in), then for `found` too when given.
  async settled(what, found) {
    await this.until(what, (n) => n.length > 1 && !n.some(({ node }) => node.visible !== false && node.actions > 0));
    return found ? this.steady(what, found) : null;
  }
  // Taps what steady() finds with the mouse or a finger.
  async tapSteady(what, fn, via = "mouse") {
    const node = await this.steady(what, fn);
    this.lastTap = `${via} on ${node.texture || node.class} at ${JSON.stringify(node.box)}`;
    return via === "touch" ? this.touch(node) : this.click(node);
  }
  // Fingers on the touch screen through the browser's own touch input: `steps` is a list of the
  // fingers down after each step, as {id: [x, y]} in design points; the browser sends the
  // touchstart, touchmove and touchend events of the fingers that came, moved and went (one kind
  // of change per step).
  async fingers(steps) {
    this.cdp = this.cdp || (await this.page.context().newCDPSession(this.page));
    const points = async (fingers) => Promise.all(Object.entries(fingers).map(async ([id, [x, y]]) => {
      const [px, py] = await this.pagePoint(x, y);
      return { x: px, y: py, id: Number(id) };
    }));
    let before = {};
    for (const now of steps) {
      const gone = Object.fromEntries(Object.entries(before).filter(([id]) => !(id in now)));
      const came = Object.keys(now).some((id) => !(id in before));
      // Chromium's touchEnd lifts the fingers it lists; touchStart and touchMove list every finger down.
      if (Object.keys(gone).length)
        await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: await points(gone) });
      else
        await this.cdp.send("Input.dispatchTouchEvent", { type: came ? "touchStart" : "touchMove", touchPoints: await points(now) });
      before = now;
      await this.page.waitForTimeout(120);
    }
  }
  async click(node) {
    const [x, y] = await this.pagePoint(...centre(node));
    await this.page.mouse.click(x, y);
  }
  async touch(node) {
    const [x, y] = await this.pagePoint(...centre(node));
    await this.page.touchscreen.tap(x, y);
  }
  // The coin counter of the play area's HUD.
  async coins() {
    const label = (await this.nodes()).find(({ path: p, node }) =>
      p.startsWith("/Scene/MainPlayarea/HUDLayer/Sprite/Label") && /^\d+$/.test(node.text || "") &&
      node.box[0] > 780 && node.box[1] > 690);
    return label ? Number(label.node.text) : null;
  }
}

async function screenshot(page, file) {
  const r = await page.locator("#canvas").boundingBox();
  await page.screenshot({ path: file, clip: r, style: "#fullscreen, #notice { display: none !important; }" });
}

// ---------------------------------------------------------------------------------------------
// Desktop screenshots of the same states, by the headless driver on the offscreen context. The
// driver runs beside the browser (started at the beginning, waited for when compared).

// Runs the driver with `script` on its standard input: {status, stdout, stderr}.
function runDriver(args, script) {
  return new Promise((resolve) => {
    const child = spawn(native, ["--headless", "--seed", "1", ...args, "--script", "-"],
                        { env: { ...process.env, SDL_VIDEODRIVER: "offscreen" } });
    let stdout = "", stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("close", (status) => resolve({ status, stdout, stderr }));
    child.stdin.end(script);
  });
}

async function desktopScreenshots() {
  if (!fs.existsSync(native)) return null;
  const store = path.join(os.tmpdir(), `qb-web-test-${process.pid}.plist`);
  fs.rmSync(store, { force: true });
  const shot = (name) => path.join(out, `desktop-${name}.png`);
  const script = [
    "wait 4", `screenshot ${shot("main")}`, "tap 737.5 231", "wait 2", `screenshot ${shot("case")}`,
    "tap 184.82 480", "wait 2", "tap 666.16 180", "wait 2", "tap 331.6 468", "wait 3",
    ...[[190, 470], [210, 450], [203, 423], [706, 420], [855, 432], [230, 340], [230, 340], [290, 340],
        [230, 270], [230, 270], [350, 250]].flatMap(([x, y]) => [`tap ${x} ${y}`, "wait 0.45"]),
    "wait 4.5", `screenshot ${shot("level")}`,
  ].join("\n");
  const run = await runDriver(["--store", store], script);
  fs.rmSync(store, { force: true });
  if (run.status !== 0) { console.log(run.stderr); return null; }
  return { main: shot("main"), case: shot("case"), level: shot("level") };
}

// The desktop's story screen of case 1 in a language, as a PNG file; null without the driver.
async function desktopStory(lang) {
  if (!fs.existsSync(native)) return null;
  const store = path.join(os.tmpdir(), `qb-web-test-${process.pid}-${lang}.plist`);
  fs.rmSync(store, { force: true });
  const shot = path.join(out, `desktop-story-${lang}.png`);
  const run = await runDriver(["--lang", lang, "--store", store],
                              `wait 4\ntap 737.5 231\nwait 2\ntap 184.82 480\nwait 3\nscreenshot ${shot}\ndump\n`);
  fs.rmSync(store, { force: true });
  if (run.status !== 0) return null;
  return { shot, text: storyText(walk(JSON.parse(run.stdout.trim().split("\n").pop()))) };
}

// The desktop's analytics hit of its main screen for these settings, as the test's server got it
// ({url, agent}); null when none came. The driver runs beside the server (not blocking it), and
// sends its hits before it ends.
async function desktopAnalyticsHit(endpoint, tid, hits) {
  if (!fs.existsSync(native)) return null;
  const store = path.join(os.tmpdir(), `qb-web-test-${process.pid}-analytics.plist`);
  fs.rmSync(store, { force: true });
  const child = spawn(native, ["--headless", "--seed", "1", "--store", store, "--script", "-"], {
    env: { ...process.env, SDL_VIDEODRIVER: "offscreen", QUILLBROOK_ANALYTICS_URL: endpoint, QUILLBROOK_ANALYTICS_TID: tid },
    stdio: ["pipe", "ignore", "ignore"] });
  const seen = hits().length;
  child.stdin.end("wait 4\n");
  await new Promise((resolve) => child.on("close", resolve));
  fs.rmSync(store, { force: true });
  return hits()[seen] || null;
}

// The story's text label (the longest text under the story popup).
function storyText(nodes) {
  return nodes.filter(({ path: p, node }) => p.includes("StoryScene") && node.class === "Label" && node.text)
    .map(({ node }) => node).sort((a, b) => b.text.length - a.text.length)[0];
}

// Compares two PNG files of the same size in the browser: the mean difference of 8 x 8 blocks
// (0-255, all channels) and the share of blocks that differ by more than 24. Blocks smooth out
// text antialiasing and subpixel placement; a wrong picture, colour or layout still shows.
export async function compare(browser, fileA, fileB, diffFile) {
  const page = await browser.newPage();
  const a = fs.readFileSync(fileA).toString("base64"), b = fs.readFileSync(fileB).toString("base64");
  const result = await page.evaluate(async ([a, b]) => {
    const load = async (data) => createImageBitmap(await (await fetch("data:image/png;base64," + data)).blob());
    const [ia, ib] = [await load(a), await load(b)];
    const w = Math.min(ia.width, ib.width), h = Math.min(ia.height, ib.height);
    const pixels = (img) => {
      const c = new OffscreenCanvas(w, h), ctx = c.getContext("2d");
      ctx.drawImage(img, 0, 0, w, h);
      return ctx.getImageData(0, 0, w, h).data;
    };
    const pa = pixels(ia), pb = pixels(ib);
    const B = 8, bw = Math.floor(w / B), bh = Math.floor(h / B);
    let sum = 0, bad = 0;
    const diff = new OffscreenCanvas(bw, bh), dctx = diff.getContext("2d"), img = dctx.createImageData(bw, bh);
    for (let by = 0; by < bh; ++by)
      for (let bx = 0; bx < bw; ++bx) {
        let d = 0;
        for (let ch = 0; ch < 3; ++ch) {
          let sa = 0, sb = 0;
          for (let y = 0; y < B; ++y)
            for (let x = 0; x < B; ++x) {
              const i = ((by * B + y) * w + bx * B + x) * 4 + ch;
              sa += pa[i]; sb += pb[i];
            }
          d += Math.abs(sa - sb) / (B * B);
        }
        d /= 3;
        sum += d;
        if (d > 24) ++bad;
        const o = (by * bw + bx) * 4;
        img.data[o] = Math.min(255, d * 4); img.data[o + 1] = 0; img.data[o + 2] = 0; img.data[o + 3] = 255;
      }
    dctx.putImageData(img, 0, 0);
    const blob = await diff.convertToBlob();
    const bytes = new Uint8Array(await blob.arrayBuffer());
    let s = "";
    for (const x of bytes) s += String.fromCharCode(x);
    return { sizes: [ia.width, ia.height, ib.width, ib.height], mean: sum / (bw * bh), badShare: bad / (bw * bh),
             diff: btoa(s) };
  }, [a, b]);
  fs.writeFileSync(diffFile, Buffer.from(result.diff, "base64"));
  await page.close();
  return result;
}

// The mean gradient magnitude of a PNG file's luminance (central differences, 0-255 per pixel):
// how much detail a crop of the screen shows.
async function meanGradient(browser, file) {
  const page = await browser.newPage();
  const data = fs.readFileSync(file).toString("base64");
  const mean = await page.evaluate(async (data) => {
    const img = await createImageBitmap(await (await fetch("data:image/png;base64," + data)).blob());
    const w = img.width, h = img.height, c = new OffscreenCanvas(w, h), ctx = c.getContext("2d");
    ctx.drawImage(img, 0, 0);
    const d = ctx.getImageData(0, 0, w, h).data;
    const lum = (x, y) => { const i = (y * w + x) * 4; return 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2]; };
    let sum = 0;
    for (let y = 1; y < h - 1; ++y)
      for (let x = 1; x < w - 1; ++x)
        sum += Math.hypot(lum(x + 1, y) - lum(x - 1, y), lum(x, y + 1) - lum(x, y - 1)) / 2;
    return sum / ((w - 2) * (h - 2));
  }, data);
  await page.close();
  return mean;
}

// The file a package of the site is fetched as (its name carries its digest).
const siteManifest = JSON.parse(fs.readFileSync(path.join(site, "content/packages.json"), "utf8"));
const packageFile = (name) => siteManifest.packages[name].file;

// ---------------------------------------------------------------------------------------------

async function main() {
  const started = Date.now();
  // The desktop's screens, one driver after the other, while the browser plays.
  const desktopRuns = {};
  desktopRuns.screens = desktopScreenshots();
  let previous = desktopRuns.screens;
  for (const lang of ["ar", "hi", "ja", "ru"]) previous = desktopRuns[lang] = previous.then(() => desktopStory(lang));
  const server = await serve(site, { port: 0 });
  const browser = await chromium.launch(chromiumOptions(["--autoplay-policy=no-user-gesture-required"]));
  const errors = [];
  // Every console line of a page, but the GL driver's own performance notes (SwiftShader's).
  const consoleOf = new Map();
  const openPage = async (context, query = "?test&seed=1") => {
    const page = await context.newPage();
    const lines = [];
    consoleOf.set(page, lines);
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => {
      if (/GL Driver Message/.test(m.text())) return;
      lines.push(m.type() + ": " + m.text());
      if (m.type() === "error") console.log("  page: " + m.text());
    });
    await page.goto(server.url + query);
    return page;
  };
  try {
    // ---- a player's run through case 1
    // The window leaves the 4:3 game 1024 x 768 CSS pixels and the fullscreen button a band below it.
    const context = await browser.newContext({ viewport: { width: 1024, height: 812 }, hasTouch: true });
    const page = await openPage(context);
    const game = new Game(page);
    await game.until("the main screen", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
    check(await page.evaluate(() => typeof window.quillbrook.dump === "function"), "?test exposes quillbrook.dump()");
    await game.settled("the main screen's entrance");
    await screenshot(page, path.join(out, "web-main.png"));

    await game.tapSteady("Play", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
    await game.settled("the case screen", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
    await screenshot(page, path.join(out, "web-case.png"));
    await game.tapSteady("case 1", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], "touch");
    await game.tapSteady("the story's OK", storyOk);
    await game.tapSteady("level 1", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0], "touch");
    let retappedTour = 0;
    // The tour's screen is told by its bubble's text; the last press closes the tour.
    const tourText = (n) => {
      const label = n.find(({ path: p, node }) => p.includes("HelpLayer") && node.class === "Label" &&
                                                  node.visible && (node.text || "").length > 3);
      return label ? label.node.text : null;
    };
    for (let step = 1; step <= 11; ++step) {
      await game.until(`tutorial screen ${step}`, tourOk);
      const before = tourText(await game.nodes());
      const moved = (n) => (step < 11 ? tourText(n) !== before && tourOk(n) : !n.some(({ node }) => node.class === "HelpLayer"));
      // A press that comes while the button is still popping in is not taken, as for a player, who
      // presses again; the screen is checked again before a second press, so none is skipped.
      for (let attempt = 1; ; ++attempt) {
        await game.tapSteady(`tutorial screen ${step}`, tourOk, step % 2 ? "mouse" : "touch");
        try {
          await game.until(step < 11 ? `tutorial screen ${step + 1}` : "the tour's end", moved, 6);
          break;
        } catch (e) {
          if (moved(await game.nodes())) break;  // it came late
          if (attempt === 3) throw e;
          ++retappedTour;
        }
      }
    }
    if (retappedTour) console.log(`note the tutorial took ${retappedTour} second presses`);
    await game.until("play after the tutorial", (n) =>
      !n.some(({ node }) => node.class === "HelpLayer") &&
      n.some(({ node }) => node.class === "MainPlayarea" && node.touch));
    check(true, "the tutorial's eleven screens lead to play");
    await page.waitForTimeout(1000);
    await screenshot(page, path.join(out, "web-level.png"));

    let coins = await game.coins();
    check(coins === 0, `the coin counter starts at 0 (${coins})`);
    // A client standing still in the panel asks for an object not found yet.
    const askedObject = (nodes) => nodes
      .filter(({ node }) => node.class === "Customer" && node.visible && node.actions === 0 && node.box[0] >= 0 && node.box[0] < 1024)
      .map(({ node }) => nodes.find(({ node: o }) => o.tag === node.tag - 100 && o.visible &&
                                                   (o.texture || "").startsWith("View1_Hideen_Object")))
      .find(Boolean);
    for (let find = 1; find <= 3; ++find) {
      await game.tapSteady(`find ${find}: an asked-for object`, askedObject, find === 2 ? "touch" : "mouse");
      const before = coins;
      const deadline = Date.now() + 5000;
      while ((coins = await game.coins()) <= before && Date.now() < deadline) await page.waitForTimeout(100);
      check(coins > before, `find ${find}: the coin counter grows (${before} -> ${coins}; ${game.lastTap})`);
      await page.waitForTimeout(600);  // the served client leaves and the next one steps up
    }

    // The player's lens in the browser: the right button held (following hover moves) and the Z key
    // held where the pointer is, as on the desktop.
    {
      const rimIn = (n) => (visibleWith(n, "Lens_Rim.png")[0] || {}).node;
      const near = (node, [x, y]) => node && Math.hypot(centre(node)[0] - x, centre(node)[1] - y) < 40;
      // The lens as it stands once it is near `at` (or gone, for null); what there is after 3 s.
      const lensAt = (at) => game.until("the lens", (n) => (at ? near(rimIn(n), at) && rimIn(n) : !rimIn(n) && "gone"), 3)
        .catch(async () => rimIn(await game.nodes()) || null);
      const a = [400, 420], b = [560, 380];
      await page.mouse.move(...(await game.pagePoint(...a)));
      await page.mouse.down({ button: "right" });
      const onButton = await lensAt(a);
      await page.mouse.move(...(await game.pagePoint(...b)), { steps: 4 });
      const moved = await lensAt(b);
      await page.mouse.up({ button: "right" });
      const afterButton = (await lensAt(null)) !== "gone";
      await page.keyboard.down("z");
      const onKey = await lensAt(b);
      await page.keyboard.up("z");
      const afterKey = (await lensAt(null)) !== "gone";
      check(near(onButton, a) && near(moved, b) && !afterButton && near(onKey, b) && !afterKey,
            `the lens follows the right button and hover moves, and the Z key, in the browser ` +
            `(${onButton ? centre(onButton).map(Math.round) : "none"} -> ${moved ? centre(moved).map(Math.round) : "none"}; key ${onKey ? "shows it" : "shows none"})`);
    }

    await game.tapSteady("the pause button", (n) => visibleWith(n, "Pause_Button.png")[0]);
    await game.tapSteady("the pause popup", (n) => visibleWith(n, "LevelComplete_Resume.png", "MenuItemImage")[0], "touch");
    await game.until("the popup to close", (n) => !n.some(({ node }) => node.class === "LevelPause"));
    check(true, "pause and resume");
    // The play area takes the Back key again a second after the popup closes.
    await game.until("the Back key", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.keypad), 5);
    await page.keyboard.press("Escape");
    await game.until("Back to the case screen", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
    check(true, "Escape (the Back key) returns to the case screen");
    // The browser's Back (a step back in the page's history) is the Back key too; the page stays.
    await game.until("the case screen's Back key", (n) => n.some(({ node }) => node.class === "LevelScreen" && node.keypad), 5);
    await page.goBack();
    await game.until("the browser's Back to the main screen", (n) => n.some(({ node }) => node.class === "Main_screen"), 10);
    check(page.url().includes("?test"), "the browser's Back returns to the main screen and the page stays");

    const saved = await page.evaluate(() => localStorage.getItem("quillbrook.store"));
    const keyOf = (text, key) => (text.match(new RegExp(`<key>${key}</key>\\s*<([a-z]+)>?([^<]*)`)) || []).slice(1);
    check(keyOf(saved || "", "CoinValue")[1] === String(coins), `localStorage holds the coins (${coins})`);
    check(keyOf(saved || "", "HelpLayerFirstTime")[0] === "true", "localStorage holds the tutorial flag");

    // ---- a reload keeps the coins and the tutorial flag: level 1 opens with them and no tour. The
    // service worker came with the first visit: the page, its code and the packages come from it.
    const beforeReload = server.log.length;
    await page.reload();
    await game.until("the main screen after the reload", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
    const fromNetwork = server.log.slice(beforeReload).filter((u) => /^\/(content\/|quillbrook\.|qb-loader|$)/.test(u));
    check(fromNetwork.length === 0 && await page.evaluate(() => !!navigator.serviceWorker.controller),
          `the second visit comes from the service worker (${fromNetwork.length ? fromNetwork.join(" ") : "nothing"} from the server)`);
    // Several fingers: each touch keeps its own id, so a second finger that comes and goes while
    // the first presses Play neither ends nor moves the first one's press.
    {
      const play = centre(await game.steady("Play", (n) => visibleWith(n, "MainScreen_Play.png")[0]));
      const aside = [300, 600];
      await game.fingers([{ 1: play }, { 1: play, 2: aside }, { 1: play, 2: [320, 560] }, { 1: play }, {}]);
      await game.until("the case screen after a two-finger press", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], 8)
        .then(() => check(true, "a second finger does not break the first one's tap"), async () => {
          check(false, "a second finger does not break the first one's tap");
          await game.tapSteady("Play", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
        });
    }
    await game.tapSteady("case 1", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
    await game.tapSteady("the story's OK", storyOk);
    await game.tapSteady("level 1", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0]);
    await game.until("the play area", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.touch), 10);
    check(await game.coins() === coins, `after the reload the play area shows the coins (${coins})`);
    check(!(await game.nodes()).some(({ node }) => node.class === "HelpLayer"), "after the reload no tutorial");
    // A find by a second finger while the first rests on the scene (the play area takes each
    // touch event's own finger: the second finger's tap is a tap where it touched).
    {
      const nodes = await game.nodes();
      const target = centre(await game.steady("an asked-for object", askedObject));
      const inside = ([x, y], b) => x >= b[0] - 20 && x <= b[0] + b[2] + 20 && y >= b[1] - 20 && y <= b[1] + b[3] + 20;
      const taken = nodes.filter(({ node }) => node.visible && node.box && node.box[2] < 1024 &&
                                               ((node.texture || "").startsWith("View1_Hideen_Object") || node.touch || /Menu/.test(node.class)));
      const rest = [[560, 600], [450, 520], [640, 480], [350, 600], [700, 560]]
        .find((p) => !inside(p, target.concat([0, 0])) && !taken.some(({ node }) => inside(p, node.box))) || [560, 600];
      const before = await game.coins();
      await game.fingers([{ 1: rest }, { 1: rest, 2: target }, { 1: rest }, {}]);
      const deadline = Date.now() + 5000;
      let after = before;
      while ((after = await game.coins()) <= before && Date.now() < deadline) await page.waitForTimeout(100);
      check(after > before, `a find by a second finger while the first rests on the scene (${before} -> ${after}; rest at ${rest})`);
    }

    // ---- a long hidden tab: the game stops, then goes on with at most a quarter second of game time
    const hidden = async (on) => page.evaluate((on) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => on });
      Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (on ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, on);
    const frameBefore = (await game.dump()).frame;
    await hidden(true);
    await page.waitForTimeout(500);
    const frameHidden = (await game.dump()).frame;
    await page.waitForTimeout(500);
    check((await game.dump()).frame === frameHidden && frameHidden >= frameBefore, "hidden, the game stops");
    const timer = async () => ((await game.nodes()).find(({ node }) => /^\d\d : \d\d$/.test(node.text || "")) || {}).node?.text;
    const clockBefore = await timer();
    // An hour passes on the page's clock.
    await page.evaluate(() => { const now = performance.now.bind(performance); performance.now = () => now() + 3600e3; });
    await hidden(false);
    await page.waitForTimeout(800);
    const seconds = (t) => t ? Number(t.split(" : ")[0]) * 60 + Number(t.split(" : ")[1]) : NaN;
    const lost = seconds(clockBefore) - seconds(await timer());
    check((await game.dump()).frame > frameHidden && lost >= 0 && lost <= 2,
          `shown again after an hour, play goes on (clock ${clockBefore} -> ${await timer()})`);

    // ---- the WebGL context lost and given back: the game rebuilds its graphics and draws the same
    const beforeLoss = path.join(out, "web-before-loss.png"), afterLoss = path.join(out, "web-after-loss.png");
    await screenshot(page, beforeLoss);
    await page.evaluate(() => { window.qbLose = document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context"); window.qbLose.loseContext(); });
    await page.waitForTimeout(300);
    await page.evaluate(() => window.qbLose.restoreContext());
    await page.waitForTimeout(1000);
    const restored = await game.dump();
    await screenshot(page, afterLoss);
    const loss = await compare(browser, beforeLoss, afterLoss, path.join(out, "diff-loss.png"));
    check(restored.drawCalls > 0 && loss.mean < 6,
          `after a lost WebGL context the play area is drawn again (${restored.drawCalls} draw calls, mean block difference ${loss.mean.toFixed(2)})`);

    // ---- a clean console: no errors and no game log lines (those need ?verbose) in the whole run
    const noisy = consoleOf.get(page).filter((l) => /^(error|warning|log|info|debug)/.test(l));
    check(noisy.length === 0, `a clean console in the player's run${noisy.length ? ": " + noisy.slice(0, 5).join(" | ") : ""}`);

    let third = null;
    // ---- two tabs: the second says the game is open in another tab and writes nothing; once the
    // first is closed it starts with everything the first saved, and a find in each keeps both.
    {
      const coinsFirst = await game.coins();
      const second = await openPage(context);
      await second.waitForSelector("#othertab:not([hidden])", { timeout: 15000 }).catch(() => {});
      const waiting = await second.evaluate(() => !document.getElementById("othertab").hidden && !window.quillbrook.timings.started);
      check(waiting, "a second tab says the game is open in another one and does not start");
      // A find in the first tab meanwhile.
      await game.tapSteady("a find in the first tab", askedObject, "touch");
      let after = coinsFirst;
      for (const end = Date.now() + 5000; (after = await game.coins()) <= coinsFirst && Date.now() < end;) await page.waitForTimeout(100);
      await page.close();
      const g2 = new Game(second);
      await g2.until("the second tab's main screen", (n) => visibleWith(n, "MainScreen_Play.png")[0], 20);
      await g2.tapSteady("Play", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      await g2.tapSteady("case 1", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      await g2.tapSteady("the story's OK", storyOk);
      await g2.tapSteady("level 1", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0]);
      await g2.until("the play area", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.touch), 10);
      const start2 = await g2.coins();
      await g2.tapSteady("a find in the second tab", askedObject);
      // The store is in localStorage in the very frame the coins change (a tab killed then keeps it).
      const [final, stored] = await second.waitForFunction((before) => {
        const walk = (n, trail, out) => { out.push([trail + "/" + n.class, n]); for (const c of n.children || []) walk(c, trail + "/" + n.class, out); return out; };
        const label = walk(JSON.parse(window.quillbrook.dump()), "", []).find(([p, n]) =>
          p.startsWith("/Scene/MainPlayarea/HUDLayer/Sprite/Label") && /^\d+$/.test(n.text || "") && n.box[0] > 780 && n.box[1] > 690);
        if (!label || Number(label[1].text) <= before) return null;
        const m = (localStorage.getItem("quillbrook.store") || "").match(/<key>CoinValue<\/key>\s*<integer>(\d+)/);
        return [Number(label[1].text), m ? m[1] : null];
      }, start2, { polling: "raf", timeout: 5000 }).then((h) => h.jsonValue(), () => [start2, null]);
      check(start2 === after && final > start2 && stored === String(final),
            `a find in each of two tabs keeps both (${coinsFirst} -> ${after} in the first, ${start2} -> ${final} in the second, stored ${stored})`);

      // ---- the service worker: this visit's page, code and packages come from it, also offline
      const controlled = await second.evaluate(() => !!navigator.serviceWorker.controller);
      await second.waitForFunction(() => window.quillbrook.timings.allContent, null, { timeout: 60000 });
      await context.setOffline(true);
      const logBefore = server.log.length;
      await second.reload();
      const g3 = new Game(second);
      await g3.until("the main screen offline", (n) => visibleWith(n, "MainScreen_Play.png")[0], 30);
      await g3.tapSteady("Play offline", (n) => visibleWith(n, "MainScreen_Play.png")[0], "touch");
      await g3.tapSteady("case 1 offline", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      await g3.until("the story offline", storyOk, 20);
      // The service worker's own fetches are not held by the page's offline switch: none may reach
      // the server for the page's files (sw.js itself, checked for a newer build, may).
      const reached = server.log.slice(logBefore).filter((u) => u !== "/sw.js");
      check(controlled && reached.length === 0, `offline, the service worker starts the game and opens case 1 ` +
            `(controlled ${controlled}; from the server: ${server.log.slice(logBefore).join(" ") || "nothing"})`);
      await context.setOffline(false);

      // A new build served: its worker installs beside the running page (which says a new version
      // is ready), takes over once that page is closed, keeps the packages it still uses and
      // removes the older cache.
      const worker = fs.readFileSync(path.join(site, "sw.js"), "utf8");
      const version = worker.match(/const VERSION = "([^"]+)"/)[1];
      server.bodies["/sw.js"] = worker.replace(version, "next" + version.slice(4));
      await second.reload();
      await second.waitForFunction(() => /new version/.test(document.getElementById("notice").textContent), null, { timeout: 20000 })
        .catch(() => {});
      const told = /new version/.test(await second.textContent("#notice"));
      await second.close();
      // The waiting worker takes over once no page of the older build is open: the next visit (or,
      // should it come before the takeover, the one after) is the next build's.
      const logAtUpdate = server.log.length;
      let caches = [];
      for (let visit = 1; visit <= 3; ++visit) {
        third = await openPage(context);
        await new Game(third).until("the main screen of the next build", (n) => visibleWith(n, "MainScreen_Play.png")[0], 30);
        caches = await third.evaluate(async () => { await navigator.serviceWorker.ready; return caches.keys(); });
        if (caches.length === 1 && caches[0].includes("next") || visit === 3) break;
        await third.close();
        await sleepMs(1000);
      }
      const refetched = server.log.slice(logAtUpdate).filter((u) => /\.[0-9a-f]{10}\.z?pack$/.test(u));
      check(told && caches.length === 1 && caches[0] === "quillbrook-next" + version.slice(4) && refetched.length === 0,
            `a new build's worker says it is ready, takes over on the next visit with its packages kept and the old cache removed ` +
            `(caches ${caches.join(", ")}; ${refetched.length} packages fetched again)`);
      delete server.bodies["/sw.js"];
    }
    const playerStore = await third.evaluate(() => localStorage.getItem("quillbrook.store"));
    await context.close();

    // ---- screenshots against the desktop's
    const desktop = await desktopRuns.screens;
    if (check(!!desktop, "desktop offscreen screenshots")) {
      for (const name of ["main", "case", "level"]) {
        const r = await compare(browser, desktop[name], path.join(out, `web-${name}.png`), path.join(out, `diff-${name}.png`));
        check(r.sizes[0] === r.sizes[2] && r.sizes[1] === r.sizes[3] && r.mean < 6 && r.badShare < 0.03,
              `${name} screen matches the desktop (mean block difference ${r.mean.toFixed(2)}, ` +
              `${(100 * r.badShare).toFixed(2)} % blocks off)`);
      }
    }

    // ---- the story in right-to-left, Indic, CJK and Cyrillic text, drawn by the browser's text
    // engine, against the desktop's (line breaks may fall a word apart: a looser share of blocks)
    const titles = { ar: "Arabic.png", hi: "Hindi.png", ja: "Japanese.png", ru: "Russian.png" };
    for (const lang of ["ar", "hi", "ja", "ru"]) {
      const ctx = await browser.newContext({ viewport: { width: 1024, height: 812 }, locale: lang });
      const p = await openPage(ctx);
      const g = new Game(p);
      const main = await g.until(`the ${lang} main screen`, (n) => visibleWith(n, "MainScreen_Play.png")[0] && n);
      // The language's title picture comes in a small package of its own, there before the game starts.
      check(main.some(({ node }) => node.texture === titles[lang]), `the ${lang} main screen shows its title ${titles[lang]} at once`);
      await g.tapSteady("Play", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      await g.tapSteady("case 1", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      await g.settled("the story", storyOk);
      const web = path.join(out, `web-story-${lang}.png`);
      await screenshot(p, web);
      const webText = storyText(await g.nodes());
      await ctx.close();
      const desk = await desktopRuns[lang];
      if (!check(!!desk && !!webText, `${lang} story on both`)) continue;
      // The text's lines take the same room (a missing font or a fallback of the browser's own
      // would not), and the screen looks the same. The browser shapes with its own engine, so a
      // paragraph may break one line earlier than on the desktop: one story line (18-point text)
      // more or less is allowed on top of the 12 %.
      const [ww, wh] = webText.size, [dw, dh] = desk.text.size;
      const oneLine = 1.5 * 18;
      const r = await compare(browser, desk.shot, web, path.join(out, `diff-story-${lang}.png`));
      check(Math.abs(wh - dh) <= 0.12 * dh + oneLine && Math.abs(ww - dw) <= 0.12 * dw && r.mean < 6,
            `${lang} story matches the desktop (text ${ww.toFixed(0)} x ${wh.toFixed(0)} against ` +
            `${dw.toFixed(0)} x ${dh.toFixed(0)}, mean block difference ${r.mean.toFixed(2)})`);
    }

    // ---- a window of another shape: the 4:3 canvas sits in a frame, off the page's corner, and a
    // click (pressed on the canvas, released on the document) still lands where it is drawn.
    {
      const ctx = await browser.newContext({ viewport: { width: 1280, height: 720 } });
      const p = await openPage(ctx, "icon-192.png");
      await p.goto(server.url + "?test&seed=1&verbose");
      const g = new Game(p);
      await g.tapSteady("Play in a wide window", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      const logged = consoleOf.get(p).filter((l) => /^(log|info|debug): /.test(l));
      check(logged.length > 0, `with ?verbose the game's log reaches the console (${logged.length} lines, "${(logged[0] || "").slice(0, 60)}")`);
      await g.until("the case screen in a wide window", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      check(true, "a click in a wide window presses the button under it");
      // The fullscreen button: full screen where the browser allows it (then the button leaves it
      // again), a notice where it does not; the game draws on, 4:3 inside the window, either way.
      const frameBefore = (await g.dump()).frame;
      await p.click("#fullscreen");
      await p.waitForFunction(() => document.fullscreenElement || !document.getElementById("notice").hidden, null,
                              { timeout: 5000 }).catch(() => {});
      const state = await p.evaluate(() => ({ full: !!document.fullscreenElement, notice: document.getElementById("notice").textContent,
                                              w: innerWidth, h: innerHeight }));
      await p.waitForTimeout(400);
      const box = await p.locator("#canvas").boundingBox();
      const drawing = (await g.dump()).frame > frameBefore;
      const fits = Math.abs(box.width / box.height - 4 / 3) < 0.01 && box.width <= state.w + 1 && box.height <= state.h + 1 &&
                   (Math.abs(box.width - state.w) <= 1 || Math.abs(box.height - state.h) <= 1);
      let left = true;
      if (state.full) {
        // The Escape that leaves full screen is the browser's: the case screen stays.
        await p.keyboard.press("Escape");
        await p.waitForTimeout(500);
        check((await g.nodes()).some(({ node }) => node.class === "LevelScreen"), "the Escape that leaves full screen leaves the case screen up");
      }
      if (state.full && await p.evaluate(() => !!document.fullscreenElement)) {
        await p.click("#fullscreen");
        left = await p.waitForFunction(() => !document.fullscreenElement, null, { timeout: 5000 }).then(() => true, () => false);
      }
      check((state.full ? left : /not allowed/.test(state.notice)) && drawing && fits,
            `the fullscreen button ${state.full ? "enters and leaves full screen" : "says full screen is not allowed"} ` +
            `(canvas ${box.width.toFixed(0)} x ${box.height.toFixed(0)} in ${state.w} x ${state.h})`);
      // The browser's Back on the case screen is the game's Back; on the main screen it leaves the page.
      await g.until("the case screen's Back key", (n) => n.some(({ node }) => node.class === "LevelScreen" && node.keypad), 5);
      await p.goBack();
      await g.until("the main screen after Back", (n) => n.some(({ node }) => node.class === "Main_screen" && node.keypad), 10);
      await p.goBack();
      const leftPage = await p.waitForURL(/icon-192\.png$/, { timeout: 5000 }).then(() => true, () => false);
      check(leftPage, `the browser's Back on the main screen leaves the page (${p.url()})`);
      await ctx.close();
    }

    // ---- a first visit on a slow link (1.6 Mbit/s, 150 ms): what the splash, the main screen, the
    // case screen and case 1 show comes first, the rest after; Play tapped as soon as the main screen
    // shows opens the case screen, with at most FIRST_TAP_BYTES fetched by then (the seconds are
    // measured by bench/web).
    {
      const FIRST_TAP_BYTES = 2 * (1 << 20);
      const ctx = await browser.newContext({ viewport: { width: 1024, height: 812 } });
      const p = await ctx.newPage();
      p.on("pageerror", (e) => errors.push(e.message));
      const cdp = await ctx.newCDPSession(p);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 100000 });
      const logStart = server.log.length;
      await p.goto(server.url + "?test&seed=1&noworker");
      const g = new Game(p);
      await g.until("the main screen on a slow link", (n) => visibleWith(n, "MainScreen_Play.png")[0], 60);
      const play = visibleWith(await g.nodes(), "MainScreen_Play.png")[0].node;
      await g.click(play);
      await g.until("the case screen on a slow link", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], 60);
      const bytes = await p.evaluate(() => {
        const now = performance.now();
        return performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
          .filter((e) => e.responseEnd <= now).reduce((sum, e) => sum + (e.encodedBodySize || 0), 0);
      });
      check(bytes <= FIRST_TAP_BYTES, `a tap on Play made as the main screen shows opens the case screen after ${(bytes / 1048576).toFixed(2)} MiB ` +
            `(at most ${(FIRST_TAP_BYTES / 1048576).toFixed(1)} MiB)`);
      // The rest at full speed: the order is the page's, whatever the speed.
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
      await p.waitForFunction(() => window.quillbrook.timings.allContent, null, { timeout: 60000 });
      const order = server.log.slice(logStart).filter((u) => u.startsWith("/content/") && u !== "/content/packages.json")
        .map((u) => u.slice(9).split(".")[0]);
      const at = (name) => order.indexOf(name);
      const firstNeeds = ["boot", "early", "casescreen", "play", "fonts", "case1"];
      const inOrder = firstNeeds.every((n, i) => at(n) >= 0 && (i < 2 || at(n) > at(firstNeeds[i - 1])));
      const later = order.filter((n) => !firstNeeds.includes(n));
      const titlesLater = later.filter((n) => n.startsWith("title-")).every((n) => at(n) > at("case1"));
      check(inOrder && later.every((n) => at(n) > at("case1")) && titlesLater && !order.includes("title-en"),
            `a first visit fetches by need: ${order.join(", ")}`);
      await ctx.close();
    }

    // ---- a phone (844 x 390 CSS pixels, 3 device pixels each, touch): landscape fills the screen
    // at 4:3 with bands drawn from the game; held upright the page asks to turn it, in the player's
    // language, and the game waits meanwhile.
    {
      const ctx = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true,
                                             hasTouch: true, locale: "de" });
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.tapSteady("Play on the phone", (n) => visibleWith(n, "MainScreen_Play.png")[0], "touch");
      await g.until("the case screen on the phone", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      await g.steady("case 1 on the phone", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0]);
      const box = await p.locator("#canvas").boundingBox();
      const button = await p.locator("#fullscreen").boundingBox().catch(() => null);
      const overlaps = button && button.x < box.x + box.width && button.x + button.width > box.x &&
                       button.y < box.y + box.height && button.y + button.height > box.y;
      await p.screenshot({ path: path.join(out, "phone-case.png") });
      // A band's middle pixel: the blurred game, not black.
      const band = await p.evaluate(async ([x, y]) => {
        const shot = document.getElementById("bands");
        const c = new OffscreenCanvas(shot.width, shot.height), ctx = c.getContext("2d");
        ctx.drawImage(shot, 0, 0);
        const d = ctx.getImageData(Math.floor(x * shot.width), Math.floor(y * shot.height), 1, 1).data;
        return d[0] + d[1] + d[2];
      }, [0.05, 0.5]);
      check(Math.abs(box.width - 520) <= 1 && Math.abs(box.height - 390) <= 1 && !overlaps && band > 30,
            `landscape on the phone: the game ${box.width} x ${box.height}, bands drawn from it (${band}), ` +
            `the fullscreen button ${button ? "beside it" : "hidden"}`);
      await p.setViewportSize({ width: 390, height: 844 });
      await p.waitForSelector("#turn:not([hidden])", { timeout: 5000 }).catch(() => {});
      const frameUpright = (await g.dump()).frame;
      await p.waitForTimeout(600);
      const turnText = await p.textContent("#turn-text");
      await p.screenshot({ path: path.join(out, "phone-portrait.png") });
      const stopped = (await g.dump()).frame === frameUpright;
      await p.setViewportSize({ width: 844, height: 390 });
      await p.waitForSelector("#turn", { state: "hidden", timeout: 5000 }).catch(() => {});
      await p.waitForTimeout(300);
      check(/Handy/.test(turnText || "") && stopped && (await g.dump()).frame > frameUpright,
            `held upright the phone says "${turnText}" over the waiting game, which goes on when turned back`);
      await ctx.close();
    }

    // ---- playing on the phone with the main run's progress (no tutorial): the objects' size on the
    // screen, a pinch that zooms and is no tap, a tap while zoomed, the finger's long-press lens.
    // The phone's screen wants the 2x pictures: case 1's package of them comes after the first tap,
    // when the play area asks for it; a failed download leaves the game on the 1x pictures without
    // a word, asked for again by the next picture of the case or once the browser is back online
    // (the page is told so here; the next download is held in flight until the
    // zoomed scene has been shot with the 1x pictures); it replaces the soft pictures without a
    // reload, and comes from the service worker after a reload.
    {
      const variants = Object.values(siteManifest.variants || {});
      const case2x = (siteManifest.variants || {})["1"];
      const variantFiles = (name) => ["file", "zfile"].map((k) => siteManifest.packages[name][k]).filter(Boolean).map((f) => "/content/" + f);
      const variantsAsked = (from, to) => server.log.slice(from, to).filter((u) => variants.some((n) => variantFiles(n).includes(u)));
      let release2x = () => {};
      const FAILED = 3;  // the page's attempts at an optional package
      if (check(!!case2x, `the site has a package of case 1's 2x pictures (${variants.length} 2x packages)`)) {
        const held = new Promise((r) => (release2x = r));
        for (const f of variantFiles(case2x)) [server.faults[f], server.holds[f]] = [Array(FAILED).fill("404"), held];
      }
      const requestsOf2x = async (count, seconds) => {
        for (const end = Date.now() + seconds * 1000; variantsAsked(logAtOpen).length < count && Date.now() < end;) await sleepMs(100);
        return variantsAsked(logAtOpen).length;
      };
      const ctx = await browser.newContext({ viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      // Every level of case 1 won, so case 2 opens (the pictures the page holds when a case is left).
      let phoneStore = playerStore;
      for (let level = 1; level <= 5; ++level) {
        const key = `<key>StarOfBunchNo1andLevelNo${level}</key>`, entry = new RegExp(key + "\\s*<integer>\\d+</integer>");
        phoneStore = entry.test(phoneStore) ? phoneStore.replace(entry, key + "<integer>1</integer>")
                                            : phoneStore.replace(/<\/dict>\s*<\/plist>\s*$/, key + "<integer>1</integer>\n</dict>\n</plist>\n");
      }
      await ctx.addInitScript((text) => { if (!localStorage.getItem("quillbrook.store")) localStorage.setItem("quillbrook.store", text); },
                              phoneStore);
      const logAtOpen = server.log.length;
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.steady("Play on the phone", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      const logAtTap = server.log.length;
      await g.tapSteady("Play on the phone", (n) => visibleWith(n, "MainScreen_Play.png")[0], "touch");
      await g.tapSteady("case 1 on the phone", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], "touch");
      await g.tapSteady("the story's OK on the phone", storyOk, "touch");
      await g.tapSteady("level 1 on the phone", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0], "touch");
      await g.until("the play area on the phone", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.touch), 15);
      if (case2x) {
        const tried = await requestsOf2x(FAILED, 15);
        await p.waitForFunction((name) => window.quillbrook.timings.missed === name, case2x, { timeout: 5000 }).catch(() => {});
        const [said, soft] = [await p.textContent("#notice"), (await g.nodes()).find(({ node }) => node.texture === "View1_Background.png")];
        check(tried >= FAILED && !said && soft && soft.node.texels && soft.node.texels[0] === soft.node.size[0],
              `a 2x package that fails to download leaves the 1x pictures, with no message (${tried} attempts` +
              `${said ? `; "${said}"` : ""})`);
        await p.evaluate(() => window.dispatchEvent(new Event("online")));
      }
      await g.steady("an asked-for object on the phone", askedObject);
      const cssPerPoint = (await p.locator("#canvas").boundingBox()).width / 1024;
      const zoomOf = (n) => {
        const area = n.find(({ node }) => node.tag === 151617);
        const z = area && (area.node.children || []).find((c) => c.class === "Node" && c.z === 0);
        return z && z.scale !== undefined ? (Array.isArray(z.scale) ? z.scale[0] : z.scale) : 1;
      };
      const medianObject = (n) => {
        const sides = n.filter(({ node }) => node.visible && (node.texture || "").startsWith("View1_Hideen_Object"))
          .map(({ node }) => Math.min(node.box[2], node.box[3]) * cssPerPoint).sort((a, b) => a - b);
        return sides[Math.floor(sides.length / 2)];
      };
      const atOne = medianObject(await g.nodes());
      const coins = await g.coins();
      // Two fingers spread about the scene's middle, twice: the view zooms to its most.
      const pinch = async (cx, cy, from, to) => {
        const steps = [];
        for (let i = 0; i <= 5; ++i) {
          const d = from + ((to - from) * i) / 5;
          steps.push({ 1: [cx - d, cy], 2: [cx + d, cy] });
        }
        await g.fingers([...steps, {}]);
      };
      // About an asked-for object, which then stays in the zoomed view.
      const asked = await g.steady("an asked-for object on the phone", askedObject);
      const [ax, ay] = centre(asked);
      await pinch(ax, ay, 40, 140);
      const once = await g.until("the pinch's zoom", (n) => zoomOf(n) > 1.5 && zoomOf(n), 5).catch(() => 1);
      await pinch(ax, ay, 40, 160);
      await g.until("the full zoom", (n) => zoomOf(n) > 2.9, 5).catch(() => {});
      await p.waitForTimeout(400);  // eased in
      const zoomed = await g.nodes();
      const full = zoomOf(zoomed), atFull = medianObject(zoomed);
      // The asked-for object in the zoomed view, shot with the 1x pictures (the GPU's bilinear
      // upscale of them) while the 2x package is held, then with the 2x ones once it is in.
      const shown = zoomed.find(({ node }) => node.visible && node.texture === asked.texture);
      if (shown && case2x) {
        const crop = async (file) => {
          const [x0, y0] = await g.pagePoint(shown.node.box[0], shown.node.box[1] + shown.node.box[3]);
          const [x1, y1] = await g.pagePoint(shown.node.box[0] + shown.node.box[2], shown.node.box[1]);
          await p.screenshot({ path: file, clip: { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } });
        };
        const asked2x = (await requestsOf2x(FAILED + 1, 10)) - FAILED;
        await p.screenshot({ path: path.join(out, "phone-zoomed-1x.png") });
        await crop(path.join(out, "phone-object-1x.png"));
        const texels1x = shown.node.texels;
        release2x();
        const sharp = await g.until("the 2x pictures in the zoomed scene", (n) => n.find(({ node }) =>
          node.texture === asked.texture && node.texels && node.texels[0] >= 1.9 * node.size[0] && node), 30).catch(() => null);
        await p.waitForTimeout(300);  // drawn
        await p.screenshot({ path: path.join(out, "phone-zoomed.png") });
        await crop(path.join(out, "phone-object-2x.png"));
        const [soft, fine] = [await meanGradient(browser, path.join(out, "phone-object-1x.png")),
                              await meanGradient(browser, path.join(out, "phone-object-2x.png"))];
        const timing = await p.evaluate(() => window.quillbrook.timings);
        const before = variantsAsked(logAtOpen, logAtTap);
        check(asked2x === 1 && before.length === 0 && timing[case2x] > timing.firstTap,
              `no 2x package is fetched before the first tap; the play area asks for case 1's again after the failed one (${asked2x} request in flight` +
              `${before.length ? "; before the tap: " + before.join(" ") : ""})`);
        // Drawn 2.3 device pixels a texel on this screen, the object with its 2x pictures (finer
        // edges and the paint's finer grain) measures about 1.4 times the GPU's enlargement of its
        // 1x pictures; the same pictures twice would measure 1.0.
        const DETAIL_GAIN = 1.3;
        check(!!sharp && fine >= DETAIL_GAIN * soft,
              `the zoomed ${asked.texture} is sharper with the 2x pictures, without a reload (texels ${JSON.stringify(texels1x)} -> ` +
              `${sharp ? JSON.stringify(sharp.node.texels) : "none"} for size ${JSON.stringify(shown.node.size)}; mean gradient ` +
              `${soft.toFixed(2)} -> ${fine.toFixed(2)}, ${(fine / soft).toFixed(2)}x, at least ${DETAIL_GAIN}x)`);
      } else {
        await p.screenshot({ path: path.join(out, "phone-zoomed.png") });
      }
      release2x();
      const noTap = (await g.coins()) === coins && !zoomed.some(({ node }) => node.class === "LevelPause");
      check(once > 1.5 && full > 2.9 && noTap,
            `a pinch zooms the play area (${once.toFixed(2)}x, then ${full.toFixed(2)}x) and is no tap; the median ` +
            `object's short side is ${atOne.toFixed(1)} CSS px at 1x and ${atFull.toFixed(1)} at full zoom`);
      // A tap while zoomed finds what is under it in the zoomed scene.
      // In the view and clear of the find panel (left) and the HUD's top row.
      const onScreen = (node) => centre(node)[0] > 290 && centre(node)[0] < 1010 && centre(node)[1] > 20 && centre(node)[1] < 700;
      const target = zoomed.find(({ node }) => node.visible && node.texture === asked.texture && onScreen(node));
      if (check(!!target, `the asked-for object stays in the zoomed view (${asked.texture} at ${JSON.stringify(asked.box)} at 1x, ` +
                          `${JSON.stringify((zoomed.find(({ node }) => node.texture === asked.texture) || { node: {} }).node.box)} zoomed)`)) {
        await g.touch(target.node);
        let after = coins;
        for (const end = Date.now() + 5000; (after = await g.coins()) <= coins && Date.now() < end;) await p.waitForTimeout(100);
        const gone = !(await g.nodes()).some(({ node }) => node.visible && node.texture === target.node.texture && onScreen(node));
        check(after > coins || gone, `a tap while zoomed finds ${target.node.texture} (coins ${coins} -> ${after}${gone ? ", found" : ""})`);
      }
      // A finger held still on the scene shows the lens above it; lifting ends it.
      const spot = [300, 300];
      const [sx, sy] = await g.pagePoint(...spot);
      g.cdp = g.cdp || (await ctx.newCDPSession(p));
      await g.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x: sx, y: sy, id: 1 }] });
      const lens = await g.until("the finger's lens", (n) => visibleWith(n, "Lens_Rim.png")[0], 3).catch(() => null);
      await p.screenshot({ path: path.join(out, "phone-lens.png") });
      await g.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [{ x: sx, y: sy, id: 1 }] });
      const lensGone = await g.until("the lens to go", (n) => !visibleWith(n, "Lens_Rim.png")[0], 3).then(() => true, () => false);
      const above = lens && centre(lens.node)[1] > spot[1];
      check(!!lens && above && lensGone, `a finger held on the scene shows the lens above it (${lens ? centre(lens.node).map(Math.round) : "none"} ` +
            `over the finger at ${spot}) and lifting it ends the lens`);
      if (case2x) {
        // A reload: the play area's 2x pictures come from the service worker's cache.
        const logAtReload = server.log.length;
        await p.reload();
        const again = new Game(p);
        await again.tapSteady("Play after a reload", (n) => visibleWith(n, "MainScreen_Play.png")[0], "touch");
        await again.tapSteady("case 1 after a reload", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], "touch");
        await again.tapSteady("the story's OK after a reload", storyOk, "touch");
        await again.tapSteady("level 1 after a reload", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0], "touch");
        const sharp = await again.until("the 2x pictures after a reload", (n) => n.find(({ node }) =>
          node.texture === "View1_Background.png" && node.texels && node.texels[0] >= 1.9 * node.size[0]), 30).catch(() => null);
        const first = variantsAsked(logAtOpen, logAtReload), later = variantsAsked(logAtReload);
        check(!!sharp && first.length === FAILED + 1 && first.every((f) => variantFiles(case2x).includes(f)) && later.length === 0,
              `case 1's 2x package is fetched once (after ${FAILED} failed attempts), and after a reload comes from the service worker ` +
              `(${first.length} requests of ${first[0] || "none"}; ${later.length} after the reload; background texels ` +
              `${sharp ? JSON.stringify(sharp.node.texels) : "not 2x"})`);
        // Case 2 opened from there: the page lets go of case 1's decoded pictures, 1x and 2x, and
        // holds case 2's (and the shared ones).
        const held = async () => {
          const list = await p.evaluate(() => window.quillbrook.pictures());
          const of = (re) => list.filter(([, pkg]) => re.test(pkg));
          const sum = (l) => l.reduce((a, [, , bytes]) => a + bytes, 0);
          return { count: list.length, mb: (sum(list) / 2 ** 20).toFixed(1), case1: of(/^case1(-2x)?$/).length, case2: of(/^case2(-2x)?$/).length,
                   other: of(/^case([3-9]|10)(-2x)?$/).length, text: list.map(([f, pkg, b]) => `${pkg}:${f.split("/").pop()}:${b}`).join(" ") };
        };
        const inCase1 = await held();
        await again.until("the Back key", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.keypad), 5).catch(() => {});
        await p.keyboard.press("Escape");
        await again.tapSteady("case 2 on the phone", (n) => visibleWith(n, "LevelScreen_Level_2.png")[0], "touch");
        await again.tapSteady("case 2's story OK", storyOk, "touch");
        await again.tapSteady("case 2's level 1", (n) => visibleWith(n, "SubLevel_2_1.png", "MenuItemImage")[0], "touch");
        await again.until("case 2's play area", (n) => n.some(({ node }) => node.visible && node.texture === "View2_Background.png"), 20);
        const inCase2 = await held();
        console.log(`decoded pictures held: in case 1 ${inCase1.count} (${inCase1.mb} MB): ${inCase1.text}; ` +
                    `in case 2 ${inCase2.count} (${inCase2.mb} MB): ${inCase2.text}`);
        const smallCopies = await p.evaluate(() => window.quillbrook.smallCopies());
        check(inCase1.case1 > 0 && inCase2.case1 === 0 && inCase2.case2 > 0 && inCase2.other === 0,
              `the page holds the decoded pictures of the open case only: in case 1 ${inCase1.count} pictures, ${inCase1.mb} MB ` +
              `(${inCase1.case1} of case 1); in case 2's level ${inCase2.count}, ${inCase2.mb} MB (${inCase2.case1} of case 1, ${inCase2.case2} of case 2; ` +
              `small copies of those let go: ${smallCopies.map(([f, pkg]) => pkg + ":" + f.split("/").pop()).join(" ") || "none"}, ` +
              `${smallCopies.reduce((a, [, , b]) => a + b, 0)} bytes)`);
        // Should the game draw a picture whose bitmap was let go (here: the scene on the screen, its
        // context lost and given back), it draws the small copy scaled up, never a blank, and the
        // page decodes the picture again and the game reads it again in place.
        const drawn = (n) => n.find(({ node }) => node.visible && node.texture === "View2_Background.png");
        const inScene = drawn(await again.nodes());
        const beforeLoss = path.join(out, "phone-case2.png"), afterLoss = path.join(out, "phone-case2-redecoded.png");
        await p.locator("#canvas").screenshot({ path: beforeLoss });
        const picturePkg = inScene && inScene.node.texels && inScene.node.texels[0] > inScene.node.size[0] ? siteManifest.variants["2"] : siteManifest.cases["2"];
        await p.evaluate((name) => window.quillbrook.letGo(name), picturePkg);
        const let_ = (await p.evaluate(() => window.quillbrook.smallCopies())).filter(([, pkg]) => pkg === picturePkg).length;
        await p.evaluate(() => { window.qbLose = document.getElementById("canvas").getContext("webgl").getExtension("WEBGL_lose_context"); window.qbLose.loseContext(); });
        await p.waitForTimeout(200);
        await p.evaluate(() => window.qbLose.restoreContext());
        const back = await p.waitForFunction((name) => window.quillbrook.pictures().some(([, pkg]) => pkg === name), picturePkg, { timeout: 5000 })
          .then(() => true, () => false);
        await p.waitForTimeout(500);
        await p.locator("#canvas").screenshot({ path: afterLoss });
        const redrawn = await compare(browser, beforeLoss, afterLoss, path.join(out, "diff-phone-case2.png"));
        const texelsAfter = (drawn(await again.nodes()) || { node: {} }).node.texels;
        check(let_ > 0 && back && redrawn.mean < 6 && JSON.stringify(texelsAfter) === JSON.stringify(inScene && inScene.node.texels),
              `a scene drawn again after its pictures were let go (a lost context) shows them decoded again (${let_} let go from ${picturePkg}, ` +
              `${back ? "decoded again" : "not decoded again"}; mean block difference ${redrawn.mean.toFixed(2)}; texels ${JSON.stringify(texelsAfter)})`);
        // Case 1 again: the tap waits while its pictures are decoded again from the bytes the page
        // kept, and its 2x pictures come again when the play area asks for them.
        const heldBefore = (await p.evaluate(() => window.quillbrook.timings.heldTap)) || 0;
        await again.until("the Back key in case 2", (n) => n.some(({ node }) => node.class === "MainPlayarea" && node.keypad), 5).catch(() => {});
        await p.keyboard.press("Escape");
        await again.tapSteady("case 1 again", (n) => visibleWith(n, "LevelScreen_Level_1.png")[0], "touch");
        await again.tapSteady("case 1's story OK again", storyOk, "touch");
        const heldAgain = (await p.evaluate(() => window.quillbrook.timings.heldTap)) || 0;
        await again.tapSteady("case 1's level 1 again", (n) => visibleWith(n, "SubLevel_1_1.png", "MenuItemImage")[0], "touch");
        const sharpAgain = await again.until("case 1's 2x pictures again", (n) => n.find(({ node }) =>
          node.texture === "View1_Background.png" && node.texels && node.texels[0] >= 1.9 * node.size[0]), 20).catch(() => null);
        const inCase1Again = await held();
        check(heldAgain > heldBefore && !!sharpAgain && inCase1Again.case1 === 2 && inCase1Again.case2 === 0,
              `case 1 opened again waits for its pictures to be decoded again and gets its 2x ones again (the tap held: ${heldAgain > heldBefore}; ` +
              `${inCase1Again.case1} of case 1 held, ${inCase1Again.case2} of case 2; background texels ${sharpAgain ? JSON.stringify(sharpAgain.node.texels) : "not 2x"})`);
      }
      await ctx.close();
    }

    // ---- bad input
    {
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      await ctx.addInitScript(() => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
          return /webgl/.test(type) ? null : get.call(this, type, ...rest);
        };
      });
      const p = await openPage(ctx);
      await p.waitForSelector("#nowebgl:not([hidden])", { timeout: 10000 });
      check(await p.isVisible("#nowebgl"), "without WebGL the page says so");
      await ctx.close();
    }
    {
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      await ctx.addInitScript(() => {
        Object.defineProperty(window, "localStorage", { get() { throw new DOMException("denied", "SecurityError"); } });
      });
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.until("the main screen without storage", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      check(/cannot|does not let/i.test(await p.textContent("#notice")), "without storage the game runs and says progress is not kept");
      await ctx.close();
    }
    {
      // Storage full: the game goes on and says the latest progress could not be saved.
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      await ctx.addInitScript(() => {
        const set = Storage.prototype.setItem;
        Storage.prototype.setItem = function (key, value) {
          if (key === "quillbrook.store") throw new DOMException("full", "QuotaExceededError");
          return set.call(this, key, value);
        };
      });
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.until("the main screen with storage full", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      await p.waitForFunction(() => /full/.test(document.getElementById("notice").textContent), null, { timeout: 10000 })
        .catch(() => {});
      check(/full/.test(await p.textContent("#notice")), "with storage full the game runs and says the progress was not saved");
      await ctx.close();
    }
    {
      const logStart = server.log.length;
      server.faults["/content/boot.zpack"] = ["404", "cut"];
      server.faults["/content/" + packageFile("case1")] = ["404", "cut"];
      server.faults["/quillbrook.zwasm"] = ["404"];
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.until("the main screen after failed downloads", (n) => visibleWith(n, "MainScreen_Play.png")[0], 30);
      await p.waitForFunction(() => window.quillbrook.timings.case1, null, { timeout: 20000 });
      const asked = server.log.slice(logStart).filter((u) => u === "/content/boot.zpack").length;
      check(asked === 3, `a 404 and a cut download are retried (${asked} requests of the first package)`);
      const askedCase = server.log.slice(logStart).filter((u) => u === "/content/" + packageFile("case1")).length;
      check(askedCase === 3, `a 404 and a cut download of a case package are retried (${askedCase} requests)`);
      check(server.log.slice(logStart).includes("/quillbrook.wasm"), "without the gzipped code the plain wasm is used");
      await ctx.close();
    }
    {
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      // The damaged text is put in from a page of the site that runs no game (a running one could
      // write its own store over it), then the game opens.
      const p = await openPage(ctx, "content/packages.json");
      await p.evaluate(() => localStorage.setItem("quillbrook.store", "<?xml version=\"1.0\"?><plist><dict><key>CoinValue"));
      await p.goto(server.url + "?test&seed=1");
      const g = new Game(p);
      await g.until("the main screen with a damaged store", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      const kept = await p.evaluate(() => localStorage.getItem("quillbrook.store.damaged"));
      const fresh = await p.evaluate(() => localStorage.getItem("quillbrook.store"));
      check(kept && kept.includes("<key>CoinValue") && fresh && fresh.includes("</plist>"),
            "a damaged store is kept aside and the game starts afresh");
      await ctx.close();
    }
    {
      // The store's text as the game reads it: a lone UTF-16 surrogate (which localStorage can hold
      // and UTF-8 cannot) reads as U+FFFD, the store is not taken for damaged. Then a store damaged
      // outside the game starts from the last good copy kept beside it, with one log line naming
      // both; the damaged one is kept aside.
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      const p = await openPage(ctx, "content/packages.json");
      const plist = (body) => `<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n${body}</dict>\n</plist>\n`;
      await p.evaluate((text) => localStorage.setItem("quillbrook.store", text),
                       plist("\t<key>CoinValue</key>\n\t<integer>31</integer>\n\t<key>isAppFirstTimeLaunched</key>\n\t<true/>\n\t<key>Note</key>\n\t<string>a\uD800b</string>\n"));
      await p.goto(server.url + "?test&seed=1");
      let g = new Game(p);
      await g.until("the main screen with a lone surrogate", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      // What the game read: its in-memory store file.
      const [text, damaged] = await p.evaluate(() => [new TextDecoder().decode(window.Module.FS.readFile("/store/UserDefault.plist")),
                                                      localStorage.getItem("quillbrook.store.damaged")]);
      check(/a\uFFFDb/.test(text || "") && /<integer>31</.test(text || "") && damaged === null,
            "a lone surrogate in the stored text reads as U+FFFD and the store is kept");
      const good = plist("\t<key>CoinValue</key>\n\t<integer>77</integer>\n\t<key>isAppFirstTimeLaunched</key>\n\t<true/>\n");
      await p.goto(server.url + "content/packages.json");
      await p.evaluate((good) => {
        localStorage.setItem("quillbrook.store", good.slice(0, 90));
        localStorage.setItem("quillbrook.store.good", good);
      }, good);
      const linesBefore = consoleOf.get(p).length;
      await p.goto(server.url + "?test&seed=1");
      g = new Game(p);
      await g.until("the main screen with a damaged store and a good copy", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      const [store2, aside] = await p.evaluate(() => [localStorage.getItem("quillbrook.store"), localStorage.getItem("quillbrook.store.damaged")]);
      const logLines = consoleOf.get(p).slice(linesBefore).filter((l) => /UserDefault\.plist\.good/.test(l) && /damaged/.test(l));
      check(/<integer>77</.test(store2 || "") && aside === good.slice(0, 90) && logLines.length === 1,
            `a damaged store starts from the last good copy, kept aside, one log line (${logLines[0] || "none"})`);
      await ctx.close();
    }
    {
      // Analytics configured on the page: the main screen's hit goes out through the browser's
      // fetch with the same query, byte for byte, as the desktop's hit for the same settings.
      const endpoint = server.url + "collect", tid = "UA-1 x&y=é/?";
      const hits = () => server.requests.filter((r) => r.url.startsWith("/collect?"));
      const desktopHit = await desktopAnalyticsHit(endpoint, tid, hits);
      const ctx = await browser.newContext({ viewport: { width: 800, height: 600 } });
      await ctx.route((url) => url.pathname === "/", async (route) => {
        const response = await route.fetch();
        const attr = (v) => v.replace(/&/g, "&amp;").replace(/"/g, "&quot;");
        const body = (await response.text())
          .replace(/(name="QUILLBROOK_ANALYTICS_URL" content=)""/, `$1"${attr(endpoint)}"`)
          .replace(/(name="QUILLBROOK_ANALYTICS_TID" content=)""/, `$1"${attr(tid)}"`);
        await route.fulfill({ response, body });
      });
      const seen = hits().length;
      const p = await openPage(ctx);
      const g = new Game(p);
      await g.until("the main screen with analytics", (n) => visibleWith(n, "MainScreen_Play.png")[0]);
      const deadline = Date.now() + 10000;
      while (hits().length === seen && Date.now() < deadline) await p.waitForTimeout(100);
      const webHit = hits()[seen];
      const fields = (hit) => hit ? new URLSearchParams(hit.url.split("?")[1]) : new URLSearchParams();
      check(!!webHit && fields(webHit).get("cd") === "Quillbrook_Main_screen" && fields(webHit).get("tid") === tid,
            `the main screen's analytics hit reaches the configured address (${webHit ? webHit.url : "none"})`);
      if (check(!!desktopHit, `the desktop sends its hit too${desktopHit ? "" : " (none came)"}`))
        check(webHit && webHit.url === desktopHit.url, `the web hit's query is encoded as the desktop's (${desktopHit.url})`);
      await ctx.close();
    }
    check(errors.length === 0, `no page errors${errors.length ? ": " + errors.join("; ") : ""}`);
  } finally {
    await browser.close();
    await server.close();
  }
  console.log(`browser test: ${failures.length ? failures.length + " failed" : "all passed"} in ${((Date.now() - started) / 1000).toFixed(1)} s`);
  process.exit(failures.length ? 1 : 0);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1]))
  main().catch((e) => { console.error("browser test: " + (e.stack || e)); process.exit(1); });
