// The file name a download gets: the website's suggestion made safe, then
// made unique against the files already in the folder. One table for both.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "downloads/file_name.h"

namespace talvio::downloads {
namespace {

// The suggestion is a std::string and not a C string, since one row holds a NUL byte that a C
// string would end at. `existing` plays the folder, and `expected` is the name after both steps.
struct Case {
  const char* name;
  std::string suggested;
  std::set<std::string> existing;
  std::string expected;
};

// Longer than the 200 bytes at which the rows below expect a name to be cut.
const std::string k300(300, 'a');
const std::string k1000(1000, 'x');
// "é" is two bytes: after one ASCII letter the byte limit falls inside one.
std::string repeat(const std::string& unit, size_t times) {
  // Appends whole units, so a two-byte character is never left half written by the test itself.
  std::string out;
  for (size_t i = 0; i < times; ++i) out += unit;
  return out;
}

// Separators turn into "_" before leading dots go: "../../x" becomes ".._.._x", then "_.._x". A
// cut leaves room for the extension: 200 bytes less ".zip" is 196. With "é" the stem may take 196
// bytes too, but "a" and 97 pairs make 195 and one more pair would make 197, so the name ends at
// 199 bytes.
const std::vector<Case> kCases = {
    {"plain name kept", "report.pdf", {}, "report.pdf"},
    {"unicode kept", "résumé 2024.txt", {}, "résumé 2024.txt"},
    {"parent path flattened", "../../x", {}, "_.._x"},
    {"absolute path flattened", "/etc/passwd", {}, "_etc_passwd"},
    {"backslashes flattened", "..\\..\\win.ini", {}, "_.._win.ini"},
    {"leading dots dropped", ".bashrc", {}, "bashrc"},
    {"only dots", "..", {}, "download"},
    {"empty", "", {}, "download"},
    {"only spaces and dots", " . . ", {}, "download"},
    {"control characters dropped", std::string("a\nb\tc\x7f\x01.txt"), {}, "abc.txt"},
    {"C1 control dropped", "a\xc2\x85z.txt", {}, "az.txt"},
    {"nul dropped", std::string("a\0b.txt", 7), {}, "ab.txt"},
    {"direction override dropped", "invoice\xe2\x80\xaetxt.exe", {}, "invoicetxt.exe"},
    {"invalid UTF-8 dropped", "ok\xff\xfe\xc3(.txt", {}, "ok(.txt"},
    {"overlong encoding of a slash dropped", "a\xc0\xaf" "b", {}, "ab"},
    {"trailing dots and spaces dropped", "name.txt. . ", {}, "name.txt"},
    {"long name cut, extension kept", k1000 + ".zip", {}, std::string(196, 'x') + ".zip"},
    {"long name without extension", k300, {}, std::string(200, 'a')},
    {"long name cut on a character boundary", "a" + repeat("é", 150) + ".txt", {}, "a" + repeat("é", 97) + ".txt"},
    {"absurd extension treated as name", "a." + k300, {}, "a." + std::string(198, 'a')},
    {"free name kept", "a.txt", {"b.txt"}, "a.txt"},
    {"taken name gets (1)", "a.txt", {"a.txt"}, "a (1).txt"},
    {"then (2)", "a.txt", {"a.txt", "a (1).txt"}, "a (2).txt"},
    {"gap filled", "a.txt", {"a.txt", "a (2).txt"}, "a (1).txt"},
    {"no extension", "README", {"README"}, "README (1)"},
    {"tarball keeps both parts", "src.tar.gz", {"src.tar.gz"}, "src (1).tar.gz"},
    {"hidden-looking name made safe before the check", ".profile", {"profile"}, "profile (1)"},
    {"hostile name made unique too", "../../x", {"_.._x"}, "_.._x (1)"},
};

TEST(DownloadName, SafeAndUnique) {
  for (const Case& c : kCases) {
    // The order matters: ".profile" is compared with the folder as "profile", the name that would
    // really be written. Checking the raw suggestion would miss that clash.
    std::string safe = safe_file_name(c.suggested);
    // The lookup is passed in as a function, so a set can stand for the folder and no disk is
    // touched.
    std::string chosen = unique_file_name(safe, [&](const std::string& n) { return c.existing.count(n) > 0; });
    EXPECT_EQ(chosen, c.expected) << c.name;
    // Measured on the safe name; a suffix such as " (1)" is added after the cut.
    EXPECT_LE(safe.size(), kMaxNameBytes) << c.name;
    EXPECT_EQ(chosen.find('/'), std::string::npos) << c.name;
    // Suggestions with nothing usable in them become "download", so a first character is expected
    // in each row.
    EXPECT_NE(chosen.front(), '.') << c.name;
  }
}

// Stem and extension joined give the input back in each row, because the number is put between
// them: "src" + " (1)" + ".tar.gz". A double extension needs a stem before it, so "tar.gz" splits
// as "tar" and ".gz", while a final dot stays in the stem.
TEST(DownloadName, ExtensionSplit) {
  struct Split {
    const char* name;
    const char* stem;
    const char* extension;
  };
  for (const Split& s : std::vector<Split>{{"a.txt", "a", ".txt"},
                                           {"a", "a", ""},
                                           {"a.", "a.", ""},
                                           {"x.tar.xz", "x", ".tar.xz"},
                                           {"tar.gz", "tar", ".gz"},
                                           {"a.b.c", "a.b", ".c"},
                                           {"_.._x", "_.._x", ""},
                                           {"v1.2-beta", "v1.2-beta", ""}}) {
    NameParts parts = split_extension(s.name);
    EXPECT_EQ(parts.stem, s.stem) << s.name;
    EXPECT_EQ(parts.extension, s.extension) << s.name;
  }
}

}  // namespace
}  // namespace talvio::downloads
