#include "platform/page_trace.h"

#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

namespace talvio::platform {

const std::string& page_trace_script() {
  // Times go out as wall-clock milliseconds (timeOrigin + offset), which the
  // native side maps onto its monotonic clock.
  static const std::string script = R"JS((() => {
  "use strict";
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.talvioTrace;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const send = (point, sinceOrigin) => post(JSON.stringify({ point: point, t: performance.timeOrigin + sinceOrigin }));
  send("navigation start", 0);
  document.addEventListener("DOMContentLoaded", () => send("DOMContentLoaded", performance.now()), { once: true });
  window.addEventListener("load", () => send("load event", performance.now()), { once: true });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      if (entry.name === "talvio:panels-drawn") send("both panels drawn", entry.startTime);
    }
  }).observe({ type: "mark", buffered: true });
})();
)JS";
  return script;
}

std::optional<PageTracePoint> parse_page_trace(std::string_view message) {
  static constexpr std::array<std::string_view, 4> kPoints = {"navigation start", "DOMContentLoaded", "load event",
                                                              "both panels drawn"};
  auto parsed = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return std::nullopt;
  auto point = parsed.find("point");
  auto time = parsed.find("t");
  if (point == parsed.end() || time == parsed.end() || !point->is_string() || !time->is_number()) return std::nullopt;
  const auto name = point->get<std::string>();
  const double epoch_ms = time->get<double>();
  if (!std::isfinite(epoch_ms)) return std::nullopt;
  for (auto known : kPoints) {
    if (name == known) return PageTracePoint{name, epoch_ms};
  }
  return std::nullopt;
}

}  // namespace talvio::platform
