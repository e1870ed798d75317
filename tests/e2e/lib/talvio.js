// Starts the real program with its test socket and talks to it: one JSON
// request per line, one reply per line.
"use strict";

const { spawn } = require("node:child_process");
const fs = require("node:fs");
const net = require("node:net");
const os = require("node:os");
const path = require("node:path");

const { proxyEnvironment, startRecordingProxy } = require("./proxy");

const BINARY = process.env.TALVIO_BINARY;

// Polls `check` until it returns a truthy value; fails after `timeout` ms.
async function waitFor(check, { timeout = 20000, interval = 50, what = "condition" } = {}) {
  const deadline = Date.now() + timeout;
  let lastError;
  for (;;) {
    try {
      const value = await check();
      if (value) return value;
    } catch (error) {
      lastError = error;
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}` + (lastError ? `: ${lastError.message}` : ""));
    }
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
}

function connect(socketPath) {
  return new Promise((resolve, reject) => {
    const socket = net.createConnection(socketPath);
    socket.once("connect", () => resolve(socket));
    socket.once("error", reject);
  });
}

class Talvio {
  constructor(child, socket, folder, proxy) {
    this.child = child;
    this.socket = socket;
    this.folder = folder;
    this.proxy = proxy;
    this.dataHome = path.join(folder, "data");
    this.pending = [];
    this.buffer = "";
    this.stderr = "";
    this.exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
    socket.setEncoding("utf8");
    socket.on("data", (chunk) => this.receive(chunk));
    socket.on("error", () => {});
    socket.on("close", () => {
      for (const { reject } of this.pending.splice(0)) reject(this.goneError("test socket closed"));
    });
  }

  // A program that ended answers nothing more: say so, with the end of what it printed.
  goneError(what) {
    const end = this.child.signalCode || (this.child.exitCode !== null ? `exit ${this.child.exitCode}` : "running");
    return new Error(`${what} (the program: ${end}); its last output:\n${this.stderr.slice(-4000)}`);
  }

  receive(chunk) {
    this.buffer += chunk;
    let newline;
    while ((newline = this.buffer.indexOf("\n")) >= 0) {
      const line = this.buffer.slice(0, newline);
      this.buffer = this.buffer.slice(newline + 1);
      const waiter = this.pending.shift();
      if (waiter) waiter.resolve(JSON.parse(line));
    }
  }

  // The raw reply: {ok, value} or {ok: false, error}.
  send(request) {
    return new Promise((resolve, reject) => {
      // Written to a closed socket, the request would wait for ever.
      if (this.socket.destroyed || !this.socket.writable) {
        reject(this.goneError(`${request.op}: the test socket is closed`));
        return;
      }
      this.pending.push({ resolve, reject });
      this.socket.write(JSON.stringify(request) + "\n");
    });
  }

  // The value of a request that must succeed.
  async request(request) {
    const reply = await this.send(request);
    if (!reply.ok) throw new Error(`${request.op} failed: ${reply.error}`);
    return reply.value;
  }

  windows() {
    return this.request({ op: "windows" });
  }

  async window(label) {
    return (await this.windows()).find((w) => w.label === label);
  }

  views(window) {
    return this.request({ op: "views", window });
  }

  // Runs `js` as the body of an async function in view `view`.
  eval(view, js) {
    return this.request({ op: "eval", view, js });
  }

  // Calls a command from the page in view `view`; gives back {ok} or {rejected}.
  invoke(view, name, args = {}) {
    return this.eval(view, `
      try { return { ok: await window.__TALVIO__.core.invoke(${JSON.stringify(name)}, ${JSON.stringify(args)}) }; }
      catch (e) { return { rejected: e }; }`);
  }

  // Runs `js` in view `view` until `accept(value)` holds, and gives that value.
  // A page shows what the program answers a moment after the program has it
  // (it reads again on news of its own), so a check of what it shows waits.
  async shown(view, js, accept, what) {
    let value;
    try {
      await waitFor(async () => accept(value = await this.eval(view, js)), { what });
    } catch (error) {
      throw new Error(`${error.message}; it showed ${JSON.stringify(value)}`);
    }
    return value;
  }

  act(label, action, extra = {}) {
    return this.request({ op: "window", label, action, ...extra });
  }

  addView(window, label, target) {
    return this.request({ op: "add_view", window, label, ...target });
  }

  // Waits until view `view` has finished loading a page at `uriPrefix`.
  waitForPage(view, uriPrefix = "") {
    return waitFor(
      async () => (await this.eval(view, "return [document.readyState, location.href]")).every(
        (v, i) => (i === 0 ? v === "complete" : v.startsWith(uriPrefix))),
      { what: `page of ${view}` });
  }

  // Ends the program (quit, then a kill if it lingers), then every process it
  // started (the engine's web, network and helper processes outlive it for a
  // moment and keep writing into its folder), and only then removes the folder.
  async close() {
    const tree = new Set(processTree(this.child.pid));
    if (this.child.exitCode === null && this.child.signalCode === null) {
      this.send({ op: "quit" }).catch(() => {});
      const timer = setTimeout(() => this.child.kill("SIGKILL"), 5000);
      await this.exited;
      clearTimeout(timer);
    }
    this.socket.destroy();
    await endProcesses(tree, this.folder);
    fs.rmSync(this.folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    if (this.proxy) await this.proxy.close();
  }
}

// The parent of every process now running, read from /proc.
function parentsByPid() {
  const parents = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      // The command name may hold spaces and parentheses: the fields start after the last ")".
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      parents.set(Number(entry), Number(fields[1]));
    } catch {
      // The process ended while we looked.
    }
  }
  return parents;
}

// `roots` and every process below them.
function processTree(...roots) {
  const parents = parentsByPid();
  const tree = new Set(roots.filter((pid) => parents.has(pid)));
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.add(pid);
        grown = true;
      }
    }
  }
  return [...tree];
}

const alive = (pid) => fs.existsSync(`/proc/${pid}`) &&
  !/^State:\s+Z/m.test((() => { try { return fs.readFileSync(`/proc/${pid}/status`, "utf8"); } catch { return ""; } })());

// Processes whose environment names `marker` (a run's own folder): helpers
// started after the program's tree was last read carry it too.
function processesWithEnvironment(marker) {
  const found = [];
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry) || Number(entry) === process.pid) continue;
    try {
      if (fs.readFileSync(`/proc/${entry}/environ`, "latin1").includes(marker)) found.push(Number(entry));
    } catch {
      // Ended meanwhile, or not ours to read.
    }
  }
  return found;
}

// Waits (bounded) for what is left of `pids`, of anything they started since
// and of any process whose environment names `marker` (a run's own folder) to
// end. They get `grace` ms to finish on their own, so that a helper still
// writing a profile's files completes its write; what remains is killed.
async function endProcesses(pids, marker, { grace = 3000 } = {}) {
  const start = Date.now();
  for (;;) {
    const left = processTree(...pids, ...(marker ? processesWithEnvironment(marker) : [])).filter(alive);
    if (left.length === 0) return;
    for (const pid of left) pids.add(pid);
    const waited = Date.now() - start;
    if (waited > grace) {
      for (const pid of left) {
        try { process.kill(pid, "SIGKILL"); } catch { /* already gone */ }
      }
    }
    if (waited > grace + 10000) {
      console.error(`processes still running after the program ended: ${left.join(" ")}`);
      return;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// Starts Talvio with its own data folder; resolves once the socket answers.
// Outside requests go to a recording proxy that refuses them (`talvio.proxy`);
// `proxy: { direct: "" }` sends even 127.0.0.1 there. `env` wins over both.
// `binary`: another build than TALVIO_BINARY (a benchmark's "before").
// args: the program's arguments (a start that asks for something at once).
async function launch({ env = {}, proxy: proxyOptions = {}, binary = BINARY, args = [] } = {}) {
  if (!binary) throw new Error("TALVIO_BINARY is not set");
  const proxy = await startRecordingProxy();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "talvio-run-"));
  const socketPath = path.join(folder, "control.sock");
  const child = spawn(binary, args, {
    env: {
      ...process.env, ...proxyEnvironment(proxy, proxyOptions),
      XDG_DATA_HOME: path.join(folder, "data"), TALVIO_TEST_SOCKET: socketPath, ...env,
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  child.stderr.setEncoding("utf8");
  child.stderr.on("data", (chunk) => (stderr += chunk));
  let socket;
  try {
    socket = await waitFor(() => (child.exitCode === null ? connect(socketPath) : Promise.reject(new Error(stderr))),
                           { what: "the test socket" });
  } catch (error) {
    await endProcesses(new Set(processTree(child.pid)), folder, { grace: 0 });
    fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    await proxy.close();
    throw error;
  }
  const talvio = new Talvio(child, socket, folder, proxy);
  Object.defineProperty(talvio, "stderr", { get: () => stderr });
  return talvio;
}

// Starts the program again on data folder `dataHome` with `args`, as a person
// would from a terminal, while a copy runs there; resolves with how it ended
// and what it printed.
function startAgain(dataHome, args = [], { binary = BINARY, env = {} } = {}) {
  const child = spawn(binary, args, {
    env: { ...process.env, XDG_DATA_HOME: dataHome, TALVIO_TEST_SOCKET: "", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const out = { stdout: "", stderr: "" };
  child.stdout.on("data", (chunk) => (out.stdout += chunk));
  child.stderr.on("data", (chunk) => (out.stderr += chunk));
  const timer = setTimeout(() => child.kill("SIGKILL"), 60000);
  return new Promise((resolve) => child.once("close", (code, signal) => {
    clearTimeout(timer);
    resolve({ code, signal, ...out });
  }));
}

module.exports = { launch, startAgain, waitFor, processTree, endProcesses };
