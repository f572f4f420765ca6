// The window as a web page: the editable list shows the window's names in
// the collation order at start, Custom Sort! puts them in the natural order
// into the right-hand list, and a first number above 2147483647 shows the
// window's error box. The orders are the npm package's (vesmarin/).
import { sort } from "./vesmarin/index.js";
import { explanation, sampleNames } from "./sample_names.js";

// The lines of `text` as the window's string list reads them: CR LF, a lone
// CR and a lone LF each end a line, the last line needs no end, and a NUL
// ends the text.
export function linesOf(text) {
  const nul = text.indexOf("\0");
  if (nul >= 0) text = text.slice(0, nul);
  if (text === "") return [];
  const lines = text.split(/\r\n|\r|\n/);
  if (/[\r\n]$/.test(text)) lines.pop();
  return lines;
}

// The error box's text as the window words it: the message with a period
// unless it ends in punctuation, lines longer than 120 characters cut in
// the middle and more than 12 lines to their first and last 5.
function reportText(message) {
  return message !== "" && message.codePointAt(message.length - 1) > 0x2e ? `${message}.` : message;
}
function visibleText(text) {
  let lines = text.split("\n");
  if (lines.length > 12) lines = [...lines.slice(0, 5), "\u2026", ...lines.slice(-5)];
  return lines.map((line) => (line.length <= 120 ? line : `${line.slice(0, 59)}\u2026${line.slice(-59)}`)).join("\n");
}

function showError(message) {
  const text = reportText(message);
  const visible = visibleText(text);
  document.getElementById("ErrorText").textContent = visible;
  const details = document.getElementById("ErrorDetails");
  details.hidden = visible === text;
  document.getElementById("ErrorDetailText").textContent = visible === text ? "" : text;
  document.getElementById("ErrorBox").showModal();
}

function customSort() {
  const memo2 = document.getElementById("Memo2");
  const memo3 = document.getElementById("Memo3");
  try {
    memo3.value = sort(linesOf(memo2.value), { order: "natural" }).join("\n");
  } catch (error) {
    showError(error.message);
  }
}

function start() {
  document.getElementById("Memo1").value = explanation;
  document.getElementById("Memo2").value = sort(linesOf(sampleNames), { order: "collation" }).join("\n");
  document.getElementById("Button1").addEventListener("click", customSort);
  // Focus starts in the explanation, at its first line, as in the window.
  const memo1 = document.getElementById("Memo1");
  memo1.focus();
  memo1.setSelectionRange(0, 0);
  memo1.scrollTop = 0;
  performance.mark("vesmarin-lists-shown");
  document.body.dataset.ready = "true";
}

start();
