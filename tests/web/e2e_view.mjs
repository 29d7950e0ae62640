// The page's picture between the program's answers, in Debian's Chromium: a wheel notch and a
// pan move the picture already shown at once (in the input's own event, before the next
// display frame), and the exact frame that follows puts the drawing where the preview had it
// and the notes back at their screen size; a grip drag shows the moving copy at every step, and
// after the release the page shows the note exactly as the database holds it.
//
//   node e2e_view.mjs VQNOTE_EXE WORK_DIR
import assert from "node:assert/strict";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { gripScreen, idle, openBrowser, startServer, state, strokePixels, vqnote, waitFrame } from "./browser.mjs";

const [exe, workArg] = process.argv.slice(2);
assert.ok(exe, "usage: node e2e_view.mjs VQNOTE_EXE WORK_DIR");
const work = workArg || "e2e-view-work";
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
vqnote(exe, ["-q", "demo", "--out", work]);
const file = join(work, "demo.vqd");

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

// Screen boxes of a few of the drawing's own shapes and of a note's group.
function boxes(handle) {
  return page.evaluate((h) => {
    const r = (el) => { const b = el.getBoundingClientRect(); return [b.x, b.y, b.width, b.height]; };
    const shapes = [...document.querySelectorAll("#layer-drawing #drawing > *")]
      .filter((el) => el.getBoundingClientRect().width > 20).slice(0, 5);
    return { drawing: shapes.map(r), note: r(document.getElementById("note-" + h)) };
  }, handle);
}

function near(a, b, tol, what) {
  assert.equal(a.length, b.length, what);
  for (let i = 0; i < a.length; ++i)
    for (let k = 0; k < a[i].length; ++k)
      assert.ok(Math.abs(a[i][k] - b[i][k]) <= tol, `${what}: ${JSON.stringify(a[i])} vs ${JSON.stringify(b[i])}`);
}

