"use strict";
const fs = require("node:fs");
const path = require("node:path");

// Whether a file under `folder` holds `text` (stored as UTF-8 or UTF-16).
function storedOnDisk(folder, text) {
  const needles = [Buffer.from(text, "utf8"), Buffer.from(text, "utf16le")];
  const files = fs.existsSync(folder) ? fs.readdirSync(folder, { recursive: true }) : [];
  return files.some((name) => {
    try {
      const data = fs.readFileSync(path.join(folder, name));
      return needles.some((needle) => data.includes(needle));
    } catch {
      return false;  // a folder, or a file that went meanwhile
    }
  });
}

module.exports = { storedOnDisk };
