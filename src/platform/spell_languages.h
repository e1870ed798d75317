// Which dictionaries the spell checker uses: the person's languages (from the
// locale) that have a dictionary installed, else English.
#pragma once

#include <string>
#include <vector>

namespace talvio::platform {

// `locale_names`: the locale's language names, most wanted first, as the C
// library lists them ("de_DE.UTF-8", "de_DE", "de", "C"). `installed`: the
// installed dictionaries ("en_US", "de_DE"). Gives at most one dictionary per
// language, in the locale's order; English ("en_US" first) when none of the
// locale's languages has one; nothing when no English dictionary is there
// either.
std::vector<std::string> choose_spell_languages(const std::vector<std::string>& locale_names,
                                                const std::vector<std::string>& installed);

}  // namespace talvio::platform
