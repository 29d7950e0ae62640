// A screenshot of vqnote serve's page: the drawing with one note selected by a click, its grips
// drawn, taken by Debian's Chromium. Nothing is saved.
//
//   node screenshot.mjs VQNOTE_EXE DRAWING OUT.png [NOTE_ID]
import assert from "node:assert/strict";
import { idle, openBrowser, startServer, state, waitFrame } from "./browser.mjs";

const [exe, drawing, out, noteId = "rect-table"] = process.argv.slice(2);
assert.ok(exe && drawing && out, "usage: node screenshot.mjs VQNOTE_EXE DRAWING OUT.png [NOTE_ID]");

const server = await startServer(exe, drawing);
const browser = await openBrowser(1100, 760);
const { page } = browser;
try {
  await page.goto(server.url);
  let frame = await waitFrame(page, 0);
  let s = await state(page);
  const note = s.notes.find((n) => n.id === noteId);
  assert.ok(note, `the drawing has no note "${noteId}"`);
  // A click on the middle of each side of the note's box until the click selects it (another
  // note may lie under one of them).
  const canvas = await page.locator("#canvas").boundingBox();
  const [l, t, r, b] = note.box;
  const spots = [[l, (t + b) / 2], [r, (t + b) / 2], [(l + r) / 2, t], [(l + r) / 2, b],
                 [(l + r) / 2, (t + b) / 2]];
  let selected = false;
  for (const [x, y] of spots) {
    await page.mouse.click(canvas.x + x, canvas.y + y);
    await idle(page);
    s = await state(page);
    selected = s.notes.some((n) => n.selected && n.id === noteId);
    if (selected) break;
  }
  assert.ok(selected, `a click did not select "${noteId}"`);
  frame = await waitFrame(page, frame - 1);
  await page.screenshot({ path: out });
  console.log(`wrote ${out}: "${noteId}" (${note.class}) selected with ${s.grips.length} grips`);
} finally {
  await browser.close();
  server.process.kill("SIGTERM");
}
