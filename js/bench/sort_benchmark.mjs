// vesmarin.sort on 10^6 realistic names (bench/peers' generator) in one
// Node.js thread, beside the natural sorts most used on npm, Intl.Collator's
// numeric sort, the plain names.sort() and vesmarin-sort on every core; the
// module's size, gzipped. One run each, after one warm-up of the module.
// Usage: node sort_benchmark.mjs [COUNT]   (see README.md beside it)
import { spawnSync } from "node:child_process";
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { gzipSync } from "node:zlib";

import naturalCompare from "natural-compare";
import stringNaturalCompare from "string-natural-compare";
import { orderBy } from "natural-orderby";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const packageDir = process.env.VESMARIN_PACKAGE_DIR ?? path.join(root, "build/wasm/js/package");
const native = process.env.VESMARIN_NATIVE_BUILD_DIR ?? path.join(root, "build/default");
const vesmarin = await import(path.join(packageDir, "index.js"));

const count = Number(process.argv[2] ?? 1000000);
const generated = spawnSync(path.join(native, "bench/generate_names"), [String(count), "1"], { maxBuffer: 1 << 30 });
if (generated.status !== 0) throw new Error(`generate_names: ${generated.stderr}`);
const text = generated.stdout.toString("utf8");
const names = text.slice(0, -1).split("\n");

function time(label, run) {
  const copy = [...names];
  const start = performance.now();
  const result = run(copy);
  const seconds = (performance.now() - start) / 1000;
  console.log(`${label.padEnd(72)} ${seconds.toFixed(2).padStart(6)} s`);
  return { seconds, result };
}

console.log(`${count} realistic names, Node.js ${process.version}, one thread\n`);
vesmarin.sort(names.slice(0, 10000)); // compiles the module's code paths
const ours = time("vesmarin.sort(names)", (copy) => vesmarin.sort(copy));
time('vesmarin.sort(names, {order: "collation"})', (copy) => vesmarin.sort(copy, { order: "collation", locale: "en" }));
const peer = time("names.sort(naturalCompare) (natural-compare)", (copy) => copy.sort(naturalCompare));
const stringPeer = time(
  "names.sort((a, b) => naturalCompare(a, b, {caseInsensitive: true})) (string-natural-compare)",
  (copy) => copy.sort((a, b) => stringNaturalCompare(a, b, { caseInsensitive: true })),
);
time("orderBy(names) (natural-orderby)", (copy) => orderBy(copy));
time('names.sort(new Intl.Collator("en", {numeric: true, sensitivity: "accent"}).compare)', (copy) =>
  copy.sort(new Intl.Collator("en", { numeric: true, sensitivity: "accent" }).compare),
);
const plain = time("names.sort() (UTF-16 code units, no natural order)", (copy) => copy.sort());

// The tool on every core, from a file, as a process.
const folder = mkdtempSync(path.join(tmpdir(), "vesmarin-bench-"));
try {
  const input = path.join(folder, "names.txt");
  writeFileSync(input, text);
  const start = performance.now();
  const tool = spawnSync(path.join(native, "cli/vesmarin-sort"), ["-o", path.join(folder, "out.txt"), input]);
  const seconds = (performance.now() - start) / 1000;
  if (tool.status !== 0) throw new Error(`vesmarin-sort: ${tool.stderr}`);
  console.log(`${"vesmarin-sort (all cores, a process: start, read, write)".padEnd(72)} ${seconds.toFixed(2).padStart(6)} s`);
  const same = readFileSync(path.join(folder, "out.txt"), "utf8") === `${ours.result.join("\n")}\n`;
  console.log(`\nvesmarin.sort gives vesmarin-sort's bytes: ${same}`);
} finally {
  rmSync(folder, { recursive: true, force: true });
}

const ratio = (other) => (ours.seconds / other.seconds).toFixed(3);
console.log(`vesmarin.sort / natural-compare:              ${ratio(peer)} (goal at most 0.1)`);
console.log(`vesmarin.sort / string-natural-compare (-i):  ${ratio(stringPeer)} (goal at most 0.2)`);
console.log(`vesmarin.sort / names.sort():                 ${ratio(plain)} (goal at most 0.5)`);

const files = ["index.js", "vesmarin_core.mjs", "vesmarin_core.wasm"];
const sizes = files.map((file) => {
  const bytes = readFileSync(path.join(packageDir, file));
  return [file, bytes.length, gzipSync(bytes, { level: 9 }).length];
});
console.log("\nthe module's files: bytes, gzip -9");
for (const [file, raw, gzip] of sizes) console.log(`  ${file.padEnd(20)} ${String(raw).padStart(8)} ${String(gzip).padStart(8)}`);
const total = sizes.reduce((sum, [, , gzip]) => sum + gzip, 0);
console.log(`  ${"all".padEnd(20)} ${"".padStart(8)} ${String(total).padStart(8)}`);
