// Decisions the platform layer needs without the engine: spell-checking
// languages and which context-menu entries a page keeps.
#include <gtest/gtest.h>

#include "platform/context_menu_policy.h"
#include "platform/spell_languages.h"

namespace talvio::platform {
namespace {

using List = std::vector<std::string>;

TEST(SpellLanguages, TheLocalesLanguagesWithADictionaryElseEnglish) {
  struct Row {
    const char* name;
    List locale;
    List installed;
    List expected;
  };
  const List debian = {"de_AT", "de_DE", "en_GB", "en_US", "fr"};
  const std::vector<Row> rows = {
      {"exact dictionary", {"de_DE.UTF-8", "de_DE", "de", "C"}, debian, {"de_DE"}},
      {"same language, other country", {"de_CH.UTF-8", "de_CH", "de", "C"}, debian, {"de_AT"}},
      {"a bare language", {"fr_FR.UTF-8", "fr_FR", "fr", "C"}, debian, {"fr"}},
      {"no dictionary for it: English", {"fi_FI.UTF-8", "fi_FI", "fi", "C"}, debian, {"en_US"}},
      {"C locale: English", {"C"}, debian, {"en_US"}},
      {"several languages, one each", {"en_GB.UTF-8", "en_GB", "en", "de_DE", "de", "C"}, debian, {"en_GB", "de_DE"}},
      {"modifier dropped", {"de_DE@euro", "C"}, debian, {"de_DE"}},
      {"English other than US", {"fi", "C"}, {"en_GB"}, {"en_GB"}},
      {"nothing installed", {"de_DE", "C"}, {}, {}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(choose_spell_languages(row.locale, row.installed), row.expected) << row.name;
  }
}

TEST(ContextMenu, SitesKeepEditingCopyingAndTheirHistoryButNothingThatOpensElsewhere) {
  struct Row {
    const char* action;
    bool site;
    bool local;
  };
  const std::vector<Row> rows = {
      {"COPY", true, true},
      {"PASTE", true, true},
      {"SPELLING_GUESS", true, true},
      {"IGNORE_SPELLING", true, true},
      {"COPY_LINK_TO_CLIPBOARD", true, false},
      {"COPY_IMAGE_TO_CLIPBOARD", true, false},
      {"GO_BACK", true, false},
      {"RELOAD", true, false},
      {"MEDIA_PLAY", true, false},
      {"OPEN_LINK", false, false},
      {"OPEN_LINK_IN_NEW_WINDOW", false, false},
      {"OPEN_IMAGE_IN_NEW_WINDOW", false, false},
      {"OPEN_FRAME_IN_NEW_WINDOW", false, false},
      {"OPEN_VIDEO_IN_NEW_WINDOW", false, false},
      {"DOWNLOAD_LINK_TO_DISK", false, false},
      {"DOWNLOAD_IMAGE_TO_DISK", false, false},
      {"INSPECT_ELEMENT", false, false},
      {"UNKNOWN", false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(keep_context_menu_entry(row.action, true), row.site) << row.action << " in a site view";
    EXPECT_EQ(keep_context_menu_entry(row.action, false), row.local) << row.action << " in a local view";
  }
}

}  // namespace
}  // namespace talvio::platform
