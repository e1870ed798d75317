// Custom-chrome windows: a frameless window whose top 44 pixels (more with a
// large desktop text size) are the top bar page and whose remaining area shows one of its tab web views.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "chrome/chrome_state.h"
#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

inline constexpr int kBarHeight = 44;
inline constexpr std::size_t kMaxTabs = 20;
inline constexpr platform::Size kWindowSize{1200, 800};
inline constexpr platform::Size kWindowMinSize{760, 400};
inline constexpr const char* kBarPage = "chrome_bar.html";
inline constexpr const char* kHomePage = "index.html";

// A page's title is kept and shown up to this many characters; an address
// up to this many bytes (the top bar asks for both several times a second).
inline constexpr std::size_t kMaxTitleCharacters = 1000;
inline constexpr std::size_t kMaxShownAddressBytes = 64 * 1024;

inline constexpr const char* kPoisoned = "chrome state poisoned";
inline constexpr const char* kNotChromeWindow = "not a Talvio top-bar window";
inline constexpr const char* kNoSuchTab = "no such tab";
inline constexpr const char* kNoWindowSize = "no window size";
inline constexpr const char* kTooManyTabs = "Too many tabs open in this window.";

// The top bar's height: kBarHeight page pixels, which the engine draws larger
// by the desktop's text size (at 150 % the bar is 66 high).
int bar_height(platform::WindowSystem& windows);

// A window's least size: kWindowMinSize in page pixels, so the bar's row still
// fits at a large desktop text size, but never more than a new window's size.
platform::Size min_window_size(double text_scale);

// Where the bar and the tab views of a window of `size` go.
platform::Rect tab_bounds(platform::Size size, int bar_height);
platform::Rect bar_bounds(platform::Size size, int bar_height);

// A tab is a home tab when its label starts with w + "-tab-home-".
bool is_home_tab(const std::string& window_label, const std::string& tab_label);

// Builds window w with its top bar and one site tab showing `address`,
// registers it, lays it out, shows and focuses it. Refuses, touching
// nothing, when a window labelled w is already open.
Status chrome_open_window(Chrome& chrome, const std::string& window_label, const std::string& title,
                          const std::string& address, std::optional<std::filesystem::path> data_folder);

// The same with one home tab, in the application's own profile.
Status chrome_open_home_window(Chrome& chrome, const std::string& window_label, const std::string& title);

// The construction itself: registers `entry` for w, builds the window and
// its top bar, lets `add_tabs` add the first tabs, then shows the window;
// undoes everything when a step fails.
Status chrome_open_window_with(Chrome& chrome, const std::string& window_label, const std::string& title,
                               WindowEntry entry, const std::function<Status()>& add_tabs);

// Adds a compare pane's site tab in its tool's profile, kept hidden until laid out.
Result<std::string> chrome_add_pane_tab(Chrome& chrome, const std::string& window_label, const std::string& address,
                                        const std::filesystem::path& profile_folder);

// Adds a tab of kind "home" or "site" to window w and makes it active.
// Returns the new tab's label.
Result<std::string> chrome_add_tab(Chrome& chrome, const std::string& window_label, const std::string& kind,
                                   const std::optional<std::string>& address);

// Adds a site tab behind the active one (a link opened in a new tab).
Result<std::string> chrome_add_background_tab(Chrome& chrome, const std::string& window_label,
                                              const std::string& address);

// Shows and focuses one tab, hides the window's others, records it active.
Status chrome_activate_tab(Chrome& chrome, const std::string& window_label, const std::string& tab_label);

// The title of window w's tab in front when that is a site tab (the lists
// of open windows show it); empty otherwise or when there is no such window.
std::string front_site_title(ChromeState& state, const std::string& window_label);

// Places the top bar and every tab for the window's current size; while
// something fills the screen the bar is hidden and the tabs take it all.
void chrome_layout(Chrome& chrome, const std::string& window_label);

// Tells window w's top bar that something it shows has changed.
void notify_bar(Chrome& chrome, const std::string& window_label, const std::string& event,
                const nlohmann::json& payload = nlohmann::json::object());

// News instead of polling: the pages read chrome_tabs and list_open_windows
// again only when told. Window w's tabs changed (one came, went, moved, came
// to the front, or its title, address or sleep changed): its top bar hears
// "chrome-tabs".
void tabs_changed(Chrome& chrome, const std::string& window_label);
// A window opened or went, or whether one sleeps may have changed: the pages
// that list the open windows hear it.
void window_list_changed(Chrome& chrome);

// Restores, shows, raises above other windows and focuses a window.
void bring_to_front(platform::WindowSystem& windows, const std::string& window_label);

// The command open_browser: a new site tab of the one browser window.
Status open_browser(Chrome& chrome, const std::string& url);
// The browser window in front with a new home tab; made when it is closed.
Status open_browser_home(Chrome& chrome);

}  // namespace talvio::chrome
