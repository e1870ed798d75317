#pragma once
// The desktop's text size. The engine draws every page larger by it (as a
// zoom that pages cannot see: CSS pixels grow), so a view of a fixed page
// height, as the top bar is, must grow by it too.

namespace talvio::platform {

// The font resolution the desktop draws text at (in dots per inch; 96 is
// normal text) as a text scaling factor; 1 when the desktop gives none.
double text_scale_from_resolution(double dpi);

// The factor itself, or 1 for one that is no positive number.
double usable_text_scale(double text_scale);

// A length in page pixels as window pixels at a text scaling factor.
int scaled_length(int page_pixels, double text_scale);

}  // namespace talvio::platform
