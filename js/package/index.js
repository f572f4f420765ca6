// vesmarin: both orders of file names, vesmarin-sort's engine on
// WebAssembly. Names are JavaScript strings, compared by their UTF-8 bytes
// as the tool compares them (TextEncoder's bytes: a lone surrogate is taken
// as U+FFFD). Every call hands all its names to the module in one buffer.
import createCore from "./vesmarin_core.mjs";

// The bits of the module's `flags`.
const STABLE = 1;
const REVERSE = 2;
const ANY_LENGTH = 4;
// The module's statuses (order_calls.cpp).
const CONVERT_ERROR = 1;
const NO_MEMORY = 3;

// The module's file: read from disk in Node.js, fetched in a browser.
async function loadCore() {
  const url = new URL("./vesmarin_core.wasm", import.meta.url);
  let wasmBinary;
  if (url.protocol === "file:") {
    const { readFile } = await import("node:fs/promises");
    wasmBinary = await readFile(url);
  } else {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`vesmarin: cannot load ${url}: HTTP ${response.status}`);
    wasmBinary = new Uint8Array(await response.arrayBuffer());
  }
  return createCore({ wasmBinary });
}

const core = await loadCore();
const encoder = new TextEncoder();
const decoder = new TextDecoder();

// The order's format-1 key's version, as docs/sort-key.md numbers it.
export const KEY_FORMAT = 1;

// A first number above 2147483647: the tool's message ("'2147483648' is not
// a valid integer value"), the name as `input`, its position as `index`.
export class ConvertError extends RangeError {
  constructor(message, input, index) {
    super(message);
    this.name = "ConvertError";
    this.input = input;
    this.index = index;
  }
}

// Memory in the module for one call, freed by release().
class Allocation {
  constructor() {
    this.pointers = [];
  }
  take(bytes) {
    const pointer = core._malloc(Math.max(bytes, 1));
    if (pointer === 0) throw new RangeError("vesmarin: out of memory");
    this.pointers.push(pointer);
    return pointer;
  }
  release() {
    for (const pointer of this.pointers) core._free(pointer);
  }
}

// The failure record order_calls.cpp fills: position, message, length.
function readFailure(failure) {
  const words = new Uint32Array(core.HEAPU8.buffer, failure, 3);
  const [position, message, length] = words;
  const text = message ? decoder.decode(core.HEAPU8.subarray(message, message + length)) : "";
  if (message) core._free(message);
  return { position, text };
}

// Throws the error of a call that returned `status`; `nameAt` gives the name
// at a position the module reported.
function raise(status, failure, nameAt) {
  const { position, text } = readFailure(failure);
  if (status === CONVERT_ERROR) throw new ConvertError(text, nameAt(position), position);
  if (status === NO_MEMORY) throw new RangeError("vesmarin: out of memory");
  throw new Error(`vesmarin: ${text}`);
}

function checkNames(names) {
  if (!Array.isArray(names)) throw new TypeError("vesmarin: names must be an array of strings");
  for (let k = 0; k < names.length; ++k) {
    if (typeof names[k] !== "string") {
      throw new TypeError(`vesmarin: the name at ${k} is a ${typeof names[k]}, not a string`);
    }
  }
}

// Writes `names` to the module as UTF-8, each followed by one separator
// byte; returns the buffer and the end offsets. Joined at NUL and split in
// the module, unless a name holds a NUL itself: then one name at a time.
function writeNames(names, allocation) {
  const count = names.length;
  const ends = allocation.take(4 * count);
  const joined = encoder.encode(names.join("\0"));
  let bytes = allocation.take(joined.length + 1);
  core.HEAPU8.set(joined, bytes);
  if (core._vesmarin_js_split(bytes, joined.length, ends, count) === count) return { bytes, ends };
  const encoded = names.map((name) => encoder.encode(name));
  const size = encoded.reduce((sum, name) => sum + name.length + 1, 0);
  bytes = allocation.take(size);
  const heap = core.HEAPU8;
  const endWords = new Uint32Array(heap.buffer, ends, count);
  let at = 0;
  encoded.forEach((name, k) => {
    heap.set(name, bytes + at);
    at += name.length;
    endWords[k] = at;
    at += 1;
  });
  return { bytes, ends };
}

