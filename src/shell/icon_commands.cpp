#include "shell/icon_commands.h"

#include <algorithm>
#include <cstdint>

#include "common/text.h"
#include "url/url.h"
#include "url/validate.h"

namespace talvio::shell {
namespace {

constexpr std::string_view kFaviconServiceOrigin = "https://www.google.com";
constexpr std::string_view kFaviconServicePath = "/s2/favicons";
constexpr std::string_view kSvgType = "image/svg+xml";

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(kDigits[(group >> 18) & 63]);
    out.push_back(kDigits[(group >> 12) & 63]);
    out.push_back(left > 1 ? kDigits[(group >> 6) & 63] : '=');
    out.push_back(left > 2 ? kDigits[group & 63] : '=');
  }
  return out;
}

// "image/png" from " Image/PNG ; charset=x"; empty when there is none.
std::string media_type(std::string_view content_type) {
  std::string_view type = content_type.substr(0, content_type.find(';'));
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  return text::ascii_lowercase(type);
}

bool starts_with(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// The raster format the bytes begin with, as a media type; empty for none.
std::string_view raster_type_of(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return "image/png";
  if (starts_with(bytes, "\0\0\1\0"sv) && bytes.size() > 6) return "image/x-icon";
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return "image/gif";
  if (starts_with(bytes, "\xff\xd8\xff"sv)) return "image/jpeg";
  if (starts_with(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) return "image/webp";
  if (starts_with(bytes, "BM"sv) && bytes.size() > 26) return "image/bmp";
  return {};
}

// An SVG document: after a byte order mark and white space it opens with
// markup and holds an <svg element. The page only ever shows it through an
// <img> (where no script of it runs), never as markup of its own.
bool looks_like_svg(std::string_view bytes) {
  if (starts_with(bytes, "\xef\xbb\xbf")) bytes.remove_prefix(3);
  const auto first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  const std::string head = text::ascii_lowercase(bytes.substr(first, 4096));
  const bool opens_as_markup = starts_with(head, "<svg") || starts_with(head, "<?xml") || starts_with(head, "<!--") ||
                               starts_with(head, "<!doctype svg");
  return opens_as_markup && head.find("<svg") != std::string::npos;
}

bool is_favicon_service(const url::Url& address) {
  return url::api::origin(address) == kFaviconServiceOrigin && address.path == kFaviconServicePath;
}

bool is_site_favicon(const url::Url& address) {
  return address.path == "/favicon.ico" && !address.query;
}

}  // namespace

Result<std::string> icon_address(std::string_view text) {
  auto checked = url::validate_web_url(text);
  if (!checked) return fail(checked.error());
  const url::Url& address = *checked;
  if (address.includes_credentials() || address.fragment ||
      !(is_site_favicon(address) || is_favicon_service(address))) {
    return fail("not the address of a site's icon");
  }
  return url::serialise(address);
}

Result<std::string> image_data_url(const platform::FetchedImage& image) {
  if (image.bytes.empty()) return fail("empty answer");
  if (image.bytes.size() > kMaxIconBytes) return fail("image too large");
  const std::string declared = media_type(image.content_type);
  if (declared.rfind("image/", 0) != 0) {
    return fail("not an image (" + (declared.empty() ? std::string("no type") : declared) + ")");
  }
  std::string_view type = raster_type_of(image.bytes);
  if (type.empty() && declared == kSvgType && looks_like_svg(image.bytes)) type = kSvgType;
  if (type.empty()) return fail("not an image (" + declared + " that is none of the image formats shown)");
  return "data:" + std::string(type) + ";base64," + base64(image.bytes);
}

std::vector<Command> icon_commands() {
  Command fetch_icon{"fetch_icon", {{"url", ArgType::String, true, {}}}};
  fetch_icon.async_handler = [](const CommandContext& context, const Args& args, Done done) {
    auto address = icon_address(args.string("url"));
    if (!address) return done(fail("fetch_icon: " + address.error()));
    context.app.windows.fetch_image(*address, kMaxIconBytes, [done](Result<platform::FetchedImage> image) {
      if (!image) return done(fail("fetch_icon: " + image.error()));
      auto data = image_data_url(*image);
      if (!data) return done(fail("fetch_icon: " + data.error()));
      done(OrderedJson(std::move(data).value()));
    });
  };
  return {std::move(fetch_icon)};
}

}  // namespace talvio::shell
