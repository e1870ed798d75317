#include "site_permissions/sign_in.h"

namespace talvio::site_permissions {
namespace {

Embargo::Key key_of(const SignInRequest& request) {
  return {request.profile_folder, request.origin, kSignInKind};
}

bool sent_in_clear(const std::string& origin) { return origin.rfind("http://", 0) == 0; }

}  // namespace

SignInText sign_in_text(const SignInRequest& request) {
  SignInText text;
  text.message = (request.proxy ? "Sign in to the proxy " : "Sign in to ") + request.origin;
  auto add = [&](const char* sentence) { text.detail += (text.detail.empty() ? "" : " ") + std::string(sentence); };
  if (request.retry) add("The name or password was not accepted.");
  if (sent_in_clear(request.origin)) add(kUnencryptedWarning);
  return text;
}

SignInQuestions::SignInQuestions(Embargo::Clock clock) : embargo_(std::move(clock)) {}

std::optional<SignInText> SignInQuestions::ask(const SignInRequest& request) {
  if (request.origin.empty() || embargo_.holds(key_of(request))) return std::nullopt;
  return sign_in_text(request);
}

void SignInQuestions::answered(const SignInRequest& request, bool signed_in) {
  if (signed_in) {
    embargo_.answered(key_of(request));
  } else {
    embargo_.dismissed(key_of(request));
  }
}

}  // namespace talvio::site_permissions
