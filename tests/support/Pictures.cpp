/*
 * Saves test images as PNG files in one folder under the build tree.
 */
#include "tests/support/Pictures.h"

namespace halvex::test
{
juce::File picturesFolder()
{
    const auto folder = juce::File (HALVEX_TEST_BINARY_DIR).getChildFile ("pictures");
    folder.createDirectory();
    return folder;
}

bool writePicture (const juce::Image& image, const juce::String& name)
{
    const auto file = picturesFolder().getChildFile (name + ".png");
    // A FileOutputStream appends to an existing file, so an earlier picture has to go first.
    file.deleteFile();

    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}
} // namespace halvex::test
