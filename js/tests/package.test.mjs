// The packed npm package installed into an empty project with
// `npm install ./vesmarin-X.Y.Z.tgz`, offline, and used from there as a
// user's module would.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, copyFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import test from "node:test";

import { generateNames, runTool } from "./tool.mjs";

const tarball = process.env.VESMARIN_PACKAGE_TARBALL;

test("the package installs into an empty project and sorts as the tool does", (t) => {
  const project = mkdtempSync(path.join(tmpdir(), "vesmarin-npm-"));
  t.after(() => rmSync(project, { recursive: true, force: true }));
  writeFileSync(
    path.join(project, "package.json"),
    JSON.stringify({ name: "consumer", version: "1.0.0", private: true, type: "module" }),
  );
  copyFileSync(tarball, path.join(project, path.basename(tarball)));
  const install = spawnSync(
    "npm",
    ["install", "--offline", "--no-audit", "--no-fund", "--ignore-scripts", `./${path.basename(tarball)}`],
    { cwd: project, encoding: "utf8", env: { ...process.env, npm_config_cache: path.join(project, ".npm") } },
  );
  assert.equal(install.status, 0, install.stderr);

  const installed = path.join(project, "node_modules", "vesmarin");
  assert.deepEqual(readdirSync(installed).sort(), [
    "README.md",
    "index.d.ts",
    "index.js",
    "package.json",
    "vesmarin_core.mjs",
    "vesmarin_core.wasm",
  ]);

  const names = generateNames("realistic", 2000, 11);
  writeFileSync(path.join(project, "names.json"), JSON.stringify(names));
  writeFileSync(
    path.join(project, "use.mjs"),
    `import { readFileSync } from "node:fs";
import * as vesmarin from "vesmarin";
const names = JSON.parse(readFileSync("names.json", "utf8"));
process.stdout.write(JSON.stringify({
  exports: Object.keys(vesmarin).sort(),
  natural: vesmarin.sort(names),
  collation: vesmarin.sort(names, { order: "collation", locale: "en", reverse: true }),
}));
`,
  );
  const use = spawnSync(process.execPath, ["use.mjs"], { cwd: project, encoding: "utf8", maxBuffer: 1 << 28 });
  assert.equal(use.status, 0, use.stderr);
  const result = JSON.parse(use.stdout);
  assert.deepEqual(result.natural, runTool(names).names);
  assert.deepEqual(result.collation, runTool(names, ["--order=collation", "--locale=en", "-r"]).names);

  // The declarations name what the module exports, no more and no less.
  const declarations = readFileSync(path.join(installed, "index.d.ts"), "utf8");
  const declared = [...declarations.matchAll(/^export (?:const|class|function) (\w+)/gm)].map((m) => m[1]);
  assert.deepEqual([...new Set(declared)].sort(), result.exports);
  // The README's example runs as written in such a project.
  const readme = readFileSync(new URL("../../README.md", import.meta.url), "utf8");
  const example = readme.match(/```js\n([\s\S]*?)```/);
  assert.ok(example, "the README has a js block");
  writeFileSync(path.join(project, "readme.mjs"), example[1]);
  const run = spawnSync(process.execPath, ["readme.mjs"], { cwd: project, encoding: "utf8" });
  assert.equal(run.status, 0, run.stderr);

  const manifest = JSON.parse(readFileSync(path.join(installed, "package.json"), "utf8"));
  assert.equal(manifest.type, "module");
  assert.equal(manifest.exports["."].types, "./index.d.ts");
});
