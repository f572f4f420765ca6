// The web page in headless Chromium, served on loopback: the lists against
// vesmarin-sort, the error box's text, the controls' geometry, names and tab
// order against the window's layout (app/u_vesmarin.ui), and a screenshot
// of the window's size.
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import test from "node:test";

import { servePage, withChromium, withDevTools } from "./browser.mjs";
import { runTool } from "./tool.mjs";

const pageDir = process.env.VESMARIN_PAGE_DIR;
const layout = readFileSync(process.env.VESMARIN_LAYOUT, "utf8");

// Each control's rectangle in the layout, in the client area's coordinates
// (the controls in Panel1, which stands at 0,0).
function layoutRect(name) {
  const match = new RegExp(
    `name="${name}">\\s*<property name="geometry"><rect><x>(\\d+)</x><y>(\\d+)</y><width>(\\d+)</width><height>(\\d+)</height>`,
  ).exec(layout);
  assert.ok(match, `no geometry of ${name} in the layout`);
  const [x, y, width, height] = match.slice(1).map(Number);
  return { x, y, width, height };
}

function layoutNames(memo) {
  const after = layout.slice(layout.indexOf(`name="${memo}"`));
  const text = /<property name="plainText"><string notr="true">([^<]*)<\/string>/.exec(after)[1];
  return text.split("\n").filter((line) => line !== "");
}

// What the check script reports from inside the page: the lists at start
// and after Custom Sort!, the error box after a name that does not fit, the
// controls' rectangles, accessible names and the focus order.
const CHECK = `
const ready = () => new Promise((resolve) => {
  const look = () => (document.body.dataset.ready ? resolve() : setTimeout(look, 20));
  look();
});
await ready();
const byId = (id) => document.getElementById(id);
const form = byId("Form1").getBoundingClientRect();
const rect = (id) => {
  const r = byId(id).getBoundingClientRect();
  return { x: r.x - form.x, y: r.y - form.y, width: r.width, height: r.height };
};
const lines = (id) => byId(id).value.split("\\n").filter((line) => line !== "");
const result = { shownAt: performance.getEntriesByName("vesmarin-lists-shown")[0].startTime };
result.start = { memo2: lines("Memo2"), memo3: lines("Memo3"), focused: document.activeElement.id };
byId("Button1").click();
result.sorted = lines("Memo3");
result.rects = Object.fromEntries(["Panel1", "Memo1", "Label2", "Label3", "Button1", "Memo2", "Memo3", "StaticText1"].map((id) => [id, rect(id)]));
result.clientArea = { width: form.width, height: form.height };
const focusable = [...document.querySelectorAll("#Form1 textarea, #Form1 button, #Form1 a[href], #Form1 input")]
  .filter((element) => element.tabIndex >= 0);
result.tabOrder = focusable.map((element) => element.id);
result.positiveTabIndex = [...document.querySelectorAll("[tabindex]")].some((element) => element.tabIndex > 0);
result.names = {
  Memo1: byId("Memo1").getAttribute("aria-label"),
  Memo2: byId("Memo2").labels[0].textContent,
  Memo3: byId("Memo3").labels[0].textContent,
  Button1: byId("Button1").textContent,
};
result.credit = { tag: byId("StaticText1").tagName, href: byId("StaticText1").getAttribute("href"), text: byId("StaticText1").textContent };
const before = byId("Memo3").value;
byId("Memo2").value = "A1.gif\\r\\nA2147483648.gif\\r\\nA2.gif\\r\\n";
byId("Button1").click();
result.error = {
  open: byId("ErrorBox").open,
  caption: byId("ErrorCaption").textContent,
  text: byId("ErrorText").textContent,
  resultKept: byId("Memo3").value === before,
};
await fetch("/result", { method: "POST", body: JSON.stringify(result) });
`;

