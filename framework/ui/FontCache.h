#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace varnel
{
/** The thirteen embedded faces, each parsed into a juce::Typeface on first use.

    Reach it through a juce::SharedResourcePointer<FontCache>: the faces stay parsed while any
    pointer holds the cache (the shared look and feel keeps one for as long as an editor is open)
    and are released with the last one, so nothing outlives JUCE's shutdown. Message thread only. */
class FontCache
{
public:
    /** One slot per embedded face, in slot order. */
    enum class Face
    {
        geistRegular,
        geistMedium,
        geistSemiBold,
        geistBold,
        geistExtraBold,
        condensedMedium,
        condensedBold,
        interRegular,
        interMedium,
        interSemiBold,
        interBold,
        sedgwickAve,
        sedgwickAveDisplay
    };

    static constexpr int numFaces = 13;

    /** Returns the face, parsing it from the embedded file the first time; null only if the
        embedded data is missing or unreadable. */
    juce::Typeface::Ptr getTypeface (Face face);

private:
    std::array<juce::Typeface::Ptr, numFaces> slots;
};
} // namespace varnel
