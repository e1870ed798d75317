#include "platform/page_api.h"

namespace talvio::platform {

const std::string& page_api_script() {
  // Captures the channel's postMessage before any page script runs, so a page
  // that replaces window.webkit later does not change where calls go. Replies
  // are JSON text; a rejection is the error string itself, not an Error.
  static const std::string script = R"JS((() => {
  "use strict";
  if (window.__TALVIO__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.talvio;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const errorText = (e) => (e && typeof e.message === "string" ? e.message : String(e));
  // Answers the program gave this page with it, each for the first call of
  // its command without arguments, and events to pass on once one is taken.
  const ahead = window.__TALVIO_AHEAD__;
  delete window.__TALVIO_AHEAD__;
  const answersAhead = new Map(ahead && typeof ahead === "object" ? Object.entries(ahead.answers || {}) : []);
  let eventsAhead = ahead && Array.isArray(ahead.events) ? ahead.events : [];

  function answerAhead(name, text) {
    if (text !== "" || !answersAhead.has(name)) return null;
    const reply = answersAhead.get(name);
    answersAhead.delete(name);
    const events = eventsAhead;
    eventsAhead = [];
    // After the page's own start-up script, which listens first.
    if (events.length) setTimeout(() => events.forEach(emit), 0);
    return reply;
  }

  function send(kind, name, args) {
    let text = "";
    try {
      if (args !== undefined && args !== null) text = JSON.stringify(args);
    } catch (e) {
      return Promise.reject(String(name) + ": arguments cannot be sent (" + errorText(e) + ")");
    }
    if (typeof text !== "string") text = "";
    let sent = kind === "command" ? answerAhead(String(name), text) : null;
    try {
      if (sent === null) sent = post({ kind: kind, name: String(name), args: text });
    } catch (e) {
      return Promise.reject(errorText(e));
    }
    return Promise.resolve(sent).then(
      (reply) => {
        const outcome = JSON.parse(reply);
        if (outcome.ok) return outcome.value;
        throw String(outcome.error);
      },
      (e) => { throw errorText(e); });
  }

  const invoke = (name, args) => send("command", name, args);
  const listeners = new Map();

  function listen(event, handler) {
    if (typeof handler !== "function") throw new TypeError("listen needs a function");
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const entry = (message) => handler(message);
    listeners.get(name).add(entry);
    return () => {
      const set = listeners.get(name);
      if (set) set.delete(entry);
    };
  }

  function emit(message) {
    const set = listeners.get(message.event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry({ event: message.event, payload: message.payload });
      } catch (e) {
        console.error(e);
      }
    }
  }

  const windowOps = Object.freeze({
    minimize: () => send("window", "minimize"),
    toggleMaximize: () => send("window", "toggle_maximize"),
    close: () => send("window", "close"),
    startDragging: () => send("window", "start_dragging"),
    isMaximized: () => send("window", "is_maximized"),
  });
  const api = Object.freeze({
    invoke: invoke,
    core: Object.freeze({ invoke: invoke }),
    event: Object.freeze({ listen: listen, __emit: emit }),
    window: windowOps,
  });
  Object.defineProperty(window, "__TALVIO__", { value: api, writable: false, configurable: false });
})();
)JS";
  return script;
}

std::string to_script_literal(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

std::string event_dispatch_script(std::string_view event, const nlohmann::json& payload) {
  OrderedJson message = {{"event", std::string(event)}, {"payload", payload}};
  return "window.__TALVIO__ && window.__TALVIO__.event.__emit(" + to_script_literal(message) + ");";
}

std::string answers_ahead_script(const std::vector<AnswerAhead>& answers, const std::vector<EventAhead>& events) {
  OrderedJson replies = OrderedJson::object();
  for (const auto& answer : answers) replies[answer.command] = reply_text(answer.ok, answer.value, answer.error);
  OrderedJson messages = OrderedJson::array();
  for (const auto& event : events) messages.push_back({{"event", event.name}, {"payload", event.payload}});
  const OrderedJson ahead = {{"answers", replies}, {"events", messages}};
  return "Object.defineProperty(window, \"__TALVIO_AHEAD__\", { value: " + to_script_literal(ahead) +
         ", configurable: true });";
}

std::string reply_text(bool ok, const OrderedJson& value, std::string_view error) {
  OrderedJson reply = ok ? OrderedJson{{"ok", true}, {"value", value}}
                         : OrderedJson{{"ok", false}, {"error", std::string(error)}};
  return to_script_literal(reply);
}

}  // namespace talvio::platform
