#include "store/state_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>
#include <utility>

#include "store/app_state_shape.h"
#include "store/kept_copies.h"
#include "store/utf8.h"

namespace talvio::store {

namespace fs = std::filesystem;

namespace {

// nullopt when the file does not exist; errno is then ENOENT.
std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino),
                      static_cast<unsigned long long>(info.st_size),
                      static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec};
}

bool is_app_state_text(const std::string& text) {
  return !first_invalid_utf8(text) && check_app_state_text(text).ok();
}

}  // namespace

StateStore::StateStore(FileOps& ops) : ops_(ops) {}

void StateStore::set_clock(Clock clock) {
  std::lock_guard lock(settings_mutex_);
  clock_ = clock ? std::move(clock) : Clock(system_now);
}

void StateStore::set_backup_rules(const BackupRules& rules) {
  std::lock_guard lock(settings_mutex_);
  rules_ = rules;
}

TimePoint StateStore::now() {
  std::lock_guard lock(settings_mutex_);
  return clock_();
}

// No lock: the state file is only ever replaced whole by a rename, so a read
// sees the old or the new document, never a mixture.
Result<std::string> StateStore::read(const fs::path& store_dir) const {
  try {
    const fs::path state = store_dir / kStateFileName;
    auto text = read_whole_file(state);
    if (!text) return fail(text.error());
    if (!text->has_value()) return std::string();
    if (auto bad = first_invalid_utf8(**text)) {
      return fail(state.string() + " is not valid UTF-8 text (invalid byte at offset " +
                  std::to_string(*bad) + ")");
    }
    return std::move(**text);
  } catch (const std::exception& e) {
    return fail(std::string("store_read failed: ") + e.what());
  }
}

Result<WriteReport> StateStore::write(const fs::path& store_dir, const std::string& contents,
                                      const std::optional<std::string>& expected) {
  try {
    if (auto shape = check_app_state_text(contents); !shape) return fail(shape.error());
    std::error_code ec;
    const bool created = fs::create_directories(store_dir, ec);
    if (ec) return fail("could not create " + store_dir.string() + ": " + ec.message());
    // A new folder's own entry must reach the disk too, or a power cut could
    // take the first state file with it. Best effort: the write reports its own flush.
    if (created) (void)ops_.sync_directory(store_dir.parent_path());
    return write_locked(store_dir, contents, expected);
  } catch (const std::exception& e) {
    // Nothing throws through to the caller; an exception that left the write
    // lock has marked it broken on the way out.
    return fail(std::string("store_write failed: ") + e.what());
  }
}

Result<WriteReport> StateStore::write_locked(const fs::path& store_dir, const std::string& contents,
                                             const std::optional<std::string>& expected) {
  auto guard = write_lock_.lock();
  if (!guard) return fail(guard.error());
  const fs::path state = store_dir / kStateFileName;
  std::optional<std::string> current_text;
  if (expected) {
    // Compared under the lock, so no other write can slip in between.
    auto current = read_whole_file(state);
    if (!current) return fail(current.error());
    if (current->value_or(std::string()) != *expected) return fail(kChangedRefusal);
    current_text = std::move(*current);
  }
  // A save of exactly what the file holds (a page that loaded and saved
  // unchanged) writes nothing: no flush, and no backup that would push an
  // earlier, different version out of the newest kept.
  if (holds_already(state, contents, current_text)) return WriteReport{};
  auto current = inspect_current(state, std::move(current_text));
  if (!current) return fail(current.error());
  auto pending = PendingFile::write(ops_, state, contents, store_dir / kTempFileName);
  if (!pending) return fail(pending.error());
  // Kept only once the new version is safely written, so that failing writes
  // (a full disk) do not crowd older versions out of the backups.
  WriteReport report;
  if (Status kept = keep_current(store_dir, *current, report); !kept) return fail(kept.error());
  std::string folder_problem;
  if (Status replaced = pending->commit(&folder_problem); !replaced) return fail(replaced.error());
  known_good_ = identity_of(state);
  // The new file is in place and is what every reader now sees; only whether
  // its name survives a power cut is unknown. Calling that a failed save
  // would make pages report, and retry, a save that landed.
  if (!folder_problem.empty()) std::fprintf(stderr, "talvio: the state file was saved, but %s\n", folder_problem.c_str());
  return report;
}