// One name in the module's memory: its pointer and length.
function writeName(name, allocation) {
  if (typeof name !== "string") throw new TypeError(`vesmarin: a name is a string, not a ${typeof name}`);
  const bytes = encoder.encode(name);
  const pointer = allocation.take(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  return [pointer, bytes.length];
}

function flagsOf({ stable = false, reverse = false, anyLength = false } = {}) {
  return (stable ? STABLE : 0) | (reverse ? REVERSE : 0) | (anyLength ? ANY_LENGTH : 0);
}

// Each name's rank in the collation: 0 for the names that order first, one
// more for each next group of names that compare equal.
function collationRanks(names, locale) {
  const collator = new Intl.Collator(locale, { usage: "sort", sensitivity: "accent" });
  const distinct = [...new Set(names)].sort(collator.compare);
  const rankOf = new Map();
  let rank = 0;
  distinct.forEach((name, k) => {
    if (k > 0 && collator.compare(distinct[k - 1], name) !== 0) ++rank;
    rankOf.set(name, rank);
  });
  return names.map((name) => rankOf.get(name));
}

// The input positions of `names` in the order asked for.
function orderOf(names, order, locale, flags) {
  const count = names.length;
  const allocation = new Allocation();
  try {
    const positions = allocation.take(4 * count);
    const failure = allocation.take(12);
    let status;
    if (order === "natural") {
      const { bytes, ends } = writeNames(names, allocation);
      status = core._vesmarin_js_natural_order(bytes, ends, count, flags, positions, failure);
    } else {
      const ranks = collationRanks(names, locale);
      const rankWords = allocation.take(4 * count);
      new Uint32Array(core.HEAPU8.buffer, rankWords, count).set(ranks);
      status = core._vesmarin_js_rank_order(rankWords, count, flags, positions, failure);
    }
    if (status !== 0) raise(status, failure, (k) => names[k]);
    return new Uint32Array(core.HEAPU8.buffer, positions, count).slice();
  } finally {
    allocation.release();
  }
}

// `names` in vesmarin-sort's order, as a new array: order "natural" (the
// default) or "collation" (Intl.Collator's for `locale`, letter case
// ignored, accents kept), with the tool's --reverse, --stable and
// --any-length; names that compare equal come out where the tool puts them.
export function sort(names, options = {}) {
  const { order = "natural", locale = undefined } = options;
  if (order !== "natural" && order !== "collation") {
    throw new RangeError(`vesmarin: order must be "natural" or "collation", not "${order}"`);
  }
  checkNames(names);
  const positions = orderOf(names, order, locale, flagsOf(options));
  const sorted = new Array(positions.length);
  for (let k = 0; k < positions.length; ++k) sorted[k] = names[positions[k]];
  return sorted;
}

// Memory kept for naturalCompare, which a sort calls for every pair: its
// failure record, result and both names, grown as names need.
let scratch = 0;
let scratchSize = 0;
function scratchFor(bytes) {
  if (bytes > scratchSize) {
    if (scratch) core._free(scratch);
    scratchSize = 0;
    const size = Math.max(bytes, 1024);
    scratch = core._malloc(size);
    if (scratch === 0) throw new RangeError("vesmarin: out of memory");
    scratchSize = size;
  }
  return scratch;
}

// -1, 0 or 1 as `a` orders before, with or after `b` in the natural order;
// a ConvertError for a first number above 2147483647 (index 0 for `a`, 1 for
// `b`) unless anyLength.
export function naturalCompare(a, b, options = {}) {
  if (typeof a !== "string" || typeof b !== "string") {
    throw new TypeError(`vesmarin: names are strings, not ${typeof a} and ${typeof b}`);
  }
  // UTF-8 takes at most 3 bytes for each UTF-16 code unit.
  const failure = scratchFor(16 + 3 * (a.length + b.length));
  const result = failure + 12;
  const first = failure + 16;
  const heap = core.HEAPU8;
  const firstSize = encoder.encodeInto(a, heap.subarray(first, first + 3 * a.length)).written;
  const second = first + firstSize;
  const secondSize = encoder.encodeInto(b, heap.subarray(second, second + 3 * b.length)).written;
  const flags = options.anyLength ? ANY_LENGTH : 0;
  const status = core._vesmarin_js_compare(first, firstSize, second, secondSize, flags, result, failure);
  if (status !== 0) raise(status, failure, (k) => (k === 0 ? a : b));
  return core.HEAP32[result >> 2];
}

// The natural order's key of `name` (format 1 of docs/sort-key.md): keys
// compared byte by byte order as the names do. A ConvertError for a first
// number above 2147483647 unless anyLength.
export function naturalKey(name, options = {}) {
  const allocation = new Allocation();
  try {
    const [pointer, size] = writeName(name, allocation);
    const key = allocation.take(2 * size + 10);
    const length = allocation.take(4);
    const failure = allocation.take(12);
    const flags = flagsOf({ anyLength: options.anyLength });
    const status = core._vesmarin_js_natural_key(pointer, size, flags, key, length, failure);
    if (status !== 0) raise(status, failure, () => name);
    const keyLength = new Uint32Array(core.HEAPU8.buffer, length, 1)[0];
    return core.HEAPU8.slice(key, key + keyLength);
  } finally {
    allocation.release();
  }
}
