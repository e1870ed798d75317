// The engine's helper processes of one running program, read from /proc:
// its web processes (one per site tab, one shared by the local pages) and its
// network processes (one per web profile in use).
"use strict";

const fs = require("node:fs");
const { processTree } = require("./talvio");

function programOf(pid) {
  try {
    // argv[0]: the program itself, not the sandbox launcher that names it.
    return fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0")[0];
  } catch {
    return "";
  }
}

const running = (pid) => {
  try {
    return !/^State:\s+Z/m.test(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
  } catch {
    return false;
  }
};

// { web: [pid…], network: [pid…] } below `rootPid`.
function engineProcesses(rootPid) {
  const out = { web: [], network: [] };
  for (const pid of processTree(rootPid)) {
    const program = programOf(pid);
    if (!running(pid)) continue;
    if (program.endsWith("/WebKitWebProcess")) out.web.push(pid);
    else if (program.endsWith("/WebKitNetworkProcess")) out.network.push(pid);
  }
  return out;
}

// The processes of `after` that `before` did not have, by kind.
function started(before, after) {
  return {
    web: after.web.filter((pid) => !before.web.includes(pid)),
    network: after.network.filter((pid) => !before.network.includes(pid)),
  };
}

module.exports = { engineProcesses, started, running };
