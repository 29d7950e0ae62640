// A plan of about 10^5 entities zoomed in on one note, in Debian's Chromium: the page gets a
// frame of only what meets the view (the walls of the few cells around the note and the note),
// and the view's answer stays small (unculled, the frame held all 100352 lines).
//
//   node e2e_cull.mjs VQNOTE_EXE WORK_DIR
import assert from "node:assert/strict";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { idle, openBrowser, startServer, vqnote, waitFrame } from "./browser.mjs";

const [exe, workArg] = process.argv.slice(2);
assert.ok(exe, "usage: node e2e_cull.mjs VQNOTE_EXE WORK_DIR");
const work = workArg || "e2e-cull-work";
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

// 224 x 224 cells of 100 units, two walls each: 100352 lines.
const parts = ["0\nSECTION\n2\nENTITIES\n"];
for (let j = 0; j < 224; ++j)
  for (let i = 0; i < 224; ++i) {
    const x = i * 100, y = j * 100;
    parts.push(`0\nLINE\n8\nwalls\n10\n${x}\n20\n${y}\n30\n0\n11\n${x + 90}\n21\n${y}\n31\n0\n`);
    parts.push(`0\nLINE\n8\nwalls\n10\n${x}\n20\n${y}\n30\n0\n11\n${x}\n21\n${y + 90}\n31\n0\n`);
  }
parts.push("0\nENDSEC\n0\nEOF\n");
writeFileSync(join(work, "plan.dxf"), parts.join(""));
writeFileSync(join(work, "note.json"), JSON.stringify({
  format: "vqnote-notes", formatVersion: 1,
  notes: [{ class: "VQNoteLine", id: "here", fields: { start: [11010, 11050, 0], end: [11080, 11050, 0] } }],
}));
const file = join(work, "plan.vqd");
vqnote(exe, ["-q", "import", join(work, "plan.dxf"), join(work, "note.json"), "--out", file]);

const server = await startServer(exe, file);
const browser = await openBrowser(1000, 700);
const { page } = browser;
try {
  await page.goto(server.url);
  let frame = await waitFrame(page, 0);
  await idle(page);
  const sizes = [];
  page.on("response", async (r) => {
    if (r.url().endsWith("/api/view")) sizes.push((await r.body()).length);
  });
  // About 200 x 140 units around the note: the walls of a few cells.
  await page.evaluate(() => setView(11045, 11050, 0.2));
  frame = await waitFrame(page, frame);
  await idle(page);
  const shown = await page.evaluate(() => {
    const c = document.getElementById("canvas").getBoundingClientRect();
    const meets = (el) => {
      const b = el.getBoundingClientRect();
      return b.right >= c.left - 1 && b.left <= c.right + 1 && b.bottom >= c.top - 1 && b.top <= c.bottom + 1;
    };
    const shapes = [...document.querySelectorAll("#layer-drawing #drawing > *")];
    const notes = [...document.querySelectorAll("#layer-notes [id^=note-]")];
    return { shapes: shapes.length, outside: shapes.filter((el) => !meets(el)).length, notes: notes.length };
  });
  assert.ok(shown.shapes > 0 && shown.shapes <= 60, `the frame holds the walls in view only: ${shown.shapes} shapes`);
  assert.equal(shown.outside, 0, "no shape of the frame lies outside the view");
  assert.equal(shown.notes, 1, "the note in view is drawn");
  await new Promise((r) => setTimeout(r, 100));
  assert.ok(sizes.length === 1 && sizes[0] < 64 * 1024, `the view's answer is small: ${sizes}`);
  console.log("ok 1 - a plan of 10^5 entities zoomed in on a note gets a frame of only what is in view");
} finally {
  await browser.close();
  server.process.kill("SIGKILL");
}
console.log("1..1");
