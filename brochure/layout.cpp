#include "brochure/layout.h"

#include <algorithm>

#include "brochure/utf8.h"

namespace brochure {

ui::TFont window_font(unsigned style) {
    ui::TFont f;  // the window's font: "MS Sans Serif", 8 point
    if (style & kBold) f.Style |= ui::fsBold;
    if (style & kItalic) f.Style |= ui::fsItalic;
    if (style & kUnderline) f.Style |= ui::fsUnderline;
    return f;
}

int text_width(std::string_view text, unsigned style) {
    ui::FontEngine& fonts = ui::FontEngine::instance();
    const ui::TFont font = window_font(style);
    return text.empty() ? 0 : fonts.text_width(font, text) + fonts.metrics(font).overhang;
}

int line_height(unsigned style) { return ui::FontEngine::instance().metrics(window_font(style)).height; }

namespace {

// Words and spaces: pieces of runs, each keeping its style, link and cell.
struct Piece {
    std::string text;
    unsigned style;
    Position at;
    bool space;
    int cell;
    const std::string* link;
};

std::vector<Piece> pieces_of(const Paragraph& p) {
    std::vector<Piece> pieces;
    for (const Run& r : p.runs) {
        std::size_t i = 0;
        Position at = r.at;
        while (i < r.text.size()) {
            const bool space = r.text[i] == ' ';
            std::size_t j = i;
            while (j < r.text.size() && (r.text[j] == ' ') == space) ++j;
            Piece piece{r.text.substr(i, j - i), r.style, at, space, r.cell, &r.link};
            for (std::size_t k = i; k < j;) {
                next_code_point(r.text, k);
                ++at.column;
            }
            // Words that run on over two runs stay one word.
            pieces.push_back(std::move(piece));
            i = j;
        }
    }
    return pieces;
}

// One visual line being filled, left to right: a label per style (and per
// link), each starting where the one before it ends.
struct RowOfLabels {
    std::vector<Line> row;
    int x = kMargin;
    int top = 0;

    void place(const Piece& piece) {
        if (!row.empty() && row.back().style == piece.style && row.back().link == *piece.link) {
            row.back().text += piece.text;
        } else {
            // A slanted run leans over its last advance: upright text
            // after it starts past the lean, as the window spaces its
            // own italic lines, or the comma touches the 'n'.
            if (!row.empty() && (row.back().style & kItalic) && !(piece.style & kItalic))
                x += ui::FontEngine::instance().metrics(window_font(row.back().style)).overhang;
            Line l;
            l.text = piece.text;
            l.style = piece.style;
            l.left = x;
            l.top = top;
            l.at = piece.at;
            l.link = *piece.link;
            row.push_back(l);
        }
        Line& l = row.back();
        l.width = text_width(l.text, l.style);
        l.height = line_height(l.style);
        x = l.left + text_width(l.text, l.style) - ui::FontEngine::instance().metrics(window_font(l.style)).overhang;
    }
    // Where the row's ink ends.
    int right() const {
        int r = 0;
        for (const Line& l : row) r = std::max(r, l.left + l.width);
        return r;
    }
};

// A row's cells, without the spaces round each entry.
std::vector<std::vector<Piece>> cells_of(const Paragraph& p) {
    std::vector<std::vector<Piece>> cells;
    for (Piece& piece : pieces_of(p)) {
        if (static_cast<std::size_t>(piece.cell) >= cells.size()) cells.resize(static_cast<std::size_t>(piece.cell) + 1);
        std::vector<Piece>& cell = cells[static_cast<std::size_t>(piece.cell)];
        if (piece.space && cell.empty()) continue;
        cell.push_back(std::move(piece));
    }
    for (auto& cell : cells)
        while (!cell.empty() && cell.back().space) cell.pop_back();
    return cells;
}

}  // namespace

std::vector<Line> lay_out(const std::vector<Paragraph>& paragraphs, int width) {
    // The page's columns: each starts past the widest entry of the one
    // before it in any row, so a timetable lines up from day to day.
    std::vector<int> column_left{kMargin};
    {
        std::vector<int> widest;
        for (const Paragraph& p : paragraphs) {
            if (!p.row) continue;
            const auto cells = cells_of(p);
            if (widest.size() < cells.size()) widest.resize(cells.size());
            for (std::size_t k = 0; k < cells.size(); ++k) {
                RowOfLabels measure;
                measure.x = 0;
                for (const Piece& piece : cells[k]) measure.place(piece);
                widest[k] = std::max(widest[k], measure.right());
            }
        }
        for (std::size_t k = 0; k + 1 < widest.size(); ++k) column_left.push_back(column_left.back() + widest[k] + kColumnGap);
    }

    std::vector<Line> lines;
    int top = kMargin;
    bool first = true;
    for (const Paragraph& p : paragraphs) {
        if (!first) top += kLineStep + p.gap_before;
        first = false;
        if (p.row) {
            const auto cells = cells_of(p);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                RowOfLabels cell;
                cell.x = column_left[k];
                cell.top = top;
                for (const Piece& piece : cells[k]) cell.place(piece);
                for (Line& l : cell.row) l.row = true;
                lines.insert(lines.end(), cell.row.begin(), cell.row.end());
            }
            continue;
        }
        const std::vector<Piece> pieces = pieces_of(p);
        // Lines as lists of pieces, filled word by word.
        RowOfLabels current;
        current.top = top;
        auto end_row = [&] {
            std::vector<Line>& row = current.row;
            // Trailing spaces take no room at the end of a line.
            while (!row.empty()) {
                Line& l = row.back();
                while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
                if (!l.text.empty()) break;
                row.pop_back();
            }
            for (Line& l : row) l.width = text_width(l.text, l.style);
            lines.insert(lines.end(), row.begin(), row.end());
            row.clear();
            current.x = kMargin;
        };
        for (std::size_t i = 0; i < pieces.size();) {
            // A word is the pieces up to the next space.
            std::size_t j = i;
            while (j < pieces.size() && !pieces[j].space) ++j;
            if (j == i) {  // spaces
                if (!current.row.empty()) current.place(pieces[i]);
                ++i;
                continue;
            }
            int word = 0;
            for (std::size_t k = i; k < j; ++k) word += text_width(pieces[k].text, pieces[k].style);
            const bool has_words = std::any_of(current.row.begin(), current.row.end(), [](const Line& l) {
                return l.text.find_first_not_of(' ') != std::string::npos;
            });
            if (has_words && current.x + word > kMargin + width) {
                end_row();
                top += kLineStep;
                current.top = top;
            }
            for (std::size_t k = i; k < j; ++k) current.place(pieces[k]);
            i = j;
        }
        end_row();
    }
    return lines;
}

}  // namespace brochure
