#include <gtest/gtest.h>

#include "common/text.h"

namespace talvio::text {
namespace {

TEST(Text, CutToCharactersNeverSplitsOne) {
  struct Case {
    std::string in;
    std::size_t max;
    std::string out;
  };
  const std::string euro = "\xe2\x82\xac";           // 3 bytes
  const std::string smile = "\xf0\x9f\x98\x80";      // 4 bytes
  const std::vector<Case> cases = {
      {"", 5, ""},
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {euro + euro + euro, 2, euro + euro},
      {"a" + smile + "b", 2, "a" + smile},
      {smile, 0, ""},
      {"\xff\xfe" "abc", 3, "\xff\xfe" "a"},  // a bad byte counts as one character, kept as it was
      {"ab\xe2\x82", 3, "ab\xe2"},          // a cut sequence: its bytes count one by one
  };
  for (const auto& c : cases) EXPECT_EQ(cut_to_characters(c.in, c.max), c.out) << c.in << " " << c.max;
}

TEST(Text, CutToBytesStopsBeforeAPartialCharacter) {
  const std::string euro = "\xe2\x82\xac";
  EXPECT_EQ(cut_to_bytes("abcdef", 4), "abcd");
  EXPECT_EQ(cut_to_bytes("ab", 4), "ab");
  EXPECT_EQ(cut_to_bytes("a" + euro, 3), "a");
  EXPECT_EQ(cut_to_bytes("a" + euro, 4), "a" + euro);
  EXPECT_EQ(cut_to_bytes(euro, 2), "");
}

TEST(Text, ControlAndFormatCharacters) {
  for (char32_t cp : {0x00, 0x1F, 0x7F, 0x85, 0x9F, 0x2028, 0x2029}) EXPECT_TRUE(is_control(cp)) << static_cast<int>(cp);
  for (char32_t cp : {0x20, 0x41, 0xA0, 0x200B}) EXPECT_FALSE(is_control(cp)) << static_cast<int>(cp);
  // Bidi embeddings, overrides, isolates and marks; zero-width; tags.
  for (char32_t cp : {0x202A, 0x202E, 0x2066, 0x2069, 0x200E, 0x200F, 0x061C, 0x200B, 0x200D, 0x2060, 0xFEFF,
                      0x00AD, 0xE0001, 0xE0041, 0xE007F}) {
    EXPECT_TRUE(is_format(cp)) << std::hex << static_cast<int>(cp);
  }
  for (char32_t cp : {0x41, 0xE9, 0x2010, 0x2070, 0xFFFD, 0x1F600}) EXPECT_FALSE(is_format(cp)) << std::hex << static_cast<int>(cp);
}

}  // namespace
}  // namespace talvio::text
