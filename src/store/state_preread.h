// The state file read ahead at start, on a thread of its own while the
// pages' web process comes up, so that the first store_read is answered from
// memory. The answer is still the file's current text: the text read ahead is
// given only while the file is the very version it was read from (same file,
// size and change times; the file is held open meanwhile, so a replaced file
// cannot come back under the same number), and only once.
// A file that is not app state is kept aside there and then, as the first
// write would keep it, and the answer is that there is no file: no page is
// handed megabytes it cannot use, and the file is not lost.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "common/result.h"

namespace talvio::store {

class StatePreread {
 public:
  // Reads <store_dir>/app_state.json as store_read does, errors included.
  using Reader = std::function<Result<std::string>(const std::filesystem::path& store_dir)>;

  struct Version;
  // Keeps the file read (`text`, while still at `version`) aside when it is
  // not app state and removes it; the name it was kept under, or nothing.
  using SetAside = std::function<std::optional<std::string>(const std::filesystem::path& store_dir,
                                                           const std::string& text, const Version& version)>;

  explicit StatePreread(Reader read, SetAside set_aside = {});
  ~StatePreread();
  StatePreread(const StatePreread&) = delete;
  StatePreread& operator=(const StatePreread&) = delete;

  // Starts reading; false when there is no thread to read on (or a read was
  // started before).
  bool start(const std::filesystem::path& store_dir);

  // Waits for the read to end; then what store_read would answer now, when
  // the read ahead was of `store_dir` and the file is still the version it read.
  // Nothing when it no longer holds, was given before, or was never started.
  std::optional<Result<std::string>> take(const std::filesystem::path& store_dir);

  // Waits for the read to end; then the name an unusable file was kept under,
  // once, or "".
  std::string take_kept_aside();

  // One version of the file: which file, how long, when last changed.
  struct Version {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Version& other) const;
  };

 private:
  void read_ahead();
  bool set_aside(const std::filesystem::path& file, const std::string& text, const Version& version);

  Reader read_;
  SetAside set_aside_;
  std::mutex mutex_;
  std::thread thread_;
  std::filesystem::path store_dir_;
  bool started_ = false;
  int pinned_fd_ = -1;  // keeps the version read from being reused while held
  std::optional<Version> version_;
  std::optional<Result<std::string>> text_;
  std::string kept_aside_;
};

// The program's: reads as the process-wide store does.
StatePreread& process_state_preread();

}  // namespace talvio::store
