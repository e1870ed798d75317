// Web profiles (one context per profile folder) and the local scheme served
// from the compiled-in resources.
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>

#include "common/startup_trace.h"
#include "platform/gtk/gtk_state.h"
#include "platform/local_scheme.h"
#include "platform/spell_languages.h"

// Gives each profile folder one WebKit context with its own data, cache and cookies, and answers
// the local scheme from resources built into the program. A context is made on first request, kept
// in the shared state by folder, and dropped when its counted users reach zero, except for the
// default profile. Only that default context serves the local scheme: a request goes through the
// callback, which may hold it back, and then to a resource lookup that ends in a 200 or a 404. The
// remaining functions probe the machine for a session bus, a render node and spelling
// dictionaries.
extern "C" void talvio_register_resource(void);

namespace talvio::platform::gtk {
namespace {

// The closing slash matters: file names are appended straight to this prefix, both when answering
// a request and when listing files.
constexpr const char* kPagesPrefix = "/app/talvio/frontend/";
constexpr const char* kProfileKey = "talvio-profile";

void finish_with(WebKitURISchemeRequest* request, GBytes* bytes, int status, const LocalAnswer& answer) {
  gsize size = 0;
  g_bytes_get_data(bytes, &size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, status == 200 ? "OK" : "Not Found");
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // Headers given here replace the engine's own, so the type goes in too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  for (const auto& [name, value] : answer.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The kind of the view of ours that asked; a view we do not know (or none)
// is nobody's.
std::optional<ViewKind> requester_of(GtkWindowSystem::State& state, WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view) return std::nullopt;
  for (const auto& [label, record] : state.views) {
    if (record->view == view) return record->local ? ViewKind::Local : ViewKind::Site;
  }
  return std::nullopt;
}

void refuse(WebKitURISchemeRequest* request) {
  const std::string message(kLocalRequestRefused);
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_local_request(GtkWindowSystem::State& state, WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  GBytes* bytes = nullptr;
  auto read = [&bytes](const std::string& file) {
    const std::string resource = std::string(kPagesPrefix) + file;
    bytes = g_resources_lookup_data(resource.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    return bytes != nullptr;
  };
  const LocalAnswer answer =
      answer_local_request({uri ? uri : "", path ? path : "", requester_of(state, request)}, read);
  switch (answer.kind) {
    case LocalAnswer::Kind::Refused: return refuse(request);
    case LocalAnswer::Kind::File: finish_with(request, bytes, 200, answer); break;
    case LocalAnswer::Kind::NotFound: {
      static const char kNotFound[] = "Not found";
      bytes = g_bytes_new_static(kNotFound, sizeof(kNotFound) - 1);
      finish_with(request, bytes, 404, answer);
      break;
    }
  }
  g_bytes_unref(bytes);
}

void local_scheme_request_cb(WebKitURISchemeRequest* request, gpointer data) {
  auto& state = *static_cast<GtkWindowSystem::State*>(data);
  if (state.local_request_observer) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    state.local_request_observer(uri ? uri : "");
  }
  if (state.hold_local_responses) {
    state.held_local_requests.push_back(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    return;
  }
  serve_local_request(state, request);
}

// Walks the resource tree depth first. GLib marks a folder by a trailing slash in the child's
// name, so with "js/" the call recurses into folder + "js/" and lists its files as "js/main.js".
// `folder` itself must end in a slash for the same reason.
void collect_files(const std::string& folder, const std::string& relative, std::vector<std::string>& out) {
  char** children = g_resources_enumerate_children(folder.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (!children) return;
  for (char** child = children; *child; ++child) {
    std::string name = *child;
    if (!name.empty() && name.back() == '/') {
      collect_files(folder + name, relative + name, out);
    } else {
      out.push_back(relative + name);
    }
  }
  g_strfreev(children);
}

// Emitted just before the engine starts a web process for the context.
void web_process_launch_cb(WebKitWebContext*, gpointer) { startup_trace().point("web process launch"); }
// Where Debian's hunspell dictionaries (and older myspell ones) are installed.
constexpr const char* kDictionaryFolders[] = {"/usr/share/hunspell", "/usr/share/myspell"};

void enable_spell_checking(GtkWindowSystem::State& state, WebKitWebContext* context) {
  const auto& languages = state.options.spell_languages;
  if (languages.empty()) return;
  std::vector<const char*> names;
  for (const auto& language : languages) names.push_back(language.c_str());
  // The engine reads the list up to a null pointer. The other entries point into the options'
  // strings and are not copies.
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

// False, said on stderr, when the folder cannot be made.
bool make_profile_folder(const std::string& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (!error) return true;
  std::fprintf(stderr, "talvio: could not create the profile folder %s: %s; its logins and site data will not be kept\n",
               folder.c_str(), error.message().c_str());
  return false;
}

struct LiveContext {
  GtkWindowSystem::State* state;
  std::string folder;
};

// The context is finalised: the engine no longer holds the folder.
void context_finalised_cb(gpointer data, GObject*) {
  std::unique_ptr<LiveContext> live(static_cast<LiveContext*>(data));
  auto it = live->state->live_contexts.find(live->folder);
  if (it != live->state->live_contexts.end() && --it->second == 0) live->state->live_contexts.erase(it);
}

void track_context(GtkWindowSystem::State& state, WebKitWebContext* context, const std::string& folder) {
  ++state.live_contexts[folder];
  g_object_weak_ref(G_OBJECT(context), context_finalised_cb, new LiveContext{&state, folder});
}

struct ClearRequest {
  GtkWindowSystem::State* state;
  std::string folder;
  std::function<void(Status)> done;
};

void profile_cleared_cb(GObject* manager, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ClearRequest> request(static_cast<ClearRequest*>(data));
  GError* error = nullptr;
  const bool ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(manager), result, &error);
  Status status;
  if (!ok) status = talvio::fail(std::string("the engine could not clear the data: ") + (error ? error->message : "unknown error"));
  g_clear_error(&error);
  release_profile(*request->state, request->folder);
  request->done(std::move(status));
}

WebKitWebContext* make_context(GtkWindowSystem::State& state, const std::string& folder) {
  // Without its folder a profile keeps nothing on disk: the engine's sandbox
  // cannot mount a folder that is not there, and its web process would not start.
  const bool on_disk = make_profile_folder(folder);
  const std::string cache = (std::filesystem::path(folder) / "cache").string();
  WebKitWebsiteDataManager* data =
      on_disk ? webkit_website_data_manager_new("base-data-directory", folder.c_str(), "base-cache-directory",
                                                cache.c_str(), nullptr)
              : webkit_website_data_manager_new_ephemeral();
  WebKitMemoryPressureSettings* memory = memory_pressure_settings(state.options);
  auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                  "memory-pressure-settings", memory, nullptr));
  if (memory) webkit_memory_pressure_settings_free(memory);
  // Cookies stay in memory unless a persistent store is named.
  if (on_disk) {
    const std::string cookies = (std::filesystem::path(folder) / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  g_object_unref(data);
  g_object_set_data_full(G_OBJECT(context), kProfileKey, g_strdup(folder.c_str()), g_free);
  track_context(state, context, folder);
  if (state.sandbox) webkit_web_context_set_sandbox_enabled(context, TRUE);
  enable_spell_checking(state, context);
  connect_downloads(state, context);
  if (folder == state.options.default_profile_folder) {
    if (startup_trace().enabled()) {
      g_signal_connect(context, "initialize-web-extensions", G_CALLBACK(web_process_launch_cb), nullptr);
    }
    std::string scheme(kLocalScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), local_scheme_request_cb, &state, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    // Websites share this context (the browser window's site tabs): as a
    // display-isolated scheme no page of another scheme may show, frame, link,
    // fetch or load anything of it. Not registered as local as well: the
    // engine then treats every local address as an origin of its own, and our
    // pages could no longer fetch their own data files.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, scheme.c_str());
  }
  return context;
}

}  // namespace

// The map owns the one reference made here and callers borrow the pointer. Folders are compared as
// text, so two spellings of one path would give two contexts.
WebKitWebContext* context_for_profile(GtkWindowSystem::State& state, const std::string& folder) {
  auto it = state.contexts.find(folder);
  if (it != state.contexts.end()) return it->second;
  WebKitWebContext* context = make_context(state, folder);
  state.contexts[folder] = context;
  return context;
}

// A folder not yet counted starts at 0, so its first user makes it 1. Each call needs one matching
// release_profile.
void retain_profile(GtkWindowSystem::State& state, const std::string& folder) { ++state.profile_users[folder]; }

// The last user of a tool's profile is gone: its context and data manager go,
// and with them its network process. The next use makes them afresh from the
// folder, cookies included.
void release_profile(GtkWindowSystem::State& state, const std::string& folder) {
  auto users = state.profile_users.find(folder);
  // The order of the tests keeps the unsigned count from going below zero: an unknown folder
  // returns before the decrement. With two users the count drops to 1 and the context stays; the
  // next release reaches 0 and goes on.
  if (users == state.profile_users.end() || --users->second > 0) return;
  state.profile_users.erase(users);
  if (folder == state.options.default_profile_folder) return;
  auto it = state.contexts.find(folder);
  if (it == state.contexts.end()) return;
  // Views still being torn down hold references of their own; the context
  // ends with the last of them.
  g_object_unref(it->second);
  // Without this the next context_for_profile would hand out the released pointer instead of
  // making a new context.
  state.contexts.erase(it);
}

std::string profile_of_context(WebKitWebContext* context) {
  const auto* folder = static_cast<const char*>(g_object_get_data(G_OBJECT(context), kProfileKey));
  return folder ? folder : "";
}

bool GtkWindowSystem::profile_in_use(const std::string& folder) {
  return on_main<bool>([&] { return state_->live_contexts.contains(folder); });
}

void GtkWindowSystem::clear_profile_data(const std::string& folder, std::function<void(Status)> done) {
  post_to_main([state = state_.get(), folder, done = std::move(done)]() mutable {
    // Held for the clearing, so that a profile with no window keeps its context until done.
    retain_profile(*state, folder);
    WebKitWebContext* context = context_for_profile(*state, folder);
    WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(context);
    webkit_website_data_manager_clear(manager, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr, profile_cleared_cb,
                                      new ClearRequest{state, folder, std::move(done)});
  });
}

void GtkWindowSystem::set_local_request_observer(std::function<void(const std::string& uri)> observer) {
  // The lambda returns a value because on_main passes its result through a promise. Capturing by
  // reference works since on_main waits until the lambda has run, whichever thread calls.
  on_main<bool>([&] {
    state_->local_request_observer = std::move(observer);
    return true;
  });
}

void GtkWindowSystem::set_navigation_observer(
    std::function<void(const std::string& view, const std::string& uri, bool allowed)> observer) {
  on_main<bool>([&] {
    state_->navigation_observer = std::move(observer);
    return true;
  });
}

void GtkWindowSystem::hold_local_responses(bool hold) {
  on_main<bool>([&] {
    state_->hold_local_responses = hold;
    if (hold) return true;
    for (WebKitURISchemeRequest* request : std::exchange(state_->held_local_requests, {})) {
      serve_local_request(*state_, request);
      g_object_unref(request);
    }
    return true;
  });
}

bool session_bus_reachable() {
  // Asking GLib for the bus without an address would start a bus of its own.
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  // An address in the environment or a socket at $XDG_RUNTIME_DIR/bus is enough to go on; the
  // connection below then shows whether a bus really answers there.
  if (!address || !*address) {
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS)) return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  // GLib shares one session connection within the process, so this gives up only our reference to
  // it.
  g_object_unref(bus);
  return true;
}

bool has_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    // Render nodes have names such as "renderD128"; an entry like "card0" does not count.
    if (g_str_has_prefix(name, "renderD")) found = true;
  }
  g_dir_close(dir);
  return found;
}

void register_local_resources() {
  static bool registered = false;
  if (registered) return;
  talvio_register_resource();
  registered = true;
}

// Paths are relative to the pages' prefix, the form in which answer_local_request appends them.
// Registering first lets this work before anything else has touched the resources.
std::vector<std::string> local_files() {
  register_local_resources();
  std::vector<std::string> out;
  collect_files(kPagesPrefix, "", out);
  return out;
}

std::string user_data_dir() { return g_get_user_data_dir(); }

std::vector<std::string> spell_checking_languages() {
  std::vector<std::string> locale;
  for (const char* const* name = g_get_language_names(); name && *name; ++name) locale.push_back(*name);
  std::vector<std::string> installed;
  for (const char* folder : kDictionaryFolders) {
    std::error_code error;
    // With an error code given, a missing folder yields an empty loop instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      // "en_US.dic" gives "en_US"; the matching ".aff" file is passed over.
      if (entry.path().extension() == ".dic") installed.push_back(entry.path().stem().string());
    }
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. A dictionary present
  // in both folders stays in the list twice.
  std::sort(installed.begin(), installed.end());
  return choose_spell_languages(locale, installed);
}

}  // namespace talvio::platform::gtk
