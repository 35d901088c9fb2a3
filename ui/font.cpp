/*
 * Turns UTF-8 text into pixels through FreeType and reports the measurements that go with it. Each
 * public call first asks for a cached face matching the font's name and pixel size, opening one on
 * first use, then decodes the string one code point at a time and takes rendered glyphs from that
 * face's own cache. Scalable faces are addressed by Unicode, bitmap faces by Windows-1252 codes.
 * Bold and italic are not part of the cache key: they are synthesised for bitmap faces while
 * drawing, so measuring and drawing have to apply the same widening.
 */
#include "ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_WINFONTS_H

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "ui/exception.h"
#include "ui/font_files.h"

namespace ui {
namespace {

// Code points U+0080..U+009F of Windows-1252 live elsewhere in Unicode.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Reads one code point at s[i] and moves i past it; malformed bytes read as U+FFFD.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Number of continuation bytes the lead byte announces, or -1 for a byte that cannot start a
    // sequence.
    const int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0 || (n > 0 && i + static_cast<std::size_t>(n) >= s.size())) {
        // Only one byte is skipped, so decoding resumes at the next possible lead byte, and a
        // caller's loop still always advances.
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits. For C3 A9, n is 1, the lead gives 3, and 3 << 6
    // | 0x29 makes U+00E9.
    char32_t cp = n == 0 ? c : (c & (0x3F >> n));
    for (int k = 1; k <= n; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += n + 1;
    return cp;
}

// Characters outside the code page become '?', and can_draw relies on that to detect them.
unsigned to_cp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
    for (unsigned i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp && cp != 0) return 0x80 + i;
    return '?';
}

struct Glyph {
    int left = 0, top = 0;  // bitmap offset from the pen position on the baseline
    int width = 0, rows = 0;
    int advance = 0;
    std::vector<std::uint8_t> coverage;  // 0..255 per pixel
};

// Glyphs are keyed by the code sent to FreeType, latin1 by code point. The latin1 pointers stay
// valid because std::map never moves its nodes; a container that relocates elements would leave
// them dangling.
struct Face {
    FT_Face face = nullptr;
    FontFile file;  // where it was opened from
    bool bitmap = false;
    int ascent = 0, descent = 0;
    std::map<unsigned, Glyph> glyphs;
    // Text is almost all Latin-1: those glyphs are found without a search.
    std::array<const Glyph*, 256> latin1{};
};

// The face sits behind a unique_ptr so that references returned by face_for survive growth of the
// vector.
struct FaceKey {
    std::string name;
    int pixel_size;
    std::unique_ptr<Face> face;
};

// The text is drawn through a bitmap face's own Windows-1252 codes, so only
// such a face will do; another code page's face of the same name would put
// the wrong letters in every accented word.
bool usable(FT_Face face) {
    if (FT_IS_SCALABLE(face)) return true;
    FT_WinFNT_HeaderRec header;
    return face->num_fixed_sizes > 0 && FT_Get_WinFNT_Header(face, &header) == 0 &&
           header.charset == FT_WinFNT_ID_CP1252;
}

}  // namespace

struct FontEngine::Impl {
    FT_Library library = nullptr;
    std::vector<FaceKey> faces;  // a handful: searched in order

    Face& face_for(const TFont& font) {
        // The sign of Height is dropped, so -13 and 13 share one face.
        const int pixel_size = font.Height < 0 ? -font.Height : font.Height;
        for (FaceKey& k : faces)
            if (k.pixel_size == pixel_size && k.name == font.Name) return *k.face;
        auto owned = std::make_unique<Face>();
        Face& f = *owned;
        // The callback accepts or rejects each candidate: a file that will not open or is not
        // usable returns false, and a rejected face is closed first. The accepted handle is stored
        // in f and closed by the engine's destructor.
        const FontFile file = find_font_file(font.Name, pixel_size, [&](const FontFile& candidate) {
            FT_Face face = nullptr;
            if (FT_New_Face(library, candidate.path.c_str(), candidate.index, &face) != 0) return false;
            if (!usable(face)) {
                FT_Done_Face(face);
                return false;
            }
            f.face = face;
            f.file = candidate;
            return true;
        });
        if (const char* debug = std::getenv("INFOFILE_DEBUG_FONTS"); debug && std::strcmp(debug, "1") == 0)
            std::fprintf(stderr, "InfoFile: font '%s' %d px: %s (face %d)\n", font.Name.c_str(), pixel_size,
                         file.path.c_str(), file.index);
        if (!FT_IS_SCALABLE(f.face)) {
            f.bitmap = true;
            // The face maps Windows-1252 codes directly, but only through its first charmap.
            if (f.face->num_charmaps > 0) FT_Set_Charmap(f.face, f.face->charmaps[0]);
            // A bitmap face has fixed sizes only, so its first strike is selected instead of
            // scaling to pixel_size.
            FT_Select_Size(f.face, 0);
            f.ascent = static_cast<int>(f.face->size->metrics.ascender >> 6);
            f.descent = static_cast<int>(-(f.face->size->metrics.descender >> 6));
        } else {
            FT_Set_Pixel_Sizes(f.face, 0, pixel_size);
            // Metrics are in 1/64 pixel and are rounded up so that the cell does not cut glyphs:
            // 848 is 13.25 pixels and gives 14. FreeType's descender is negative below the
            // baseline, hence the sign change.
            f.ascent = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
            f.descent = static_cast<int>((-f.face->size->metrics.descender + 63) >> 6);
        }
        faces.push_back(FaceKey{font.Name, pixel_size, std::move(owned)});
        return f;
    }

