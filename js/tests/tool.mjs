// The native build's programs the JavaScript tests compare with:
// vesmarin-sort and the benchmarks' name generator, both named by the test's
// environment (js/CMakeLists.txt).
import { spawnSync } from "node:child_process";
import { existsSync } from "node:fs";

function program(variable) {
  const path = process.env[variable];
  if (!path || !existsSync(path)) {
    throw new Error(`${variable} (${path}) is not built: cmake --build --preset default --target vesmarin-sort generate_names`);
  }
  return path;
}

const decoder = new TextDecoder("utf-8", { fatal: true });

// vesmarin-sort's result for `names` (NUL-separated, so that any name but
// one with a NUL goes through) with `args`: { names, status, stderr }.
export function runTool(names, args = []) {
  const input = names.length ? `${names.join("\0")}\0` : "";
  const run = spawnSync(program("VESMARIN_SORT"), ["-z", ...args], {
    input: Buffer.from(input, "utf8"),
    env: { ...process.env, LC_ALL: "en_US.UTF-8" },
    maxBuffer: 1 << 30,
  });
  if (run.error) throw run.error;
  const out = decoder.decode(run.stdout);
  return {
    names: out === "" ? [] : out.slice(0, -1).split("\0"),
    status: run.status,
    stderr: run.stderr.toString("utf8"),
  };
}

// Each name's key as the tool prints it: hex, one a line.
export function toolKeys(names, args = []) {
  const run = runTool(names, ["--print-key", ...args]);
  return run.names.map((line) => line.slice(0, line.indexOf("\t")));
}

// `count` names of `shape` from the name generator, as strings.
export function generateNames(shape, count, seed = 1) {
  const run = spawnSync(program("VESMARIN_GENERATE_NAMES"), [`--shape=${shape}`, String(count), String(seed)], {
    maxBuffer: 1 << 30,
  });
  if (run.status !== 0) throw new Error(`generate_names failed: ${run.stderr}`);
  const text = decoder.decode(run.stdout);
  return text === "" ? [] : text.slice(0, -1).split("\n");
}

// The shapes of bench/peers/name_shapes.h.
export const SHAPES = [
  "realistic",
  "distinct",
  "organ-pipe-case",
  "equal",
  "shared-prefix",
  "no-digits",
  "long-digits",
  "few-distinct",
];
