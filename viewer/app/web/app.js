// The page of vqnote serve. Everything the drawing shows comes from the program: the page only
// turns mouse and keyboard input into requests (in the order they happened, one at a time) and
// shows the pictures the program draws for the current view.
//   - the picture is two layers of the same size: the drawing's own entities, and the notes with
//     the grips. A view change brings both; any other change brings only the notes whose picture
//     changed since the version the page shows (and the moving copy during a grip drag), which
//     replace their groups in the notes layer;
//   - wheel: zoom about the cursor; dragging the background: pan (the view is set when the
//     button is released). Both move the picture already shown at once (a transform of the
//     layers) until the exact picture for the new view arrives;
//   - a click selects the note under the cursor; pressing on one of its grips drags the grip:
//     the press, the moves and the release go to the program as mouse messages;
//   - Escape cancels a drag; Save writes the drawing; Quit asks when changes are unsaved;
//   - the toolbar's note tools make notes: by a click, by dragging from one point to another,
//     by drawing a stroke or an outline, or by typing a text after a click.
"use strict";

const token = document.querySelector('meta[name="vq-token"]').content;
const canvas = document.getElementById("canvas");
const statusLine = document.getElementById("status");
const fileLabel = document.getElementById("file");
const toolsBar = document.getElementById("tools");
const textBox = document.getElementById("textbox");
const textInput = document.getElementById("text-input");

let state = null;       // the program's last answer about the drawing and the view, with every
                        // note (state.notes) as the changes have left it
let tool = "select";    // "select" or a note kind
let kinds = {};         // note kind -> how it is drawn: "click", "drag", "stroke", "outline",
                        // "text" or "dragtext"
let kindInfo = {};      // note kind -> the program's description of it
let stopped = false;
let known = 0;          // the version of the notes layer shown
let shownView = null;   // the view the layers shown were drawn for
let target = null;      // the view asked for by wheel or pan, not yet shown exactly
// The state, with every note's box in window pixels of the current view.
window.vqState = () => state && { ...state, notes: state.notes.map((n) => ({ ...n, box: pixelBox(n) })) };

// ---- requests, in order ------------------------------------------------------------------
let queue = Promise.resolve();
let pending = 0;
function enqueue(job) {
  pending += 1;
  const run = queue.then(job).finally(() => { pending -= 1; });
  queue = run.catch(() => {});
  return run;
}
// Whether input is still on its way to the program (for scripts that drive the page).
window.vqBusy = () => pending > 0 || press !== null || drawing !== null;

function showStatus(text, isError) {
  statusLine.textContent = text;
  statusLine.classList.toggle("error", !!isError);
}

async function answer(response) {
  let body = null;
  try {
    body = await response.json();
  } catch (e) {
    body = null;
  }
  if (!response.ok) {
    const err = new Error(body && body.error ? body.error : "request failed: " + response.status);
    err.status = response.status;
    if (body && body.restarted) offerReload(err.message);
    throw err;
  }
  return body;
}

async function post(path, body) {
  const r = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-VQ-Token": token, "X-VQ-Since": String(known) },
    body: JSON.stringify(body || {}),
  });
  const s = await answer(r);
  if (s && s.view) setState(s);
  return s;
}

async function getState() {
  setState(await answer(await fetch("/api/state")));
  return state;
}

let noteIndex = new Map();  // handle -> position in state.notes
function setState(s) {
  if (Array.isArray(s.kinds)) {
    // The whole state, as loaded.
    state = s;
    noteIndex = new Map(s.notes.map((n, i) => [n.handle, i]));
    buildTools(s.kinds);
  } else {
    const notes = state.notes;
    for (const n of s.notes || []) {
      const i = noteIndex.get(n.handle);
      if (i === undefined) {
        noteIndex.set(n.handle, notes.length);
        notes.push(n);
      } else {
        notes[i] = n;
      }
    }
    if (Array.isArray(s.erased) && s.erased.length) {
      const gone = new Set(s.erased);
      state.notes = notes.filter((n) => !gone.has(n.handle));
      noteIndex = new Map(state.notes.map((n, i) => [n.handle, i]));
    }
    for (const key of ["file", "dirty", "readOnly", "dragging", "view", "grips", "version"])
      if (key in s) state[key] = s[key];
  }
  // The file's name, its folder in the tooltip: the toolbar keeps to one row.
  fileLabel.textContent = baseName(state.file);
  fileLabel.title = state.file;
  fileLabel.classList.toggle("dirty", !!state.dirty);
  const saveButton = document.getElementById("save");
  saveButton.disabled = !!state.readOnly;
  if (state.readOnly) saveButton.title = "A drawing read from DXF is shown, not saved back";
  if (s.layers) showLayers(s.layers, s.view);
  else if (typeof s.patch === "string") showPatch(s.patch, s.erased || []);
  if (typeof s.version === "number" && (s.layers || typeof s.patch === "string")) known = s.version;
}

