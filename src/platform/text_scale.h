#pragma once
// The desktop's text size, as the program's own pages follow it.

namespace talvio::platform {

// GTK's gtk-xft-dpi (in 1024ths of a dot per inch; 96 dpi is normal text) as a
// text scaling factor; 1 when the desktop sets none.
double text_scale_from_xft_dpi(int xft_dpi);

// The zoom every local page is drawn at for a desktop text scaling factor:
// the same factor, held between 50 % and 300 % (what the pages' layouts take),
// to two decimals; 1 for a factor that is no number.
double local_page_zoom(double text_scale);

}  // namespace talvio::platform
