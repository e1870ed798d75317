// Shared helpers of the store tests: a scratch folder, a small private tmpfs,
// file calls that fail one chosen step, and small file helpers.
#pragma once

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_ops.h"

namespace talvio::store::testing {

namespace fs = std::filesystem;

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "talvio-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& entry : fs::recursive_directory_iterator(root_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const fs::path& root() const { return root_; }
  // The store folder as the program would pass it: <app data>/store, not yet created.
  fs::path store() const { return root_ / "app-data" / "store"; }
  fs::path state_file() const { return store() / "app_state.json"; }
  fs::path temp_file() const { return store() / "app_state.json.tmp"; }

 private:
  fs::path root_;
};

// A small tmpfs in a mount namespace of this process only, so nothing leaks
// when the test dies. Needs mount rights; without them the failing-step cases
// above cover the same paths.
class PrivateTmpfs {
 public:
  PrivateTmpfs(const fs::path& where, const char* options) : where_(where) {
    static const bool isolated = ::unshare(CLONE_NEWNS) == 0 &&
                                 ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!isolated) return;
    fs::create_directories(where);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
  }
  ~PrivateTmpfs() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  PrivateTmpfs(const PrivateTmpfs&) = delete;
  PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;
  bool mounted() const { return mounted_; }
  bool make_read_only() {
    return ::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// Fails one chosen step with a chosen error, as a full disk or a dying drive would.
enum class Step { create, write, sync, close, rename, sync_dir };

class FailingOps : public FileOps {
 public:
  FailingOps(Step step, int err) : step_(step), err_(err) {}

  Result<int> create_truncate(const fs::path& path) override {
    if (step_ == Step::create) return fail(os_error_text("could not create", path, err_));
    return FileOps::create_truncate(path);
  }
  Status write_all(int fd, std::string_view data, const fs::path& path) override {
    if (step_ != Step::write) return FileOps::write_all(fd, data, path);
    (void)FileOps::write_all(fd, data.substr(0, data.size() / 2), path);  // the disk filled up halfway
    return fail(os_error_text("could not write", path, err_));
  }
  Status sync_file(int fd, const fs::path& path) override {
    if (step_ == Step::sync) return fail(os_error_text("could not flush", path, err_));
    return FileOps::sync_file(fd, path);
  }
  Status close_file(int fd, const fs::path& path) override {
    Status closed = FileOps::close_file(fd, path);
    if (step_ == Step::close) return fail(os_error_text("could not close", path, err_));
    return closed;
  }
  Status rename_replace(const fs::path& from, const fs::path& to) override {
    if (step_ == Step::rename) return fail(os_error_text("could not replace", to, err_));
    return FileOps::rename_replace(from, to);
  }
  Status sync_directory(const fs::path& dir) override {
    Status synced = FileOps::sync_directory(dir);
    if (step_ == Step::sync_dir) return fail(os_error_text("could not flush folder", dir, err_));
    return synced;
  }

 private:
  Step step_;
  int err_;
};

inline std::optional<std::string> file_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace talvio::store::testing