// A note's extents as a box of window pixels in the current view.
function pixelBox(n) {
  const e = n.extents, v = state.view;
  if (!e || (e[0] === 0 && e[1] === 0 && e[2] === 0 && e[3] === 0)) return n.box;
  return [(e[0] - v.cx) / v.upp + v.width / 2, v.height / 2 - (e[3] - v.cy) / v.upp,
          (e[2] - v.cx) / v.upp + v.width / 2, v.height / 2 - (e[1] - v.cy) / v.upp];
}

// ---- the picture -------------------------------------------------------------------------
const picture = document.createElement("div");
picture.id = "picture";
canvas.appendChild(picture);
let frameNumber = 0;
function shown() {
  canvas.dataset.frame = String(++frameNumber);
}

function parseSvg(text) {
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const svg = doc.documentElement;
  if (svg.nodeName !== "svg") throw new Error("the frame is not a picture");
  return svg;
}

// Both layers for a new view; the preview transform goes, or stays for the part of a wheel or
// pan that came after the request.
function showLayers(layers, view) {
  const drawing = document.importNode(parseSvg(layers.drawing), true);
  const notes = document.importNode(parseSvg(layers.notes), true);
  drawing.id = "layer-drawing";
  notes.id = "layer-notes";
  // The notes lie over the drawing: their layer has no background of its own.
  const background = notes.querySelector(":scope > rect");
  if (background) background.remove();
  picture.replaceChildren(drawing, notes);
  shownView = { ...view };
  preview(target);
  shown();
}

// The groups of the notes that changed replace theirs in the notes layer (a new note goes on
// top); the grips are drawn again, last.
function showPatch(text, erased) {
  const layer = document.getElementById("layer-notes");
  const world = layer && layer.querySelector(":scope > g");
  if (!world) return;
  const patch = parseSvg(text).querySelector(":scope > g");
  for (const handle of erased) {
    const old = document.getElementById("note-" + handle);
    if (old) old.remove();
  }
  const oldGrips = document.getElementById("grips");
  if (oldGrips) oldGrips.remove();
  for (const g of [...(patch ? patch.children : [])]) {
    const node = document.importNode(g, true);
    const old = g.id && g.id !== "grips" ? document.getElementById(g.id) : null;
    if (old) old.replaceWith(node);
    else world.appendChild(node);
  }
  const grips = document.getElementById("grips");
  if (grips) world.appendChild(grips);
  shown();
}

// The layers shown moved and scaled so that they stand where the view v will show them.
function preview(v) {
  if (!v || !shownView) {
    picture.style.transform = "";
    return;
  }
  const s = shownView;
  const k = s.upp / v.upp;
  const tx = (s.width / 2) * (1 - k) + (s.cx - v.cx) / v.upp;
  const ty = (s.height / 2) * (1 - k) - (s.cy - v.cy) / v.upp;
  picture.style.transform = k === 1 && tx === 0 && ty === 0 ? "" : `matrix(${k},0,0,${k},${tx},${ty})`;
}

function fail(err) {
  // A fetch that reached no server: vqnote serve has ended.
  if (err instanceof TypeError)
    showStatus("vqnote serve is not running any more: start it again, then reload the page.", true);
  else
    showStatus(err.message, true);
}

// ---- the view ----------------------------------------------------------------------------
function size() {
  return { width: Math.max(50, Math.floor(canvas.clientWidth)),
           height: Math.max(50, Math.floor(canvas.clientHeight)) };
}

function pixelOf(event) {
  const r = canvas.getBoundingClientRect();
  return { x: Math.round(event.clientX - r.left), y: Math.round(event.clientY - r.top) };
}

function worldOf(px, py) {
  const v = state.view;
  return { x: v.cx + (px - v.width / 2) * v.upp, y: v.cy - (py - v.height / 2) * v.upp };
}

function setView(cx, cy, upp) {
  return enqueue(async () => {
    const s = size();
    await post("/api/view", { cx, cy, upp, width: s.width, height: s.height });
  });
}

function fit() {
  return enqueue(async () => {
    target = null;
    await post("/api/fit", size());
    showStatus("Wheel: zoom. Drag the background: pan. Click a note to select it, drag its grips.");
  });
}

