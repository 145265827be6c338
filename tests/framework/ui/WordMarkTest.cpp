// The header's word mark in the black glass skin stands at one size and place on every platform
// (the Windows build runs this test too): its ink box is fixed in header pixels.
#include "framework/ui/HeaderBar.h"
#include "framework/ui/LookAndFeel.h"
#include "product/engine/TarvoProcessor.h"
#include "tests/framework/ui/TestSkins.h"
#include "tests/support/Pictures.h"
#include "tests/support/ScopedPalette.h"
#include "tests/support/WordMark.h"

#include <gtest/gtest.h>

TEST (WordMark, TheBrandWordStandsAtItsDesignedSizeAndPlace)
{
    halvex::test::ScopedPalette keepPalette;
    varnel::skinOverride() = { varnel::Skin::blackGlass, true };
    auto lookAndFeel = varnel::sharedLookAndFeel();
    halvex::test::useSkin (varnel::Skin::blackGlass, *lookAndFeel);

    tarvo::TarvoProcessor processor;
    varnel::HeaderBar header (processor, "Tarvo");
    header.setLookAndFeel (lookAndFeel.get());
    header.setBounds (0, 0, 820, 52);
    const auto picture = header.createComponentSnapshot (header.getLocalBounds(), true, 1.0f);
    halvex::test::writePicture (picture, "word-mark-header");
    header.setLookAndFeel (nullptr);

    const auto ink = halvex::test::wordMarkInk (picture);
    EXPECT_TRUE (halvex::test::matchesDesignedWordMark (ink))
        << "ink " << ink.toString() << ", designed " << halvex::test::designedWordMarkInk().toString();
}
