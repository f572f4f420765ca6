// The npm package's module against vesmarin-sort: the shape table in both
// orders with the tool's options, ties, the errors, and names outside the
// Basic Multilingual Plane, whose UTF-8 order differs from UTF-16's.
import assert from "node:assert/strict";
import test from "node:test";
import path from "node:path";

import { SHAPES, generateNames, runTool, toolKeys } from "./tool.mjs";

const vesmarin = await import(path.join(process.env.VESMARIN_PACKAGE_DIR, "index.js"));
const { sort, naturalCompare, naturalKey, ConvertError } = vesmarin;

// The tool's options beside the module's.
const OPTIONS = [
  { args: [], options: {} },
  { args: ["-r"], options: { reverse: true } },
  { args: ["-s"], options: { stable: true } },
  { args: ["-r", "-s"], options: { reverse: true, stable: true } },
];
const ORDERS = [
  { args: ["--order=natural"], options: { order: "natural" } },
  { args: ["--order=collation", "--locale=en"], options: { order: "collation", locale: "en" } },
];

function expectToolOrder(names, args, options) {
  const tool = runTool(names, args);
  assert.equal(tool.status, 0, tool.stderr);
  assert.deepEqual(sort(names, options), tool.names);
}

test("the shape table in both orders, with -r, -s and both", async (t) => {
  for (const shape of SHAPES) {
    const names = generateNames(shape, 3000, 7);
    await t.test(shape, () => {
      for (const order of ORDERS) {
        for (const option of OPTIONS) {
          expectToolOrder(names, [...order.args, ...option.args], { ...order.options, ...option.options });
        }
      }
    });
  }
});

test("names that tie come out where the tool puts them", async (t) => {
  // Equal in the natural order (prefix, value, suffix), and case variants in
  // the collation order, in several input orders.
  const ties = ["a1.gif", "A01.gif", "A1.GIF", "a001.gif", "A1.gif", "b2", "B02", "b2", "a10", "A010"];
  const cases = {
    "as written": ties,
    reversed: [...ties].reverse(),
    "twice over": [...ties, ...ties],
    "among many": [...generateNames("few-distinct", 500, 3), ...ties],
  };
  for (const [label, names] of Object.entries(cases)) {
    await t.test(label, () => {
      for (const order of ORDERS) expectToolOrder(names, order.args, order.options);
    });
  }
});

test("short lists", () => {
  for (const names of [[], ["only"], ["b", "a"], ["x99999999999"]]) {
    for (const order of ORDERS) expectToolOrder(names, order.args, order.options);
  }
});

test("a first number above 2147483647 is the tool's error, at the tool's name", async (t) => {
  const cases = [
    ["a1", "b2147483648"],
    ["x99999999999", "a1"],
    ["a1", "b3000000000", "c1", "d4000000000", "e2"],
    [...generateNames("realistic", 200, 5), "IMG_00000000002147483648.JPG", ...generateNames("realistic", 200, 6)],
  ];
  for (const names of cases) {
    await t.test(names.slice(0, 3).join(" "), () => {
      const tool = runTool(names);
      assert.equal(tool.status, 1);
      const [, line, message] = /^vesmarin-sort: -:(\d+): (.*)\n$/.exec(tool.stderr);
      assert.throws(
        () => sort(names),
        (error) => {
          assert.ok(error instanceof ConvertError);
          assert.ok(error instanceof RangeError);
          assert.equal(error.name, "ConvertError");
          assert.equal(error.message, message);
          assert.equal(error.index, Number(line) - 1);
          assert.equal(error.input, names[error.index]);
          return true;
        },
      );
      // --any-length takes every number by its value, in the tool's order.
      expectToolOrder(names, ["--any-length"], { anyLength: true });
    });
  }
  assert.throws(() => naturalCompare("a1", "b2147483648"), { name: "ConvertError", index: 1, input: "b2147483648" });
  assert.throws(() => naturalCompare("a2147483648", "b1"), { name: "ConvertError", index: 0 });
  assert.equal(naturalCompare("a2147483648", "a2147483649", { anyLength: true }), -1);
  assert.throws(() => naturalKey("a2147483648"), {
    name: "ConvertError",
    message: "'2147483648' is not a valid integer value",
  });
});

// Names whose UTF-8 byte order is not their UTF-16 order: an astral
// character (a surrogate pair in UTF-16, 4 bytes F0.. in UTF-8) sorts after
// U+E000-U+FFFF by bytes, before them by code units.
const ASTRAL = [
  "\u{1F600}1.png", "\uFF5A1.png", "\uE0001.png", "z1.png", "\u{20000}2.txt", "\u4E002.txt",
  "\u{1D400}1.gif", "a1.gif", "A1.GIF", "\u{1F600}10.png", "\u{1F600}9.png", "\u00E41.gif", "\u00C41.gif",
];

test("surrogate pairs and astral characters go by their UTF-8 bytes", () => {
  for (const order of ORDERS) {
    for (const option of OPTIONS) {
      expectToolOrder(ASTRAL, [...order.args, ...option.args], { ...order.options, ...option.options });
    }
  }
  // The byte order, as the natural order's rule has it, against UTF-16's.
  assert.deepEqual(sort(["\u{1F600}", "\uFF5A"]), ["\uFF5A", "\u{1F600}"]);
  assert.deepEqual(["\u{1F600}", "\uFF5A"].sort(), ["\u{1F600}", "\uFF5A"]);
  assert.equal(naturalCompare("\u{1F600}", "\uFF5A"), 1);
});

test("naturalKey is the tool's key, and naturalCompare the tool's comparison", () => {
  const names = [...generateNames("realistic", 500, 9), ...generateNames("long-digits", 200, 9), ...ASTRAL];
  const hex = (bytes) => Buffer.from(bytes).toString("hex");
  assert.deepEqual(
    names.map((name) => hex(naturalKey(name, { anyLength: true }))),
    toolKeys(names, ["--any-length"]),
  );
  assert.ok(naturalKey("A2.gif") instanceof Uint8Array);
  // A stable sort by the comparison is the tool's --stable order.
  expectToolOrder(names, ["-s", "--any-length"], { stable: true, anyLength: true });
  assert.deepEqual([...names].sort((a, b) => naturalCompare(a, b, { anyLength: true })), sort(names, { stable: true, anyLength: true }));
});

test("names with a NUL byte, which the tool cannot read, order by their bytes", () => {
  // "a" is a leading part of the others; the NUL then compares below "a" and "b".
  assert.deepEqual(sort(["a\0b", "a", "a\0a", "A\0"]), ["a", "A\0", "a\0a", "a\0b"]);
});

test("arguments that are not names or orders", () => {
  assert.throws(() => sort(["a", 1]), { name: "TypeError", message: /the name at 1 is a number/ });
  assert.throws(() => sort("a b"), TypeError);
  assert.throws(() => sort(["a"], { order: "custom" }), RangeError);
  assert.throws(() => naturalCompare("a", null), TypeError);
  assert.throws(() => naturalKey(7), TypeError);
});
