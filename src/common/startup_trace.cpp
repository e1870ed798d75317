#include "common/startup_trace.h"

#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talvio {
namespace {

double clock_ms(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

StartupTrace::StartupTrace(bool enabled, Sink sink) : enabled_(enabled), sink_(std::move(sink)) {}

void StartupTrace::point(std::string_view name) {
  if (enabled_) point_at(name, monotonic_ms());
}

void StartupTrace::point_at(std::string_view name, double monotonic_ms) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (seen_.find(name) != seen_.end()) return;
  seen_.emplace(name);
  sink_(startup_trace_line(name, monotonic_ms));
}

bool startup_trace_requested(const char* value) { return value && std::strcmp(value, "1") == 0; }

StartupTrace& startup_trace() {
  static StartupTrace trace(startup_trace_requested(std::getenv("TALVIO_TRACE_STARTUP")),
                            [](const std::string& line) {
                              std::fputs(line.c_str(), stderr);
                              std::fflush(stderr);
                            });
  return trace;
}

std::string startup_trace_line(std::string_view name, double monotonic_ms) {
  char time[32];
  std::snprintf(time, sizeof time, "%.3f", monotonic_ms);
  return "talvio: startup " + std::string(time) + " " + std::string(name) + "\n";
}

double monotonic_ms() { return clock_ms(CLOCK_MONOTONIC); }

double monotonic_from_epoch_ms(double epoch_ms) {
  // Both clocks read back to back; the pair gives their offset to well under a millisecond.
  const double monotonic = clock_ms(CLOCK_MONOTONIC);
  const double realtime = clock_ms(CLOCK_REALTIME);
  return epoch_ms - realtime + monotonic;
}

std::optional<double> process_start_monotonic_ms() {
  std::ifstream file("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name may hold spaces and parentheses: fields start after the last ")".
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  // After the name: state is field 3 of the whole line, starttime field 22.
  for (int index = 3; index <= 22 && fields >> field; ++index) {
    if (index < 22) continue;
    const long ticks_per_second = sysconf(_SC_CLK_TCK);
    if (ticks_per_second <= 0) return std::nullopt;
    const double started_after_boot = std::strtod(field.c_str(), nullptr) * 1000.0 / ticks_per_second;
    // The kernel counts it on the boot-time clock, which also runs during suspend.
    return clock_ms(CLOCK_MONOTONIC) - (clock_ms(CLOCK_BOOTTIME) - started_after_boot);
  }
  return std::nullopt;
}

}  // namespace talvio
