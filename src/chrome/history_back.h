// Back as the person means it: past the entries a page added on its own
// (a flood of pushState, a page that sends itself on without a click), to
// the page they came from.
#pragma once

#include <string>
#include <vector>

#include "common/result.h"
#include "platform/window_system.h"

namespace talvio::chrome {

// How many entries Back goes, given the current entry and those behind it,
// the current one first. From an entry the person made, one. From one the
// page made: past every page-made entry behind it and past the page that
// made them, which is where the person thinks they are, to the page before
// it; when there is none, to that page itself; when every entry is
// page-made, to the first. Zero when there is nothing behind.
unsigned back_steps(const std::vector<platform::HistoryEntry>& entries);

// Goes back in `view`'s history by back_steps (to a dropped entry by loading
// its address); a view that cannot tell its history goes back one entry.
Status go_back_as_meant(platform::WindowSystem& windows, const std::string& view);

}  // namespace talvio::chrome
