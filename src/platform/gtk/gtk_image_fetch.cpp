// Tile icons fetched from websites on a session of their own: no cookie jar,
// no stored credentials and no referrer, so an icon request tells a site
// nothing about the person beyond the address asked for. Redirects are not
// followed here: their target goes back to the caller, which decides.
#include <libsoup/soup.h>

#include <memory>

#include "platform/gtk/gtk_window_system.h"

namespace talvio::platform::gtk {
namespace {

constexpr guint kIdleTimeoutSeconds = 9;    // no byte for this long: give up
constexpr guint kWholeFetchSeconds = 20;    // however slowly the bytes come
constexpr gsize kReadChunk = 8192;

struct ImageFetch {
  std::size_t max_bytes = 0;
  ImageFetched done;
  SoupMessage* message = nullptr;
  GInputStream* stream = nullptr;
  GCancellable* cancellable = g_cancellable_new();
  guint deadline = 0;
  bool too_slow = false;  // the whole-fetch limit cancelled it
  FetchedImage image;

  ~ImageFetch() {
    if (deadline) g_source_remove(deadline);
    if (stream) g_object_unref(stream);
    if (message) g_object_unref(message);
    g_object_unref(cancellable);
  }
};

void finish(ImageFetch* fetch, Result<FetchedImage> outcome) {
  std::unique_ptr<ImageFetch> owned(fetch);
  if (owned->done) owned->done(std::move(outcome));
}

std::string error_text(const ImageFetch* fetch, GError* error) {
  std::string text = fetch->too_slow ? "took too long" : error ? error->message : "failed";
  if (error) g_error_free(error);
  return text;
}

gboolean deadline_cb(gpointer data) {
  auto* fetch = static_cast<ImageFetch*>(data);
  fetch->deadline = 0;
  fetch->too_slow = true;
  g_cancellable_cancel(fetch->cancellable);
  return G_SOURCE_REMOVE;
}

void read_cb(GObject* source, GAsyncResult* result, gpointer data);

void read_next(ImageFetch* fetch) {
  g_input_stream_read_bytes_async(fetch->stream, kReadChunk, G_PRIORITY_DEFAULT, fetch->cancellable, read_cb, fetch);
}

void read_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* fetch = static_cast<ImageFetch*>(data);
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  if (!chunk) return finish(fetch, fail(error_text(fetch, error)));
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk, &size));
  if (size == 0) {
    g_bytes_unref(chunk);
    if (fetch->image.bytes.empty()) return finish(fetch, fail("empty answer"));
    return finish(fetch, std::move(fetch->image));
  }
  fetch->image.bytes.append(bytes, size);
  g_bytes_unref(chunk);
  if (fetch->image.bytes.size() > fetch->max_bytes) return finish(fetch, fail("image too large"));
  read_next(fetch);
}

// The target of a redirect, resolved against the address asked for.
Result<FetchedImage> redirect_of(SoupMessage* message, guint status) {
  const char* location = soup_message_headers_get_one(soup_message_get_response_headers(message), "Location");
  if (!location || !*location) return fail("HTTP " + std::to_string(status));
  GUri* target = g_uri_parse_relative(soup_message_get_uri(message), location, GUriFlags(SOUP_HTTP_URI_FLAGS), nullptr);
  if (!target) return fail("redirected to a bad address");
  char* text = g_uri_to_string(target);
  FetchedImage image;
  image.redirected_to = text;
  g_free(text);
  g_uri_unref(target);
  return image;
}

void sent_cb(GObject* source, GAsyncResult* result, gpointer data) {
  auto* fetch = static_cast<ImageFetch*>(data);
  GError* error = nullptr;
  fetch->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
  if (!fetch->stream) return finish(fetch, fail(error_text(fetch, error)));
  const guint status = soup_message_get_status(fetch->message);
  if (SOUP_STATUS_IS_REDIRECTION(status)) return finish(fetch, redirect_of(fetch->message, status));
  if (status < 200 || status > 299) return finish(fetch, fail("HTTP " + std::to_string(status)));
  const char* type = soup_message_headers_get_content_type(soup_message_get_response_headers(fetch->message), nullptr);
  fetch->image.content_type = type ? type : "";
  // Whatever is not called an image is not read at all.
  if (g_ascii_strncasecmp(fetch->image.content_type.c_str(), "image/", 6) != 0) {
    return finish(fetch, fail("not an image (" + (type ? fetch->image.content_type : std::string("no type")) + ")"));
  }
  read_next(fetch);
}

SoupSession* icon_session() {
  // Made on first use and kept: it holds the connections for later icons.
  // No cookie jar and no auth manager are added, so nothing of the person's
  // goes with a request; the system's proxy settings apply.
  static SoupSession* session = [] {
    SoupSession* made = soup_session_new_with_options("timeout", kIdleTimeoutSeconds, "idle-timeout", 30, nullptr);
    soup_session_remove_feature_by_type(made, SOUP_TYPE_COOKIE_JAR);
    soup_session_remove_feature_by_type(made, SOUP_TYPE_AUTH_MANAGER);
    return made;
  }();
  return session;
}

void start_fetch(const std::string& url, std::size_t max_bytes, ImageFetched done) {
  auto fetch = std::make_unique<ImageFetch>();
  fetch->max_bytes = max_bytes;
  fetch->done = std::move(done);
  fetch->message = soup_message_new("GET", url.c_str());
  if (!fetch->message) return finish(fetch.release(), fail("not an address"));
  soup_message_add_flags(fetch->message, SOUP_MESSAGE_NO_REDIRECT);
  SoupMessageHeaders* headers = soup_message_get_request_headers(fetch->message);
  soup_message_headers_replace(headers, "Accept", "image/*");
  fetch->deadline = g_timeout_add_seconds(kWholeFetchSeconds, deadline_cb, fetch.get());
  auto* raw = fetch.release();
  soup_session_send_async(icon_session(), raw->message, G_PRIORITY_DEFAULT, raw->cancellable, sent_cb, raw);
}

}  // namespace

void GtkWindowSystem::fetch_image(const std::string& url, std::size_t max_bytes, ImageFetched done) {
  // The session lives on the main loop like everything else of GLib's here.
  post_to_main([url, max_bytes, done = std::move(done)]() mutable { start_fetch(url, max_bytes, std::move(done)); });
}

}  // namespace talvio::platform::gtk
