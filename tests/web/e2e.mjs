// The page of vqnote serve in Debian's Chromium, used as a person would: open the demo drawing,
// zoom with the wheel (the note's stroke keeps its width on screen while the plan grows), click
// the line note, drag its end grip, try a drag and cancel it with Escape, try to quit with the
// change unsaved (the page asks), drag the rotation grip (which goes through the note module's
// message filter), save, and then read the saved drawing with `vqnote list`: the line was moved
// once and turned once, and nothing else changed.
//
//   node e2e.mjs VQNOTE_EXE WORK_DIR
import assert from "node:assert/strict";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import {
  WAIT_MS,
  exitOf, frameNumber, idle, gripScreen, linePoints, worldOf, listingBlocks, openBrowser, screenOf, startServer,
  state, strokePixels, vqnote, waitFrame,
} from "./browser.mjs";

const [exe, workArg] = process.argv.slice(2);
assert.ok(exe, "usage: node e2e.mjs VQNOTE_EXE WORK_DIR");
const work = workArg || "e2e-work";
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
vqnote(exe, ["-q", "demo", "--out", work]);
const file = join(work, "demo.vqd");
const before = listingBlocks(vqnote(exe, ["list", file]));
const line0 = linePoints(before["line-window"]);

const server = await startServer(exe, file);
const browser = await openBrowser(1000, 700);
const { page } = browser;
const failures = [];
page.on("pageerror", (e) => failures.push(e.message));
let passed = 0;
function step(name) {
  passed += 1;
  console.log("ok " + passed + " - " + name);
}

