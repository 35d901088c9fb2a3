#include "brochure/page_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "brochure/checks.h"
#include "brochure/folder.h"
#include "brochure/layout.h"
#include "brochure/utf8.h"

// How a page is written as text:
//   # Heading            bold and underlined
//   ## Heading           bold
//   - item               starts a paragraph of its own
//   text                 lines that follow each other make one paragraph
//   (blank line)         more space before the next paragraph
//   **bold** *italic* __underline__, \* for a plain star
//   16:00 | Doors open   a row of columns, lined up with the page's other rows
//   https://x.example    a link, as is [words](https://x.example)

namespace brochure {

namespace {

// What an address may hold as typed: printable ASCII, without the
// characters that end it in running text or that the page's marks use.
constexpr std::size_t kMaxAddress = 2048;

bool address_char(char c) {
    return c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{|}*[]", c);
}

// An address as a message shows it: a long one cut, at a whole character.
std::string shown_address(std::string_view address) {
    constexpr std::size_t kShown = 60;
    if (address.size() <= kShown) return shown_name(address);
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80) --cut;
    return shown_name(address.substr(0, cut)) + "...";
}

}  // namespace

std::string link_problem(std::string_view address) {
    std::string_view rest;
    if (address.starts_with("https://")) rest = address.substr(8);
    else if (address.starts_with("http://")) rest = address.substr(7);
    else return "a link opens only an http:// or https:// address, not '" + shown_address(address) + "'";
    if (address.size() > kMaxAddress)
        return "the link's address is longer than " + std::to_string(kMaxAddress) + " characters, more than a browser takes";
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
        return "the link's address '" + shown_address(address) + "' has no host";
    for (std::size_t i = 0; i < address.size();) {
        const std::size_t at = i;
        const char32_t cp = next_code_point(address, i);
        if (i == at + 1 && address_char(address[at])) continue;
        return "the link's address holds " + (cp == kNotUtf8 ? std::string("bytes that are not UTF-8") : describe(cp)) +
               ", which an address cannot: write it %-encoded";
    }
    return {};
}

