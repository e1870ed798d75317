// The start-up trace's page side: a script that reports when the main page's
// navigation started, its DOMContentLoaded and load events and the first
// frame with both dashboard panels (the `talvio:panels-drawn` mark), and the
// reading of its reports. Only given to the main view while tracing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvio::platform {

inline constexpr std::string_view kTraceChannel = "talvioTrace";

const std::string& page_trace_script();

struct PageTracePoint {
  std::string name;
  double epoch_ms;  // wall clock, as the page measures
};

// A report from the page, or nothing for any other message: only the known
// points with a finite time are read.
std::optional<PageTracePoint> parse_page_trace(std::string_view message);

}  // namespace talvio::platform
