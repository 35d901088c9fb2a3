// A page's lines: the page frame the window gives every section, the
// window font's measures, and a page written as text laid out in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "brochure/page_text.h"
#include "ui/font.h"

namespace brochure {

// The page frame the window gives every section, and how a page is laid out in it.
constexpr int kPageWidth = 544;
constexpr int kPageHeight = 423;
constexpr int kScrollBarWidth = 17;
constexpr int kMargin = 8;
constexpr int kLineStep = 16;      // from one line of a paragraph to the next
constexpr int kParagraphGap = 8;   // added between paragraphs that follow each other
constexpr int kBlankLineGap = 16;  // added for each blank line between them
constexpr int kColumnGap = 12;     // between a row's columns, after the widest entry of the column

// One line of a page: what becomes a label.
struct Line {
    std::string text;
    unsigned style = 0;
    int left = 0, top = 0;
    int width = 0, height = 0;
    Position at;
    std::string link;  // opened by a click, if not empty
    bool row = false;  // part of a row of columns
};

// Wraps the paragraphs to `width` pixels in the window font, from the
// page's margins. Every row of the page shares its columns: each starts
// kColumnGap past the widest entry of the one before, in any row.
std::vector<Line> lay_out(const std::vector<Paragraph>& paragraphs, int width);

// The window's font in a page's style (Style bits), and what text takes in it.
ui::TFont window_font(unsigned style);
int text_width(std::string_view text, unsigned style);
int line_height(unsigned style);

}  // namespace brochure
