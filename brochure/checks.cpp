#include "brochure/checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <queue>
#include <set>

#include <libopenmpt/libopenmpt.h>

#include "brochure/folder.h"
#include "brochure/layout.h"
#include "brochure/utf8.h"
#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/font.h"

namespace brochure {

std::string describe(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    const bool visible = cp > 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && !(cp >= 0xD800 && cp < 0xE000) &&
                         !(cp >= 0x200B && cp <= 0x200F) && cp != 0xFEFF && cp <= 0x10FFFF;
    if (!visible) return buf;
    std::string utf8;
    append_utf8(utf8, cp);
    return utf8 + " (" + buf + ")";
}

void check_characters(std::string_view text, unsigned style, Position at, const std::string& file,
                      std::vector<Problem>& problems) {
    ui::FontEngine& fonts = ui::FontEngine::instance();
    const ui::TFont font = window_font(style);
    Position p = at;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == kNotUtf8) {
            problems.push_back({file, p, "bytes that are not UTF-8"});
        } else if (!fonts.can_draw(font, cp)) {
            problems.push_back({file, p, "the window font cannot draw " + describe(cp)});
        }
        ++p.column;
    }
}

namespace {

// The span a line's letters take, without its leading and trailing spaces.
// An italic line's lean over what follows is no overlap: the classic
// renderer leans every italic run into the next one.
std::pair<int, int> ink(const Line& l) {
    const std::size_t first = l.text.find_first_not_of(' ');
    if (first == std::string::npos) return {0, 0};
    const std::size_t last = l.text.find_last_not_of(' ');
    const int lean = ui::FontEngine::instance().metrics(window_font(l.style)).overhang;
    const int start = l.left + (first ? text_width(l.text.substr(0, first), l.style) - lean : 0);
    return {start, l.left + text_width(l.text.substr(0, last + 1), l.style) - lean};
}

struct PageCheck {
    const std::string& file;
    std::vector<Problem>& problems;

    // Lines on top of each other, each reported at the later one in the
    // file. A sweep from left to right keeps only the lines that reach the
    // current one's start, ordered by top, so a line meets only lines it
    // really overlaps or nearly does: a page of thousands of pieces on one
    // row costs no more than a page of thousands of rows.
    void report_overlaps(const std::vector<Line>& lines) {
        struct Box {
            int x0, x1, top, bottom;
            const Line* line;
        };
        std::vector<Box> boxes;
        int tallest = 0;
        for (const Line& l : lines) {
            // Only what is drawn counts: lines side by side on one visual
            // line often share the room of a space.
            const auto [x0, x1] = ink(l);
            if (x0 >= x1 || l.height <= 0) continue;
            boxes.push_back({x0, x1, l.top, l.top + l.height, &l});
            tallest = std::max(tallest, l.height);
        }
        auto earlier = [](const Line& a, const Line& b) {
            return a.at.line < b.at.line || (a.at.line == b.at.line && a.at.column < b.at.column);
        };
        std::sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
            return a.x0 != b.x0 ? a.x0 < b.x0 : earlier(*a.line, *b.line);
        });
        std::multimap<int, const Box*> reaching;  // by top
        auto by_end = [](const Box* a, const Box* b) { return a->x1 > b->x1; };
        std::priority_queue<const Box*, std::vector<const Box*>, decltype(by_end)> ends(by_end);
        std::set<std::pair<const Line*, const Line*>> reported;
        for (const Box& box : boxes) {
            while (!ends.empty() && ends.top()->x1 <= box.x0) {
                const Box* gone = ends.top();
                ends.pop();
                auto [from, to] = reaching.equal_range(gone->top);
                for (auto it = from; it != to; ++it)
                    if (it->second == gone) {
                        reaching.erase(it);
                        break;
                    }
            }
            // Every line still reaching here overlaps this one across; the
            // first that also overlaps it down is enough to report it.
            for (auto it = reaching.lower_bound(box.top - tallest + 1); it != reaching.end() && it->first < box.bottom; ++it) {
                const Box* other = it->second;
                if (other->bottom <= box.top) continue;
                const Line& a = *box.line;
                const Line& b = *other->line;
                const Line& later = earlier(a, b) ? b : a;
                const Line& first = &later == &a ? b : a;
                if (reported.insert({&later, &first}).second)
                    problems.push_back({file, later.at, "the line overlaps the one at " + std::to_string(first.at.line) + ":" +
                                                            std::to_string(first.at.column)});
                break;
            }
            reaching.emplace(box.top, &box);
            ends.push(&box);
        }
    }

    // Every line inside the frame (left of the bar when the page scrolls),
    // none on another, none beyond the bar's reach.
    int check(const std::vector<Line>& lines) {
        int bottom = 0;
        for (const Line& l : lines) bottom = std::max(bottom, l.top + l.height);
        const bool scrolls = bottom > kPageHeight;
        const int right = scrolls ? kPageWidth - kScrollBarWidth : kPageWidth;
        std::set<int> too_wide_rows;
        for (const Line& l : lines) {
            check_characters(l.text, l.style, l.at, file, problems);
            if (l.left < 0 || l.top < 0)
                problems.push_back({file, l.at, "the line starts outside its page"});
            // Once a row: the pieces after the first that crosses the edge
            // are past it too, and a word of thousands of pieces would
            // report thousands.
            else if (l.left + l.width > right && too_wide_rows.insert(l.top).second)
                problems.push_back({file, l.at, (l.row ? "the row's columns are " : "the line is ") +
                                                    std::to_string(l.left + l.width - right) + " pixels wider than its page" +
                                                    (scrolls ? " (left of the scroll bar)" : "") +
                                                    (l.row ? ": each column starts past the widest entry of the one before it" : "")});
            if (l.top + l.height > kPageHeight + kScrollReach)
                problems.push_back({file, l.at, "the line is further down than the page's scroll bar reaches (" +
                                                    std::to_string(kPageHeight + kScrollReach) + " pixels)"});
        }
        report_overlaps(lines);
        return bottom;
    }
};

}  // namespace