// The view asked for goes to the program; views asked for while one is on its way are
// merged into the latest, which follows once the answer is shown.
let viewBusy = false;
function askView() {
  if (viewBusy) return;
  viewBusy = true;
  enqueue(async () => {
    while (target) {
      const t = target;
      const s = size();
      await post("/api/view", { cx: t.cx, cy: t.cy, upp: t.upp, width: s.width, height: s.height });
      if (target === t) target = null;
    }
    preview(null);
  }).catch((err) => { target = null; preview(null); fail(err); })
    .finally(() => { viewBusy = false; });
}

// A wheel notch zooms about the cursor: the picture shown is scaled at once, the exact one
// follows.
canvas.addEventListener("wheel", (event) => {
  event.preventDefault();
  if (!state || stopped) return;
  const at = pixelOf(event);
  const v = target || state.view;
  const upp = v.upp * (event.deltaY > 0 ? 1.25 : 0.8);
  const px = v.cx + (at.x - v.width / 2) * v.upp, py = v.cy - (at.y - v.height / 2) * v.upp;
  target = { ...v, upp, cx: px - (at.x - v.width / 2) * upp, cy: py + (at.y - v.height / 2) * upp };
  preview(target);
  askView();
}, { passive: false });

// ---- mouse: select, grips, pan -----------------------------------------------------------
let press = null;   // {x, y, mode: "grip" | "pan" | "cancelled", last: {x, y}}
let moveWaiting = null;

function sendMove(p) {
  // Moves that pile up while one is on its way are merged into the latest.
  if (moveWaiting) {
    moveWaiting.x = p.x;
    moveWaiting.y = p.y;
    return;
  }
  moveWaiting = { x: p.x, y: p.y };
  enqueue(async () => {
    const m = moveWaiting;
    moveWaiting = null;
    await post("/api/mouse", { type: "move", x: m.x, y: m.y });
  }).catch(fail);
}

canvas.addEventListener("mousedown", (event) => {
  if (event.button !== 0 || !state || stopped) return;
  canvas.focus();
  event.preventDefault();
  const p = pixelOf(event);
  if (tool !== "select") return startDrawing(p);
  press = { x: p.x, y: p.y, mode: "pending", last: p };
  enqueue(async () => {
    const s = await post("/api/mouse", { type: "down", x: p.x, y: p.y });
    if (press && press.mode === "pending") press.mode = s.dragging ? "grip" : "pan";
    if (s.dragging) showStatus("Dragging a grip; Escape cancels.");
  }).catch(fail);
});

window.addEventListener("mousemove", (event) => {
  const p = pixelOf(event);
  if (drawing) return continueDrawing(p);
  if (!press) return;
  press.last = p;
  if (press.mode === "grip") {
    sendMove(p);
  } else if ((press.mode === "pan" || press.mode === "pending") && !viewBusy) {
    const v = state.view;
    preview({ ...v, cx: v.cx - (p.x - press.x) * v.upp, cy: v.cy + (p.y - press.y) * v.upp });
    canvas.classList.add("panning");
  }
});

window.addEventListener("mouseup", (event) => {
  if (event.button !== 0) return;
  const p = pixelOf(event);
  if (drawing) return finishDrawing(p);
  if (!press) return;
  const was = press;
  press = null;
  canvas.classList.remove("panning");
  enqueue(async () => {
    // The last move the program sees is at the release, as a window's messages are.
    if (was.mode === "grip") await post("/api/mouse", { type: "move", x: p.x, y: p.y });
    const s = await post("/api/mouse", { type: "up", x: p.x, y: p.y });
    const dx = p.x - was.x, dy = p.y - was.y;
    if (was.mode !== "grip" && was.mode !== "cancelled" && Math.hypot(dx, dy) > 4) {
      const v = state.view;
      const sz = size();
      await post("/api/view", { cx: v.cx - dx * v.upp, cy: v.cy + dy * v.upp, upp: v.upp,
                                width: sz.width, height: sz.height });
    } else if (was.mode !== "grip" && was.mode !== "cancelled") {
      preview(target);
    }
    const said = { applied: "The grip engine applied the drag.",
                   filter: "The note module's message filter applied the rotation.",
                   cancelled: "The drag was cancelled.", failed: "The drag could not be applied." };
    if (s.outcome) showStatus(said[s.outcome] || s.outcome, s.outcome === "failed");
    else if (was.mode === "pan" || was.mode === "pending") describeSelection();
  }).catch(fail);
});

