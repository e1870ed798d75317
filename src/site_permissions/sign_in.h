// A website's request for a name and password (HTTP authentication): the
// text of the dialog that asks the person, and whether to ask at all.
#pragma once

#include <optional>
#include <string>

#include "site_permissions/embargo.h"

namespace talvio::site_permissions {

struct SignInRequest {
  std::string origin;          // "http://127.0.0.1:8080": scheme, host and port of who asks
  std::string profile_folder;  // the web profile of the asking view
  bool retry = false;          // the last name and password were not accepted
  bool proxy = false;          // a proxy asks, not the site
};

// Plain text, never markup. The site's realm is not shown: the site chooses
// it, so it could claim to be anyone.
struct SignInText {
  std::string message;  // "Sign in to http://127.0.0.1:8080"
  std::string detail;   // retry and proxy notes, and the warning over http
};

inline constexpr const char* kUnencryptedWarning = "Your password will be sent unencrypted.";

SignInText sign_in_text(const SignInRequest& request);

// Asks unless the origin has been embargoed for cancelling too often.
class SignInQuestions {
 public:
  explicit SignInQuestions(Embargo::Clock clock = {});

  // The dialog's text, or nothing: refuse without asking.
  std::optional<SignInText> ask(const SignInRequest& request);
  // The person signed in, or cancelled (a dismissal).
  void answered(const SignInRequest& request, bool signed_in);

 private:
  Embargo embargo_;
};

}  // namespace talvio::site_permissions