int check_lines(const std::vector<Line>& lines, const std::string& file, std::vector<Problem>& problems) {
    return PageCheck{file, problems}.check(lines);
}

// Decodes a picture only once its header says it has the right size: a
// few hundred bytes of PNG can ask for gigabytes of pixels.
bool check_picture(const std::string& bytes, const std::string& ext, const std::string& shown, const PictureKind& kind,
                   const std::string& file, Position at, std::vector<Problem>& problems, ui::Pixels* pixels) {
    const bool png = ext == ".png", jpeg = ext == ".jpg" || ext == ".jpeg";
    if (!png && !jpeg) {
        problems.push_back({file, at, "picture '" + shown + "': a picture is a .png or a .jpg"});
        return false;
    }
    int width = 0, height = 0;
    if (!picture_size(bytes, png, width, height)) {
        problems.push_back({file, at, "picture '" + shown + "': not a " + (png ? "PNG" : "JPEG") + " picture"});
        return false;
    }
    if (width != kind.width || height != kind.height) {
        problems.push_back({file, at, "picture '" + shown + "' is " + std::to_string(width) + " x " +
                                          std::to_string(height) + ", the " + kind.name + " must be " +
                                          std::to_string(kind.width) + " x " + std::to_string(kind.height)});
        return false;
    }
    try {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        ui::Pixels px = png ? ui::decode_png(data, bytes.size(), shown) : ui::decode_jpeg(data, bytes.size(), shown);
        if (px.width != kind.width || px.height != kind.height) {
            problems.push_back({file, at, "picture '" + shown + "': its header and its pixels disagree on its size"});
            return false;
        }
        if (pixels) *pixels = std::move(px);
    } catch (const ui::Exception& e) {
        problems.push_back({file, at, std::string("picture '") + shown + "': " + e.what()});
        return false;
    }
    return true;
}

// Whether the page's black text reads on the background behind it: the
// page is transparent, so the background's page area is what the text sits
// on. Measured in cells about a line high, so that a dark corner of a few
// pixels counts where a whole line would sit on it, and the worst named.
void check_page_contrast(const ui::Pixels& background, const std::string& shown, const std::string& file, Position at,
                         std::vector<Problem>& problems) {
    auto linear = [](std::uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double table[256];
    for (int i = 0; i < 256; ++i) table[i] = linear(static_cast<std::uint32_t>(i));
    const int x0 = kPageLeft, y0 = kPageTop, x1 = kPageLeft + kPageWidth, y1 = kPageTop + kPageHeight;
    constexpr int kCell = 16;
    double worst = 2;
    int worst_x = 0, worst_y = 0;
    for (int cy = y0; cy < y1; cy += kCell)
        for (int cx = x0; cx < x1; cx += kCell) {
            double sum = 0;
            int n = 0;
            for (int y = cy; y < std::min(cy + kCell, y1); ++y)
                for (int x = cx; x < std::min(cx + kCell, x1); ++x, ++n) {
                    const std::uint32_t c = background.at(x, y);
                    sum += 0.2126 * table[(c >> 16) & 0xFF] + 0.7152 * table[(c >> 8) & 0xFF] + 0.0722 * table[c & 0xFF];
                }
            if (sum / n < worst) {
                worst = sum / n;
                worst_x = cx;
                worst_y = cy;
            }
        }
    // Against black text, whose relative luminance is 0.
    const double contrast = (worst + 0.05) / 0.05;
    if (contrast >= kMinContrast) return;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", std::floor(contrast * 10) / 10);
    problems.push_back({file, at, "picture '" + shown + "': the page's black text has a contrast of " + ratio +
                                      " : 1 on it at x " + std::to_string(worst_x) + "-" + std::to_string(worst_x + kCell - 1) +
                                      ", y " + std::to_string(worst_y) + "-" + std::to_string(worst_y + kCell - 1) +
                                      ", less than 4.5 : 1: keep the page area (x " + std::to_string(x0) + "-" +
                                      std::to_string(x1 - 1) + ", y " + std::to_string(y0) + "-" + std::to_string(y1 - 1) +
                                      ") light"});
}

void check_music(const std::string& bytes, const std::string& shown, const std::string& file, Position at,
                 std::vector<Problem>& problems) {
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        problems.push_back({file, at, "music '" + shown + "': not a module the sound library can play"});
        return;
    }
    if (openmpt_module_get_duration_seconds(mod) <= 0)
        problems.push_back({file, at, "music '" + shown + "': the module plays nothing"});
    openmpt_module_destroy(mod);
}

}  // namespace brochure
