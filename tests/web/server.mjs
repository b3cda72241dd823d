// A static file server for the web build, for scripts/play --web and the browser tests. Every answer
// carries validators (ETag, Last-Modified) and is revalidated before use ("no-cache"), but a
// package whose name carries its digest, which never changes, is kept for a year; a request that
// names the copy the browser holds gets "304 Not Modified" and no body.
//
//   node server.mjs ROOT [--port N]   serves ROOT on 127.0.0.1 (port N, default 8000, or the next
//                                     free one) and prints "Serving http://127.0.0.1:PORT/".
// As a module, serve(root, {port, faults, bodies, holds}) returns {url, close, faults, bodies, holds, log, requests}: `log` lists
// the paths asked for, `requests` each request's {url (path and query), agent}. `faults` maps a path
// ("/content/case1.pack") to a list of what its next requests get: "404" answers Not Found,
// "cut" sends half of the file and drops the connection; each entry is used once. `bodies` maps a
// path to the text served instead of its file (another build's file, say); `holds` maps a path to a
// promise its requests wait for before they are answered (a download kept in flight), once the
// path's faults are used up.
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".json": "application/json", ".css": "text/css", ".png": "image/png",
  ".webmanifest": "application/manifest+json",
};
const IMMUTABLE = /\.[0-9a-f]{10}\.z?pack$/;

export function serve(siteRoot, options = {}) {
  const root = path.resolve(siteRoot);
  const faults = options.faults || {};
  const bodies = options.bodies || {};
  const holds = options.holds || {};
  const log = [], requests = [];
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const rel = decodeURIComponent(url.pathname);
    log.push(rel);
    requests.push({ url: req.url, agent: req.headers["user-agent"] || "" });
    const file = path.join(root, rel.endsWith("/") ? rel + "index.html" : rel);
    if (file !== root && !file.startsWith(root + path.sep)) { res.writeHead(403).end(); return; }
    if (holds[rel] && !(faults[rel] && faults[rel].length)) holds[rel].then(() => answer(req, res, rel, file));
    else answer(req, res, rel, file);
  });
  function answer(req, res, rel, file) {
    const fault = faults[rel] && faults[rel].shift();
    if (fault === "404") { res.writeHead(404).end("not found"); return; }
    if (bodies[rel] !== undefined) {
      const body = Buffer.from(bodies[rel]);
      res.writeHead(200, { "Content-Type": TYPES[path.extname(rel)] || "application/octet-stream",
                           "Content-Length": body.length, "Cache-Control": "no-cache" });
      res.end(body);
      return;
    }
    fs.stat(file, (statErr, st) => {
      if (statErr || !st.isFile()) { res.writeHead(404).end("not found"); return; }
      const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
      const modified = new Date(Math.floor(st.mtimeMs / 1000) * 1000).toUTCString();
      const headers = { "Content-Type": TYPES[path.extname(file)] || "application/octet-stream", ETag: etag,
                        "Last-Modified": modified,
                        "Cache-Control": IMMUTABLE.test(rel) ? "public, max-age=31536000, immutable" : "no-cache" };
      const since = Date.parse(req.headers["if-modified-since"] || "");
      if (!fault && (req.headers["if-none-match"] ? req.headers["if-none-match"].split(/\s*,\s*/).includes(etag)
                                                   : since >= Math.floor(st.mtimeMs / 1000) * 1000)) {
        res.writeHead(304, headers).end();
        return;
      }
      fs.readFile(file, (err, data) => {
        if (err) { res.writeHead(404).end("not found"); return; }
        res.writeHead(200, { ...headers, "Content-Length": data.length });
        if (fault === "cut") {
          res.write(data.subarray(0, data.length >> 1), () => res.destroy());
          return;
        }
        res.end(req.method === "HEAD" ? undefined : data);
      });
    });
  }
  return new Promise((resolve, reject) => {
    let port = options.port ?? 8000;
    const tries = options.port === 0 ? 1 : 50;
    let attempt = 0;
    server.on("error", (e) => {
      if (e.code === "EADDRINUSE" && ++attempt < tries) { server.listen(++port, "127.0.0.1"); return; }
      reject(e);
    });
    server.listen(port, "127.0.0.1", () => {
      const actual = server.address().port;
      resolve({ url: `http://127.0.0.1:${actual}/`, port: actual, log, requests, faults, bodies, holds,
                close: () => new Promise((r) => { server.closeAllConnections?.(); server.close(() => r()); }) });
    });
  });
}

if (process.argv[1] && fileURLToPath(import.meta.url) === path.resolve(process.argv[1])) {
  const args = process.argv.slice(2);
  const root = args[0];
  const portAt = args.indexOf("--port");
  if (!root || !fs.existsSync(path.join(root, "index.html"))) {
    console.error(`server.mjs: no site at ${root} (build it with cmake --preset web && cmake --build --preset web)`);
    process.exit(2);
  }
  const { url } = await serve(root, { port: portAt >= 0 ? Number(args[portAt + 1]) : 8000 });
  console.log(`Serving ${url}`);
}
