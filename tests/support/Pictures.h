#pragma once

#include <juce_graphics/juce_graphics.h>

namespace halvex::test
{
/** The folder under the build tree where interface tests leave pictures for a developer to look at
    (build/<preset>/tests/pictures), created on demand. */
juce::File picturesFolder();

/** Writes `image` as <picturesFolder>/<name>.png; returns false if it could not be written. */
bool writePicture (const juce::Image& image, const juce::String& name);
} // namespace halvex::test
