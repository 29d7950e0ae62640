// pdf.js (Debian's libjs-pdf) in the installed Chromium: opens a PDF, lists the annotations of
// its first page as JSON on standard output (subtype, name, rect, colour, contents) and, given
// OUT.png, renders the page with its annotations into a screenshot.
//
//   node pdfjs_annotations.mjs FILE.pdf [OUT.png]
import { readFileSync } from "node:fs";
import { openBrowser } from "../../web/browser.mjs";

const [file, out] = process.argv.slice(2);
const PDFJS = "/usr/share/javascript/pdf/build";
const browser = await openBrowser(1300, 950);
const { page } = browser;
try {
  await page.setContent("<html><body style='margin:0'><canvas id='c'></canvas></body></html>");
  // The worker's code in the page itself: pdf.js then runs it without a worker thread.
  await page.addScriptTag({ path: `${PDFJS}/pdf.worker.js` });
  await page.addScriptTag({ path: `${PDFJS}/pdf.js` });
  const data = readFileSync(file).toString("base64");
  const annots = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const doc = await pdfjsLib.getDocument({ data: bytes }).promise;
    const p = await doc.getPage(1);
    const viewport = p.getViewport({ scale: 1.5 });
    const canvas = document.getElementById("c");
    canvas.width = viewport.width;
    canvas.height = viewport.height;
    await p.render({ canvasContext: canvas.getContext("2d"), viewport,
                     annotationMode: pdfjsLib.AnnotationMode.ENABLE }).promise;
    return (await p.getAnnotations()).map((a) => ({
      subtype: a.subtype, name: a.annotationName || a.id, rect: a.rect,
      color: a.color ? Array.from(a.color) : null,
      contents: (a.contentsObj && a.contentsObj.str) || a.contents || "",
      hasAppearance: a.hasAppearance }));
  }, data);
  if (out) await page.screenshot({ path: out, fullPage: true });
  console.log(JSON.stringify(annots));
} finally {
  await browser.close();
}
