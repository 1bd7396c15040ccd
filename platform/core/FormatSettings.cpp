/*
 * Keeps one settings object, built on first call; a reset overwrites it in place.
 */
#include "platform/core/FormatSettings.h"

namespace nm {

FormatSettings& formatSettings() {
    static FormatSettings settings;
    return settings;
}

void resetFormatSettings() {
    formatSettings() = FormatSettings{};
}

} // namespace nm
