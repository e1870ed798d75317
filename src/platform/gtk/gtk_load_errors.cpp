// Loads that fail in a site view show our error page in its place, under the
// web address that failed, so the top bar keeps showing that address and a
// reload tries it again.
#include "platform/error_page.h"
#include "platform/gtk/gtk_state.h"

namespace talvio::platform::gtk {
namespace {

// Failures that are not the site's: a load we or the person stopped (also
// the one a certificate error page replaces), a response handed to the
// downloads, a navigation our policy refused.
bool is_ours(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_PLUGIN_ERROR ||
         error->domain == WEBKIT_DOWNLOAD_ERROR;
}

LoadFailure classify(const GError* error) {
  if (error->domain == G_TLS_ERROR) return LoadFailure::Certificate;
  if (error->domain == G_RESOLVER_ERROR) return LoadFailure::NameNotFound;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return LoadFailure::Refused;
      case G_IO_ERROR_HOST_NOT_FOUND: return LoadFailure::NameNotFound;
      case G_IO_ERROR_TIMED_OUT: return LoadFailure::TimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return LoadFailure::Offline;
      default: break;
    }
  }
  return LoadFailure::Other;
}

// A failure at an address that is no web address (the engine reports a
// refused redirect under its target) shows nothing: the page stays.
void show_error_page(WebKitWebView* view, LoadFailure failure, const char* uri, const char* detail) {
  const std::optional<std::string> address = error_page_address(uri ? uri : "");
  if (!address) return;
  const std::string html = error_page_html(failure, *address, detail ? detail : "", page_nonce());
  webkit_web_view_load_alternate_html(view, html.c_str(), address->c_str(), address->c_str());
}

// Always handled here: the engine's own fallback would show its bare message
// in place of the page, even for a load that was only replaced.
gboolean load_failed_cb(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
  if (error && !is_ours(error)) show_error_page(view, classify(error), uri, error->message);
  return TRUE;
}

const char* certificate_fault(GTlsCertificateFlags flags) {
  if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) return "It is not signed by an authority this computer trusts.";
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return "It was made for another site.";
  if (flags & G_TLS_CERTIFICATE_EXPIRED) return "It has expired.";
  if (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) return "It is not valid yet.";
  if (flags & G_TLS_CERTIFICATE_REVOKED) return "It has been revoked.";
  return "It cannot be checked.";
}

// A certificate that is not valid ends the load here: no exception is ever
// offered or stored.
gboolean tls_failed_cb(WebKitWebView* view, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags, gpointer) {
  show_error_page(view, LoadFailure::Certificate, uri, certificate_fault(flags));
  return TRUE;
}

}  // namespace

void connect_load_errors(ViewRecord& record) {
  g_signal_connect(record.view, "load-failed", G_CALLBACK(load_failed_cb), nullptr);
  g_signal_connect(record.view, "load-failed-with-tls-errors", G_CALLBACK(tls_failed_cb), nullptr);
}

}  // namespace talvio::platform::gtk
