// The browser view's responsiveness at the sizes of real drawings, measured as a user meets it:
// Debian's Chromium driven through playwright-core against `vqnote serve`, on drawings this
// script makes itself (the demo; notes of every kind on a grid; an imported DXF plan of lines
// with notes on it; a DXF plan alone).
//
// For every drawing it prints, with the median and the 95th percentile over the steps:
//   first view     from the page's navigation to its first exact frame (cold: a new server;
//                  warm: the page loaded again from the same server)
//   wheel preview  from the wheel event to the first change of the picture in the page
//   wheel exact    from the wheel event to the exact frame for the new view
//   wheel in       the same exact frame with the view zoomed in on a few notes
//   drag step      from a mouse move of a grip drag to the moved picture
//   click select   from the release of a click to the picture with the selection changed
//   page draw      the page alone parsing and showing the picture it holds (the baseline for
//                  the fitted frame)
//   list           `vqnote list` of the drawing (the baseline for the first view)
// and the bytes the server sent per step. Times are taken in the page (performance.now at the
// input event and at the mutation of the picture), so the automation's own polling is not in
// them. Every figure is also given as a ratio to the demo's in the same run. Nothing here is a
// test and nothing is judged: it prints.
//
//   node bench/web_bench.mjs VQNOTE_EXE [--smoke] [--sizes demo,notes,plan,big]
//                            [--timeout S] [--steps N] [--big-steps N] [--work DIR]
//
// --smoke runs the demo only with a few steps (a check that the script still works).
// A drawing whose first view does not come within the timeout is reported as "did not finish
// in S s" and left; so is a step that does not.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { openBrowser, startServer, vqnote } = await import(join(here, "..", "tests", "web", "browser.mjs"));

// ---- options ------------------------------------------------------------------------------
const args = process.argv.slice(2);
const usage = "usage: node bench/web_bench.mjs VQNOTE_EXE [--smoke] [--sizes demo,notes,plan,big] " +
              "[--timeout S] [--steps N] [--big-steps N] [--work DIR]";
if (args.length < 1 || args.includes("--help")) {
  console.log(usage);
  process.exit(args.length < 1 ? 2 : 0);
}
const exe = resolve(args[0]);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}
const smoke = args.includes("--smoke");
const timeoutS = Number(option("--timeout", smoke ? "60" : "150"));
const steps = Number(option("--steps", smoke ? "3" : "20"));
// Steps on the drawings other than the demo (their steps took seconds each before the view
// was culled).
const bigSteps = Number(option("--big-steps", String(steps)));
const sizes = option("--sizes", smoke ? "demo" : "demo,notes,plan,big").split(",");
const work = resolve(option("--work", join(here, "..", "build", "web-bench")));
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

// ---- the drawings -------------------------------------------------------------------------
function seconds(fn) {
  const t = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t) / 1e9;
}

// The demo, saved by `vqnote demo`.
function makeDemo() {
  vqnote(exe, ["-q", "demo", "--out", join(work, "demo")]);
  return join(work, "demo", "demo.vqd");
}

