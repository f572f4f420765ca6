// Both orders of file names: vesmarin-sort's engine on WebAssembly.

/** The version of the natural order's key format (docs/sort-key.md). */
export const KEY_FORMAT: 1;

/** A first number above 2147483647, with the tool's message. */
export class ConvertError extends RangeError {
  readonly name: "ConvertError";
  /** The name whose first number does not fit. */
  readonly input: string;
  /** Its position among the names (for naturalCompare: 0 or 1). */
  readonly index: number;
}

export interface SortOptions {
  /** "natural" (the default): the first number counts by its value; "collation": Intl.Collator's order, letter case ignored. */
  order?: "natural" | "collation";
  /** The tool's --reverse. */
  reverse?: boolean;
  /** The tool's --stable: names that compare equal keep their input order. */
  stable?: boolean;
  /** The collation order's locale (BCP 47); the runtime's default when not given. */
  locale?: string | string[];
  /** The tool's --any-length: a first number of any length never fails. */
  anyLength?: boolean;
}

export interface NumberOptions {
  /** A first number of any length compares by its value instead of failing above 2147483647. */
  anyLength?: boolean;
}

/** The names in vesmarin-sort's order, as a new array, ties where the tool puts them. */
export function sort(names: readonly string[], options?: SortOptions): string[];

/** -1, 0 or 1 as `a` orders before, with or after `b` in the natural order. */
export function naturalCompare(a: string, b: string, options?: NumberOptions): -1 | 0 | 1;

/** The natural order's byte key (format 1): keys compared byte by byte order as the names. */
export function naturalKey(name: string, options?: NumberOptions): Uint8Array;
