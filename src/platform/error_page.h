// The page a site tab shows in place of one it could not load: what went
// wrong in one sentence, the address, and a button that tries again. The
// address and the engine's words are shown as text, never read as markup.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talvio::platform {

enum class LoadFailure {
  Offline,       // no network to reach the site over
  Refused,       // the site's computer turned the connection down
  NameNotFound,  // no computer has the site's name
  TimedOut,      // the site did not answer in time
  Certificate,   // the site's certificate is not valid; there is no way past it
  Other,
};

// The sentence that says what happened.
std::string_view load_failure_sentence(LoadFailure failure);

// The whole page. `detail` is the engine's own message; `nonce` allows the
// page's one script under its content security policy, so that nothing else
// on the page could run even if it got there.
std::string error_page_html(LoadFailure failure, std::string_view address, std::string_view detail,
                            std::string_view nonce);

// The address the error page of a load that failed at `failed_uri` is shown
// under, or nothing: then no error page is shown and the view keeps the page
// it has. The engine takes a page's address as its origin, so only a web
// address will do: under javascript: the address would run as a script in the
// page the person is on, under file: or our own scheme it would carry their
// rights, and any other address would hide which site failed.
std::optional<std::string> error_page_address(std::string_view failed_uri);

// The page of a site tab whose page was ended for using too much memory,
// under its address, loaded as a history entry after the page's; its button
// goes back to the page's entry, which loads it again. It has no title of
// its own, so the tab keeps the page's.
std::string memory_page_html(std::string_view address, std::string_view nonce);

// A fresh value per page: markup that slipped onto a page could not name it.
std::string page_nonce();

// Text safe inside an element or a quoted attribute.
std::string escape_html(std::string_view text);

}  // namespace talvio::platform
