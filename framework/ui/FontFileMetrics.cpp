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
            return offset <= size && length <= size - offset;
        }

        std::uint16_t u16 (std::size_t offset) const noexcept
        {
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
    m.ascender = file.s16 (hhea.offset + 4);
    m.descender = file.s16 (hhea.offset + 6);
    m.numGlyphs = file.u16 (maxp.offset + 4);
    const auto numMetrics = file.u16 (hhea.offset + 34);
    if (m.lineHeight() <= 0 || numMetrics == 0 || ! file.has (hmtx.offset, (std::size_t) numMetrics * 4))
        return std::nullopt;

    // Glyphs past the last full metric share its advance.
    m.advances.resize ((std::size_t) m.numGlyphs);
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
    if (subtable == 0)
        return std::nullopt;

    const auto length = file.u16 (subtable + 2);
    const std::size_t segCount = file.u16 (subtable + 6) / 2u;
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
            if (first < glyphArray)
                continue;
            s.rangeOffset = (std::uint16_t) ((first - glyphArray) / 2 + 1);
        }
        m.segments.push_back (s);
    }

    for (auto p = glyphArray; p + 2 <= (std::size_t) subtable + length; p += 2)
        m.glyphIds.push_back (file.u16 (p));

    return m;
}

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

        return glyph == 0 || glyph >= numGlyphs ? -1 : glyph;
    }
    return -1;
}

int FontFileMetrics::advanceOf (int glyph) const noexcept
{
    return glyph >= 0 && glyph < (int) advances.size() ? advances[(size_t) glyph] : 0;
}
} // namespace varnel
