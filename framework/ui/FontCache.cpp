/*
 * Maps each face to its embedded font file and keeps the resulting typeface in a slot indexed by
 * the enumerator's value. A request fills an empty slot by creating the system typeface from the
 * file's bytes and passing both on to have the geometry corrected; later requests return the
 * slot's contents. The enum, the switch and the slot count have to change together when a face is
 * added.
 */
#include "framework/ui/FontCache.h"

#include "framework/ui/FileGeometryTypeface.h"

#include <VarnelBinaryData.h>

namespace varnel
{
namespace
{
    struct EmbeddedFile
    {
        const char* data;
        int size;
    };

    EmbeddedFile embeddedFileFor (FontCache::Face face)
    {
        using F = FontCache::Face;
        namespace bd = VarnelBinaryData;

        switch (face)
        {
            case F::geistRegular: return { bd::Geist_400Regular_ttf, bd::Geist_400Regular_ttfSize };
            case F::geistMedium: return { bd::Geist_500Medium_ttf, bd::Geist_500Medium_ttfSize };
            case F::geistSemiBold: return { bd::Geist_600SemiBold_ttf, bd::Geist_600SemiBold_ttfSize };
            case F::geistBold: return { bd::Geist_700Bold_ttf, bd::Geist_700Bold_ttfSize };
            case F::geistExtraBold: return { bd::Geist_800ExtraBold_ttf, bd::Geist_800ExtraBold_ttfSize };
            case F::condensedMedium:
                return { bd::RobotoCondensed_500Medium_ttf, bd::RobotoCondensed_500Medium_ttfSize };
            case F::condensedBold: return { bd::RobotoCondensed_700Bold_ttf, bd::RobotoCondensed_700Bold_ttfSize };
            case F::interRegular: return { bd::Inter_400Regular_ttf, bd::Inter_400Regular_ttfSize };
            case F::interMedium: return { bd::Inter_500Medium_ttf, bd::Inter_500Medium_ttfSize };
            case F::interSemiBold: return { bd::Inter_600SemiBold_ttf, bd::Inter_600SemiBold_ttfSize };
            case F::interBold: return { bd::Inter_700Bold_ttf, bd::Inter_700Bold_ttfSize };
            case F::sedgwickAve: return { bd::SedgwickAve_400Regular_ttf, bd::SedgwickAve_400Regular_ttfSize };
            case F::sedgwickAveDisplay:
                return { bd::SedgwickAveDisplay_400Regular_ttf, bd::SedgwickAveDisplay_400Regular_ttfSize };
        }

        // Reached for a value outside the enum; the null data makes getTypeface leave the slot
        // empty.
        return { nullptr, 0 };
    }
} // namespace

juce::Typeface::Ptr FontCache::getTypeface (Face face)
{
    // The index is unchecked, so the enumerators must stay contiguous from 0 and below numFaces.
    auto& slot = slots[(size_t) face];

    // A null slot means not loaded yet or failed to load, so a face that failed is tried again on
    // the next request.
    if (slot == nullptr)
    {
        const auto file = embeddedFileFor (face);
        if (file.data != nullptr && file.size > 0)
            slot = FileGeometryTypeface::forEmbeddedFont (juce::Typeface::createSystemTypefaceFor (file.data,
                                                                                                   (size_t) file.size),
                                                          file.data, (size_t) file.size);
    }

    return slot;
}
} // namespace varnel
