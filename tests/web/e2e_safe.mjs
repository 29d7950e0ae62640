// Nothing the page did is lost, tried in Debian's Chromium as a person would: every note has its
// box (text and leader notes too); a moved note is kept in the autosave, the server is killed
// and started again on the same address, the open page says so and reloads, the restarted
// server offers the unsaved move and the page restores and saves it; Save As refuses names
// that leave the drawing's folder and writes a plain one; a folder in the drawing's place gets
// a plain sentence; and after Quit a Save is not served.
//
//   node e2e_safe.mjs VQNOTE_EXE WORK_DIR
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";
import {
  WAIT_MS, exitOf, gripScreen, idle, linePoints, listingBlocks, openBrowser, startServer, state,
  vqnote, waitFrame,
} from "./browser.mjs";

const [exe, workArg] = process.argv.slice(2);
assert.ok(exe, "usage: node e2e_safe.mjs VQNOTE_EXE WORK_DIR");
const work = resolve(workArg || "e2e-safe-work");
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
vqnote(exe, ["-q", "demo", "--out", work]);
const file = join(work, "demo.vqd");
const autosave = file + ".autosave";
const line0 = linePoints(listingBlocks(vqnote(exe, ["list", file]))["line-window"]);

// vqnote serve on a given port (the address an open page already uses).
function serveOn(port) {
  return new Promise((done, reject) => {
    const child = spawn(exe, ["serve", file, "--port", String(port)], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    child.stdout.on("data", (d) => {
      out += d;
      if (/at http:\/\/127\.0\.0\.1:\d+\//.test(out)) done({ process: child, stderr: () => err });
    });
    child.stderr.on("data", (d) => { err += d; });
    child.on("exit", (code) => reject(new Error(`vqnote serve ended (${code}): ${err}`)));
  });
}

async function until(what, test) {
  const end = Date.now() + WAIT_MS;
  while (!(await test())) {
    if (Date.now() > end) throw new Error("timed out: " + what);
    await new Promise((r) => setTimeout(r, 25));
  }
}

const status = (page) => page.locator("#status").textContent();

let server = await startServer(exe, file);
const port = Number(new URL(server.url).port);
const browser = await openBrowser(1000, 700);
const { page } = browser;
const failures = [];
page.on("pageerror", (e) => failures.push(e.message));
let passed = 0;
function step(name) {
  passed += 1;
  console.log("ok " + passed + " - " + name);
}

// Moves the line note by dragging its move grip (40, 30) pixels; the page's state after it.
async function moveLine() {
  // A click on the line (horizontal) beside its middle, where it is now.
  const box = (await page.evaluate(() => window.vqState().notes)).find((n) => n.id === "line-window").box;
  const canvas = await page.locator("#canvas").boundingBox();
  await page.mouse.click(canvas.x + (box[0] + box[2]) / 2 - 30, canvas.y + (box[1] + box[3]) / 2);
  await idle(page);
  let s = await state(page);
  assert.equal(s.grips.length, 4, "the line note is selected");
  const grip = await gripScreen(page, s, 3);
  await page.mouse.move(grip.x, grip.y);
  await page.mouse.down();
  await page.mouse.move(grip.x + 40, grip.y + 30, { steps: 4 });
  await page.mouse.up();
  await idle(page);
  return state(page);
}

// Answers the next dialog (a prompt with the text, a confirm with OK) and clicks the button.
async function clickWithDialog(selector, text) {
  page.once("dialog", (d) => d.accept(text));
  await page.click(selector);
  await idle(page);
}

try {
  await page.goto(server.url);
  await waitFrame(page, 0);
  let s = await state(page);
  const lineBefore = s.notes.find((n) => n.id === "line-window");
  for (const n of await page.evaluate(() => window.vqState().notes)) {
    const w = n.box[2] - n.box[0], h = n.box[3] - n.box[1];
    assert.ok(w >= 0 && h >= 0 && w + h > 1, `${n.class} ${n.id} has the box ${n.box}`);
  }
  for (const kind of ["VQNoteText", "VQNoteLeader"])
    assert.ok(s.notes.some((n) => n.class === kind && n.extents[2] > n.extents[0]), kind + " has extents");
  step("every note has its box, text and leader notes too");

  // ---- a crash and a restart: the open page reloads, the move comes back ------------------
  s = await moveLine();
  assert.equal(s.dirty, true);
  const moved = s.notes.find((n) => n.id === "line-window").extents;
  assert.notDeepEqual(moved, lineBefore.extents, "the line moved");
  await until("the autosave is written", () => existsSync(autosave));
  server.process.kill("SIGKILL");
  await exitOf(server.process);
  server = await serveOn(port);
  await until("the command line says so", () => /unsaved changes of an earlier run/.test(server.stderr()));
  await page.click("#save");
  await page.locator("#notice").waitFor({ state: "visible", timeout: WAIT_MS });
  assert.match(await page.locator("#notice-text").textContent(), /started again.*Reload the page/);
  step("after a restart the page says so and offers to reload");

  await Promise.all([page.waitForNavigation({ waitUntil: "load" }), page.click("#notice-yes")]);
  await waitFrame(page, 0);
  await page.locator("#notice-text").filter({ hasText: "earlier run" }).waitFor({ timeout: WAIT_MS });
  assert.equal((await state(page)).dirty, false, "nothing restored before it is asked for");
  await page.click("#notice-yes");
  await until("the move is restored", async () => (await state(page)).dirty === true);
  await idle(page);
  s = await state(page);
  assert.deepEqual(s.notes.find((n) => n.id === "line-window").extents, moved, "the restored line");
  await page.click("#save");
  await until("saved", async () => /^Saved/.test(await status(page)));
  assert.ok(!existsSync(autosave), "the save removed the autosave");
  const saved = linePoints(listingBlocks(vqnote(exe, ["list", file]))["line-window"]);
  assert.notDeepEqual(saved, line0, "the file holds the restored move");
  step("the restarted server's page restores the unsaved move, and Save writes it");

  // ---- Save As ---------------------------------------------------------------------------
  mkdirSync(join(work, "sub"));
  for (const name of ["../up.vqd", "sub/down.vqd", ".hidden.vqd", "/tmp/vqnote-abs.vqd", "demo.vqd"]) {
    await clickWithDialog("#saveas", name);
    const text = await status(page);
    assert.ok(await page.locator("#status.error").count(), `${name} refused: ${text}`);
    assert.match(text, /\.$/, "a sentence");
  }
  assert.ok(!existsSync(join(work, "..", "up.vqd")) && !existsSync(join(work, "sub", "down.vqd")) &&
            !existsSync(join(work, ".hidden.vqd")) && !existsSync("/tmp/vqnote-abs.vqd"));
  await clickWithDialog("#saveas", "copy.vqd");
  const copy = join(work, "copy.vqd");
  assert.match(await status(page), /^Saved as .*copy\.vqd/);
  assert.match(await page.locator("#file").textContent(), /copy\.vqd$/);
  assert.deepEqual(linePoints(listingBlocks(vqnote(exe, ["list", copy]))["line-window"]), saved);
  step("Save As refuses names outside the drawing's folder and writes a plain one");

  // ---- a folder in the drawing's place -----------------------------------------------------
  await moveLine();
  renameSync(copy, copy + ".moved");
  mkdirSync(copy);
  await page.click("#save");
  await until("the save fails", async () => (await page.locator("#status.error").count()) > 0);
  assert.equal(await status(page), "The drawing's file cannot be written: copy.vqd is a folder. Use Save As.");
  await clickWithDialog("#saveas", "rescued.vqd");
  const rescued = join(work, "rescued.vqd");
  assert.match(await status(page), /^Saved as .*rescued\.vqd/);
  const rescuedBytes = readFileSync(rescued);
  step("a folder in the drawing's place gets a plain sentence; Save As keeps the work");

  // ---- Quit, then Save: not served ---------------------------------------------------------
  await moveLine();
  await clickWithDialog("#quit", undefined);
  await until("quit", async () => /stopped serving/.test(await status(page)));
  await page.click("#save");
  await until("the save is refused", async () => (await page.locator("#status.error").count()) > 0);
  assert.ok(readFileSync(rescued).equals(rescuedBytes), "a save after Quit wrote the file");
  await exitOf(server.process);
  assert.equal(server.process.exitCode, 0, `the server ended with ${server.process.signalCode}`);
  // The drawing is free: another server of it starts.
  const next = await startServer(exe, rescued);
  next.process.kill("SIGTERM");
  assert.equal(await exitOf(next.process), 0);
  step("after Quit a Save is not served and the drawing is free");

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
