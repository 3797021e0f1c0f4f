// The host's top-level window as the "window" step logs it: what a test of the shell checks about
// the window it made.
#pragma once

#include <nlohmann/json.hpp>
#include <windows.h>

namespace launcher::test::standin {

// {"style", "exStyle" (numbers), "client": [w, h], "rect": [l, t, r, b], "title" (UTF-8), "iconic",
// "visible", "dpi", "workArea": [l, t, r, b] of its monitor, "bigIcon", "smallIcon", "foreground",
// "region": null or {"bounds": [l, t, r, b], "cornerLeftOut": pixels of the top left corner
// outside it}};
// {"exists": false} when the window is gone.
nlohmann::json describeWindow(HWND window);

} // namespace launcher::test::standin