// Whether the state file holds exactly `contents`, byte for byte. Read only
// when the sizes match; what is read is left in `text` for the write to use.
bool StateStore::holds_already(const fs::path& state, const std::string& contents, std::optional<std::string>& text) {
  if (!text) {
    auto identity = identity_of(state);
    if (!identity || identity->size != contents.size()) return false;
    auto read = read_whole_file(state);
    if (!read || !read->has_value()) return false;
    text = std::move(**read);
  }
  return *text == contents;
}

Result<std::string> StateStore::set_aside_unusable(const fs::path& store_dir, const std::string& text,
                                                   const FileIdentity& read) {
  try {
    const bool app_state = is_app_state_text(text);
    auto guard = write_lock_.lock();
    if (!guard) return fail(guard.error());
    const fs::path state = store_dir / kStateFileName;
    // Under the lock no write can slip in; an edit by hand since the read is
    // left to the usual path.
    if (identity_of(state) != std::optional<FileIdentity>(read)) return fail("the state file changed since it was read");
    if (app_state) {
      // Checked now, so the first write need not read and check it again.
      known_good_ = read;
      return fail("the state file is app state");
    }
    auto kept = keep_broken(ops_, store_dir, now());
    if (!kept) return fail(kept.error());
    ops_.remove_file(state);
    if (Status synced = ops_.sync_directory(store_dir); !synced) {
      std::fprintf(stderr, "talvio: %s\n", synced.error().c_str());
    }
    std::fprintf(stderr, "talvio: the state file was not app state; kept it as %s\n", kept->c_str());
    return kept;
  } catch (const std::exception& e) {
    return fail(std::string("could not keep the state file aside: ") + e.what());
  }
}

// Whether a state file exists and is app state. The version this store wrote
// last is known to be; any other is read and checked.
Result<StateStore::Current> StateStore::inspect_current(const fs::path& state, std::optional<std::string> text) {
  Current current;
  current.identity = identity_of(state);
  if (!current.identity) {
    if (errno == ENOENT) return current;
    return fail(os_error_text("could not read", state, errno));
  }
  current.exists = true;
  if (known_good_ && *known_good_ == *current.identity) {
    current.app_state = true;
    return current;
  }
  if (!text) {
    auto read = read_whole_file(state);
    if (!read) return fail(read.error());
    if (!read->has_value()) return Current{};
    text = std::move(**read);
  }
  current.app_state = is_app_state_text(*text);
  if (current.app_state) known_good_ = current.identity;
  return current;
}

// A file that is not app state is kept aside, or the write is refused: it may
// be the only copy of the person's rows. An app state file becomes a backup;
// a backup that cannot be made is reported, but never stops the write, which
// carries the person's newest changes.
Status StateStore::keep_current(const fs::path& store_dir, const Current& current, WriteReport& report) {
  if (!current.exists) return {};
  if (!current.app_state) {
    auto kept = keep_broken(ops_, store_dir, now());
    if (!kept) {
      return fail("store_write refused: the state file is not app state and could not be kept aside (" +
                  kept.error() + ")");
    }
    std::fprintf(stderr, "talvio: the state file was not app state; kept it as %s\n", kept->c_str());
    report.broken_kept = *kept;
    return {};
  }
  BackupRules rules;
  {
    std::lock_guard lock(settings_mutex_);
    rules = rules_;
  }
  auto backup = keep_backup(ops_, store_dir, now(), rules);
  if (!backup) {
    std::fprintf(stderr, "talvio: no backup of the state file: %s\n", backup.error().c_str());
    report.backup_problem = backup.error();
  }
  return {};
}

Result<std::string> set_aside_unusable_state(const fs::path& store_dir, const std::string& text,
                                             const FileIdentity& read) {
  return process_state_store().set_aside_unusable(store_dir, text, read);
}

StateStore& process_state_store() {
  static StateStore store;
  return store;
}

Result<std::string> read_state(const fs::path& store_dir) { return process_state_store().read(store_dir); }

Result<WriteReport> write_state(const fs::path& store_dir, const std::string& contents,
                                const std::optional<std::string>& expected) {
  return process_state_store().write(store_dir, contents, expected);
}

}  // namespace talvio::store
