// The toolbar of vqnote serve in Debian's Chromium: every note kind the page offers is made
// with the mouse (a click, a drag, a drawn stroke or outline, a typed text), the drawing is
// saved, and `vqnote list` shows the new notes, a line from where the drag began to where it
// ended, beside the demo's notes unchanged.
//
//   node e2e_toolbar.mjs VQNOTE_EXE WORK_DIR
import assert from "node:assert/strict";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import {
  idle, listingBlocks, openBrowser, startServer, state, vqnote, waitFrame, worldOf,
} from "./browser.mjs";

const [exe, workArg] = process.argv.slice(2);
assert.ok(exe, "usage: node e2e_toolbar.mjs VQNOTE_EXE WORK_DIR");
const work = workArg || "e2e-toolbar-work";
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
vqnote(exe, ["-q", "demo", "--out", work]);
const file = join(work, "demo.vqd");
const before = listingBlocks(vqnote(exe, ["list", file]));

const server = await startServer(exe, file);
const browser = await openBrowser(1000, 700);
const { page } = browser;
const errors = [];
page.on("pageerror", (e) => errors.push(e.message));
let passed = 0;
function step(name) {
  passed += 1;
  console.log("ok " + passed + " - " + name);
}

try {
  await page.goto(server.url);
  await waitFrame(page, 0);
  let s = await state(page);
  const kinds = s.kinds.map((k) => k.kind);
  // Every note class of the loaded module whose values the mouse can give has a tool.
  for (const kind of ["line", "arrow", "rect", "ellipse", "freehand", "cloud", "text", "picture",
                      "voice"])
    assert.ok(kinds.includes(kind), `the toolbar offers ${kind} (it offers ${kinds.join(", ")})`);
  step("the toolbar offers " + kinds.join(", "));

  const box = await page.locator("#canvas").boundingBox();
  // Places in the window's lower right, away from the demo's notes.
  const at = (x, y) => ({ x: Math.round(box.x + x), y: Math.round(box.y + y) });
  const made = {};
  let lineFrom = null, lineTo = null;
  const useTool = async (kind) => {
    await page.click(`#tools button[data-kind="${kind}"]`);
  };
  const drag = async (from, to, steps = 6) => {
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps });
    await page.mouse.up();
  };
  const added = async (kind) => {
    await idle(page);
    s = await state(page);
    const note = s.notes.find((n) => n.id === `${kind}-1`);
    assert.ok(note, `a ${kind} note was made: ${JSON.stringify(s.notes.map((n) => n.id))}`);
    assert.ok(note.selected, `the new ${kind} note is selected`);
    made[kind] = note;
  };

  for (const k of s.kinds) {
    await useTool(k.kind);
    const i = Object.keys(made).length;
    const x0 = 60 + (i % 5) * 180, y0 = 430 + Math.floor(i / 5) * 130;
    if (k.input === "click") {
      const p = at(x0 + 40, y0 + 40);
      await page.mouse.click(p.x, p.y);
    } else if (k.input === "drag") {
      const from = at(x0, y0), to = at(x0 + 120, y0 + 70);
      if (k.kind === "line") [lineFrom, lineTo] = [from, to];
      await drag(from, to);
    } else if (k.input === "stroke" || k.input === "outline") {
      const pts = [];
      for (let t = 0; t <= 24; ++t) {
        const a = (t / 24) * 2 * Math.PI;
        pts.push(at(x0 + 60 + 50 * Math.cos(a), y0 + 40 + 35 * Math.sin(a)));
      }
      await page.mouse.move(pts[0].x, pts[0].y);
      await page.mouse.down();
      for (const p of pts.slice(1)) await page.mouse.move(p.x, p.y);
      await page.mouse.up();
    } else if (k.input === "text" || k.input === "dragtext") {
      if (k.input === "text") {
        const p = at(x0 + 10, y0 + 40);
        await page.mouse.click(p.x, p.y);
      } else {
        await drag(at(x0, y0), at(x0 + 80, y0 + 60));
      }
      await page.waitForSelector("#text-input", { state: "visible" });
      await page.keyboard.type(`made by the ${k.kind} tool`);
      await page.keyboard.press("Enter");
    } else {
      assert.fail(`no way to draw the input "${k.input}"`);
    }
    await added(k.kind);
  }
  step("each tool made its note, selected with its grips");

  const lineStart = await worldOf(page, s, lineFrom);
  const lineEnd = await worldOf(page, s, lineTo);
  await page.click("#save");
  await page.waitForFunction(() => /^Saved/.test(document.getElementById("status").textContent));
  server.process.kill("SIGTERM");

  const after = listingBlocks(vqnote(exe, ["list", file]));
  for (const id of Object.keys(before)) assert.deepEqual(after[id], before[id], `${id} unchanged`);
  assert.equal(Object.keys(after).length, Object.keys(before).length + s.kinds.length);
  // The new notes' values, as the drawing holds them.
  const notes = JSON.parse(vqnote(exe, ["list", "--json", file])).notes;
  const fields = (id) => {
    const n = notes.find((m) => m.id === id);
    assert.ok(n, `the saved drawing has ${id}`);
    return n.fields;
  };
  for (const k of s.kinds) fields(`${k.kind}-1`);
  const near = (p, q, what) =>
    assert.ok(Math.abs(p[0] - q.x) < 1e-6 && Math.abs(p[1] - q.y) < 1e-6,
              `${what} (${p[0]}, ${p[1]}) is where the mouse was (${q.x}, ${q.y})`);
  near(fields("line-1").start, lineStart, "the line's start");
  near(fields("line-1").end, lineEnd, "the line's end");
  if (kinds.includes("rect")) assert.equal(fields("rect-1").corners.length, 2);
  assert.equal(fields("text-1").text, "made by the text tool");
  assert.ok(fields("freehand-1").points.length >= 10, "the stroke keeps the mouse's path");
  assert.equal(fields("freehand-1").closed, false);
  assert.equal(fields("cloud-1").closed, true, "a cloud's outline is closed");
  step("saved: the new notes are in the drawing, the demo's notes unchanged");

  assert.deepEqual(errors, [], "no script errors in the page");
  console.log(`${passed} passed, 0 failed`);
} catch (e) {
  console.error(e);
  console.error("vqnote serve said: " + server.stderr());
  console.log(`${passed} passed, 1 failed`);
  process.exitCode = 1;
} finally {
  await browser.close();
  if (server.process.exitCode === null) server.process.kill("SIGKILL");
}
