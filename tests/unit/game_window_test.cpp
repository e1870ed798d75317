// open_game_window: the id rule, the play-address checks in their order, the
// cleaned title, the shared games profile, and an open game only brought
// forward.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "chrome_test_support.h"
#include "shell/commands.h"
#include "shell/windows_commands.h"
#include "windows/game_hosts.h"
#include "windows/game_window.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

using chrome::testing::ChromeTest;
using chrome::testing::ScratchFolder;

// The length and the lower case both count: the address table refuses the same token with one
// character less, one more, or with capitals.
const std::string kToken = "0123456789abcdefghijklmnopqrstuv";  // 32 characters
const std::string kPlayer = "https://talvio.app/play/?g=";

// Each test gets its own scratch folder as the data root, so the profile paths can be compared
// exactly and an untouched folder shows that nothing was written.
class GameWindowTest : public ChromeTest {
 protected:
  ScratchFolder data;
  Status open(const std::string& id, const std::string& name, const std::string& url) {
    return open_game_window(chrome, data.root(), {id, name, url});
  }
};

// Accepted ids have 1 to 64 lower-case letters, digits and single hyphens, with no hyphen at
// either end. An id becomes part of labels such as "tool-game-snake-tab-site-1", so one that
// contains "tab-home-" is refused, as it could be mistaken for a home tab's label. Near misses
// stay allowed: "tab-homes" and "x-tabhome-y". The NUL row passes its length, 3, or the id would
// shrink to a valid "a".
TEST(GameId, Rule) {
  struct Case {
    std::string id;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"a", true},
      {std::string(64, 'a'), true},
      {"ga-snake-2-go", true},
      {"gm-" + kToken, true},
      {"x-tabhome-y", true},
      {"tab-homes", true},
      {"", false},
      {std::string(65, 'a'), false},
      {"Snake", false},
      {"snake_2", false},
      {"-snake", false},
      {"snake-", false},
      {"-", false},
      {"a--b", false},
      {"x-tab-home-y", false},
      {"tab-home-x", false},
      {"a b", false},
      {"a.b", false},
      {"../x", false},
      {std::string("a\0b", 3), false},
      {"caf\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(game_id_ok(c.id), c.ok) << c.id.substr(0, 70);
}

TEST(GameAddress, ChecksInOrderWithTheirTexts) {
  const std::string not_allowed = "That game address is not allowed.";
  struct Case {
    std::string url;
    std::string error;  // empty: accepted
  };
  // Hosts are compared whole, so neither a longer name that starts with a known host nor its
  // parent domain passes. Each host has its own path rule: one needs something after "/", another
  // something after "/game/". The player needs exactly "/play/" and a single "g" of 32 characters;
  // a second parameter, a repeated "g" or even an empty fragment is refused, while a bare trailing
  // "&" is accepted.
  const std::vector<Case> cases = {
      {"", "No URL was provided."},
      {"play.gamepix.com/x", "'play.gamepix.com/x' is not a valid URL (relative URL without a base)."},
      {"javascript:alert(1)", "Refusing to open 'javascript:alert(1)': only http and https links are allowed "
                              "here, not 'javascript:'."},
      // http is refused as http even on a host that is not allowed.
      {"http://play.gamepix.com/x", "Games must be opened over https."},
      {"http://evil.example/x", "Games must be opened over https."},
      {"https://play.gamepix.com:8443/x", not_allowed},
      {"https://user@play.gamepix.com/x", not_allowed},
      {"https://:pw@play.gamepix.com/x", not_allowed},
      {"https://evil.example:8443/x", not_allowed},
      {"https://evil.example/x", "'evil.example' is not a known game host."},
      {"https://play.gamepix.com.evil.example/x", "'play.gamepix.com.evil.example' is not a known game host."},
      {"https://gamepix.com/x", "'gamepix.com' is not a known game host."},
      {"https://[::1]/x", "'[::1]' is not a known game host."},
      {"https://play.gamepix.com/", not_allowed},
      {"https://play.gamepix.com", not_allowed},
      {"https://play.gamepix.com/?q=1", not_allowed},
      {"https://www.gamearter.com/game/", not_allowed},
      {"https://www.gamearter.com/games/x", not_allowed},
      {"https://www.gamearter.com/", not_allowed},
      {kPlayer + kToken.substr(1), not_allowed},
      {kPlayer + "0123456789ABCDEFghijklmnopqrstuv", not_allowed},
      {kPlayer + kToken + "&x=1", not_allowed},
      {kPlayer + kToken + "&g=" + kToken, not_allowed},
      {kPlayer + kToken + "#top", not_allowed},
      {kPlayer + kToken + "#", not_allowed},
      {kPlayer + kToken + "x", not_allowed},
      {"https://talvio.app/play?g=" + kToken, not_allowed},
      {"https://talvio.app/play/x?g=" + kToken, not_allowed},
      {"https://talvio.app/play/?h=" + kToken, not_allowed},
      {"https://talvio.app/play/", not_allowed},
      {"https://www.talvio.app/play/?g=" + kToken, "'www.talvio.app' is not a known game host."},
      // Accepted, in normalised form.
      {"https://play.gamepix.com/snake/embed?sid=1", ""},
      {"  HTTPS://PLAY.GamePix.com:443/snake  ", ""},
      {"https://www.gamearter.com/game/x", ""},
      {"https://www.gamearter.com/game/snake-run/", ""},
      {kPlayer + kToken, ""},
      {kPlayer + kToken + "&", ""},
  };
  for (const auto& c : cases) {
    auto result = check_game_address(c.url);
    if (c.error.empty()) {
      // An accepted result has no error to print, hence the choice inside the message.
      EXPECT_TRUE(result) << c.url << " -> " << (result ? "" : result.error());
    } else {
      // Must be an ASSERT: the next line reads the error, which an accepted address does not have.
      ASSERT_FALSE(result) << c.url << " -> " << result.value();
      EXPECT_EQ(result.error(), c.error) << c.url;
    }
  }
  // Spaces are trimmed, scheme and host become lower case, and port 443 goes because it is the
  // default for https. That is also why it passes the port check that 8443 fails.
  EXPECT_EQ(check_game_address("  HTTPS://PLAY.GamePix.com:443/snake  ").value(), "https://play.gamepix.com/snake");
}

TEST(GameTitle, CleanedName) {
  struct Case {
    std::string name;
    std::string cleaned;
  };
  // The limit counts characters, not bytes: a cut after 60 bytes would split the final "é", which
  // takes bytes 60 and 61.
  const std::string sixty = std::string(59, 'a') + "\xc3\xa9";  // 60 characters, 61 bytes
  const std::vector<Case> cases = {
      {"Snake", "Snake"},
      {"  Snake \t", "Snake"},
      {"", "Game"},
      {"   ", "Game"},
      {" \x01\x1f \x7f \xc2\x80\xc2\x9f ", "Game"},
      {"Sn\x07" "ake\n", "Snake"},
      {"\xc2\xa0Snake\xe3\x80\x80", "Snake"},  // Unicode white space trimmed too
      {"a\xc2\xa0" "b", "a\xc2\xa0" "b"},       // and kept inside
      {std::string(100, 'x'), std::string(60, 'x')},
      {sixty + "bbbb", sixty},
      {"<b>Snake</b>", "<b>Snake</b>"},  // a title is plain text, never markup
      {"\xff" "ok", "\xef\xbf\xbd" "ok"},
      // Bidi controls, zero-width and other format characters go like controls.
      {"\u202Egnp.exe", "gnp.exe"},
      {"Sn\u200Bake\u2066 \u2069", "Snake"},
      {"\u200E\u200F\u061C\uFEFF\u00AD", "Game"},
      {"Tag\U000E0041\U000E007F", "Tag"},
      {"line\u2028break", "linebreak"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_game_name(c.name), c.cleaned) << c.name;
}

// Two games from different hosts are opened so that their profile folders can be compared; the
// names also show that the cleaned title reaches the window, with the control character gone and
// 100 letters cut to 60.
TEST_F(GameWindowTest, OpensInTheSharedGamesProfile) {
  ASSERT_TRUE(open("ga-snake", "  Snake\x01  ", "https://www.gamearter.com/game/snake/"));
  ASSERT_TRUE(open("gm-" + kToken, std::string(100, 'z'), kPlayer + kToken));
  auto window = fake.window("tool-game-ga-snake");
  ASSERT_TRUE(window);
  EXPECT_EQ(window->options.title, "Talvio \u2014 Snake");
  EXPECT_EQ(fake.window("tool-game-gm-" + kToken)->options.title, "Talvio \u2014 " + std::string(60, 'z'));
  EXPECT_TRUE(fake.window("tool-game-gm-" + kToken)->focused);
  const auto folder = (data.root() / "game-profile").string();
  // The label is built from the window's label and the tab's number, here the first site tab.
  auto first = fake.view("tool-game-ga-snake-tab-site-1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->options.page.value, "https://www.gamearter.com/game/snake/");
  EXPECT_EQ(first->options.profile_folder, folder);
  EXPECT_EQ(fake.view("tool-game-gm-" + kToken + "-tab-site-1")->options.profile_folder, folder);
  // The window's entry must name the same folder as the web view, as both describe where the
  // game's data lives.
  EXPECT_EQ(entry("tool-game-ga-snake").data_folder, std::filesystem::path(folder));
  EXPECT_TRUE(data.contents().empty());  // the web view makes the folder, not this code
}

// An older untyped tile named "Games" opens as the tool "games": its profile
// is the tool's own, never the one every game shares.
TEST_F(GameWindowTest, AToolWhoseIdIsGamesKeepsItsOwnProfile) {
  // Opened next to a game on purpose: the tool "games" and the shared games profile have the most
  // similar names.
  ASSERT_TRUE(open_tool_window(chrome, data.root(), {"games", "Games", "https://games.example/"}));
  ASSERT_TRUE(open("ga-snake", "Snake", "https://www.gamearter.com/game/snake/"));
  const auto tool_folder = fake.view("tool-games-tab-site-1")->options.profile_folder;
  const auto game_folder = fake.view("tool-game-ga-snake-tab-site-1")->options.profile_folder;
  EXPECT_EQ(tool_folder, (data.root() / "profiles" / "games").string());
  EXPECT_EQ(game_folder, (data.root() / "game-profile").string());
  // Tool profiles lie below "profiles" and the games' folder lies beside it, so even a tool whose
  // id is "game-profile" gets a different path.
  for (const char* id : {"game-profile", "games", "Games"}) {
    EXPECT_NE(tool_profile_folder(data.root(), id), games_profile_folder(data.root())) << id;
  }
}

// Earlier versions kept the games' profile in profiles/games: the first start
// without game-profile moves it there, and only that start.
TEST(GamesProfile, AdoptsTheEarlierFolderOnce) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool earlier;  // profiles/games with a cookie file in it
    bool current;  // game-profile already there (empty)
    bool cookie_in_current;
    bool earlier_left;
  };
  // The presence of game-profile alone decides whether a move takes place. In the second row it
  // exists, so profiles/games is left where it is. In the third nothing can be moved, yet the
  // folder is still created: without it, a tool named "games" that made profiles/games later would
  // have its data taken at the next start.
  const std::vector<Case> cases = {
      {"an upgrade: the games keep their cookies", true, false, true, false},
      {"already adopted: a tool's profiles/games stays the tool's", true, true, false, true},
      {"a first start: an empty games profile marks the move as done", false, false, false, false},
      {"nothing to do", false, true, false, false},
  };
  for (const auto& c : cases) {
    // A new folder for each row, so one row's move cannot influence the next.
    ScratchFolder data;
    const fs::path earlier = data.root() / "profiles" / "games";
    const fs::path current = games_profile_folder(data.root());
    if (c.earlier) {
      fs::create_directories(earlier);
      // The file serves as a tracer: where it is found afterwards shows whether the folder was
      // moved. The temporary stream is closed at the end of the statement, before the move.
      std::ofstream(earlier / "cookies.sqlite") << "games";
    }
    if (c.current) fs::create_directories(current);
    ASSERT_TRUE(adopt_earlier_games_profile(data.root())) << c.what;
    EXPECT_TRUE(fs::is_directory(current)) << c.what;
    EXPECT_EQ(fs::exists(current / "cookies.sqlite"), c.cookie_in_current) << c.what;
    EXPECT_EQ(fs::exists(earlier), c.earlier_left) << c.what;
    // A second start changes nothing.
    ASSERT_TRUE(adopt_earlier_games_profile(data.root())) << c.what;
    // For the upgrade row this shows that the second call neither loses the cookies nor replaces
    // the folder with an empty one.
    EXPECT_EQ(fs::exists(current / "cookies.sqlite"), c.cookie_in_current) << c.what;
  }
}

// A regular file is given as the data folder, so no folder can be created beneath it. Unlike a
// folder with its permissions removed, this fails for an administrator too.
TEST(GamesProfile, AnUnusableDataFolderIsAnError) {
  ScratchFolder data;
  std::ofstream(data.root() / "file") << "x";
  const auto status = adopt_earlier_games_profile(data.root() / "file");
  ASSERT_FALSE(status);
  // Only the prefix is compared; the rest of the message is left open.
  EXPECT_NE(status.error().find("games profile: "), std::string::npos) << status.error();
}

TEST_F(GameWindowTest, RefusalsCreateNothing) {
  struct Case {
    std::string id;
    std::string url;
    std::string error;
  };
  // The first two rows combine a bad id with a good address, the others a good id with a bad
  // address, so each error can come from one check only.
  const std::vector<Case> cases = {
      {"Bad_Id", "https://play.gamepix.com/x", "That game id is not allowed."},
      {"x-tab-home-1", "https://play.gamepix.com/x", "That game id is not allowed."},
      {"ok", "http://play.gamepix.com/x", "Games must be opened over https."},
      {"ok", "https://play.gamepix.com:444/x", "That game address is not allowed."},
      {"ok", "https://evil.example/x", "'evil.example' is not a known game host."},
      {"ok", "https://www.gamearter.com/game/", "That game address is not allowed."},
  };
  for (const auto& c : cases) {
    auto status = open(c.id, "Name", c.url);
    ASSERT_FALSE(status) << c.url;
    EXPECT_EQ(status.error(), c.error);
  }
  // Looked at after the whole loop: one window or file left by a refused request would show here.
  EXPECT_TRUE(fake.window_labels().empty());
  EXPECT_TRUE(data.contents().empty());
}

TEST_F(GameWindowTest, RefusedIdIsCheckedBeforeAnythingIsLookedUp) {
  ASSERT_TRUE(open("snake", "Snake", "https://play.gamepix.com/snake"));
  fake.clear_calls();
  // The id differs from the open game's only in its capital letter, so a lookup that ignored case
  // would find that window. The empty call list shows that the refusal came before the window
  // system was asked.
  EXPECT_EQ(open("Snake", "Snake", "https://play.gamepix.com/snake").error(), "That game id is not allowed.");
  EXPECT_TRUE(fake.calls().empty());
}

TEST_F(GameWindowTest, AnOpenGameIsOnlyBroughtForward) {
  ASSERT_TRUE(open("snake", "Snake", "https://play.gamepix.com/snake"));
  // Minimised first, so that bringing the game forward has to restore the window as well.
  ASSERT_TRUE(fake.minimize_window("tool-game-snake"));
  fake.clear_calls();
  // Neither the name nor the address of the second request is looked at.
  ASSERT_TRUE(open("snake", "Other", "http://evil.example/"));
  // The filter also names create_window and add_web_view, so their absence from the expected list
  // proves that nothing new was built. The order counts too: restore, show, then focus.
  EXPECT_EQ(calls_of({"restore_window", "show_window", "focus_window", "create_window", "add_web_view"}),
            (std::vector<std::string>{"restore_window tool-game-snake", "show_window tool-game-snake",
                                      "focus_window tool-game-snake"}));
  EXPECT_EQ(fake.window("tool-game-snake")->options.title, "Talvio \u2014 Snake");
  EXPECT_FALSE(fake.window("tool-game-snake")->minimized);
  EXPECT_EQ(tab_labels("tool-game-snake"), (std::vector<std::string>{"tool-game-snake-tab-site-1"}));
  // Failing the last of the three steps shows that its error is returned unchanged and not
  // swallowed because the game is already open.
  fake.fail_operation("focus_window", "cannot focus");
  EXPECT_EQ(open("snake", "Snake", "https://play.gamepix.com/snake").error(), "cannot focus");
}

TEST_F(GameWindowTest, FailuresOfTheConstructionAndFolderPassThrough) {
  // Without a data root there is no place for the profile, so the request ends with an error
  // instead of using a relative path.
  EXPECT_EQ(open_game_window(chrome, "", {"snake", "S", "https://play.gamepix.com/snake"}).error(),
            "the application data folder is unknown");
  // The failure strikes while the window is being built. The error names the part that failed, and
  // both the window and its entry must be gone, or a later request for the same game would find a
  // half-built one.
  fake.fail_operation_on("add_web_view", "tool-game-snake-bar", "no engine");
  EXPECT_EQ(open("snake", "S", "https://play.gamepix.com/snake").error(), "top bar: no engine");
  EXPECT_FALSE(fake.window_exists("tool-game-snake"));
  EXPECT_FALSE(has_entry("tool-game-snake"));
}

}  // namespace
}  // namespace talvio::windows

