#include "shell/command_line.h"

#include <optional>

#include "common/text.h"
#include "url/validate.h"

namespace talvio::shell {
namespace {

constexpr std::size_t kMaxPrintedCharacters = 64;
constexpr std::string_view kOpenOption = "--open";

// Bad bytes are not controls here: the address or id check refuses them in
// its own words.
bool holds_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (text::is_control(text::next_code_point(text, i))) return true;
  }
  return false;
}

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

struct Reader {
  StartRequest request;
  bool action_set = false;

  Status set_action(StartAction action, std::string_view word) {
    if (action_set && request.action != action) return fail(quoted(word) + " cannot be combined with another option");
    if (action_set) return fail(quoted(word) + " is given twice");
    request.action = action;
    action_set = true;
    return {};
  }

  Status add_address(std::string_view word) {
    auto address = url::validate_web_url_text(word);
    if (!address) return fail(quoted(word) + " is not a web address: " + address.error());
    request.addresses.push_back(*address);
    return {};
  }

  Status set_tool(std::string_view id) {
    if (id.empty() || id.front() == '-') return fail("--open needs the id of a tool on your dashboard");
    request.tool_id = std::string(id);
    return set_action(StartAction::OpenTool, kOpenOption);
  }
};

std::optional<StartAction> plain_option(std::string_view word) {
  if (word == "--help" || word == "-h") return StartAction::Help;
  if (word == "--version") return StartAction::Version;
  if (word == "--quick-prompt") return StartAction::QuickPrompt;
  if (word == "--new-window") return StartAction::NewBrowserWindow;
  return std::nullopt;
}

Status read_word(Reader& reader, const std::vector<std::string>& arguments, std::size_t& i) {
  const std::string& word = arguments[i];
  if (auto action = plain_option(word)) return reader.set_action(*action, word);
  if (word == kOpenOption) {
    if (i + 1 == arguments.size()) return fail("--open needs the id of a tool on your dashboard");
    return reader.set_tool(arguments[++i]);
  }
  if (word.starts_with("--open=")) return reader.set_tool(std::string_view(word).substr(kOpenOption.size() + 1));
  if (word.starts_with("-")) return fail("unknown option " + quoted(word));
  return reader.add_address(word);
}

}  // namespace

Result<StartRequest> parse_start_arguments(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (holds_control(arguments[i])) {
      return fail("argument " + std::to_string(i + 1) + " holds a control character; nothing was opened");
    }
  }
  Reader reader;
  std::size_t address_words = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    address_words += !arguments[i].starts_with("-") && (i == 0 || arguments[i - 1] != kOpenOption);
  }
  if (address_words > kMaxAddressesAtOnce) {
    return fail(std::to_string(address_words) + " addresses given; at most " + std::to_string(kMaxAddressesAtOnce) +
                " open at once, so nothing was opened");
  }
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (auto status = read_word(reader, arguments, i); !status) return fail(status.error());
  }
  if (!reader.request.addresses.empty()) {
    if (reader.action_set) return fail("addresses cannot be combined with another option");
    reader.request.action = StartAction::OpenAddresses;
  }
  return reader.request;
}

std::vector<std::string> start_arguments(const StartRequest& request) {
  switch (request.action) {
    case StartAction::Show: return {};
    case StartAction::Help: return {"--help"};
    case StartAction::Version: return {"--version"};
    case StartAction::OpenAddresses: return request.addresses;
    case StartAction::OpenTool: return {std::string(kOpenOption) + "=" + request.tool_id};
    case StartAction::QuickPrompt: return {"--quick-prompt"};
    case StartAction::NewBrowserWindow: return {"--new-window"};
  }
  return {};
}

std::string help_text(std::string_view description) {
  std::string text = std::string(kUsageLine) + "\n\n" + std::string(description) + "\n\n";
  text +=
      "Starting it while it runs hands the request to the running copy.\n"
      "  URL...          open each web address as a tab of the browser window\n"
      "  --open TOOL     open or bring forward the window of a tool on your dashboard\n"
      "  --quick-prompt  show the quick prompt\n"
      "  --new-window    bring the browser window forward with a new tab\n"
      "  --help          print this help and exit\n"
      "  --version       print the version and exit\n";
  return text;
}

std::string printable(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < kMaxPrintedCharacters; ++count) {
    const std::size_t start = i;
    const char32_t cp = text::next_code_point(text, i);
    const bool bad = cp == 0xFFFD && !text.substr(start, i - start).starts_with("\xEF\xBF\xBD");
    if (bad || text::is_control(cp) || text::is_format(cp)) {
      out += '?';
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  if (i < text.size()) out += "...";
  return out;
}

}  // namespace talvio::shell
