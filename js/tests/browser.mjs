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

// A DevTools session over Chromium's pipe (--remote-debugging-pipe: commands
// on its fd 3, replies on its fd 4, each a JSON message ending in a NUL),
// attached to the first page: send(method, params) resolves to the result.
export async function withDevTools(url, use) {
  const chromium = process.env.VESMARIN_CHROMIUM;
  if (!chromium) throw new Error("chromium not found (Debian package chromium)");
  const profile = mkdtempSync(path.join(tmpdir(), "vesmarin-chromium-"));
  const child = spawn(chromium, chromiumArguments(profile, ["--remote-debugging-pipe", "--window-size=968,685", url]), {
    stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"],
    detached: true,
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const pending = new Map();
  let next = 1;
  let buffer = "";
  child.stdio[4].on("data", (chunk) => {
    buffer += chunk.toString("utf8");
    let end;
    while ((end = buffer.indexOf("\0")) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      const waiter = pending.get(message.id);
      if (!waiter) continue;
      pending.delete(message.id);
      if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.resolve(message.result);
    }
  });
  const call = (method, params = {}, sessionId = undefined) =>
    new Promise((resolve, reject) => {
      const id = next++;
      pending.set(id, { resolve, reject, method });
      child.stdio[3].write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    });
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("chromium's DevTools session took over 90 s")), 90000);
  });
  try {
    const session = async () => {
      let page;
      for (let tries = 0; !page && tries < 100; ++tries) {
        const { targetInfos } = await call("Target.getTargets");
        page = targetInfos.find((target) => target.type === "page");
        if (!page) await new Promise((resolve) => setTimeout(resolve, 50));
      }
      if (!page) throw new Error("chromium opened no page");
      const { sessionId } = await call("Target.attachToTarget", { targetId: page.targetId, flatten: true });
      return use((method, params) => call(method, params, sessionId));
    };
    return await Promise.race([session(), timeout]);
  } finally {
    clearTimeout(timer);
    signalGroup(child.pid, "SIGTERM");
    await exited;
    await groupGone(child.pid);
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
}