try {
  await page.goto(server.url);
  let frame = await waitFrame(page, 0);
  await idle(page);
  let s = await state(page);
  const line = s.notes.find((n) => n.id === "line-window");
  assert.ok(line, "the demo drawing has the line note");
  const box = await page.locator("#canvas").boundingBox();
  const at = { x: box.x + 420, y: box.y + 300 };
  await page.mouse.move(at.x, at.y);

  // ---- a wheel notch: preview in the event, then the exact frame ---------------------------
  const before = await boxes(line.handle);
  const width0 = await strokePixels(page, line.handle);
  // The notch is given to the page as an input event; the picture is read at once, in the same
  // task: no answer of the program and no display frame can have come in between.
  const previewed = await page.evaluate(({ x, y }) => {
    const canvas = document.getElementById("canvas");
    const frame = canvas.dataset.frame;
    canvas.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, clientX: x, clientY: y, bubbles: true, cancelable: true }));
    return { transform: document.getElementById("picture").style.transform, frame: canvas.dataset.frame };
  }, at);
  const m = previewed.transform.match(/^matrix\(([^,]+),/);
  assert.ok(m && Math.abs(Number(m[1]) - 1.25) < 1e-9, `the picture is scaled by the notch at once: "${previewed.transform}"`);
  assert.equal(previewed.frame, String(frame), "the preview is not the exact frame");
  const during = await boxes(line.handle);
  // Everything scales about the cursor by 1.25 in the preview.
  const scaled = (b) => [at.x + (b[0] - at.x) * 1.25, at.y + (b[1] - at.y) * 1.25, b[2] * 1.25, b[3] * 1.25];
  near(during.drawing, before.drawing.map(scaled), 0.6, "the preview scales the drawing about the cursor");
  frame = await waitFrame(page, frame);
  await idle(page);
  const exact = await boxes(line.handle);
  assert.equal(await page.evaluate(() => document.getElementById("picture").style.transform), "",
               "the exact frame replaces the preview");
  near(exact.drawing, during.drawing, 1.0, "the exact frame puts the drawing where the preview had it");
  const width1 = await strokePixels(page, line.handle);
  assert.ok(Math.abs(width1 - width0) < 0.01, `the note is back at its screen width: ${width0} then ${width1}`);
  const uppFit = s.view.upp;
  s = await state(page);
  assert.ok(Math.abs(s.view.upp - uppFit * 0.8) < 1e-9 * uppFit, `zoomed in once: ${s.view.upp} vs ${uppFit}`);
  step("a wheel notch previews at once, then the exact frame agrees with it");

  // ---- several notches in a row end in the view of all of them ------------------------------
  const upp0 = s.view.upp;
  for (let i = 0; i < 3; ++i) await page.mouse.wheel(0, 100);
  await idle(page);
  s = await state(page);
  assert.ok(Math.abs(s.view.upp - upp0 * 1.25 ** 3) < 1e-9 * upp0, `three notches out: ${s.view.upp} vs ${upp0}`);
  assert.equal(await page.evaluate(() => document.getElementById("picture").style.transform), "");
  frame = await page.evaluate(() => Number(document.getElementById("canvas").dataset.frame));
  step("notches given while a frame is on its way all count");

  // ---- a pan: the picture follows the mouse before the program is asked ---------------------
  const grab = { x: box.x + 40, y: box.y + box.height - 40 };
  const panBefore = await boxes(line.handle);
  await page.mouse.move(grab.x, grab.y);
  await page.mouse.down();
  await page.mouse.move(grab.x + 60, grab.y - 30, { steps: 3 });
  await page.waitForFunction(() => /matrix/.test(document.getElementById("picture").style.transform));
  const panDuring = await boxes(line.handle);
  near(panDuring.drawing, panBefore.drawing.map((b) => [b[0] + 60, b[1] - 30, b[2], b[3]]), 0.6,
       "the pan preview moves the drawing with the mouse");
  await page.mouse.up();
  frame = await waitFrame(page, frame);
  await idle(page);
  near((await boxes(line.handle)).drawing, panDuring.drawing, 1.0, "the exact frame after the pan agrees");
  step("a pan previews at once, then the exact frame agrees with it");

  // ---- a grip drag: the copy at every step, the database's note after the release ----------
  await page.evaluate(() => fit());
  await idle(page);
  s = await state(page);
  const ln = s.notes.find((n) => n.id === "line-window");
  await page.mouse.click(box.x + (ln.box[0] + ln.box[2]) / 2, box.y + (ln.box[1] + ln.box[3]) / 2);
  await idle(page);
  s = await state(page);
  assert.deepEqual(s.notes.filter((n) => n.selected).map((n) => n.id), ["line-window"]);
  const grip = await gripScreen(page, s, 1);
  const drawingBefore = await page.evaluate(() => document.getElementById("layer-drawing").outerHTML);
  const answers = [];
  page.on("response", async (r) => {
    if (r.url().endsWith("/api/mouse")) answers.push((await r.body()).length);
  });
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  let shownSteps = 0;
  for (let i = 1; i <= 5; ++i) {
    const f = await page.evaluate(() => Number(document.getElementById("canvas").dataset.frame));
    await page.mouse.move(grip.x + 8 * i, grip.y + 5 * i);
    // The button is held: the page stays busy until the release, so the frame is waited for.
    await waitFrame(page, f);
    if (await page.locator(`#note-${ln.handle}.preview`).count()) shownSteps += 1;
  }
  assert.equal(shownSteps, 5, "every drag step shows the engine's moving copy");
  await page.mouse.up();
  await idle(page);
  // The page's note against the database's, as the program draws the whole frame from it.
  const compare = await page.evaluate(async (h) => {
    const text = await (await fetch("/api/frame")).text();
    const doc = new DOMParser().parseFromString(text, "image/svg+xml");
    const ser = new XMLSerializer();
    const strip = (el) => ser.serializeToString(el).replace(/ xmlns="[^"]*"/g, "");
    return { page: strip(document.getElementById("note-" + h)), db: strip(doc.getElementById("note-" + h)),
             grips: strip(document.getElementById("grips")), dbGrips: strip(doc.getElementById("grips")) };
  }, ln.handle);
  assert.ok(!/preview/.test(compare.page), "after the release the copy is gone");
  assert.equal(compare.page, compare.db, "the page shows the note as the database holds it");
  assert.equal(compare.grips, compare.dbGrips, "and its grips where the database has them");
  assert.equal(await page.evaluate(() => document.getElementById("layer-drawing").outerHTML), drawingBefore,
               "the drawing's own layer was not sent again");
  await new Promise((r) => setTimeout(r, 100));
  assert.ok(answers.length >= 6 && Math.max(...answers) < 16 * 1024,
            `the drag's answers are small: ${JSON.stringify(answers)}`);
  step("a grip drag shows the copy at every step and the database's note after the release");

  assert.deepEqual(failures, [], "no script errors in the page");
} finally {
  await browser.close();
  server.process.kill("SIGKILL");
}
console.log(`1..${passed}`);
