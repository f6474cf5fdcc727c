/*
 * Starts from a small default font and turns its fields into the bytes of a metrics file. Tests
 * edit the public fields after construction, then call Bytes(), which reads them and changes
 * nothing, so one fixture can be written out repeatedly. The glyph map's sorted order ties the
 * code point table to the glyph records.
 */
#pragma once

// Builds ".abc" font metrics files (version 5, big-endian) for tests.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace tavtest {

struct FixtureGlyph {
    uint16_t x = 0, y = 0, width = 12, height = 20;
    int16_t xOffset = 1, drawnWidth = 12, advance = 10;
    uint16_t channels = 0x1000;
};

struct FixtureKerning {
    uint16_t first, second;
    int16_t amount;
};

struct FontFixture {
    uint32_t version = 5;
    float lineHeight = 20.0f;
    uint16_t highest = 127;
    // Code point -> glyph; glyph record 0 is the "missing" entry.
    std::map<uint32_t, FixtureGlyph> glyphs;
    std::vector<FixtureKerning> kerning;
    bool writeKerning = true;

    FontFixture()
    {
        for (uint32_t c : {uint32_t('?'), uint32_t(' '), uint32_t('A'), uint32_t('V'), uint32_t('B'), uint32_t('x')})
            glyphs[c] = Cell(c);
        FixtureGlyph eight = Cell('8');
        eight.xOffset = 2;
        eight.drawnWidth = 14;
        eight.advance = 14;
        glyphs['8'] = eight;
        kerning.push_back({'A', 'V', -3});
    }

    // Places the glyph on a grid of 16 by 20 pixel cells, 16 to a row. 'A' is 65, so x is 1 * 16 =
    // 16 and y is 4 * 20 = 80. Rows wrap after eight, so code 128 shares the cell of code 0.
    static FixtureGlyph Cell(uint32_t c)
    {
        FixtureGlyph glyph;
        glyph.x = static_cast<uint16_t>((c % 16) * 16);
        glyph.y = static_cast<uint16_t>((c / 16 % 8) * 20);
        return glyph;
    }

    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> out;
        auto u32 = [&](uint32_t v) {
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(static_cast<uint8_t>(v >> s));
        };
        auto u16 = [&](uint32_t v) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        };
        u32(version);
        // The float goes out as its bit pattern, so 20.0f becomes 41 A0 00 00.
        uint32_t bits;
        std::memcpy(&bits, &lineHeight, 4);
        u32(bits);
        out.resize(out.size() + 12, 0);
        u16(highest);
        std::map<uint32_t, uint16_t> index;
        // Numbering starts at 1 because record 0 is the missing entry. By default ' ' gets 1, '8'
        // gets 2 and '?' gets 3.
        uint16_t next = 1;
        for (const auto& [c, glyph] : glyphs)
            index[c] = next++;
        for (uint32_t c = 0; c <= highest; ++c)
            u16(index.count(c) ? index[c] : 0);
        u32(static_cast<uint32_t>(glyphs.size() + 1));
        auto record = [&](const FixtureGlyph& g) {
            u16(g.x);
            u16(g.y);
            u16(g.width);
            u16(g.height);
            u16(static_cast<uint16_t>(g.xOffset));
            u16(static_cast<uint16_t>(g.drawnWidth));
            u16(static_cast<uint16_t>(g.advance));
            u16(g.channels);
        };
        record(FixtureGlyph{});
        // Must walk the map in the same order as the numbering above, or table entries would point
        // at the wrong records.
        for (const auto& [c, glyph] : glyphs)
            record(glyph);
        // Without kerning the file ends after the records; an empty list still writes a zero
        // count.
        if (writeKerning) {
            u32(static_cast<uint32_t>(kerning.size()));
            for (const FixtureKerning& k : kerning) {
                u16(k.first);
                u16(k.second);
                u16(static_cast<uint16_t>(k.amount));
            }
        }
        return out;
    }
};

} // namespace tavtest
