// Command-line options and default paths shared by the browser test and the web figures: the
// repository's root, `--site` (the built site, build/web), `--native` (the desktop driver,
// build/dev/quillbrook) and any other `--name value` pair, and the chromium launch options.
import path from "node:path";
import { fileURLToPath } from "node:url";

export const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The value after `name` on the command line, or `fallback`.
export function arg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && i + 1 < process.argv.length ? process.argv[i + 1] : fallback;
}

export const site = path.resolve(arg("--site", path.join(repo, "build/web")));
export const native = path.resolve(arg("--native", path.join(repo, "build/dev/quillbrook")));

// Headless chromium on SwiftShader, never throttled in the background; QB_CHROMIUM names another
// binary than Debian's.
export function chromiumOptions(extraArgs = []) {
  const args = ["--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                "--disable-background-networking", "--disable-component-update", "--no-first-run",
                "--disable-default-apps", "--disable-renderer-backgrounding",
                "--disable-background-timer-throttling", ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return { executablePath: process.env.QB_CHROMIUM || "/usr/bin/chromium", headless: true, args };
}
