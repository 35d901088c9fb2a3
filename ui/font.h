// Fonts as the resource names them, rendered through FreeType.
//
// "MS Sans Serif" is the bitmap face of Debian's fonts-wine (13-pixel cell,
// ascent 11); bold, italic and underline are synthesised the way the classic
// Windows renderer does it for bitmap faces. "Verdana" is Verdana where it is
// installed, else DejaVu Sans. font_files.h finds the files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/font_files.h"
#include "ui/surface.h"
#include "ui/types.h"

namespace ui {

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string Name = "MS Sans Serif";
    int Height = -11;  // negative: character height in pixels, as the resource writes it
    std::string Charset = "DEFAULT_CHARSET";
    TColor Color = clWindowText;
    unsigned Style = 0;
    bool operator==(const TFont&) const = default;
};

struct TextMetrics {
    int ascent = 0;
    int height = 0;    // ascent + descent: the line height a label takes
    int overhang = 0;  // extra pixels a synthesised italic leans out to the right
};

// Not safe to call from two threads at once: it holds no lock, and its
// faces and their caches are shared. The program keeps to one thread at a
// time: the window is built on a start-up thread, which is joined before
// the main thread paints; a new caller on another thread must do the same.
class FontEngine {
public:
    static FontEngine& instance();
    ~FontEngine();

    // Throws ui::Exception when the font is unknown or its file cannot be opened.
    TextMetrics metrics(const TFont& font);
    int text_width(const TFont& font, std::string_view utf8);
    // The file the font is drawn from: what the web export packs, so the
    // browser draws with the very faces the program uses here.
    FontFile file(const TFont& font);
    // Whether the font has a glyph of its own for the character: a bitmap
    // face draws only its Windows-1252 codes, anything else as its default.
    bool can_draw(const TFont& font, char32_t cp);
    // (x, y) is the top-left corner of the text's cell.
    void draw_text(Canvas& canvas, int x, int y, const TFont& font, std::string_view utf8, std::uint32_t argb);

private:
    FontEngine();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui
