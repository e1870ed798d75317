#include "platform/error_page.h"

#include <random>

#include "platform/containment.h"

namespace talvio::platform {

std::string_view load_failure_sentence(LoadFailure failure) {
  switch (failure) {
    case LoadFailure::Offline: return "This computer is not connected to a network.";
    case LoadFailure::Refused: return "The site refused the connection.";
    case LoadFailure::NameNotFound: return "No site with this name could be found.";
    case LoadFailure::TimedOut: return "The site took too long to answer.";
    case LoadFailure::Certificate: return "The site's certificate is not valid, so the page was not opened.";
    case LoadFailure::Other: break;
  }
  return "The page could not be loaded.";
}

std::optional<std::string> error_page_address(std::string_view failed_uri) {
  if (!is_web_address(failed_uri)) return std::nullopt;
  return std::string(failed_uri);
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\0': out += "\xEF\xBF\xBD"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

struct PageText {
  std::string_view title;     // none: the tab keeps the title it had
  std::string_view sentence;  // what happened
  std::string_view detail;
  std::string_view button;
  std::string_view action;  // the button's script
};

std::string page_html(const PageText& text, std::string_view address, std::string_view nonce) {
  const std::string safe_nonce = escape_html(nonce);
  std::string html;
  html += "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\">";
  html += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
          "script-src 'nonce-" + safe_nonce + "'\">";
  html += "<meta name=\"color-scheme\" content=\"light dark\">";
  if (!text.title.empty()) html += "<title>" + escape_html(text.title) + "</title>";
  html += "<style>"
          "body{font:16px/1.5 system-ui,sans-serif;max-width:40em;margin:12vh auto;padding:0 24px}"
          "h1{font-size:1.4em;font-weight:600;margin:0 0 .5em}"
          "#address{font-family:monospace;overflow-wrap:anywhere;margin:0 0 .5em}"
          "#detail{opacity:.7;font-size:.9em;margin:0 0 1.5em}"
          "button{font:inherit;padding:.4em 1.2em;border-radius:6px;cursor:pointer}"
          "</style></head><body>";
  html += "<h1 id=\"what\">" + escape_html(text.sentence) + "</h1>";
  html += "<p id=\"address\">" + escape_html(address) + "</p>";
  html += "<p id=\"detail\">" + escape_html(text.detail) + "</p>";
  html += "<button id=\"retry\" type=\"button\" autofocus>" + escape_html(text.button) + "</button>";
  html += "<script nonce=\"" + safe_nonce + "\">document.getElementById(\"retry\").addEventListener(\"click\", () => " +
          std::string(text.action) + ");</script>";
  html += "</body></html>";
  return html;
}

}  // namespace

std::string error_page_html(LoadFailure failure, std::string_view address, std::string_view detail,
                            std::string_view nonce) {
  // Reloading an error page loads the address that failed, not this page.
  return page_html({"Page not opened", load_failure_sentence(failure), detail, "Try again", "location.reload()"},
                   address, nonce);
}

std::string memory_page_html(std::string_view address, std::string_view nonce) {
  return page_html({"", "This page used too much memory",
                    "Talvio ended it to keep the rest of the computer running.", "Reload",
                    // This page is an entry of its own, after the page's: back to that one.
                    "history.back()"},
                   address, nonce);
}

std::string page_nonce() {
  static std::random_device device;
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::uniform_int_distribution<int> pick(0, 61);
  std::string nonce;
  for (int i = 0; i < 24; ++i) nonce += digits[pick(device)];
  return nonce;
}

}  // namespace talvio::platform
