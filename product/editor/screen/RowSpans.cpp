/*
 * Gathers a region's rectangles and works out, for one row at a time, the merged column spans and
 * how far down they stay valid.
 */
#include "product/editor/screen/RowSpans.h"

#include <algorithm>

namespace tarvo
{
void RowSpans::add (juce::Rectangle<int> area)
{
    if (! area.isEmpty())
        rectangles.push_back (area);
}

int RowSpans::spansOfRow (int y, int bottom)
{
    spans.clear();
    auto nextChange = bottom;
    for (const auto& r : rectangles)
    {
        if (r.getY() > y)
        {
            // Starts below this row: it gives no span yet, but the result must not reach past its
            // top.
            nextChange = juce::jmin (nextChange, r.getY());
            continue;
        }
        if (r.getBottom() <= y)
            continue;

        nextChange = juce::jmin (nextChange, r.getBottom());
        spans.push_back ({ r.getX(), r.getRight() });
    }

    std::sort (spans.begin(), spans.end(), [] (const Span& a, const Span& b) { return a.left < b.left; });

    // Merged in place: each span joins the last kept one when it overlaps or touches it.
    size_t kept = 0;
    for (size_t i = 0; i < spans.size(); ++i)
    {
        // The <= also joins touching spans: 2 to 5 and 5 to 9 become 2 to 9. The larger right end
        // is kept, as the later span may lie within the earlier one.
        if (kept > 0 && spans[i].left <= spans[kept - 1].right)
            spans[kept - 1].right = juce::jmax (spans[kept - 1].right, spans[i].right);
        else
            spans[kept++] = spans[i];
    }
    spans.resize (kept);
    return nextChange;
}
} // namespace tarvo