function describeSelection() {
  const sel = state.notes.filter((n) => n.selected);
  if (sel.length === 0) showStatus("Nothing selected.");
  else showStatus(`Selected "${sel[0].id}" (${sel[0].class}), ${state.grips.length} grips.`);
}

// ---- keys --------------------------------------------------------------------------------
window.addEventListener("keydown", (event) => {
  if (event.target === textInput) return;
  if (event.key === "Escape") {
    event.preventDefault();
    if (drawing) {
      drawing = null;
      redrawSketch();
      showStatus("Cancelled.");
      return;
    }
    if (press) press.mode = "cancelled";
    moveWaiting = null;
    enqueue(async () => {
      const s = await post("/api/key", { key: "Escape" });
      showStatus(s.outcome === "cancelled" ? "The drag was cancelled." : "Selection dropped.");
    }).catch(fail);
  } else if (event.key === "s" && (event.ctrlKey || event.metaKey)) {
    event.preventDefault();
    save();
  }
});

// ---- save and quit -----------------------------------------------------------------------
function save() {
  return enqueue(async () => {
    await post("/api/save", {});
    showStatus("Saved " + state.file + ".");
  }).catch(fail);
}

async function quit() {
  try {
    await enqueue(() => post("/api/quit", {}));
  } catch (err) {
    if (err.status !== 409) return fail(err);
    if (!window.confirm("The drawing has unsaved changes. Quit without saving them?")) {
      showStatus("Not quitting; Save writes the drawing.");
      return;
    }
    try {
      await enqueue(() => post("/api/quit", { discard: true }));
    } catch (err2) {
      return fail(err2);
    }
  }
  stopped = true;
  state.dirty = false;
  showStatus("vqnote has stopped serving this drawing; the page can be closed.");
}

document.getElementById("save").addEventListener("click", save);
document.getElementById("saveas").addEventListener("click", saveAs);
document.getElementById("quit").addEventListener("click", quit);
document.getElementById("fit").addEventListener("click", () => fit().catch(fail));
window.addEventListener("beforeunload", (event) => {
  if (state && state.dirty && !stopped) {
    event.preventDefault();
    event.returnValue = "";
  }
});

// ---- making notes ------------------------------------------------------------------------
let toolsBuilt = "";
function buildTools(list) {
  const key = JSON.stringify(list);
  if (key === toolsBuilt) return;
  toolsBuilt = key;
  for (const b of [...toolsBar.querySelectorAll("button[data-kind]")]) b.remove();
  kinds = {};
  kindInfo = {};
  for (const k of list) {
    kinds[k.kind] = k.input;
    kindInfo[k.kind] = k;
    const b = document.createElement("button");
    b.type = "button";
    b.className = "tool";
    b.dataset.tool = k.kind;
    b.dataset.kind = k.kind;
    b.textContent = k.label;
    b.title = k.hint;
    toolsBar.appendChild(b);
  }
}

toolsBar.addEventListener("click", (event) => {
  const b = event.target.closest("button[data-tool]");
  if (!b) return;
  tool = b.dataset.tool;
  for (const other of toolsBar.querySelectorAll("button")) other.classList.toggle("active", other === b);
  canvas.classList.toggle("drawing", tool !== "select");
  const hints = { click: "Click where the note goes.", drag: "Drag from the first point to the second.",
                  stroke: "Draw the stroke with the mouse.", outline: "Draw the cloud's outline.",
                  text: "Click where the text goes, then type it.",
                  dragtext: "Drag between the two points, then type the text." };
  let hint = hints[kinds[tool]] || "";
  const k = kindInfo[tool];
  if (k && k.drag) hint = `Drag from the ${k.drag[0]} to the ${k.drag[1]}` +
                         (k.input === "dragtext" ? ", then type the text." : ".");
  showStatus(tool === "select" ? "Select notes and drag their grips." : hint);
});

let drawing = null;  // {kind, input, points: [[x, y], ...]}

function startDrawing(p) {
  const input = kinds[tool];
  if (input === "click") return addNote(tool, [[p.x, p.y]]);
  if (input === "text") return askText(tool, p, [[p.x, p.y]]);
  drawing = { kind: tool, input, points: [[p.x, p.y]] };
  redrawSketch();
}

function continueDrawing(p) {
  const pts = drawing.points;
  if (drawing.input === "drag" || drawing.input === "dragtext") {
    pts[1] = [p.x, p.y];
  } else {
    const last = pts[pts.length - 1];
    if (Math.hypot(p.x - last[0], p.y - last[1]) >= 3 && pts.length < 2000) pts.push([p.x, p.y]);
  }
  redrawSketch();
}

