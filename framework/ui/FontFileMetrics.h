#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnel
{
/** The geometry and names a TrueType or OpenType file gives itself, read from its own tables: the
    line ascender and descender of "hhea", the character map ("cmap", Unicode BMP), the glyph
    advances ("hmtx"), all in font units, and the family and style names ("name").

    JUCE's platform font code turns a font height into glyph sizes differently: on Linux (FreeType)
    a height of 1 spans hhea's ascender to descender, on Windows (GDI) it spans the OS/2 table's
    win ascent and descent. This reader lets the framework hold every platform to the first. */
class FontFileMetrics
{
public:
    /** Reads the tables; nothing when the data is not a font file with them. Allocates. */
    static std::optional<FontFileMetrics> read (const void* data, std::size_t size);

    /** hhea's ascender (positive) and descender (negative), in font units. */
    int ascender = 0;
    int descender = 0;

    /** The typographic family and style names (name IDs 16 and 17, else 1 and 2), as UTF-8, as
        FreeType reports them on Linux; empty when the file has none. */
    std::string familyName, styleName;

    /** The height, in font units, that a font height of 1 stands for: ascender - descender. */
    int lineHeight() const noexcept { return ascender - descender; }

    /** The file's glyph for a Unicode character of the basic plane; -1 when it has none. */
    int glyphFor (std::uint32_t character) const noexcept;

    /** The glyph's advance width in font units; 0 for a glyph the file does not have. */
    int advanceOf (int glyph) const noexcept;

private:
    struct Segment
    {
        std::uint16_t start, end;
        std::int16_t delta;
        std::uint16_t rangeOffset; // 0, or the index into glyphIds where the segment's glyphs start
    };

    std::vector<Segment> segments;
    std::vector<std::uint16_t> glyphIds;
    std::vector<std::uint16_t> advances;
    int numGlyphs = 0;
};
} // namespace varnel
