// Turning a name a website suggests into a file name that is safe to create
// in the Downloads folder, and picking one that is not taken yet.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace talvio::downloads {

// Longest file name we produce, in bytes. Leaves room under the usual
// 255-byte limit for " (NNN)" and the partial-download suffix.
inline constexpr size_t kMaxNameBytes = 200;
// Used when nothing of the suggested name survives.
inline constexpr const char* kFallbackName = "download";

// One path component with no separators, no leading dots, no control or
// direction-override characters, valid UTF-8, at most kMaxNameBytes long;
// the extension is kept when the name has to be cut.
std::string safe_file_name(std::string_view suggested);

// The stem and the extension (with its dot, "" when none) of a safe name.
// "archive.tar.gz" keeps ".tar.gz" together.
struct NameParts {
  std::string stem;
  std::string extension;
};
NameParts split_extension(std::string_view name);

// `name` itself when `taken(name)` is false, else "stem (1).ext",
// "stem (2).ext", … the first one not taken.
std::string unique_file_name(const std::string& name, const std::function<bool(const std::string&)>& taken);

}  // namespace talvio::downloads
