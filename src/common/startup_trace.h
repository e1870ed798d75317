// Start-up trace. With TALVIO_TRACE_STARTUP=1 in the environment every point
// of a start prints one line on stderr, the first time it is reached:
//   talvio: startup <monotonic ms> <point>
// Any other value, or none, prints nothing. The times are CLOCK_MONOTONIC in
// milliseconds, the clock a benchmark that starts the program can read too.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace talvio {

class StartupTrace {
 public:
  using Sink = std::function<void(const std::string& line)>;

  StartupTrace(bool enabled, Sink sink);

  bool enabled() const { return enabled_; }
  // The point, now; later calls with the same name print nothing.
  void point(std::string_view name);
  // The point at a moment measured elsewhere, in monotonic milliseconds.
  void point_at(std::string_view name, double monotonic_ms);

 private:
  const bool enabled_;
  Sink sink_;
  std::mutex mutex_;
  std::set<std::string, std::less<>> seen_;
};

// Only the exact value "1" switches the trace on.
bool startup_trace_requested(const char* value);

// The process-wide trace: switched by the environment, printing to stderr.
StartupTrace& startup_trace();

std::string startup_trace_line(std::string_view name, double monotonic_ms);

double monotonic_ms();
// A wall-clock time in milliseconds since the epoch (as pages measure time)
// on the monotonic clock.
double monotonic_from_epoch_ms(double epoch_ms);
// When this process was started, on the monotonic clock; the kernel records
// it in clock ticks (10 ms).
std::optional<double> process_start_monotonic_ms();

}  // namespace talvio