namespace talvio::windows {
namespace {

// The list is static because a reference into it is returned and has to outlive the call.
const shell::Command& open_game_command() {
  static const std::vector<shell::Command> commands = shell::windows_commands();
  for (const auto& command : commands) {
    if (command.name == "open_game_window") return command;
  }
  ADD_FAILURE() << "open_game_window is not registered";
  // There is no command to return a reference to, so the whole test program stops here.
  std::abort();
}

// Covers empty text, a missing or mistyped game object, a missing field, and fields that are a
// number, an array or null. Decoding alone has to refuse them; the handler is not called here.
TEST(GameCommand, MalformedRequestsAreRefusedBeforeTheHandler) {
  const std::vector<std::string> malformed = {
      "",
      "{}",
      R"({"game":"x"})",
      R"({"game":{"id":"a","name":"b"}})",
      R"({"game":{"id":"a","name":"b","url":7}})",
      R"({"game":{"id":["a"],"name":"b","url":"https://play.gamepix.com/a"}})",
      R"({"game":{"id":"a","name":null,"url":"https://play.gamepix.com/a"}})",
  };
  for (const auto& text : malformed) EXPECT_FALSE(shell::decode_args(open_game_command(), text)) << text;
}

TEST(GameCommand, OpensTheGameThroughTheHandler) {
  platform::FakeWindowSystem fake;
  ScratchFolder data;
  // Declared after the folder and the fake it is built from, so it is destroyed before them.
  shell::AppContext app{data.root(), fake};
  shell::CommandContext context{app, "main", "main"};
  const auto& command = open_game_command();
  auto args = shell::decode_args(command, R"({"game":{"id":"snake","name":"Snake","url":"https://play.gamepix.com/snake"}})");
  // Checked before the arguments are dereferenced for the handler.
  ASSERT_TRUE(args) << args.error();
  auto result = command.handler(context, *args);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(result->is_null());
  EXPECT_TRUE(fake.window_exists("tool-game-snake"));
  // The shape is right, so decoding accepts it; the host is judged later, by the handler. This
  // marks the line between the two stages.
  auto refused = shell::decode_args(command, R"({"game":{"id":"x","name":"X","url":"https://evil.example/x"}})");
  ASSERT_TRUE(refused);
  EXPECT_EQ(command.handler(context, *refused).error(), "'evil.example' is not a known game host.");
  ASSERT_TRUE(fake.destroy_window("tool-game-snake"));
}

}  // namespace
}  // namespace talvio::windows
