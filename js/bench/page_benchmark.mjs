// The page's time to show its lists in headless Chromium: from navigation
// to the editable list filled with the 681 names in the collation order
// (the page's performance mark), over RUNS loads, each in a new profile.
// Usage: node page_benchmark.mjs [RUNS]
import path from "node:path";

import { servePage, withChromium } from "../tests/browser.mjs";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const pageDir = process.env.VESMARIN_PAGE_DIR ?? path.join(root, "build/wasm/js/page");
process.env.VESMARIN_CHROMIUM ??= "/usr/bin/chromium";
const runs = Number(process.argv[2] ?? 5);

const REPORT = `
const look = () => {
  const mark = performance.getEntriesByName("vesmarin-lists-shown")[0];
  if (!mark) return setTimeout(look, 5);
  fetch("/result", { method: "POST", body: JSON.stringify({ shownAt: mark.startTime }) });
};
look();
`;
const index = (await import("node:fs")).readFileSync(path.join(pageDir, "index.html"), "utf8");
const server = await servePage(pageDir, {
  "/timed.html": ["text/html; charset=utf-8", index.replace("</body>", '<script src="report.js"></script>\n</body>')],
  "/report.js": ["text/javascript; charset=utf-8", REPORT],
});
const times = [];
try {
  for (let run = 0; run < runs; ++run) {
    const { shownAt } = await withChromium(["--window-size=968,685", `${server.url}/timed.html`], server.results());
    times.push(shownAt);
  }
} finally {
  await server.close();
}
times.sort((a, b) => a - b);
console.log(`lists shown after navigation, ${runs} loads: median ${times[Math.floor(runs / 2)].toFixed(0)} ms, ` +
  `min ${times[0].toFixed(0)} ms, max ${times[runs - 1].toFixed(0)} ms`);