    const Glyph& glyph(Face& f, char32_t cp) {
        if (cp < 256 && f.latin1[cp]) return *f.latin1[cp];
        const unsigned code = f.bitmap ? to_cp1252(cp) : static_cast<unsigned>(cp);
        auto it = f.glyphs.find(code);
        if (it != f.glyphs.end()) {
            if (cp < 256) f.latin1[cp] = &it->second;
            return it->second;
        }
        // If loading fails, this empty glyph with zero advance is cached as well, so the character
        // draws nothing and is not tried again.
        Glyph g;
        const FT_Int32 flags = f.bitmap ? FT_LOAD_RENDER : (FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Char(f.face, code, flags) == 0) {
            FT_GlyphSlot slot = f.face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.rows = static_cast<int>(bm.rows);
            // Rounds 1/64 units to the nearest pixel: 416 (6.5 pixels) becomes 7.
            g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            g.coverage.resize(static_cast<std::size_t>(g.width) * g.rows);
            for (int y = 0; y < g.rows; ++y) {
                // Rows are stepped by pitch, not width, because they can carry padding.
                const unsigned char* src = bm.buffer + y * bm.pitch;
                for (int x = 0; x < g.width; ++x) {
                    std::uint8_t v;
                    // Monochrome rows pack eight pixels per byte, leftmost in the high bit: x = 10
                    // tests 0x20 in byte 1. They expand to 0 or 255 so drawing handles both
                    // formats alike.
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        v = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                    else
                        v = src[x];
                    g.coverage[static_cast<std::size_t>(y) * g.width + x] = v;
                }
            }
        }
        const Glyph& stored = f.glyphs.emplace(code, std::move(g)).first->second;
        // Several code points may point at one glyph here, since all those a bitmap face lacks in
        // its code page share '?'.
        if (cp < 256) f.latin1[cp] = &stored;
        return stored;
    }
};

FontEngine& FontEngine::instance() {
    static FontEngine engine;
    return engine;
}

FontEngine::FontEngine() : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library) != 0) throw Exception("cannot start the font renderer");
}

FontEngine::~FontEngine() {
    // Faces belong to the library, so they are released before it is shut down.
    for (auto& k : impl_->faces) FT_Done_Face(k.face->face);
    FT_Done_FreeType(impl_->library);
}

TextMetrics FontEngine::metrics(const TFont& font) {
    Face& f = impl_->face_for(font);
    TextMetrics m;
    m.ascent = f.ascent;
    m.height = f.ascent + f.descent;
    // A sheared bitmap glyph leans out by half the cell height.
    if (f.bitmap && (font.Style & fsItalic)) m.overhang = (m.height - 1) / 2;
    return m;
}

FontFile FontEngine::file(const TFont& font) { return impl_->face_for(font).file; }

int FontEngine::text_width(const TFont& font, std::string_view utf8) {
    Face& f = impl_->face_for(font);
    // The extra pixel per glyph matches the pen advance in draw_text; changing one without the
    // other makes measured and drawn widths differ.
    const bool bold = f.bitmap && (font.Style & fsBold);
    int w = 0;
    for (std::size_t i = 0; i < utf8.size();) w += impl_->glyph(f, next_code_point(utf8, i)).advance + (bold ? 1 : 0);
    return w;
}

bool FontEngine::can_draw(const TFont& font, char32_t cp) {
    Face& f = impl_->face_for(font);
    if (cp < 0x20 || cp == 0x7F) return false;
    const unsigned code = f.bitmap ? to_cp1252(cp) : static_cast<unsigned>(cp);
    // A '?' that was not asked for means the code page has no such character, even though the face
    // could draw the substitute.
    if (code == '?' && cp != '?') return false;
    return FT_Get_Char_Index(f.face, code) != 0;
}

void FontEngine::draw_text(Canvas& canvas, int x, int y, const TFont& font, std::string_view utf8,
                           std::uint32_t argb) {
    Face& f = impl_->face_for(font);
    const bool synth = f.bitmap;
    const bool bold = synth && (font.Style & fsBold);
    const bool italic = synth && (font.Style & fsItalic);
    const int cell = f.ascent + f.descent;
    // y is the top of the text cell, while glyph offsets count from the baseline.
    const int baseline = y + f.ascent;
    int pen = x;
    for (std::size_t i = 0; i < utf8.size();) {
        const Glyph& g = impl_->glyph(f, next_code_point(utf8, i));
        for (int gy = 0; gy < g.rows; ++gy) {
            const int py = baseline - g.top + gy;
            // Rows higher in the cell lean further right; the bottom row stays put.
            const int shear = italic ? (cell - 1 - (py - y)) / 2 : 0;
            for (int gx = 0; gx < g.width; ++gx) {
                const int c = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
                if (c == 0) continue;
                const int px = pen + g.left + gx + shear;
                canvas.blend_pixel(px, py, argb, c);
                // Bold is a second copy one pixel to the right, which the wider advance below
                // makes room for.
                if (bold) canvas.blend_pixel(px + 1, py, argb, c);
            }
        }
        pen += g.advance + (bold ? 1 : 0);
    }
    if (font.Style & fsUnderline) {
        // One pixel below the baseline, under the whole run.
        const int uy = synth ? baseline + 1 : baseline + std::max(1, f.descent / 3);
        canvas.fill_rect(TRect{x, uy, pen, uy + 1}, argb);
    }
}

}  // namespace ui
