// Process-wide states that can describe themselves (for the test hooks'
// "state" request). Each state registers one provider under its name.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace talvio::shell {

class StateRegistry {
 public:
  using Provider = std::function<nlohmann::json()>;
  // Replaces a provider already registered under `name`.
  void add(const std::string& name, Provider provider);
  // {name: provider(), …}
  nlohmann::json snapshot();

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, Provider>> providers_;
};

StateRegistry& state_registry();

}  // namespace talvio::shell
