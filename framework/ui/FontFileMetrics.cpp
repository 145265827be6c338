/*
 * Parses a font file's table directory and the tables it needs into plain vectors, so that later
 * lookups do not touch the file's bytes. Reading goes from the directory to the line metrics,
 * names, advances and finally the character map, and gives up with nothing if a required table is
 * absent or does not fit; missing names are tolerated. A character then goes through glyphFor to a
 * glyph index and through advanceOf to a width, where the -1 for a missing glyph becomes a width
 * of 0.
 */
#include "framework/ui/FontFileMetrics.h"

#include <cstring>
#include <string_view>

namespace varnel
{
namespace
{
    // Big-endian reads that check the bounds of the file.
    struct Bytes
    {
        const std::uint8_t* data;
        std::size_t size;

        bool has (std::size_t offset, std::size_t length) const noexcept
        {
            // Subtracting from size instead of adding to offset cannot overflow: with size 10,
            // offset 8 and length 4, the test 4 <= 2 fails.
            return offset <= size && length <= size - offset;
        }

        std::uint16_t u16 (std::size_t offset) const noexcept
        {
            // A read past the end gives 0, so a truncated file shows up as zero counts and offsets
            // instead of a stray access.
            return has (offset, 2) ? (std::uint16_t) ((data[offset] << 8) | data[offset + 1]) : 0;
        }

        std::int16_t s16 (std::size_t offset) const noexcept { return (std::int16_t) u16 (offset); }

        std::uint32_t u32 (std::size_t offset) const noexcept
        {
            return ((std::uint32_t) u16 (offset) << 16) | u16 (offset + 2);
        }
    };

    struct Table
    {
        std::size_t offset = 0, length = 0;
        bool found = false;
    };

    // Scans the directory of 16-byte records for a four-character tag. The first match decides,
    // and it counts as found when its whole span lies inside the file.
    Table findTable (const Bytes& file, std::string_view tag)
    {
        constexpr std::size_t directoryStart = 12, recordSize = 16;
        const auto numTables = file.u16 (4);
        for (std::size_t i = 0; i < numTables; ++i)
        {
            const auto record = directoryStart + i * recordSize;
            if (! file.has (record, recordSize))
                break;
            if (std::memcmp (file.data + record, tag.data(), 4) == 0)
            {
                Table t { file.u32 (record + 8), file.u32 (record + 12), true };
                t.found = file.has (t.offset, t.length);
                return t;
            }
        }
        return {};
    }

    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        // The longer forms carry six bits per trailing byte: U+00E9 becomes C3 A9.
        if (c < 0x80)
            out += (char) c;
        else if (c < 0x800)
            out += { (char) (0xc0 | (c >> 6)), (char) (0x80 | (c & 0x3f)) };
        else if (c < 0x10000)
            out += { (char) (0xe0 | (c >> 12)), (char) (0x80 | ((c >> 6) & 0x3f)), (char) (0x80 | (c & 0x3f)) };
        else
            out += { (char) (0xf0 | (c >> 18)), (char) (0x80 | ((c >> 12) & 0x3f)), (char) (0x80 | ((c >> 6) & 0x3f)),
                     (char) (0x80 | (c & 0x3f)) };
    }

    /** A name record's text: Windows records (UTF-16, big-endian) in US English first, then any
        Windows record, then a Macintosh Roman one (its ASCII part). Empty when there is none. */
    std::string readName (const Bytes& file, const Table& name, std::uint16_t nameId)
    {
        const auto count = file.u16 (name.offset + 2);
        const auto strings = name.offset + file.u16 (name.offset + 4);
        std::size_t best = 0;
        int bestRank = 0;

        for (std::size_t i = 0; i < count; ++i)
        {
            const auto record = name.offset + 6 + i * 12;
            if (! file.has (record, 12) || file.u16 (record + 6) != nameId)
                continue;
            const auto platform = file.u16 (record), language = file.u16 (record + 4);
            const int rank = platform == 3 ? (language == 0x409 ? 3 : 2) : (platform == 1 ? 1 : 0);
            // The strict comparison keeps the earliest record of equal rank, and a record of rank
            // 0 is never chosen.
            if (rank > bestRank)
            {
                bestRank = rank;
                best = record;
            }
        }

        std::string text;
        if (bestRank == 0)
            return text;

        const std::size_t length = file.u16 (best + 8), start = strings + file.u16 (best + 10);
        if (! file.has (start, length))
            return text;

        if (bestRank == 1)
        {
            for (std::size_t i = 0; i < length; ++i)
                if (file.data[start + i] < 0x80)
                    text += (char) file.data[start + i];
            return text;
        }

        for (std::size_t i = 0; i + 1 < length; i += 2)
        {
            std::uint32_t c = file.u16 (start + i);
            if (c >= 0xd800 && c < 0xdc00 && i + 3 < length)
            {
                const std::uint32_t low = file.u16 (start + i + 2);
                if (low >= 0xdc00 && low < 0xe000)
                {
                    // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
                    // The extra step skips the low half.
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    i += 2;
                }
            }
            // A surrogate left without its partner is dropped, since it has no valid UTF-8 form.
            if (c < 0xd800 || c >= 0xe000)
                appendUtf8 (text, c);
        }
        return text;
    }
} // namespace

