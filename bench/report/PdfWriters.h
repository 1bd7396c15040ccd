#pragma once
// The PDF writers the benchmark sets side by side with the module's own (cairo's PDF surface) on
// the same pages: libharu, which holds the whole document until it saves, and Qt's QPdfWriter.

#include "platform/report/PageSink.h"

#include <QString>
#include <memory>

namespace nm::bench {

std::unique_ptr<PageSink> haruPdfSink(const QString& path);
std::unique_ptr<PageSink> qtPdfSink(const QString& path);

} // namespace nm::bench