test("the page shows the window's lists, error box and layout", async (t) => {
  const index = readFileSync(path.join(pageDir, "index.html"), "utf8");
  const checked = index.replace("</body>", '<script type="module" src="check.js"></script>\n</body>');
  const server = await servePage(pageDir, {
    "/check.html": ["text/html; charset=utf-8", checked],
    "/check.js": ["text/javascript; charset=utf-8", CHECK],
  });
  t.after(() => server.close());
  const result = await withChromium(["--window-size=968,685", `${server.url}/check.html`], server.results());

  const names = layoutNames("Memo2");
  assert.equal(names.length, 681);
  // The editable list: the window's names in the collation order.
  const collation = runTool(names, ["--order=collation", "--locale=en_US"]).names;
  assert.deepEqual(result.start.memo2, collation);
  assert.deepEqual(result.start.memo3, []);
  assert.equal(result.start.focused, "Memo1");
  // Custom Sort!: the natural order of the editable list.
  assert.deepEqual(result.sorted, runTool(collation).names);

  // The error box: the tool's message, worded as the window's.
  const tool = runTool(["A1.gif", "A2147483648.gif", "A2.gif"]);
  const message = /^vesmarin-sort: -:2: (.*)\n$/.exec(tool.stderr)[1];
  assert.deepEqual(result.error, { open: true, caption: "Vesmarin", text: `${message}.`, resultKept: true });
  assert.equal(result.error.text, "'2147483648' is not a valid integer value.");

  assert.deepEqual(result.clientArea, { width: 968, height: 685 });
  for (const [id, rect] of Object.entries(result.rects)) assert.deepEqual(rect, layoutRect(id), id);
  assert.deepEqual(result.tabOrder, ["Memo1", "Button1", "Memo2", "Memo3"]);
  assert.equal(result.positiveTabIndex, false);
  assert.deepEqual(result.names, {
    Memo1: "About the custom sort",
    Memo2: "Lexicographic sort order",
    Memo3: "Custom sort order",
    Button1: "Custom Sort!",
  });
  const url = process.env.VESMARIN_AUTHOR_URL;
  assert.equal(result.credit.tag, "A");
  assert.equal(result.credit.href, url);
  // The window's credit line, from the build's one copyright year and author line.
  assert.equal(result.credit.text, process.env.VESMARIN_CREDIT_LINE);
  t.diagnostic(`lists shown ${result.shownAt.toFixed(0)} ms after navigation`);
});

test("a screenshot of the page at the window's size", async (t) => {
  const server = await servePage(pageDir);
  t.after(() => server.close());
  const folder = mkdtempSync(path.join(tmpdir(), "vesmarin-screenshot-"));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  // Kept where VESMARIN_SCREENSHOT names, for a person to look at.
  const file = process.env.VESMARIN_SCREENSHOT ?? path.join(folder, "page.png");
  await withChromium([
    "--window-size=968,685",
    "--virtual-time-budget=10000",
    `--screenshot=${file}`,
    `${server.url}/index.html`,
  ]);
  assert.ok(existsSync(file), "no screenshot");
  const png = readFileSync(file);
  assert.equal(png.subarray(1, 4).toString(), "PNG");
  assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [968, 685]);
});

test("Tab and Shift+Tab move through the controls in the window's tab order", async (t) => {
  const server = await servePage(pageDir);
  t.after(() => server.close());
  const order = await withDevTools(`${server.url}/index.html`, async (send) => {
    const evaluate = async (expression) =>
      (await send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true })).result.value;
    for (let tries = 0; !(await evaluate("document.body?.dataset.ready === 'true'")); ++tries) {
      assert.ok(tries < 200, "the page never showed its lists");
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    const press = async (modifiers) => {
      const key = { key: "Tab", code: "Tab", windowsVirtualKeyCode: 9, modifiers };
      await send("Input.dispatchKeyEvent", { type: "keyDown", ...key });
      await send("Input.dispatchKeyEvent", { type: "keyUp", ...key });
      return evaluate("document.activeElement.id");
    };
    const focused = [await evaluate("document.activeElement.id")];
    for (let k = 0; k < 3; ++k) focused.push(await press(0));
    const backwards = [];
    for (let k = 0; k < 3; ++k) backwards.push(await press(8)); // Shift
    return { focused, backwards };
  });
  assert.deepEqual(order.focused, ["Memo1", "Button1", "Memo2", "Memo3"]);
  assert.deepEqual(order.backwards, ["Memo2", "Button1", "Memo1"]);
});
