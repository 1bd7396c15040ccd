#pragma once
// Private to the engine: where a memo's lines go inside its box. The layout and the renumbering of
// pages prepared apart both place lines with it, so that the two agree to the last bit.

#include "platform/report/ReportTemplate.h"

namespace nm {

// Inner gaps of a memo: 2 and 1 pixels of a 96 dpi screen, as the platform's memos keep them.
constexpr float kMemoGapX = 1.5f, kMemoGapY = 0.75f;

// The left edge of a line `lineWidth` wide in a memo at `x`, `w` wide (band coordinates).
inline float memoLineX(float x, float w, float lineWidth, HAlign align) {
    if (align == HAlign::Center)
        return x + (w - lineWidth) / 2;
    if (align == HAlign::Right)
        return x + w - kMemoGapX - lineWidth;
    return x + kMemoGapX;
}

} // namespace nm