try {
  await page.goto(server.url);
  let frame = await waitFrame(page, 0);
  let s = await state(page);
  const line = s.notes.find((n) => n.id === "line-window");
  assert.ok(line, "the demo drawing has the line note");
  step("the page shows the drawing");

  // ---- zoom: the note keeps its width on screen, the plan does not ------------------------
  const width1 = await strokePixels(page, line.handle);
  const upp1 = s.view.upp;
  const mid = await screenOf(page, s, (line0.start.x + line0.end.x) / 2, line0.start.y);
  await page.mouse.move(mid.x, mid.y);
  await page.mouse.wheel(0, -100);
  frame = await waitFrame(page, frame);
  s = await state(page);
  assert.ok(Math.abs(s.view.upp - upp1 * 0.8) < 1e-9 * upp1, `zoomed in once: ${s.view.upp} vs ${upp1}`);
  const width2 = await strokePixels(page, line.handle);
  assert.ok(Math.abs(width2 - width1) < 0.01, `stroke ${width1} px before, ${width2} px after`);
  const span = await page.evaluate((h) => document.getElementById("note-" + h).getBoundingClientRect().width,
                                   line.handle);
  const expectedSpan = (line0.end.x - line0.start.x) / s.view.upp;
  assert.ok(Math.abs(span - expectedSpan) < 2, `the line spans ${span} px, ${expectedSpan} expected`);
  step(`wheel zoom: stroke ${width1.toFixed(3)} px before and ${width2.toFixed(3)} px after`);

  // ---- pan: dragging the background moves the view, the notes move with the plan -----------
  const before0 = await page.evaluate((h) => {
    const r = document.getElementById("note-" + h).getBoundingClientRect();
    return { x: r.x, y: r.y };
  }, line.handle);
  const canvasBox = await page.locator("#canvas").boundingBox();
  const grab = { x: canvasBox.x + 40, y: canvasBox.y + canvasBox.height - 40 };
  const viewBeforePan = s.view;
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  await page.mouse.move(grab.x + 60, grab.y - 40, { steps: 5 });
  await page.mouse.up();
  await idle(page);
  frame = await frameNumber(page);
  s = await state(page);
  assert.ok(Math.abs(s.view.cx - (viewBeforePan.cx - 60 * s.view.upp)) < 1e-6 &&
            Math.abs(s.view.cy - (viewBeforePan.cy - 40 * s.view.upp)) < 1e-6,
            `the view's centre after the pan: ${JSON.stringify(s.view)}`);
  assert.equal(s.notes.filter((n) => n.selected).length, 0, "a pan selects nothing");
  const after0 = await page.evaluate((h) => {
    const r = document.getElementById("note-" + h).getBoundingClientRect();
    return { x: r.x, y: r.y };
  }, line.handle);
  assert.ok(Math.abs(after0.x - before0.x - 60) < 0.5 && Math.abs(after0.y - before0.y + 40) < 0.5,
            `the note moved on screen by (${after0.x - before0.x}, ${after0.y - before0.y})`);
  assert.ok(Math.abs((await strokePixels(page, line.handle)) - width1) < 0.01);
  step("dragging the background pans the view");

  // ---- click selection --------------------------------------------------------------------
  const onLine = await screenOf(page, s, (line0.start.x + line0.end.x) / 2 - 30, line0.start.y);
  await page.mouse.click(onLine.x, onLine.y);
  frame = await waitFrame(page, frame);
  s = await state(page);
  assert.deepEqual(s.notes.filter((n) => n.selected).map((n) => n.id), ["line-window"]);
  assert.equal(s.grips.length, 4, "a line note has four grips");
  assert.equal(await page.locator("#grips").count(), 1, "the grips are drawn");
  step("a click selects the line note and shows its grips");

  // ---- drag the end grip; the frame shows the engine's copy while the button is down -------
  const endGrip = await gripScreen(page, s, 1);
  const endTo = { x: Math.round(endGrip.x + 40), y: Math.round(endGrip.y + 30) };
  await page.mouse.move(endGrip.x, endGrip.y);
  await page.mouse.down();
  await page.mouse.move(endGrip.x + 20, endGrip.y + 15, { steps: 4 });
  await page.waitForSelector(`#note-${line.handle}.preview`, { timeout: WAIT_MS });
  await page.mouse.move(endTo.x, endTo.y, { steps: 4 });
  await page.mouse.up();
  // The end goes to the world point under the release pixel.
  const end1 = await worldOf(page, s, endTo);
  await idle(page);
  frame = await frameNumber(page);
  s = await state(page);
  assert.equal(s.dirty, true, "the drag changed the drawing");
  step("the end grip was dragged with a live preview");

  // ---- a drag cancelled by Escape changes nothing ------------------------------------------
  const gripsBeforeCancel = s.grips;
  const moveGrip = await gripScreen(page, s, 3);
  await page.mouse.move(moveGrip.x, moveGrip.y);
  await page.mouse.down();
  await page.mouse.move(moveGrip.x + 60, moveGrip.y + 60, { steps: 5 });
  await page.waitForSelector(`#note-${line.handle}.preview`, { timeout: WAIT_MS });
  await page.keyboard.press("Escape");
  await page.mouse.up();
  await idle(page);
  await page.waitForFunction(() => /cancelled/.test(document.getElementById("status").textContent));
  s = await state(page);
  assert.deepEqual(s.grips, gripsBeforeCancel, "Escape left the note where it was");
  step("Escape cancels a drag");

  // ---- quitting with the change unsaved asks, and staying keeps serving ---------------------
  let asked = null;
  page.once("dialog", async (d) => { asked = d.message(); await d.dismiss(); });
  await page.click("#quit");
  await page.waitForFunction(() => /Not quitting/.test(document.getElementById("status").textContent));
  assert.match(asked || "", /unsaved changes/);
  assert.equal(server.process.exitCode, null, "the server still runs");
  step("Quit asks about the unsaved change");

  // ---- drag the rotation grip: the module's filter turns the database note -----------------
  s = await state(page);
  const rotGrip = await gripScreen(page, s, 2);
  const rotGripWorld = { x: s.view.cx + (s.grips[2][0] - s.view.width / 2) * s.view.upp,
                         y: s.view.cy - (s.grips[2][1] - s.view.height / 2) * s.view.upp };
  // Up and a little to the left of the grip.
  const rotTo = { x: Math.round(rotGrip.x - 20), y: Math.round(rotGrip.y - 90) };
  await page.mouse.move(rotGrip.x, rotGrip.y);
  await page.mouse.down();
  await page.mouse.move(rotTo.x, rotTo.y, { steps: 6 });
  await page.mouse.up();
  const rotToWorld = await worldOf(page, s, rotTo);
  await page.waitForFunction(() => /message filter/.test(document.getElementById("status").textContent),
                             null, { timeout: WAIT_MS });
  step("the rotation grip's release went through the module's message filter");

  // ---- save, stop, and read the saved drawing ---------------------------------------------
  await page.click("#save");
  await page.waitForFunction(() => /^Saved/.test(document.getElementById("status").textContent));
  s = await state(page);
  assert.equal(s.dirty, false);
  step("Save wrote the drawing");

  server.process.kill("SIGTERM");
  assert.equal(await exitOf(server.process), 0, "nothing unsaved: the server stops at once");

  const after = listingBlocks(vqnote(exe, ["list", file]));
  assert.deepEqual(Object.keys(after), Object.keys(before), "the same notes");
  for (const id of Object.keys(before))
    if (id !== "line-window") assert.deepEqual(after[id], before[id], `${id} is unchanged`);
  const pointLines = (b) => b.filter((l, i) => !/^\s+X = /.test(l) && !/point:/.test(l));
  assert.deepEqual(pointLines(after["line-window"]), pointLines(before["line-window"]),
                   "only the line's points changed");

  // The end moved once by the drag, then the line turned once about its middle to the
  // direction of the rotation drag (from the grip to the release).
  const u = s.view.upp;
  const midX = (line0.start.x + end1.x) / 2, midY = (line0.start.y + end1.y) / 2;
  const half = Math.hypot(end1.x - line0.start.x, end1.y - line0.start.y) / 2;
  const angle = Math.atan2(rotToWorld.y - rotGripWorld.y, rotToWorld.x - rotGripWorld.x);
  const line1 = linePoints(after["line-window"]);
  const tol = 1e-3 + u * 1e-3;
  const near = (p, x, y, what) =>
    assert.ok(Math.abs(p.x - x) < tol && Math.abs(p.y - y) < tol,
              `${what}: (${p.x}, ${p.y}), expected (${x.toFixed(4)}, ${y.toFixed(4)})`);
  near(line1.start, midX - half * Math.cos(angle), midY - half * Math.sin(angle), "start point");
  near(line1.end, midX + half * Math.cos(angle), midY + half * Math.sin(angle), "end point");
  step("the saved line was moved once and turned once; nothing else changed");

  assert.deepEqual(failures, [], "no script errors in the page");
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