// The demo's notes as `vqnote export` writes them, copied over a grid of cells until there are
// `count`; each copy is the note moved by its cell's offset (every point-valued field moved).
function gridNotes(count) {
  const demoFile = join(work, "demo", "demo.vqd"), json = join(work, "demo-notes.json");
  if (!existsSync(json)) vqnote(exe, ["-q", "export", demoFile, "--out", json]);
  const demo = JSON.parse(readFileSync(json, "utf8"));
  // Every point of a note's fields is a list of three numbers.
  const movePoints = (v, fn) => {
    if (Array.isArray(v)) {
      if (v.length === 3 && v.every((x) => typeof x === "number")) return fn(v);
      return v.map((x) => movePoints(x, fn));
    }
    if (v && typeof v === "object")
      return Object.fromEntries(Object.entries(v).map(([k, x]) => [k, movePoints(x, fn)]));
    return v;
  };
  const lo = [Infinity, Infinity], hi = [-Infinity, -Infinity];
  for (const n of demo.notes)
    movePoints(n.fields, (p) => {
      lo[0] = Math.min(lo[0], p[0]); lo[1] = Math.min(lo[1], p[1]);
      hi[0] = Math.max(hi[0], p[0]); hi[1] = Math.max(hi[1], p[1]);
      return p;
    });
  const side = Math.ceil(Math.sqrt(count / demo.notes.length));
  const cell = Math.max(hi[0] - lo[0], hi[1] - lo[1]) * 1.1;
  const out = [];
  for (let i = 0; out.length < count; ++i) {
    const dx = (i % side) * cell, dy = Math.floor(i / side) * cell;
    for (const n of demo.notes) {
      if (out.length >= count) break;
      const { handle, ...copy } = n;
      copy.fields = movePoints(n.fields, (p) => [p[0] + dx, p[1] + dy, p[2]]);
      copy.id = `${n.id}-${i}`;
      out.push(copy);
    }
  }
  return { doc: { ...demo, notes: out }, extent: [lo[0], lo[1], lo[0] + side * cell, lo[1] + side * cell] };
}

// A DXF plan of `count` lines over the given extent: a grid of walls, as a floor plan's
// entities are many short segments. Whole coordinates and no elevations keep a million lines
// under the size the DXF reader takes.
function planDxf(path, count, extent) {
  const [x0, y0, x1, y1] = extent;
  const side = Math.ceil(Math.sqrt(count / 2));
  const sx = (x1 - x0) / side, sy = (y1 - y0) / side;
  const parts = ["0\nSECTION\n2\nENTITIES\n"];
  const r = Math.round;
  let n = 0;
  for (let j = 0; j < side && n < count; ++j)
    for (let i = 0; i < side && n < count; ++i) {
      const x = x0 + i * sx, y = y0 + j * sy;
      parts.push(`0\nLINE\n8\nw\n10\n${r(x)}\n20\n${r(y)}\n11\n${r(x + sx * 0.9)}\n21\n${r(y)}\n`);
      if (++n >= count) break;
      parts.push(`0\nLINE\n8\nw\n10\n${r(x)}\n20\n${r(y)}\n11\n${r(x)}\n21\n${r(y + sy * 0.9)}\n`);
      ++n;
    }
  parts.push("0\nENDSEC\n0\nEOF\n");
  writeFileSync(path, parts.join(""));
}

const drawings = {
  demo: () => makeDemo(),
  notes: () => {
    const file = join(work, "notes.vqd");
    vqnote(exe, ["-q", "new", file]);
    const { doc } = gridNotes(10000);
    writeFileSync(join(work, "notes.json"), JSON.stringify(doc));
    vqnote(exe, ["-q", "import", file, join(work, "notes.json")]);
    return file;
  },
  plan: () => {
    const { doc, extent } = gridNotes(10000);
    const dxf = join(work, "plan.dxf");
    planDxf(dxf, 100000, extent);
    writeFileSync(join(work, "plan.json"), JSON.stringify(doc));
    const file = join(work, "plan.vqd");
    vqnote(exe, ["-q", "import", dxf, join(work, "plan.json"), "--out", file]);
    return file;
  },
  big: () => {
    // A million entities with the demo's notes on a corner of them.
    const dxf = join(work, "big.dxf");
    planDxf(dxf, 1000000, [0, 0, 100000, 100000]);
    const { doc } = gridNotes(15);
    writeFileSync(join(work, "big.json"), JSON.stringify(doc));
    const file = join(work, "big.vqd");
    vqnote(exe, ["-q", "import", dxf, join(work, "big.json"), "--out", file]);
    return file;
  },
};

// ---- figures ------------------------------------------------------------------------------
function quantile(xs, q) {
  if (xs.length === 0) return NaN;
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * (s.length - 1) + 0.5))];
}

