// Figures of the web build (a benchmark: it measures and reports, it never fails on a number).
//
//   node bench/web/web_figures.mjs [--site build/web] [--native build/dev/quillbrook] [--loads 5]
//
// Reports: the gzip size of the game's code (quillbrook.wasm + quillbrook.js + the page and its
// loader); the bytes downloaded before the main screen shows; the time from the start of the page
// load to the first frame of the splash screen in headless chromium on 127.0.0.1 (median of
// --loads loads); and the wasm time per frame on the classic play area of case 1 (the browser's own
// measure around each frame) against the native driver's frame on the same level (offscreen GL); on
// a 1.6 Mbit/s link with 150 ms latency (chromium's network emulation), the time from opening the
// page to the case screen when Play is tapped as soon as the main screen shows, on a first visit
// and on a second one (through the service worker), the bytes fetched by then and in the whole
// first visit; the size of each case's package of twice-resolution pictures (fetched only when the
// game draws them at the 2x scale).
import { chromium } from "../../tests/web/node_modules/playwright-core/index.mjs";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { serve } from "../../tests/web/server.mjs";
import { arg, chromiumOptions, native, site } from "../../tests/web/cli.mjs";

const loads = Number(arg("--loads", 5));
const kib = (n) => (n / 1024).toFixed(0) + " KiB";
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The tutorial's eleven OK buttons, then the drag demonstration (the driver's script and the page
// both play to the same state).
const tour = [[190, 470], [210, 450], [203, 423], [706, 420], [855, 432], [230, 340], [230, 340],
              [290, 340], [230, 270], [230, 270], [350, 250]];
const toLevel = ["tap 737.5 231", "wait 2", "tap 184.82 480", "wait 2", "tap 666.16 180", "wait 2",
                 "tap 331.6 468", "wait 3", ...tour.flatMap(([x, y]) => [`tap ${x} ${y}`, "wait 0.45"]), "wait 5"];

function codeSize() {
  let raw = 0, gz = 0;
  for (const f of ["quillbrook.wasm", "quillbrook.js", "qb-loader.js", "index.html"]) {
    const data = fs.readFileSync(path.join(site, f));
    raw += data.length;
    gz += zlib.gzipSync(data, { level: 9 }).length;
  }
  return { raw, gz };
}

function nativeFrameMs() {
  if (!fs.existsSync(native)) return null;
  const run = (extra) => {
    const store = path.join(os.tmpdir(), `qb-bench-${process.pid}.plist`);
    fs.rmSync(store, { force: true });
    const script = ["wait 4", ...toLevel, `frames ${extra}`].join("\n");
    const t0 = process.hrtime.bigint();
    const r = spawnSync(native, ["--headless", "--seed", "1", "--store", store, "--script", "-"],
                        { input: script, env: { ...process.env, SDL_VIDEODRIVER: "offscreen" } });
    const ms = Number(process.hrtime.bigint() - t0) / 1e6;
    fs.rmSync(store, { force: true });
    return r.status === 0 ? ms : NaN;
  };
  const frames = 1200;
  const samples = [0, 1, 2].map(() => (run(frames) - run(0)) / frames);
  return median(samples);
}

