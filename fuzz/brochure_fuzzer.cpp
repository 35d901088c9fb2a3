// libFuzzer entries for the brochure tool's readers of what an author
// types: the manifest (through the JSON reader that keeps positions) and a
// page written as text. Built twice from this file, one entry each
// (INFOFILE_FUZZ_MANIFEST or INFOFILE_FUZZ_PAGE_TEXT).
//
// Beyond not crashing, what each reader promises is checked: every problem
// has a place in the text, and a page's runs keep places inside it, their
// columns only in rows, their links web addresses.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "brochure/brochure.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

// A place inside a text of this many lines.
bool inside(const brochure::Position& at, std::string_view text) {
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    return at.line >= 1 && static_cast<std::size_t>(at.line) <= lines && at.column >= 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<brochure::Problem> problems;
#if defined(INFOFILE_FUZZ_MANIFEST)
    const brochure::Manifest m = brochure::read_manifest(text, "brochure.json", problems);
    for (const auto& p : problems) require(inside(p.at, text) && !p.message.empty());
    // A manifest read without a problem has all it needs.
    if (problems.empty()) require(!m.id.empty() && !m.title.empty() && m.colours.size() == 6);
#elif defined(INFOFILE_FUZZ_PAGE_TEXT)
    const auto paragraphs = brochure::read_page_text(text, "page.txt", problems);
    for (const auto& p : problems) require(inside(p.at, text) && !p.message.empty());
    for (const auto& paragraph : paragraphs) {
        require(paragraph.gap_before >= 0);
        for (const auto& run : paragraph.runs) {
            require(inside(run.at, text) && !run.text.empty() && run.style < 8);
            // Only a row has columns past the first; a link is underlined
            // and opens nothing but a web address.
            require(run.cell >= 0 && (paragraph.row || run.cell == 0));
            require(run.link.empty() || (brochure::link_problem(run.link).empty() && (run.style & brochure::kUnderline)));
        }
    }
#else
#error "say which reader to fuzz"
#endif
    return 0;
}