// In the page: the time of the last input event, of the first change of the picture after it
// and of the next exact frame (the canvas's data-frame counter), taken as they happen.
const probe = () => {
  const b = (window.__vqb = { input: 0, preview: 0, exact: 0, kind: "", firstFrame: 0 });
  for (const type of ["wheel", "mousemove", "mouseup"])
    window.addEventListener(type, () => {
      if (b.kind === type && !b.input) b.input = performance.now();
    }, { capture: true });
  const start = () => {
    const canvas = document.getElementById("canvas");
    if (!canvas) return setTimeout(start, 5);
    new MutationObserver((records) => {
      const t = performance.now();
      if (!b.firstFrame && records.some((r) => r.attributeName === "data-frame")) b.firstFrame = t;
      if (!b.input) return;
      if (!b.preview) b.preview = t;
      if (!b.exact && records.some((r) => r.attributeName === "data-frame")) b.exact = t;
    }).observe(canvas, { subtree: true, childList: true, attributes: true, characterData: true });
  };
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
};

class TimedOut extends Error {}

async function measureDrawing(name, file, steps) {
  const out = { name, rows: {} };
  const row = (key) => (out.rows[key] = out.rows[key] || { ms: [], bytes: [] });
  out.list = [];
  // The listing goes nowhere: only the loading and walking of the drawing is timed.
  for (let i = 0; i < 3; ++i)
    out.list.push(seconds(() => execFileSync(exe, ["list", file], { stdio: ["ignore", "ignore", "pipe"] })) * 1000);
  const server = await startServer(exe, file);
  const browser = await openBrowser(1000, 700);
  const { page } = browser;
  await page.addInitScript(probe);
  const pageErrors = [];
  page.on("pageerror", (e) => pageErrors.push(e.message));
  const cdp = await page.context().newCDPSession(page);
  await cdp.send("Network.enable");
  let received = 0;
  cdp.on("Network.loadingFinished", (e) => { received += e.encodedDataLength; });
  const deadline = timeoutS * 1000;
  const frame = () => page.evaluate(() => Number(document.getElementById("canvas").dataset.frame || 0));
  // The exact frame after n; with the button held (a drag) the page is busy until the release,
  // so only the frame is waited for.
  const waitAfter = async (n, held = false) => {
    try {
      await page.waitForFunction(({ k, held }) => Number(document.getElementById("canvas").dataset.frame || 0) > k &&
                                       (held || !window.vqBusy()), { k: n, held }, { timeout: deadline, polling: 5 });
    } catch (e) {
      throw new TimedOut(`${current} did not finish in ${timeoutS} s`);
    }
  };
  // One step: arm the probe for an input kind, do it, wait for the exact frame.
  let current = "a view change";  // the step waited for, named when it does not finish
  const step = async (kind, action, held = false) => {
    const f = await frame();
    await page.evaluate((k) => Object.assign(window.__vqb, { input: 0, preview: 0, exact: 0, kind: k }), kind);
    const bytes0 = received;
    await action();
    await waitAfter(f, held);
    await new Promise((r) => setTimeout(r, 20));  // the network events of the step's answers
    const b = await page.evaluate(() => ({ ...window.__vqb }));
    return { preview: b.preview - b.input, exact: b.exact - b.input, bytes: received - bytes0 };
  };
  try {
    // First view: cold (this server's first page), then warm (the same page loaded again).
    for (const key of ["first view (cold)", "first view (warm)"]) {
      const bytes0 = received;
      try {
        await page.goto(server.url, { timeout: deadline });
        await waitAfter(0);
      } catch (e) {
        throw new TimedOut(`${key} did not finish in ${timeoutS} s`);
      }
      const t = await page.evaluate(() => window.__vqb.firstFrame);
      row(key).ms.push(t);
      row(key).bytes.push(received - bytes0);
    }
    const box = await page.locator("#canvas").boundingBox();
    const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
    await page.mouse.move(cx, cy);

    // The page alone drawing the picture it shows: the same markup parsed and shown in a
    // layer of its own over it, until the next display frame.
    for (let i = 0; i < Math.min(steps, 5); ++i) {
      const ms = await page.evaluate(async () => {
        const canvas = document.getElementById("canvas");
        const text = canvas.innerHTML;
        const t0 = performance.now();
        const holder = document.createElement("div");
        holder.style.cssText = "position:absolute;left:0;top:0";
        holder.innerHTML = text;
        canvas.appendChild(holder);
        holder.getBoundingClientRect();
        await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
        const t = performance.now() - t0;
        holder.remove();
        return t;
      });
      row("page draw (fit)").ms.push(ms);
    }

    // Wheel notches at the fitted view: in and out in turn.
    for (let i = 0; i < steps; ++i) {
      current = "wheel exact (fit)";
      const r = await step("wheel", () => page.mouse.wheel(0, i % 2 ? 100 : -100));
      row("wheel preview (fit)").ms.push(r.preview);
      row("wheel exact (fit)").ms.push(r.exact);
      current = "a view change";
      row("wheel exact (fit)").bytes.push(r.bytes);
    }

    // Zoomed in on a few notes (about 400 drawing units across) at the middle of the drawing.
    const s0 = await page.evaluate(() => window.vqState().view);
    let f = await frame();
    await page.evaluate(({ cx, cy }) => setView(cx, cy, 0.4), { cx: s0.cx, cy: s0.cy });
    await waitAfter(f);
    current = "a view change";
    for (let i = 0; i < steps; ++i) {
      if (i) current = "wheel exact (in)";
      const r = await step("wheel", () => page.mouse.wheel(0, i % 2 ? 100 : -100));
      row("wheel preview (in)").ms.push(r.preview);
      row("wheel exact (in)").ms.push(r.exact);
      row("wheel exact (in)").bytes.push(r.bytes);
    }

    // The line note nearest the middle, shown at the middle: click it and a free place in turn.
    const lineAt = await page.evaluate(() => {
      const s = window.vqState(), v = s.view;
      const world = (px, py) => [v.cx + (px - v.width / 2) * v.upp, v.cy - (py - v.height / 2) * v.upp];
      let best = null, bestD = Infinity;
      for (const n of s.notes) {
        if (n.class !== "VQNoteLine") continue;
        const [x0, y0] = world(n.box[0], n.box[1]), [x1, y1] = world(n.box[2], n.box[3]);
        const c = [(x0 + x1) / 2, (y0 + y1) / 2];
        const d = Math.hypot(c[0] - v.cx, c[1] - v.cy);
        if (d < bestD) { best = c; bestD = d; }
      }
      return best;
    });
    if (!lineAt) throw new Error("the drawing has no line note");
    f = await frame();
    await page.evaluate(([x, y]) => setView(x, y, 0.5), lineAt);
    await waitAfter(f);
    const target = await page.evaluate(() => {
      const s = window.vqState();
      return s.notes.find((n) => n.class === "VQNoteLine" && Math.abs((n.box[0] + n.box[2]) / 2 - s.view.width / 2) < 2);
    });
    if (!target) throw new Error("no line note at the middle of the view");
    const at = { x: box.x + (target.box[0] + target.box[2]) / 2, y: box.y + (target.box[1] + target.box[3]) / 2 };
    const free = { x: box.x + 5, y: box.y + 5 };
    for (let i = 0; i < steps; ++i) {
      const p = i % 2 ? free : at;
      await page.mouse.move(p.x, p.y);
      current = "click select";
      const r = await step("mouseup", async () => { await page.mouse.down(); await page.mouse.up(); });
      row("click select").ms.push(r.exact);
      row("click select").bytes.push(r.bytes);
    }
    // Select the note, then drag its first grip in small steps.
    f = await frame();
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await page.mouse.up();
    await waitAfter(f);
    const grip = await page.evaluate(() => window.vqState().grips[0]);
    if (!grip) throw new Error("the clicked note has no grips");
    let gx = box.x + grip[0], gy = box.y + grip[1];
    await page.mouse.move(gx, gy);
    f = await frame();
    await page.mouse.down();
    await page.waitForFunction(() => !window.vqBusy() || window.vqState().dragging, null, { timeout: deadline });
    for (let i = 0; i < steps; ++i) {
      gx += 3;
      gy += i % 2 ? 2 : -1;
      current = "drag step";
      const r = await step("mousemove", () => page.mouse.move(gx, gy), true);
      row("drag step").ms.push(r.exact);
      row("drag step").bytes.push(r.bytes);
    }
    f = await frame();
    await page.mouse.up();
    await waitAfter(f);
  } catch (e) {
    out.error = e instanceof TimedOut ? e.message : `failed: ${e.message.split("\n")[0]}`;
    const status = await page.evaluate(() => document.getElementById("status").textContent).catch(() => "");
    if (status) out.error += ` (the page said: ${status})`;
    if (pageErrors.length) out.error += ` (script errors: ${pageErrors.join("; ")})`;
  } finally {
    await browser.close().catch(() => {});
    server.process.kill("SIGKILL");
  }
  return out;
}

