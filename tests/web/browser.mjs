// Shared by the browser test and the screenshot script: vqnote serve started on a free port,
// Debian's Chromium driven through playwright-core (never a downloaded browser), and the page's
// geometry read in screen pixels.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium } from "playwright-core";

export const CHROMIUM = process.env.VQ_CHROMIUM || "/usr/bin/chromium";

// Runs vqnote and returns its standard output; throws with its standard error on failure.
export function vqnote(exe, args) {
  return execFileSync(exe, args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

// Starts `vqnote serve FILE --port 0` and resolves with {url, process, stderr()} once the
// address is printed.
export function startServer(exe, file) {
  return new Promise((resolve, reject) => {
    const child = spawn(exe, ["serve", file, "--port", "0"], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    const timer = setTimeout(() => reject(new Error("vqnote serve printed no address: " + err)), 15000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], process: child, stderr: () => err });
      }
    });
    child.stderr.on("data", (d) => { err += d; });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`vqnote serve ended (${code}) before serving: ${err}`));
    });
  });
}

// How long a step may take to show in the page: generous, as the browser tests share a loaded
// machine with the rest of the suite; passing runs never wait this long.
export const WAIT_MS = 30000;

// Resolves with the exit code once the process has ended (at most ms milliseconds).
export function exitOf(child, ms = WAIT_MS) {
  if (child.exitCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error("the process did not end")), ms);
    child.on("exit", (code) => { clearTimeout(timer); resolve(code); });
  });
}

// The system Chromium, headless, with a fresh profile that is removed on close.
export async function openBrowser(width = 1000, height = 700) {
  const profile = mkdtempSync(join(tmpdir(), "vqnote-chromium-"));
  const isRoot = typeof process.getuid === "function" && process.getuid() === 0;
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    // Chromium's sandbox cannot start as root; playwright adds --no-sandbox only then.
    chromiumSandbox: !isRoot,
    args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync"],
    viewport: { width, height },
  });
  const page = context.pages()[0] || (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Waits until the page shows a frame newer than `after` and no request is pending.
export async function waitFrame(page, after) {
  await page.waitForFunction((n) => Number(document.getElementById("canvas").dataset.frame || 0) > n,
                             after, { timeout: WAIT_MS });
  return frameNumber(page);
}

// Waits until the page has sent all input it was given and drawn the answers.
export async function idle(page) {
  await page.waitForFunction(() => !window.vqBusy(), null, { timeout: WAIT_MS });
}

export async function frameNumber(page) {
  return page.evaluate(() => Number(document.getElementById("canvas").dataset.frame || 0));
}

export async function state(page) {
  return page.evaluate(async () => (await fetch("/api/state")).json());
}

// Where a world point is on the screen (page pixels) in the page's current view.
export async function screenOf(page, s, x, y) {
  const box = await page.locator("#canvas").boundingBox();
  const v = s.view;
  return { x: box.x + (x - v.cx) / v.upp + v.width / 2, y: box.y + v.height / 2 - (y - v.cy) / v.upp };
}

// The world point under a page point, as the program finds it: the page sends whole pixels of
// the window.
export async function worldOf(page, s, point) {
  const box = await page.locator("#canvas").boundingBox();
  const v = s.view;
  const px = Math.round(point.x - box.x), py = Math.round(point.y - box.y);
  return { x: v.cx + (px - v.width / 2) * v.upp, y: v.cy - (py - v.height / 2) * v.upp };
}

// A grip's pixel of the window as the page's screen point.
export async function gripScreen(page, s, i) {
  const box = await page.locator("#canvas").boundingBox();
  return { x: box.x + s.grips[i][0], y: box.y + s.grips[i][1] };
}

// The stroke width of the first stroked shape of a note's group, in screen pixels.
export async function strokePixels(page, handle) {
  return page.evaluate((h) => {
    const g = document.getElementById("note-" + h);
    const shape = g && g.querySelector("[stroke-width]");
    if (!shape) return null;
    const m = shape.getScreenCTM();
    return Number(shape.getAttribute("stroke-width")) * Math.hypot(m.a, m.b);
  }, handle);
}

// Parses `vqnote list` into {title -> block of lines}.
export function listingBlocks(text) {
  const blocks = {};
  let current = null;
  for (const line of text.split("\n")) {
    const m = line.match(/^Note \d+ of \d+: "([^"]*)"/);
    if (m) {
      current = m[1];
      blocks[current] = [];
    } else if (current !== null && line !== "") {
      blocks[current].push(line);
    }
  }
  return blocks;
}

// The two points of a line note's listing.
export function linePoints(block) {
  const pts = [];
  for (let i = 0; i < block.length; ++i)
    if (/^(Starting|End) point:/.test(block[i])) {
      const m = block[i + 1].match(/X = (-?[\d.]+) ,\s+Y = (-?[\d.]+) ,\s+Z = (-?[\d.]+)/);
      pts.push({ x: Number(m[1]), y: Number(m[2]), z: Number(m[3]) });
    }
  return { start: pts[0], end: pts[1] };
}