std::optional<FontFileMetrics> FontFileMetrics::read (const void* data, std::size_t size)
{
    const Bytes file { static_cast<const std::uint8_t*> (data), size };
    const auto hhea = findTable (file, "hhea");
    const auto hmtx = findTable (file, "hmtx");
    const auto maxp = findTable (file, "maxp");
    const auto cmap = findTable (file, "cmap");
    if (! hhea.found || ! hmtx.found || ! maxp.found || ! cmap.found || hhea.length < 36)
        return std::nullopt;

    FontFileMetrics m;
    // The descender is signed and normally negative, so 1900 and -500 make a line height of 2400.
    m.ascender = file.s16 (hhea.offset + 4);
    m.descender = file.s16 (hhea.offset + 6);
    m.numGlyphs = file.u16 (maxp.offset + 4);

    if (const auto name = findTable (file, "name"); name.found)
    {
        constexpr std::uint16_t family = 1, style = 2, typographicFamily = 16, typographicStyle = 17;
        m.familyName = readName (file, name, typographicFamily);
        if (m.familyName.empty())
            m.familyName = readName (file, name, family);
        m.styleName = readName (file, name, typographicStyle);
        if (m.styleName.empty())
            m.styleName = readName (file, name, style);
    }
    const auto numMetrics = file.u16 (hhea.offset + 34);
    if (m.lineHeight() <= 0 || numMetrics == 0 || ! file.has (hmtx.offset, (std::size_t) numMetrics * 4))
        return std::nullopt;

    // Glyphs past the last full metric share its advance.
    m.advances.resize ((std::size_t) m.numGlyphs);
    // A full metric is 4 bytes with the advance first. With 3 metrics, glyph 5 reads entry 2.
    for (int g = 0; g < m.numGlyphs; ++g)
        m.advances[(std::size_t) g] = file.u16 (hmtx.offset + (std::size_t) std::min (g, numMetrics - 1) * 4);

    // The Unicode BMP subtable (platform 3 encoding 1, or platform 0), format 4.
    std::size_t subtable = 0;
    for (std::size_t i = 0, n = file.u16 (cmap.offset + 2); i < n; ++i)
    {
        const auto record = cmap.offset + 4 + i * 8;
        const auto platform = file.u16 (record), encoding = file.u16 (record + 2);
        const auto offset = cmap.offset + file.u32 (record + 4);
        if (((platform == 3 && encoding == 1) || platform == 0) && file.u16 (offset) == 4)
        {
            subtable = offset;
            break;
        }
    }
    // 0 can stand for not found because the file's own header sits there.
    if (subtable == 0)
        return std::nullopt;

    const auto length = file.u16 (subtable + 2);
    const std::size_t segCount = file.u16 (subtable + 6) / 2u;
    // Four parallel arrays of segCount 16-bit values, with 2 spare bytes after the ends. For 2
    // segments they start at 14, 20, 24 and 28 within the subtable, and the glyph ids at 32.
    const auto ends = subtable + 14, starts = ends + segCount * 2 + 2, deltas = starts + segCount * 2,
               offsets = deltas + segCount * 2, glyphArray = offsets + segCount * 2;
    if (! file.has (subtable, length) || glyphArray > subtable + length)
        return std::nullopt;

    for (std::size_t i = 0; i < segCount; ++i)
    {
        Segment s { file.u16 (starts + i * 2), file.u16 (ends + i * 2), file.s16 (deltas + i * 2), 0 };
        if (const auto rangeOffset = file.u16 (offsets + i * 2); rangeOffset != 0)
        {
            // The offset counts from the rangeOffset entry itself to the segment's first glyph id.
            const auto first = offsets + i * 2 + rangeOffset;
            // An offset landing before the glyph array cannot be indexed, so the segment is left
            // out.
            if (first < glyphArray)
                continue;
            // Stored one higher than the index, keeping 0 free for segments that use delta alone.
            // With 2 segments, an offset of 4 in the first entry lands on index 0 and is stored as
            // 1.
            s.rangeOffset = (std::uint16_t) ((first - glyphArray) / 2 + 1);
        }
        m.segments.push_back (s);
    }

    for (auto p = glyphArray; p + 2 <= (std::size_t) subtable + length; p += 2)
        m.glyphIds.push_back (file.u16 (p));

    return m;
}

// The first segment that covers the character decides. With no range offset the glyph is character
// plus delta, modulo 65536: 72 with delta -29 gives 43. Otherwise the glyph comes from glyphIds,
// where 0 means missing and takes no delta.
int FontFileMetrics::glyphFor (std::uint32_t character) const noexcept
{
    for (const auto& s : segments)
    {
        if (character < s.start || character > s.end)
            continue;

        std::uint16_t glyph = 0;
        if (s.rangeOffset == 0)
            glyph = (std::uint16_t) (character + (std::uint16_t) s.delta);
        else if (const auto index = (std::size_t) (s.rangeOffset - 1) + (character - s.start); index < glyphIds.size())
            glyph = glyphIds[index] == 0 ? 0 : (std::uint16_t) (glyphIds[index] + (std::uint16_t) s.delta);

        // Glyph 0 is the font's placeholder for missing characters, so it is reported as -1, as is
        // an index past the glyph count.
        return glyph == 0 || glyph >= numGlyphs ? -1 : glyph;
    }
    return -1;
}

int FontFileMetrics::advanceOf (int glyph) const noexcept
{
    return glyph >= 0 && glyph < (int) advances.size() ? advances[(size_t) glyph] : 0;
}
} // namespace varnel
