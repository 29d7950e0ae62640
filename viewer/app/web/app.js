// The page of vqnote serve. Everything the drawing shows comes from the program: the page only
// turns mouse and keyboard input into requests (in the order they happened, one at a time) and
// shows the frame the program draws for the current view.
//   - wheel: zoom about the cursor; dragging the background: pan (the view is set when the
//     button is released);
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

let state = null;       // the program's last answer about the drawing and the view
let tool = "select";    // "select" or a note kind
let kinds = {};         // note kind -> how it is drawn: "click", "drag", "stroke", "outline",
                        // "text" or "dragtext"
let kindInfo = {};      // note kind -> the program's description of it
let stopped = false;
window.vqState = () => state;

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
    throw err;
  }
  return body;
}

async function post(path, body) {
  const r = await fetch(path, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-VQ-Token": token },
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

function setState(s) {
  state = s;
  fileLabel.textContent = s.file;
  fileLabel.classList.toggle("dirty", !!s.dirty);
  const saveButton = document.getElementById("save");
  saveButton.disabled = !!s.readOnly;
  if (s.readOnly) saveButton.title = "A drawing read from DXF is shown, not saved back";
  if (Array.isArray(s.kinds)) buildTools(s.kinds);
}

let frameNumber = 0;
async function redraw() {
  const r = await fetch("/api/frame");
  if (!r.ok) throw new Error("the frame could not be drawn: " + r.status);
  const text = await r.text();
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const svg = doc.documentElement;
  if (svg.nodeName !== "svg") throw new Error("the frame is not a picture");
  canvas.replaceChildren(document.importNode(svg, true));
  canvas.dataset.frame = String(++frameNumber);
}

function fail(err) {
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
    await redraw();
  });
}

function fit() {
  return enqueue(async () => {
    await post("/api/fit", size());
    await redraw();
    showStatus("Wheel: zoom. Drag the background: pan. Click a note to select it, drag its grips.");
  });
}

// Wheel steps are gathered while a zoom is on its way, then applied about the last cursor.
let wheelSteps = 0, wheelAt = null, wheelBusy = false;
canvas.addEventListener("wheel", (event) => {
  event.preventDefault();
  if (!state || stopped) return;
  wheelSteps += event.deltaY > 0 ? 1 : -1;
  wheelAt = pixelOf(event);
  if (wheelBusy) return;
  wheelBusy = true;
  enqueue(async () => {
    const steps = wheelSteps;
    wheelSteps = 0;
    const v = state.view;
    const factor = Math.pow(1.25, steps);
    const p = worldOf(wheelAt.x, wheelAt.y);
    const upp = v.upp * factor;
    const cx = p.x - (wheelAt.x - v.width / 2) * upp;
    const cy = p.y + (wheelAt.y - v.height / 2) * upp;
    const s = size();
    await post("/api/view", { cx, cy, upp, width: s.width, height: s.height });
    await redraw();
  }).catch(fail).finally(() => { wheelBusy = false; });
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
    await redraw();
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
  } else if (press.mode === "pan" || press.mode === "pending") {
    const svg = canvas.firstElementChild;
    if (svg) svg.style.transform = `translate(${p.x - press.x}px, ${p.y - press.y}px)`;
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
    }
    await redraw();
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
      await redraw();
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
    await redraw();
    describeSelection();
  }).catch(fail);
}

// ---- start -------------------------------------------------------------------------------
window.addEventListener("resize", () => {
  if (!state || stopped) return;
  setView(state.view.cx, state.view.cy, state.view.upp).catch(fail);
});

getState().then(fit).catch(fail);
