// The engine settings of site views: how they name themselves to websites,
// and which of the engine's features websites may use.
#include "platform/gtk/gtk_state.h"
#include "platform/site_agent.h"

namespace talvio::platform::gtk {

void apply_site_identity(GtkWindowSystem::State& state, WebKitSettings* settings) {
  if (kGtkSiteAgent.kind == SiteAgent::Kind::Fixed) {
    const std::string agent(kGtkSiteAgent.fixed);
    webkit_settings_set_user_agent(settings, agent.c_str());
  } else {
    webkit_settings_set_user_agent_with_application_details(settings, state.options.application_name.c_str(),
                                                             state.options.application_version.c_str());
  }
  // The engine's own fixes for sites that misjudge it (sign-in pages, big web
  // apps) are written for its standard agent.
  webkit_settings_set_enable_site_specific_quirks(settings, TRUE);
}

void apply_site_features(GtkWindowSystem::State& state, WebKitSettings* settings) {
  // Microphone, camera and screen for websites; each use is asked first.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  // Voice and video calls, where the engine was built with WebRTC.
  webkit_settings_set_enable_webrtc(settings, TRUE);
  if (state.options.mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
}

}  // namespace talvio::platform::gtk
