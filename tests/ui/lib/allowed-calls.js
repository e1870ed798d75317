'use strict';
// The calls each page may make, as the program's command table says:
// allowed-calls.json is written by talvio_page_contract and checked against
// the permission table by the unit tests. Window operations are named as the
// fake bridge records them ("window.toggleMaximize").

const CALLS = require('./allowed-calls.json');

const bridgeName = (op) => 'window.' + op.replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());

// page: "dashboard", "panel" or "top bar".
function allowedCalls(page) {
  const { commands, windowOperations } = CALLS[page];
  return new Set([...commands, ...windowOperations.map(bridgeName)]);
}

module.exports = { allowedCalls };
