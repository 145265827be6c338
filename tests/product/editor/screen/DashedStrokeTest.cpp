// Dashing a path of straight lines: the very outline JUCE's createDashedStroke makes of it.

#include "product/editor/screen/DashedStroke.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
using tarvo::DashedStroke;

constexpr float thickness = 1.4f, dash = 5.0f, gap = 4.0f;

/** The path's elements as numbers, for an exact comparison. */
std::vector<float> elementsOf (const juce::Path& path)
{
    std::vector<float> values;
    // Each element adds seven numbers whatever its type. A line sets just x1 and y1, and the other
    // fields keep what the iterator held before, which is the same for two equal paths.
    for (juce::Path::Iterator i (path); i.next();)
        values.insert (values.end(), { (float) i.elementType, i.x1, i.y1, i.x2, i.y2, i.x3, i.y3 });
    return values;
}

struct Case
{
    const char* what;
    std::function<void (juce::Path&)> build;
};
} // namespace

TEST (DashedStroke, MakesTheOutlineJuceMakesOfLinesWithJointsGapsAndEmptyStretches)
{
    const Case cases[] = {
        { "one line", [] (juce::Path& p) { p.startNewSubPath (44.0f, 200.0f); p.lineTo (728.0f, 200.0f); } },
        { "steps",
          [] (juce::Path& p)
          {
              p.startNewSubPath (44.0f, 300.0f);
              // Offsets run from -5 to 5: i = 1 gives 37 % 11 = 4, so y = 299, and i = 2 gives 8,
              // so y = 303. Each line is longer than one dash plus gap (9), so joints meet the
              // pattern at changing places.
              for (int i = 1; i < 60; ++i)
                  p.lineTo (44.0f + 11.3f * (float) i, 300.0f + (float) ((i * 37) % 11) - 5.0f);
          } },
        { "a gap, then more",
          [] (juce::Path& p)
          {
              p.startNewSubPath (44.0f, 250.0f);
              p.lineTo (120.0f, 252.5f);
              p.lineTo (121.0f, 240.0f);
              p.startNewSubPath (300.0f, 260.0f);
              p.lineTo (500.0f, 230.0f);
          } },
        { "repeated points and a lone start",
          [] (juce::Path& p)
          {
              p.startNewSubPath (50.0f, 210.0f);
              // A line of zero length, which has no direction.
              p.lineTo (50.0f, 210.0f);
              p.lineTo (80.0f, 215.0f);
              p.startNewSubPath (90.0f, 200.0f);
              p.startNewSubPath (100.0f, 205.0f);
              // Just 3 long, so it ends inside the first dash of 5.
              p.lineTo (103.0f, 205.0f);
          } },
        { "empty", [] (juce::Path&) {} },
    };

    // One stroke and one outline serve all cases, so leftovers from a case would show in the next.
    // The empty case comes last and must clear a filled outline.
    DashedStroke stroke (thickness, dash, gap);
    juce::Path outline;
    for (const auto& c : cases)
    {
        juce::Path source;
        c.build (source);

        juce::Path expected;
        const float lengths[] = { dash, gap };
        juce::PathStrokeType (thickness).createDashedStroke (expected, source, lengths, 2);

        // Twice: the second outline replaces the first and reuses its storage.
        for (int pass = 0; pass < 2; ++pass)
        {
            stroke.create (outline, source);
            // Floats are compared exactly, so even a rounding difference fails.
            EXPECT_EQ (elementsOf (outline), elementsOf (expected)) << c.what << ", pass " << pass;
        }
    }
}
