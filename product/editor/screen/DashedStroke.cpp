#include "product/editor/screen/DashedStroke.h"

#include <cmath>

namespace tarvo
{
namespace
{
    /** The lines of a path one by one, as juce::PathFlatteningIterator yields lines. */
    struct Lines
    {
        explicit Lines (const juce::Path& path) : elements (path) {}

        bool next()
        {
            while (elements.next())
            {
                if (elements.elementType == juce::Path::Iterator::startNewSubPath)
                {
                    x2 = elements.x1;
                    y2 = elements.y1;
                    continue;
                }

                // Only lines are expected (see the header).
                jassert (elements.elementType == juce::Path::Iterator::lineTo);
                x1 = x2;
                y1 = y2;
                x2 = elements.x1;
                y2 = elements.y1;
                return true;
            }
            return false;
        }

        juce::Path::Iterator elements;
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    };
} // namespace

DashedStroke::DashedStroke (float thickness, float dash, float gap) noexcept
    : stroke (thickness), dashLengths { dash, gap }
{}

void DashedStroke::create (juce::Path& outline, const juce::Path& source)
{
    // JUCE's walk (PathStrokeType::createDashedStroke): the dashes' ends are found along the
    // lines' accumulated lengths; a dash that spans a joint follows it.
    dashes.clear();
    Lines it (source);
    bool first = true;
    int dashNum = 0;
    float pos = 0.0f, lineLen = 0.0f, lineEndPos = 0.0f;
    float dx = 0.0f, dy = 0.0f;

    for (;;)
    {
        const bool isSolid = (dashNum & 1) == 0;
        const float dashLen = dashLengths[dashNum++ % 2];
        if (dashLen <= 0.0f)
            continue;

        pos += dashLen;
        while (pos > lineEndPos)
        {
            if (! it.next())
            {
                if (isSolid && ! first)
                    dashes.lineTo (it.x2, it.y2);

                outline.clear();
                stroke.createStrokedPath (outline, dashes);
                return;
            }

            if (isSolid && ! first)
                dashes.lineTo (it.x1, it.y1);
            else
                dashes.startNewSubPath (it.x1, it.y1);

            dx = it.x2 - it.x1;
            dy = it.y2 - it.y1;
            lineLen = std::hypot (dx, dy);
            lineEndPos += lineLen;
            first = false; // open lines never close a sub-path
        }

        const float alpha = (pos - (lineEndPos - lineLen)) / lineLen;
        if (isSolid)
            dashes.lineTo (it.x1 + dx * alpha, it.y1 + dy * alpha);
        else
            dashes.startNewSubPath (it.x1 + dx * alpha, it.y1 + dy * alpha);
    }
}
} // namespace tarvo
