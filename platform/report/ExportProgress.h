#pragma once
// Progress of an export, page by page, for the preview's progress window.

#include <functional>

namespace nm {

// Called after each page with the pages done and the total.
using ExportProgress = std::function<void(int done, int total)>;

} // namespace nm
