// Headless Chromium (Debian's chromium) against the page, served on
// loopback by the test itself: a static server of the page's folder that
// also takes the result a check script posts, and a browser of a new empty
// profile that is ended, and its profile removed, at the end.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
};

// Serves `root` on 127.0.0.1; `extra` maps paths to [type, body] served
// beside it. Resolves to { url, results, close } where results() waits for
// the next JSON body posted to /result.
export async function servePage(root, extra = {}) {
  const waiting = [];
  const posted = [];
  const server = createServer((request, response) => {
    const url = new URL(request.url, "http://127.0.0.1");
    if (request.method === "POST" && url.pathname === "/result") {
      let body = "";
      request.on("data", (chunk) => (body += chunk));
      request.on("end", () => {
        response.end("ok");
        const value = JSON.parse(body);
        if (waiting.length) waiting.shift()(value);
        else posted.push(value);
      });
      return;
    }
    if (extra[url.pathname]) {
      const [type, body] = extra[url.pathname];
      response.writeHead(200, { "content-type": type });
      response.end(body);
      return;
    }
    const file = path.join(root, path.normalize(url.pathname === "/" ? "/index.html" : url.pathname));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = readFileSync(file);
      response.writeHead(200, { "content-type": TYPES[path.extname(file)] ?? "application/octet-stream" });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    results: () => (posted.length ? Promise.resolve(posted.shift()) : new Promise((resolve) => waiting.push(resolve))),
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// The flags of a quiet headless run with a profile of its own.
function chromiumArguments(profile, extra) {
  return [
    "--headless",
    "--disable-gpu",
    "--disable-quic",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--lang=en-US",
    `--user-data-dir=${profile}`,
    ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
    ...extra,
  ];
}

function signalGroup(pid, signal) {
  try {
    process.kill(-pid, signal);
    return true;
  } catch {
    return false; // the group has ended
  }
}

// Waits up to 5 s for the processes of the group to end, then kills them.
async function groupGone(pid) {
  for (let waited = 0; waited < 5000; waited += 100) {
    if (!signalGroup(pid, 0)) return;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  signalGroup(pid, "SIGKILL");
}

// Runs Chromium with `extra` arguments until `until` settles (or, without
// it, until Chromium exits by itself), then ends it and removes its profile.
export async function withChromium(extra, until) {
  const chromium = process.env.VESMARIN_CHROMIUM;
  if (!chromium) throw new Error("chromium not found (Debian package chromium)");
  const profile = mkdtempSync(path.join(tmpdir(), "vesmarin-chromium-"));
  // A process group of its own, so that its helper processes end with it.
  const child = spawn(chromium, chromiumArguments(profile, extra), {
    stdio: ["ignore", "ignore", "pipe"],
    detached: true,
  });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`chromium gave no result in 90 s:\n${stderr.slice(-2000)}`)), 90000);
  });
  try {
    return await Promise.race([until ?? exited, timeout]);
  } finally {
    clearTimeout(timer);
    signalGroup(child.pid, "SIGTERM");
    await exited;
    await groupGone(child.pid);
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}
