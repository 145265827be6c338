/*
 * Lays out a frame's column blocks and widens their row spans stroke by stroke; begin comes first,
 * since it empties the current spans.
 */
#include "product/editor/MovingRows.h"

#include <cmath>

namespace tarvo
{
void MovingRows::begin (float newLeft, float newRight, float newBlockWidth) noexcept
{
    const auto width = juce::jmax (1.0f, newBlockWidth);
    // Rounded up so that a partial block at the right edge counts: 100 units in blocks of 30 give
    // 4.
    const auto count = juce::jlimit (0, maximumBlocks, (int) std::ceil ((newRight - newLeft) / width));
    // Compared before the fields below are overwritten.
    if (newLeft != left || newRight != right || width != blockWidth || count != numBlocks)
        lastKnown = false;

    left = newLeft;
    right = newRight;
    blockWidth = width;
    numBlocks = count;
    now.fill ({});
}

void MovingRows::include (float x1, float x2, float top, float bottom) noexcept
{
    if (numBlocks == 0 || ! (x2 >= left) || ! (x1 < right))
        return;

    const auto first = juce::jlimit (0, numBlocks - 1, (int) std::floor ((x1 - left) / blockWidth));
    const auto lastBlock = juce::jlimit (0, numBlocks - 1, (int) std::floor ((x2 - left) / blockWidth));
    for (int b = first; b <= lastBlock; ++b)
    {
        now[(size_t) b].include (top);
        now[(size_t) b].include (bottom);
    }
}
} // namespace tarvo
