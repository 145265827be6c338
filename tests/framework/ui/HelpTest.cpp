/*
 * Checks that setting a component's help text fills its property and its accessibility description
 * alike, and that a lookup starts at the component itself and climbs its parents until one has a
 * text.
 */
#include "framework/ui/Help.h"

#include <gtest/gtest.h>

namespace
{
TEST (Help, SetsThePropertyAndTheAccessibilityDescriptionTogether)
{
    juce::Component c;
    varnel::setHelp (c, "Gain: input gain before limiting");
    EXPECT_EQ (c.getProperties()[varnel::helpProperty].toString(), "Gain: input gain before limiting");
    EXPECT_EQ (c.getDescription(), "Gain: input gain before limiting");
}

TEST (Help, ComesFromTheNearestAncestorThatHasOne)
{
    juce::Component root, middle, leaf;
    root.addChildComponent (middle);
    middle.addChildComponent (leaf);

    EXPECT_EQ (varnel::findHelp (&leaf), "");
    // Help is set from the root down, so each step must override the answer before it.
    varnel::setHelp (root, "root");
    EXPECT_EQ (varnel::findHelp (&leaf), "root");
    varnel::setHelp (middle, "middle");
    EXPECT_EQ (varnel::findHelp (&leaf), "middle");
    varnel::setHelp (leaf, "");
    EXPECT_EQ (varnel::findHelp (&leaf), ""); // an empty help text is still the leaf's own
    EXPECT_EQ (varnel::findHelp (nullptr), "");
}
} // namespace
