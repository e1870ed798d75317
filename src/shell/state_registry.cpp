#include "shell/state_registry.h"

namespace talvio::shell {

void StateRegistry::add(const std::string& name, Provider provider) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : providers_) {
    if (entry.first == name) {
      entry.second = std::move(provider);
      return;
    }
  }
  providers_.emplace_back(name, std::move(provider));
}

nlohmann::json StateRegistry::snapshot() {
  std::vector<std::pair<std::string, Provider>> providers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    providers = providers_;
  }
  // Providers take their own locks; none is called with ours held.
  nlohmann::json out = nlohmann::json::object();
  for (auto& [name, provider] : providers) out[name] = provider();
  return out;
}

StateRegistry& state_registry() {
  static StateRegistry registry;
  return registry;
}

}  // namespace talvio::shell