// ---- the run ------------------------------------------------------------------------------
const keys = ["first view (cold)", "first view (warm)", "page draw (fit)", "wheel preview (fit)",
              "wheel exact (fit)", "wheel preview (in)", "wheel exact (in)", "drag step", "click select"];
const fmt = (v) => (Number.isFinite(v) ? v.toFixed(1) : "-");
const kb = (v) => (Number.isFinite(v) ? (v / 1024).toFixed(1) : "-");
let demo = null;
function print(r) {
  if (r.made) {
    console.log(`\n${r.name}: ${r.made}`);
    return;
  }
  const list = quantile(r.list, 0.5);
  console.log(`\n${r.name}: vqnote list ${fmt(list)} ms${r.error ? `; ${r.error}` : ""}`);
  console.log(`  ${"step".padEnd(22)}${"median ms".padStart(11)}${"p95 ms".padStart(10)}` +
              `${"x demo".padStart(9)}${"KiB/step".padStart(10)}`);
  for (const k of keys) {
    const row = r.rows[k];
    if (!row || row.ms.length === 0) {
      console.log(`  ${k.padEnd(22)}${(r.error ? "not reached" : "not measured").padStart(11)}`);
      continue;
    }
    const med = quantile(row.ms, 0.5);
    const base = demo && demo.rows[k] ? quantile(demo.rows[k].ms, 0.5) : NaN;
    console.log(`  ${k.padEnd(22)}${fmt(med).padStart(11)}${fmt(quantile(row.ms, 0.95)).padStart(10)}` +
                `${(Number.isFinite(base) && base > 0 ? (med / base).toFixed(2) : "-").padStart(9)}` +
                `${kb(quantile(row.bytes, 0.5)).padStart(10)}`);
  }
  if (r.rows["first view (cold)"] && r.rows["first view (cold)"].ms.length) {
    const fv = quantile(r.rows["first view (cold)"].ms, 0.5);
    console.log(`  first view (cold) / vqnote list: ${(fv / list).toFixed(2)}`);
  }
}

for (const name of sizes) {
  if (!drawings[name]) throw new Error(`unknown drawing ${name}; known: ${Object.keys(drawings)}`);
  if (name !== "demo" && !existsSync(join(work, "demo", "demo.vqd"))) makeDemo();
  let file;
  try {
    const made = seconds(() => { file = drawings[name](); });
    console.error(`web_bench: ${name} made in ${made.toFixed(1)} s; measuring`);
  } catch (e) {
    print({ name, made: `could not be made: ${String(e.stderr || e.message).trim().split("\n")[0]}` });
    continue;
  }
  const r = await measureDrawing(name, file, name === "demo" ? steps : bigSteps);
  if (name === "demo") demo = r;
  print(r);
}
