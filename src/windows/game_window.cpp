#include "windows/game_window.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "chrome/chrome.h"
#include "common/text.h"
#include "url/percent_encode.h"
#include "url/validate.h"
#include "windows/game_hosts.h"
#include "windows/tool_window.h"

namespace talvio::windows {
namespace {

constexpr std::size_t kMaxGameIdChars = 64;
constexpr std::size_t kGameTokenChars = 32;
constexpr const char* kAddressNotAllowed = "That game address is not allowed.";

bool is_lower_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The query as a form would read it: "&"-separated, empty pieces skipped,
// name and value split at the first "=", "+" as space, then percent-decoded.
std::vector<std::pair<std::string, std::string>> form_parameters(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view piece = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (piece.empty()) continue;
    const std::size_t eq = piece.find('=');
    std::string name(piece.substr(0, eq));
    std::string value(eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1));
    std::replace(name.begin(), name.end(), '+', ' ');
    std::replace(value.begin(), value.end(), '+', ' ');
    out.emplace_back(url::percent_decode(name), url::percent_decode(value));
  }
  return out;
}

bool is_game_token(std::string_view value) {
  return value.size() == kGameTokenChars && std::all_of(value.begin(), value.end(), is_lower_alnum);
}

// /play/?g=<token>, one parameter, no fragment.
bool player_page_address_ok(const url::Url& address) {
  if (address.path != "/play/" || address.fragment) return false;
  const auto parameters = form_parameters(address.query.value_or(""));
  return parameters.size() == 1 && parameters[0].first == "g" && is_game_token(parameters[0].second);
}

bool path_fits_host(const url::Url& address, std::string_view host) {
  if (host == kGamePixPlayHost) return address.path != "/";
  if (host == kGameArterWebHost) return address.path.size() > 6 && address.path.starts_with("/game/");
  return player_page_address_ok(address);
}

Status bring_forward(platform::WindowSystem& windows, const std::string& label) {
  (void)windows.restore_window(label);
  (void)windows.show_window(label);
  return windows.focus_window(label);
}

// Controls and format characters (bidi overrides, zero-width marks) could
// reorder or hide what a window title and the window list show.
bool is_hidden_character(char32_t cp) { return text::is_control(cp) || text::is_format(cp); }

}  // namespace

bool game_id_ok(std::string_view id) {
  if (id.empty() || id.size() > kMaxGameIdChars) return false;
  if (!std::all_of(id.begin(), id.end(), [](char c) { return is_lower_alnum(c) || c == '-'; })) return false;
  if (id.front() == '-' || id.back() == '-' || id.find("--") != std::string_view::npos) return false;
  const std::string site_tab_label = std::string(kGameLabelPrefix) + std::string(id) + "-tab-site-99";
  return site_tab_label.find("-tab-home-") == std::string::npos;
}

Result<std::string> check_game_address(std::string_view text) {
  auto checked = url::validate_web_url(text);
  if (!checked) return fail(checked.error());
  const url::Url& address = *checked;
  if (address.scheme != "https") return fail("Games must be opened over https.");
  if (address.includes_credentials() || address.port) return fail(kAddressNotAllowed);
  const std::string host = url::api::hostname(address);
  if (std::find(kGameHosts.begin(), kGameHosts.end(), host) == kGameHosts.end()) {
    return fail("'" + host + "' is not a known game host.");
  }
  if (!path_fits_host(address, host)) return fail(kAddressNotAllowed);
  return url::serialise(address);
}

std::string clean_game_name(std::string_view name) {
  std::string visible;
  for (std::size_t i = 0; i < name.size();) {
    const char32_t cp = text::next_code_point(name, i);
    if (!is_hidden_character(cp)) text::append_utf8(visible, cp);
  }
  const std::string_view trimmed = url::trim_unicode_white_space(visible);
  const std::string out = text::cut_to_characters(trimmed, kGameTitleMaxChars);
  return out.empty() ? std::string("Game") : out;
}

std::filesystem::path games_profile_folder(const std::filesystem::path& app_data_dir) {
  return app_data_dir / "game-profile";
}

Status adopt_earlier_games_profile(const std::filesystem::path& app_data_dir) {
  namespace fs = std::filesystem;
  const fs::path current = games_profile_folder(app_data_dir);
  std::error_code error;
  if (fs::exists(current, error)) return {};
  if (error) return fail("games profile: " + error.message());
  const fs::path earlier = app_data_dir / "profiles" / "games";
  if (fs::is_directory(earlier, error)) {
    fs::rename(earlier, current, error);
    if (error) return fail("games profile: " + error.message());
    return {};
  }
  fs::create_directories(current, error);
  if (error) return fail("games profile: " + error.message());
  return {};
}

Status open_game_window(chrome::Chrome& chrome, const std::filesystem::path& app_data_dir,
                        const GameRequest& game) {
  if (!game_id_ok(game.id)) return fail("That game id is not allowed.");
  const std::string label = std::string(kGameLabelPrefix) + game.id;
  // Two requests for one game at once: the second finds the first's window.
  auto construction = chrome.state.serialise_construction(label);
  if (chrome.windows.window_exists(label)) return bring_forward(chrome.windows, label);
  auto address = check_game_address(game.url);
  if (!address) return fail(address.error());
  if (app_data_dir.empty()) return fail("the application data folder is unknown");
  const std::string title = std::string(kToolTitlePrefix) + clean_game_name(game.name);
  return chrome::chrome_open_window(chrome, label, title, *address, games_profile_folder(app_data_dir));
}

}  // namespace talvio::windows
