#include "platform/spell_languages.h"

#include <algorithm>

namespace talvio::platform {
namespace {

// "de_DE.UTF-8@euro" → "de_DE"; "C" and "POSIX" name no language.
std::string language_tag(const std::string& name) {
  std::string tag = name.substr(0, name.find_first_of(".@"));
  if (tag == "C" || tag == "POSIX") return "";
  return tag;
}

std::string language_of(const std::string& tag) { return tag.substr(0, tag.find('_')); }

bool has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The exact dictionary, else the first one of the same language.
std::string dictionary_for(const std::string& tag, const std::vector<std::string>& installed) {
  if (has(installed, tag)) return tag;
  const std::string language = language_of(tag);
  for (const auto& dictionary : installed) {
    if (language_of(dictionary) == language) return dictionary;
  }
  return "";
}

}  // namespace

std::vector<std::string> choose_spell_languages(const std::vector<std::string>& locale_names,
                                                const std::vector<std::string>& installed) {
  std::vector<std::string> chosen;
  std::vector<std::string> languages;
  for (const auto& name : locale_names) {
    const std::string tag = language_tag(name);
    if (tag.empty() || has(languages, language_of(tag))) continue;
    const std::string dictionary = dictionary_for(tag, installed);
    if (dictionary.empty()) continue;
    languages.push_back(language_of(tag));
    chosen.push_back(dictionary);
  }
  if (chosen.empty()) {
    const std::string english = dictionary_for("en_US", installed);
    if (!english.empty()) chosen.push_back(english);
  }
  return chosen;
}

}  // namespace talvio::platform