async function main() {
  const server = await serve(site, { port: 0 });
  const browser = await chromium.launch(chromiumOptions());
  const sizes = fs.statSync(path.join(site, "content/packages.json")).size;
  const manifest = JSON.parse(fs.readFileSync(path.join(site, "content/packages.json"), "utf8"));
  try {
    // Page load to the first splash frame, and the bytes fetched before the main screen.
    const firstFrames = [];
    let firstDownload = 0, breakdown = {};
    for (let i = 0; i < loads; ++i) {
      const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
      const page = await context.newPage();
      await page.goto(server.url + "?test");
      await page.waitForFunction(() => window.quillbrook && window.quillbrook.timings.firstFrame, null, { timeout: 60000 });
      firstFrames.push(await page.evaluate(() => window.quillbrook.timings.firstFrame));
      await page.waitForFunction(() => /Main_screen/.test(window.quillbrook.dump()), null, { timeout: 60000 });
      if (i === 0) {
        await page.waitForTimeout(200);
        // What had arrived when the game started (it starts once the first package is in).
        firstDownload = await page.evaluate(() => performance.getEntriesByType("navigation")
          .concat(performance.getEntriesByType("resource"))
          .filter((e) => e.responseEnd <= window.quillbrook.timings.started)
          .reduce((s, e) => s + (e.encodedBodySize || e.transferSize || 0), 0));
        breakdown = await page.evaluate(() => window.quillbrook.timings);
      }
      await context.close();
    }

    // A first and a second visit on a slow link.
    const slow = await browser.newContext({ viewport: { width: 1024, height: 812 } });
    const visit = async () => {
      const page = await slow.newPage();
      const cdp = await slow.newCDPSession(page);
      await cdp.send("Network.enable");
      await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 100000 });
      const t0 = Date.now(), logStart = server.log.length;
      await page.goto(server.url + "?test&seed=1");
      await page.waitForFunction(() => /MainScreen_Play/.test(window.quillbrook.dump()), null, { timeout: 120000, polling: 50 });
      const mainAt = Date.now() - t0;
      const box = await page.locator("#canvas").boundingBox();
      await page.mouse.click(box.x + 737.5 * box.width / 1024, box.y + (768 - 231) * box.height / 768);
      await page.waitForFunction(() => /LevelScreen_Level_1/.test(window.quillbrook.dump()), null, { timeout: 120000, polling: 50 });
      const caseAt = Date.now() - t0;
      const bytes = () => page.evaluate(() => performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
        .reduce((sum, e) => sum + (e.encodedBodySize || 0), 0));
      const byTap = await bytes();
      const asked = server.log.slice(logStart);
      return { page, mainAt, caseAt, byTap, bytes, asked };
    };
    const first = await visit();
    await first.page.waitForFunction(() => window.quillbrook.timings.allContent && window.quillbrook.timings.worker, null, { timeout: 300000 });
    await first.page.waitForTimeout(3000);  // the worker keeps what came before it
    const whole = await first.bytes();
    await first.page.close();
    const second = await visit();
    await slow.close();
    console.log(`slow link, first visit: main screen ${(first.mainAt / 1000).toFixed(1)} s, case screen after Play ` +
                `${(first.caseAt / 1000).toFixed(1)} s (goal 15 s), ${kib(first.byTap)} by then, ${kib(whole)} in the whole visit`);
    console.log(`slow link, second visit: main screen ${(second.mainAt / 1000).toFixed(1)} s, case screen after Play ` +
                `${(second.caseAt / 1000).toFixed(1)} s (goal 4 s); requests that reached the server: ` +
                `${second.asked.join(" ") || "none"}`);

    // The frame on the classic play area.
    const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
    const page = await context.newPage();
    await page.goto(server.url + "?test&seed=1");
    await page.waitForFunction(() => /Main_screen/.test(window.quillbrook.dump()), null, { timeout: 60000 });
    await page.waitForTimeout(4000 - 1500);
    const r = await page.locator("#canvas").boundingBox();
    for (const line of toLevel) {
      const [cmd, a, b] = line.split(" ");
      if (cmd === "tap") await page.mouse.click(r.x + Number(a) * r.width / 1024, r.y + (768 - Number(b)) * r.height / 768);
      else await page.waitForTimeout(Number(a) * 1000);
    }
    await page.waitForTimeout(2500);  // the frame measure averages the last 120 frames
    const dump = JSON.parse(await page.evaluate(() => window.quillbrook.dump()));
    const onLevel = (dump.children || []).some((c) => c.class === "MainPlayarea");
    await context.close();
    const nativeMs = nativeFrameMs();

    // (A 2x package starts with its file table: how many pictures it holds is read from there.)
    const variants = Object.entries(manifest.variants || {}).map(([n, name]) => {
      const p = manifest.packages[name];
      const table = Buffer.alloc(p.table);
      const fd = fs.openSync(path.join(site, "content", p.file), "r");
      fs.readSync(fd, table, 0, p.table, 0);
      fs.closeSync(fd);
      return [n, p.zsize || p.size, JSON.parse(table.toString()).length];
    });
    console.log(`2x packages (fetched as the game asks): ${variants.length ? variants.map(([n, size, files]) =>
      `case ${n} ${kib(size)} (${files} pictures)`).join(", ") + `; total ${kib(variants.reduce((s, v) => s + v[1], 0))}` : "none in this content"}`);

    const code = codeSize();
    console.log(`web code (wasm + js + page), gzip:        ${kib(code.gz)} (${kib(code.raw)} raw; goal 1024 KiB)`);
    console.log(`first download before the main screen:   ${kib(firstDownload)} (manifest ${kib(sizes)}; goal 3072 KiB)`);
    console.log(`page load to first splash frame:         ${median(firstFrames).toFixed(0)} ms median of ${loads} ` +
                `(${firstFrames.map((x) => x.toFixed(0)).join(", ")}; goal 400 ms)`);
    const at = (k) => (breakdown[k] === undefined ? "?" : breakdown[k].toFixed(0));
    console.log(`  first load (ms): loader ${at("start")}, splash in and decoded by the browser ${at("pictures")}, runtime up ` +
                `${at("runtime")}, first package in ${at("firstPackage")}, installed ${at("installed")}, game started ` +
                `${at("started")}, first frame ${at("firstFrame")}`);
    console.log(`classic play area frame, browser (wasm):  ${dump.frameMs.toFixed(2)} ms${onLevel ? "" : " (NOT on the play area)"}`);
    if (nativeMs) {
      console.log(`classic play area frame, native driver:  ${nativeMs.toFixed(2)} ms with Mesa's offscreen GL ` +
                  `-> ratio ${(dump.frameMs / nativeMs).toFixed(2)}`);
      console.log("  (the native frame includes Mesa's software rasteriser; the browser's GPU work is outside the wasm time)");
    }
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
