/*
 * Builds an RGB image whose pixels sit in one heap block, four bytes each, with the bottom row
 * first in memory. Bitmap access and the software renderer both reach that block through
 * initialiseBitmapData, which turns x and y into an address counted back from the top row.
 */
#include "tests/support/FourByteRgbImage.h"

#include <cstring>

namespace halvex::test
{
namespace
{
    constexpr juce::uint8 spareByte = 0x5a;

    class FourByteRgbPixels : public juce::ImagePixelData
    {
    public:
        FourByteRgbPixels (int w, int h) : ImagePixelData (juce::Image::RGB, w, h)
        {
            storage.allocate ((size_t) (lineBytes() * h), false);
            for (size_t i = 0; i < (size_t) (lineBytes() * h); ++i)
                storage[i] = i % 4 == 3 ? spareByte : 0;
            // The top row is the last one in memory: at 3 by 2 pixels a row takes 12 bytes, so y =
            // 0 starts at byte 12 and pixel (1, 1) at 12 + 4 - 12 = 4.
            topRow = storage.get() + lineBytes() * (h - 1);
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            sendDataChangeMessage();
            return std::make_unique<juce::LowLevelGraphicsSoftwareRenderer> (juce::Image (this));
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y,
                                   juce::Image::BitmapData::ReadWriteMode mode) override
        {
            bitmap.data = topRow + x * 4 - y * lineBytes();
            bitmap.size = (size_t) (lineBytes() * (height - y) - x * 4);
            bitmap.pixelFormat = pixelFormat;
            bitmap.lineStride = -lineBytes();
            bitmap.pixelStride = 4;
            if (mode != juce::Image::BitmapData::readOnly)
                sendDataChangeMessage();
        }

        juce::ImagePixelData::Ptr clone() override
        {
            auto copy = new FourByteRgbPixels (width, height);
            // Copies the spare bytes too; topRow stays as the constructor set it, pointing into
            // the copy's own block.
            std::memcpy (copy->storage.get(), storage.get(), (size_t) (lineBytes() * height));
            return juce::ImagePixelData::Ptr (copy);
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

    private:
        int lineBytes() const noexcept { return width * 4; }

        juce::HeapBlock<juce::uint8> storage;
        juce::uint8* topRow = nullptr;
    };
} // namespace

juce::Image makeFourByteRgbImage (int width, int height) { return juce::Image (new FourByteRgbPixels (width, height)); }
} // namespace halvex::test