function finishDrawing(p) {
  const d = drawing;
  drawing = null;
  if (d.input === "drag" || d.input === "dragtext") d.points[1] = [p.x, p.y];
  redrawSketch();
  if (d.points.length < 2) return showStatus("Too short: drag further.", true);
  if (d.input === "dragtext") return askText(d.kind, p, d.points);
  addNote(d.kind, d.points);
}

// The outline being drawn, shown over the frame until the program draws the note.
function redrawSketch() {
  let sketch = document.getElementById("sketch");
  if (!drawing) {
    if (sketch) sketch.remove();
    return;
  }
  const ns = "http://www.w3.org/2000/svg";
  if (!sketch) {
    sketch = document.createElementNS(ns, "svg");
    sketch.id = "sketch";
    sketch.setAttribute("width", canvas.clientWidth);
    sketch.setAttribute("height", canvas.clientHeight);
    sketch.appendChild(document.createElementNS(ns, "polyline"));
    canvas.appendChild(sketch);
  }
  const line = sketch.firstChild;
  line.setAttribute("points", drawing.points.map((q) => q.join(",")).join(" "));
  line.setAttribute("fill", "none");
  line.setAttribute("stroke", "#1e90ff");
  line.setAttribute("stroke-dasharray", "4 3");
}

function askText(kind, p, points) {
  const r = canvas.getBoundingClientRect();
  textBox.style.left = `${r.left + p.x}px`;
  textBox.style.top = `${r.top + p.y}px`;
  textBox.hidden = false;
  textInput.value = "";
  textInput.focus();
  textInput.onkeydown = (event) => {
    if (event.key === "Enter") {
      textBox.hidden = true;
      if (textInput.value.trim() !== "") addNote(kind, points, textInput.value);
      canvas.focus();
    } else if (event.key === "Escape") {
      textBox.hidden = true;
      canvas.focus();
    }
  };
}

function addNote(kind, points, text) {
  const body = { kind, points };
  if (text !== undefined) body.text = text;
  return enqueue(async () => {
    await post("/api/add", body);
    describeSelection();
  }).catch(fail);
}

// ---- start -------------------------------------------------------------------------------
window.addEventListener("resize", () => {
  if (!state || stopped) return;
  setView(state.view.cx, state.view.cy, state.view.upp).catch(fail);
});

getState().then((s) => { offerAutosave(s); return fit(); }).catch(fail);

// ---- nothing lost ------------------------------------------------------------------------
// Save As writes a new file in the drawing's folder; unsaved changes of an earlier run (kept in
// an autosave beside the drawing) are offered for restoring; a page of an earlier run of the
// server offers to reload.
const notice = document.getElementById("notice");
const noticeText = document.getElementById("notice-text");
const noticeYes = document.getElementById("notice-yes");
const noticeNo = document.getElementById("notice-no");

function showNotice(text, yes, onYes, no, onNo) {
  noticeText.textContent = text;
  noticeYes.textContent = yes;
  noticeYes.onclick = onYes;
  noticeNo.hidden = !no;
  noticeNo.textContent = no || "";
  noticeNo.onclick = onNo || null;
  notice.hidden = false;
}

function hideNotice() {
  notice.hidden = true;
}

function baseName(path) {
  return path.split("/").pop();
}

function saveAs() {
  const current = baseName(state.file);
  const suggested = current.replace(/(\.vqd)?$/i, "") + "-2.vqd";
  const name = window.prompt("Save the drawing as a new file in its folder. File name:", suggested);
  if (name === null) return Promise.resolve();
  return enqueue(async () => {
    await post("/api/saveas", { name });
    showStatus("Saved as " + state.file + "; Save now writes that file.");
  }).catch(fail);
}

function offerAutosave(s) {
  if (!s || !s.autosave || !s.autosave.offered) return;
  showNotice("This drawing has unsaved changes from an earlier run of vqnote serve (kept in " +
             baseName(s.autosave.file) + "). Restore them?",
             "Restore", () => {
               hideNotice();
               enqueue(async () => {
                 await post("/api/restore", {});
                 showStatus("Restored the unsaved changes; Save writes them to the drawing.");
               }).then(fit).catch(fail);
             },
             "Discard", () => {
               hideNotice();
               enqueue(async () => {
                 await post("/api/discard-autosave", {});
                 showStatus("Dropped the unsaved changes of the earlier run.");
               }).catch(fail);
             });
}

function offerReload(message) {
  showNotice(message, "Reload", () => {
    stopped = true;  // the changes of this page are not the running server's to lose
    window.location.reload();
  });
}
