/*
 * Opens a frame by fixing the block layout and emptying the current spans.
 */
#include "product/editor/screen/MovingRows.h"

#include <cmath>

namespace tarvo
{
void MovingRows::begin (float newLeft, float newRight, float newBlockWidth) noexcept
{
    const auto width = juce::jmax (1.0f, newBlockWidth);
    const auto count = juce::jlimit (0, maximumBlocks, (int) std::ceil ((newRight - newLeft) / width));
    // The last spans are stored by block index, so under another layout they would describe
    // different columns.
    if (newLeft != left || newRight != right || width != blockWidth || count != numBlocks)
        lastKnown = false;

    left = newLeft;
    right = newRight;
    blockWidth = width;
    blocksPerUnit = 1.0f / width;
    numBlocks = count;
    now.fill ({});
}
} // namespace tarvo
