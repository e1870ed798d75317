// A desktop notification server on the tests' session bus (the test build's
// talvio_fake_notifier): what the program sends to the desktop, as the
// desktop receives it, and a notice's button pressed as a person would.
"use strict";

const { spawn, execFile } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");
const { promisify } = require("node:util");

const PROGRAM = process.env.TALVIO_FAKE_NOTIFIER ||
  path.join(path.dirname(process.env.TALVIO_BINARY || "."), "talvio_fake_notifier");

async function startNotifier(folder) {
  const log = path.join(folder, "notices.jsonl");
  fs.writeFileSync(log, "");
  const child = spawn(PROGRAM, [log], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`the fake notifier ended (${code})`)));
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (text) => text.includes("ready") && resolve());
  });
  return {
    // Every notice received so far: {id, app, summary, body, actions: [key, label, …]}.
    notices: () => fs.readFileSync(log, "utf8").split("\n").filter(Boolean).map((line) => JSON.parse(line)),
    // Presses the button labelled `label` on notice `notice`.
    press: async (notice, label) => {
      const at = notice.actions.findIndex((entry, i) => i % 2 === 1 && entry === label);
      if (at < 0) throw new Error(`no button "${label}" on ${JSON.stringify(notice)}`);
      await promisify(execFile)("gdbus", ["call", "--session", "--dest", "org.freedesktop.Notifications",
        "--object-path", "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.PressButton",
        String(notice.id), notice.actions[at - 1]]);
    },
    close: () => new Promise((resolve) => {
      if (child.exitCode !== null) return resolve();
      child.removeAllListeners("exit");
      child.once("exit", resolve);
      child.kill();
    }),
  };
}

module.exports = { startNotifier };
