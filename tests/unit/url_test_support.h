// A read-only view of more than 4 GB that costs no memory: the pages are
// mapped but never touched, except the few bytes a size check reads.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace talvio::url::testing {

class HugeZeroText {
 public:
  HugeZeroText() {
    void* mapped = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    data_ = mapped == MAP_FAILED ? nullptr : static_cast<const char*>(mapped);
  }
  ~HugeZeroText() {
    if (data_ != nullptr) munmap(const_cast<char*>(data_), kSize);
  }
  HugeZeroText(const HugeZeroText&) = delete;
  HugeZeroText& operator=(const HugeZeroText&) = delete;

  bool mapped() const { return data_ != nullptr; }
  std::string_view view() const { return {data_, kSize}; }

  static constexpr std::size_t kSize = (std::size_t{1} << 32) + 1;

 private:
  const char* data_ = nullptr;
};

}  // namespace talvio::url::testing