std::vector<Paragraph> read_page_text(std::string_view text, const std::string& file, std::vector<Problem>& problems) {
    std::vector<Paragraph> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    unsigned style = 0;  // marks run on across the lines of one paragraph
    Position style_opened[3];
    bool in_paragraph = false;
    int blank_lines = 0;
    int line_no = 0;

    auto close_paragraph = [&] {
        static const char* const names[] = {"**", "*", "__"};
        for (int k = 0; k < 3; ++k)
            if (style & (1u << k)) {
                problems.push_back({file, style_opened[k], std::string("mark '") + names[k] + "' is not closed in its paragraph"});
            }
        style = 0;
        in_paragraph = false;
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool last = end == text.size();
        start = end + 1;

        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            if (in_paragraph) close_paragraph();
            if (!out.empty()) ++blank_lines;
            if (last) break;
            continue;
        }
        int column = static_cast<int>(first) + 1;
        std::string_view rest = line.substr(first);
        unsigned heading = 0;
        bool item = false;
        if (rest[0] == '#') {
            std::size_t n = rest.find_first_not_of('#');
            if (n == std::string_view::npos || rest[n] != ' ' || n > 2) {
                problems.push_back({file, {line_no, column},
                                    n > 2 && n != std::string_view::npos && rest[n] == ' '
                                        ? "unknown mark '" + std::string(n, '#') + "': headings are '#' and '##'"
                                        : std::string("a heading is '# ' or '## ' followed by its text")});
                if (n == std::string_view::npos) n = rest.size();
            }
            heading = n == 1 ? (kBold | kUnderline) : kBold;
            rest.remove_prefix(n);
            column += static_cast<int>(n);
            const std::size_t s = rest.find_first_not_of(' ');
            column += static_cast<int>(s == std::string_view::npos ? rest.size() : s);
            rest.remove_prefix(s == std::string_view::npos ? rest.size() : s);
        } else if (rest.substr(0, 2) == "- ") {
            item = true;
        }

        // A row: a line with a '|' that no backslash keeps plain. A bar at
        // either end is the row's border, as tables are often typed.
        bool row = false;
        std::size_t bar = std::string_view::npos;
        for (std::size_t k = 0; k < rest.size() && !row; ++k) {
            if (rest[k] == '\\') ++k;
            else if (rest[k] == '|') row = true, bar = k;
        }
        if (row && heading) {
            const int before = static_cast<int>(std::count_if(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(bar),
                                                              [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
            problems.push_back({file, {line_no, column + before}, "a heading has no columns: write \\| for a plain bar"});
            row = false;
        }
        if (row) {
            if (rest[0] == '|') {
                rest.remove_prefix(1);
                ++column;
            }
            const std::size_t end_bar = rest.find_last_not_of(' ');
            if (end_bar != std::string_view::npos && rest[end_bar] == '|') {
                std::size_t backslashes = 0;
                while (backslashes < end_bar && rest[end_bar - 1 - backslashes] == '\\') ++backslashes;
                if (backslashes % 2 == 0) rest = rest.substr(0, end_bar);
            }
        }

        const bool after_row = !out.empty() && out.back().row && !in_paragraph;
        if (in_paragraph && (heading || item || row)) close_paragraph();
        if (!in_paragraph) {
            Paragraph p;
            // Rows that follow each other are a table: a line apart, no more.
            if (!out.empty())
                p.gap_before = blank_lines > 0 ? blank_lines * kBlankLineGap : (row && after_row ? 0 : kParagraphGap);
            p.row = row;
            out.push_back(std::move(p));
            in_paragraph = true;
            blank_lines = 0;
        } else {
            // A line that continues a paragraph joins it with a space.
            Run space;
            space.text = " ";
            space.style = style;
            space.at = {line_no, column};
            out.back().runs.push_back(space);
        }

        // Columns count characters: the bytes of an 'å' are one column.
        std::vector<int> cols(rest.size() + 1);
        {
            int characters = 0;
            for (std::size_t k = 0; k <= rest.size(); ++k) {
                cols[k] = column + characters;
                if (k < rest.size() && (static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) ++characters;
            }
        }

        Paragraph& p = out.back();
        int cell = 0;
        std::string link;     // the address of the link being read, if it is a good one
        bool in_link = false;  // between '[' and "](address)"
        std::size_t link_end = 0, link_resume = 0;
        // The first ')' at or after a place, found again only past the last
        // one found: a line of thousands of "[a](" is read once, not once
        // for each.
        std::size_t paren_from = 0, paren_at = rest.find(')');
        auto next_paren = [&](std::size_t from) {
            if (from < paren_from || from > paren_at) paren_at = rest.find(')', paren_from = from);
            return paren_at;
        };
        Run run;
        auto begin_run = [&](int col) {
            run.text.clear();
            run.style = style | heading | (link.empty() ? 0u : static_cast<unsigned>(kUnderline));
            run.at = {line_no, col};
            run.cell = cell;
            run.link = link;
        };
        auto flush = [&](int col) {
            if (!run.text.empty()) p.runs.push_back(run);
            begin_run(col);
        };
        begin_run(column);
        for (std::size_t i = 0; i < rest.size();) {
            const char c = rest[i];
            const int col = cols[i];
            if (in_link && i >= link_end) {
                // The link's words end here; "](address)" is not shown.
                flush(col);
                link.clear();
                in_link = false;
                i = link_resume;
                begin_run(cols[i]);
                continue;
            }
            if (c == '\\') {
                if (i + 1 < rest.size() && std::strchr("*_\\#-`~|[]", rest[i + 1])) {
                    run.text += rest[i + 1];
                    i += 2;
                } else {
                    problems.push_back({file, {line_no, col}, "unknown mark '\\" + std::string(rest.substr(i + 1, 1)) +
                                                                  "': a backslash keeps one of * _ \\ # - ` ~ | [ ] plain"});
                    ++i;
                }
                continue;
            }
            if (c == '|' && row) {
                flush(col);
                ++cell;
                begin_run(col + 1);
                ++i;
                continue;
            }
            if (c == '[' && !in_link) {
                // [words](address): the words up to the first ']' no
                // backslash keeps plain, the address up to the first ')'.
                std::size_t close = std::string_view::npos;
                for (std::size_t k = i + 1; k < rest.size(); ++k) {
                    if (rest[k] == '\\') {
                        ++k;
                        continue;
                    }
                    if (rest[k] == '[' || (row && rest[k] == '|')) break;
                    if (rest[k] == ']') {
                        if (k + 1 < rest.size() && rest[k + 1] == '(') close = k;
                        break;
                    }
                }
                const std::size_t shut = close == std::string_view::npos ? close : next_paren(close + 2);
                if (shut != std::string_view::npos) {
                    const std::string_view address = rest.substr(close + 2, shut - close - 2);
                    std::string why = link_problem(address);
                    if (!why.empty()) problems.push_back({file, {line_no, cols[close + 2]}, why});
                    if (close == i + 1) problems.push_back({file, {line_no, col}, "a link needs its words: [words](address)"});
                    flush(col);
                    in_link = true;
                    if (why.empty()) link = std::string(address);
                    link_end = close;
                    link_resume = shut + 1;
                    begin_run(col + 1);
                    ++i;
                    continue;
                }
            }
            if (c == 'h' && !in_link && (i == 0 || !std::isalnum(static_cast<unsigned char>(rest[i - 1]))) &&
                (rest.substr(i, 7) == "http://" || rest.substr(i, 8) == "https://")) {
                // A bare address, without what ends the sentence after it.
                // One longer than any browser takes is no link, and a line
                // of thousands of broken ones is not read to its end for each.
                std::size_t j = i;
                while (j < rest.size() && j - i <= kMaxAddress && address_char(rest[j])) ++j;
                while (j > i && std::strchr(".,;:!?'_", rest[j - 1])) --j;
                const std::string_view typed = rest.substr(i, j - i);
                if (j > i && rest[j - 1] == ')' && std::count(typed.begin(), typed.end(), '(') < std::count(typed.begin(), typed.end(), ')'))
                    --j;
                const std::string_view address = rest.substr(i, j - i);
                if (link_problem(address).empty()) {
                    flush(col);
                    link = std::string(address);
                    begin_run(col);
                    run.text = link;
                    link.clear();
                    flush(cols[j]);
                    i = j;
                    continue;
                }
            }
            if (c == '*' || (c == '_' && i + 1 < rest.size() && rest[i + 1] == '_')) {
                unsigned bit;
                std::size_t len;
                if (c == '*' && rest.substr(i, 3) == "***") {
                    problems.push_back({file, {line_no, col}, "unknown mark '***': write bold and italic as '***' apart, **like *this***"});
                    i += 3;
                    continue;
                }
                if (c == '*' && rest.substr(i, 2) == "**") bit = kBold, len = 2;
                else if (c == '*') bit = kItalic, len = 1;
                else bit = kUnderline, len = 2;
                flush(col);
                const int k = bit == kBold ? 0 : bit == kItalic ? 1 : 2;
                if (!(style & bit)) style_opened[k] = {line_no, col};
                style ^= bit;
                i += len;
                begin_run(col + static_cast<int>(len));
                continue;
            }
            if (c == '`' || (c == '~' && i + 1 < rest.size() && rest[i + 1] == '~')) {
                problems.push_back({file, {line_no, col}, std::string("unknown mark '") + (c == '`' ? "`" : "~~") +
                                                              "': the marks are **bold**, *italic* and __underline__"});
                i += c == '`' ? 1 : 2;
                continue;
            }
            if (c == '\t') {
                problems.push_back({file, {line_no, col}, "a tab: the page has no tab stops, use spaces (or '|' between columns)"});
                ++i;
                continue;
            }
            // Whole characters, so the column count stays right.
            std::size_t j = i;
            next_code_point(rest, j);
            run.text.append(rest.substr(i, j - i));
            i = j;
        }
        flush(cols[rest.size()]);
        // A heading is a paragraph of one line, and so is a row.
        if (heading || row) close_paragraph();
        if (last) break;
    }
    if (in_paragraph) close_paragraph();
    return out;
}

}  // namespace brochure
