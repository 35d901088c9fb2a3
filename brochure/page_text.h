// A page written as text, before layout: paragraphs of styled runs. A
// line with '|' in it is a row of columns, a paragraph of its own; an
// http(s) address, bare or as [words](address), is a link.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "brochure/problem.h"

namespace brochure {

enum Style : unsigned { kBold = 1, kItalic = 2, kUnderline = 4 };
struct Run {
    std::string text;  // UTF-8
    unsigned style = 0;
    Position at;       // where the run's first character is in the file
    int cell = 0;      // a row's column, from 0
    std::string link;  // the address the run opens, if it is a link
};
struct Paragraph {
    std::vector<Run> runs;
    int gap_before = 0;  // pixels above, after the paragraph before it
    bool row = false;    // columns: each run in its cell, never wrapped
};
std::vector<Paragraph> read_page_text(std::string_view text, const std::string& file, std::vector<Problem>& problems);

// Whether an address may be a page's link: http:// or https://, a host,
// and only the characters an address holds; otherwise why not.
std::string link_problem(std::string_view address);

}  // namespace brochure
