#pragma once

#include "framework/ui/Palette.h"

namespace halvex::test
{
/** Keeps the process-wide palette and skin override as they were before a test changed them. */
class ScopedPalette
{
public:
    ScopedPalette() : savedPalette (varnel::currentPalette()), savedOverride (varnel::skinOverride()) {}

    ~ScopedPalette()
    {
        varnel::currentPalette() = savedPalette;
        varnel::skinOverride() = savedOverride;
    }

private:
    varnel::Palette savedPalette;
    varnel::SkinOverride savedOverride;
};
} // namespace halvex::test
