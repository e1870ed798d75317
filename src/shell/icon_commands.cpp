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

bool ipv4_public(std::uint32_t a) {
  struct Range {
    std::uint32_t base;
    int bits;
  };
  // This network, private, shared (carrier NAT), loopback, link-local,
  // IETF protocol, benchmarking, and multicast with everything above it.
  static constexpr Range kNotPublic[] = {
      {0x00000000, 8},  {0x0a000000, 8},  {0x64400000, 10}, {0x7f000000, 8},  {0xa9fe0000, 16},
      {0xac100000, 12}, {0xc0000000, 24}, {0xc0a80000, 16}, {0xc6120000, 15}, {0xe0000000, 3},
  };
  return std::none_of(std::begin(kNotPublic), std::end(kNotPublic), [a](const Range& r) {
    return (a >> (32 - r.bits)) == (r.base >> (32 - r.bits));
  });
}

bool ipv6_public(const url::Ipv6Address& address) {
  const auto& p = address.pieces;
  const bool upper_zero = p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0 && p[4] == 0;
  if (upper_zero && (p[5] == 0 || p[5] == 0xffff)) {  // unspecified, loopback, IPv4-compatible and -mapped
    return p[5] == 0xffff && ipv4_public((std::uint32_t{p[6]} << 16) | p[7]);
  }
  if ((p[0] & 0xfe00) == 0xfc00) return false;  // unique local
  if ((p[0] & 0xffc0) == 0xfe80) return false;  // link-local
  if ((p[0] & 0xff00) == 0xff00) return false;  // multicast
  return true;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// A name of the public web: dotted, and none of the names kept for one
// computer or one network.
bool domain_public(std::string_view name) {
  if (!name.empty() && name.back() == '.') name.remove_suffix(1);
  if (name.find('.') == std::string_view::npos) return false;  // "localhost", "printer", "intranet"
  for (std::string_view local : {".localhost", ".local", ".localdomain", ".internal", ".lan", ".home.arpa", ".home",
                                 ".corp", ".intranet", ".private"}) {
    if (ends_with(name, local)) return false;
  }
  return true;
}

bool host_public(const url::Host& host) {
  if (const auto* domain = std::get_if<url::Domain>(&host)) return domain_public(domain->ascii);
  if (const auto* v4 = std::get_if<url::Ipv4Address>(&host)) return ipv4_public(v4->value);
  if (const auto* v6 = std::get_if<url::Ipv6Address>(&host)) return ipv6_public(*v6);
  return false;
}

// The same host, moved from http to https on its default port.
bool https_upgrade(const url::Url& from, const url::Url& to) {
  return from.scheme == "http" && to.scheme == "https" && !to.port && from.host == to.host;
}

}  // namespace

Result<std::string> icon_redirect(std::string_view link, std::string_view target) {
  auto from = url::validate_web_url(link);
  if (!from) return fail(from.error());
  auto to = url::validate_web_url(target);
  if (!to) return fail("redirected off the web");
  if (to->includes_credentials()) return fail("redirected to an address with a name or password");
  const bool same_site = url::api::origin(*from) == url::api::origin(*to) || https_upgrade(*from, *to);
  if (!same_site && !(to->host && host_public(*to->host))) {
    return fail("redirected to another site of this computer or network (" + url::api::host(*to) + ")");
  }
  return url::serialise(*to, true);
}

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

namespace {

// Fetches `address` for the icon of `link`, following the redirects that
// icon_redirect allows, each judged before it is asked for.
void fetch_following(platform::WindowSystem& windows, std::string link, const std::string& address,
                     int redirects_left, Done done) {
  windows.fetch_image(address, kMaxIconBytes,
                      [&windows, link = std::move(link), redirects_left, done](Result<platform::FetchedImage> image) {
    if (!image) return done(fail("fetch_icon: " + image.error()));
    if (!image->redirected_to.empty()) {
      if (redirects_left == 0) return done(fail("fetch_icon: too many redirects"));
      auto next = icon_redirect(link, image->redirected_to);
      if (!next) return done(fail("fetch_icon: " + next.error()));
      return fetch_following(windows, link, *next, redirects_left - 1, done);
    }
    auto data = image_data_url(*image);
    if (!data) return done(fail("fetch_icon: " + data.error()));
    done(OrderedJson(std::move(data).value()));
  });
}

}  // namespace

std::vector<Command> icon_commands() {
  using enum Caller;
  Command fetch_icon{"fetch_icon", {Dashboard}, {{"url", ArgType::String, true, {}}}};
  fetch_icon.async_handler = [](const CommandContext& context, const Args& args, Done done) {
    auto address = icon_address(args.string("url"));
    if (!address) return done(fail("fetch_icon: " + address.error()));
    fetch_following(context.app.windows, *address, *address, kMaxIconRedirects, std::move(done));
  };
  return {std::move(fetch_icon)};
}

}  // namespace talvio::shell
