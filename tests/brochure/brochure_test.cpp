// The brochure tool's readers and the text layout, on small texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "ui/font.h"

#include "brochure/brochure.h"
#include "brochure/json_reader.h"

namespace {

using brochure::Position;

// Reads a small text with line breaks, a two-byte letter and a tab, then compares the start of
// values and keys. Lines and columns count from 1.
TEST(JsonReader, RemembersWhereEveryValueStarts) {
    const brochure::JsonValue v = brochure::parse_json("{\n  \"a\": [1,\n    \"é x\"],\n\t\"b\": {\"c\": true}}");
    ASSERT_TRUE(v.is_object());
    const brochure::JsonValue* a = v.find("a");
    // Stops the test here if the member is absent, since the lines below read through the pointer.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->at.line, 2);
    // The array starts at its bracket, not at its key: two spaces, three characters of "a" with
    // its quotes, a colon and a space come first, so '[' is column 8.
    EXPECT_EQ(a->at.column, 8);
    EXPECT_EQ(a->items[1].at.line, 3);
    EXPECT_EQ(a->items[1].at.column, 5);
    EXPECT_EQ(a->items[1].text, "é x");
    // A member's key has a position of its own, kept in keys_at by the member's index, so a
    // problem can point at the name rather than at the value.
    EXPECT_EQ(v.keys_at[1].line, 4);
    // The tab before "b" counts as one column, so the key's opening quote is column 2 whatever
    // width an editor gives the tab.
    EXPECT_EQ(v.keys_at[1].column, 2);
    EXPECT_EQ(brochure::to_json(v).dump(), R"({"a":[1,"é x"],"b":{"c":true}})");
    // Empty ones, with the space a person leaves in them, end where they close.
    EXPECT_EQ(brochure::to_json(brochure::parse_json("{\"d\": [ ], \"e\": {}}")).dump(), R"({"d":[],"e":{}})");
}

// Each text has to throw a JsonError whose message and position both match exactly, so a change of
// wording in the reader has to be made here too.
TEST(JsonReader, ErrorsSayWhereAndWhat) {
    struct Case {
        std::string text;
        int line, column;
        const char* message;
    };
    const Case cases[] = {
        {"{\"a\": 1,}", 1, 8, "a comma after the last member: JSON allows none before '}'"},
        {"[1,\n  2,\n]", 2, 4, "a comma after the last item: JSON allows none before ']'"},
        {"{\"a\": 1,,}", 1, 9, "expected a member's name in double quotes"},
        {"[1 2]", 1, 4, "expected ',' or ']'"},
        {"{\"a\": \"x", 1, 9, "a string is not closed"},
        {"{\"a\": 1, \"a\": 2}", 1, 10, "'a' is given twice"},
        {"\"a\nb\"", 1, 3, "a line break or control character inside a string"},
        {"[\"\\q\"]", 1, 5, "unknown escape '\\q'"},
        {"[1] x", 1, 5, "more text after the end of the document"},
        {"", 1, 1, "the document ends where a value should be"},
        {"99999999999999999999", 1, 1, "the number 99999999999999999999 is too large"},
        {std::string(100, '['), 1, 66, "nested more than 64 deep"},
    };
    for (const Case& c : cases) {
        // Adds the text to any failure below, as the expectations themselves name only the message
        // and the numbers.
        SCOPED_TRACE(c.text);
        try {
            brochure::parse_json(c.text);
            // Reached only when nothing was thrown. Without it a text that is wrongly accepted
            // would pass, because the checks are all in the catch block.
            ADD_FAILURE() << "no error";
        } catch (const brochure::JsonError& e) {
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.at.line, c.line);
            EXPECT_EQ(e.at.column, c.column);
        }
    }
}

// The runs of a page written as text, as "style:text" (b, i, u), paragraphs apart.
std::vector<std::vector<std::string>> runs_of(const std::vector<brochure::Paragraph>& ps) {
    std::vector<std::vector<std::string>> out;
    for (const auto& p : ps) {
        // Every paragraph gets its own list, even one without runs, so the index here is the same
        // as in ps.
        out.emplace_back();
        for (const auto& r : p.runs) {
            std::string s;
            // The letters are added in a fixed order, so bold and underlined is "bu" and never
            // "ub"; a plain run has nothing before its colon.
            if (r.style & brochure::kBold) s += 'b';
            if (r.style & brochure::kItalic) s += 'i';
            if (r.style & brochure::kUnderline) s += 'u';
            out.back().push_back(s + ":" + r.text);
        }
    }
    return out;
}

// Follows one page through headings, marks, an escaped star, an item and blank lines, checking how
// it splits into paragraphs and runs and then the gaps between them.
TEST(PageText, ParagraphsHeadingsAndMarks) {
    std::vector<brochure::Problem> problems;
    const auto ps = brochure::read_page_text(
        "# Title\n"
        "Plain **bold** and *it\n"
        "alic* __under__ \\*star\n"
        "- item one\n"
        "\n"
        "\n"
        "## Sub\n",
        "p.txt", problems);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(problems.empty()) << brochure::format(problems.front());
    // The second and third lines of the text make one paragraph, while the "- " line starts its
    // own. Their line break becomes a space in a run of its own, with the style in force there:
    // the italic opened before the break goes on after it, giving "it", " " and "alic". The
    // backslash is dropped and its star stays as text.
    const std::vector<std::vector<std::string>> expected{
        {"bu:Title"},
        {":Plain ", "b:bold", ": and ", "i:it", "i: ", "i:alic", ": ", "u:under", ": *star"},
        {":- item one"},
        {"b:Sub"},
    };
    EXPECT_EQ(runs_of(ps), expected);
    // The checks below index up to ps[3], so a wrong count has to end the test here.
    ASSERT_EQ(ps.size(), 4u);
    // A paragraph that follows another directly is set a little apart; each
    // blank line between them sets it a line further.
    EXPECT_EQ(ps[1].gap_before, brochure::kParagraphGap);
    EXPECT_EQ(ps[2].gap_before, brochure::kParagraphGap);
    // Two blank lines give two blank-line gaps and nothing more: kParagraphGap is not added on top
    // of them.
    EXPECT_EQ(ps[3].gap_before, 2 * brochure::kBlankLineGap);
    EXPECT_EQ(ps[1].runs[1].at.line, 2);
    // A run's position is that of its first shown character, past the mark. "Plain " fills columns
    // 1 to 6 and "**" 7 and 8, so "bold" starts at 9.
    EXPECT_EQ(ps[1].runs[1].at.column, 9);
}

// Compares complete messages, with file, line and column, for marks that the page text does not
// know or that are never closed.
TEST(PageText, UnknownAndUnclosedMarksAreReportedWhereTheyAre) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // An unclosed mark is reported where it opens, not where the paragraph ends: in "one **two"
    // that is column 5. In "åäö **öppen" it is also 5, as three letters and a space come first;
    // counting bytes would give 8.
    const Case cases[] = {
        {"a `code` b", "p.txt:1:3: unknown mark '`': the marks are **bold**, *italic* and __underline__"},
        {"a ~~gone~~", "p.txt:1:3: unknown mark '~~': the marks are **bold**, *italic* and __underline__"},
        {"### Deep", "p.txt:1:1: unknown mark '###': headings are '#' and '##'"},
        {"#Title", "p.txt:1:1: a heading is '# ' or '## ' followed by its text"},
        {"x \\q", "p.txt:1:3: unknown mark '\\q': a backslash keeps one of * _ \\ # - ` ~ | [ ] plain"},
        {"one **two\n\nthree", "p.txt:1:5: mark '**' is not closed in its paragraph"},
        {"a\tb", "p.txt:1:2: a tab: the page has no tab stops, use spaces (or '|' between columns)"},
        // Columns count characters, not the bytes of one.
        {"åäö **öppen", "p.txt:1:5: mark '**' is not closed in its paragraph"},
        {"# Tävling `x`", "p.txt:1:11: unknown mark '`': the marks are **bold**, *italic* and __underline__"},
    };
    for (const Case& c : cases) {
        std::vector<brochure::Problem> problems;
        brochure::read_page_text(c.text, "p.txt", problems);
        // The text may give more than one problem, and only the first is compared. The assertion
        // keeps front() from being called on an empty list.
        ASSERT_FALSE(problems.empty()) << c.text;
        EXPECT_EQ(brochure::format(problems.front()), c.problem) << c.text;
    }
}

TEST(PageText, CharactersTheFontLacksAreNamedWhereTheyAre) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // Marks count in the column although they are not drawn: in "**fet** ✓" seven characters and a
    // space come before the sign, so it is at 9. A character with no visible shape, such as
    // U+200B, is named by its code alone.
    const Case cases[] = {
        {"åäö *kursiv* ☕", "p.txt:1:14: the window font cannot draw ☕ (U+2615)"},
        {"**fet** ✓", "p.txt:1:9: the window font cannot draw ✓ (U+2713)"},
        {"a\xE2\x80\x8B b", "p.txt:1:2: the window font cannot draw U+200B"},
    };
    for (const Case& c : cases) {
        std::vector<brochure::Problem> problems;
        // The missing character is looked for in the laid-out lines, not while reading, so this
        // also shows that positions in the source text survive the layout.
        const auto lines = brochure::lay_out(brochure::read_page_text(c.text, "p.txt", problems), 400);
        brochure::check_lines(lines, "p.txt", problems);
        // Exactly one: neither the reader nor the checks of the laid-out lines may add another
        // problem for these texts.
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_EQ(brochure::format(problems.front()), c.problem);
    }
}

// Lays out a heading, a paragraph of 80 words in alternating styles and a last word, then walks
// the pieces in order to check margins, row steps and joins.
TEST(PageText, WrapsToTheWidthAtTheMarginsWithTheCompetitionPagesSpacing) {
    std::vector<brochure::Problem> problems;
    std::string long_paragraph;
    for (int i = 0; i < 40; ++i) long_paragraph += "palabra **fuerte** ";
    const auto ps = brochure::read_page_text("# Demos\n" + long_paragraph + "\n\nfin", "p.txt", problems);
    ASSERT_TRUE(problems.empty());
    const int width = 300;
    const auto lines = brochure::lay_out(ps, width);
    // Makes the fixed indexes below valid, and makes sure that there are enough pieces for the
    // loop to say something.
    ASSERT_GT(lines.size(), 6u);
    EXPECT_EQ(lines[0].text, "Demos");
    EXPECT_EQ(lines[0].top, brochure::kMargin);
    EXPECT_EQ(lines[0].left, brochure::kMargin);
    // The gap before a paragraph is added to the ordinary line step; it does not replace it.
    EXPECT_EQ(lines[1].top, brochure::kMargin + brochure::kLineStep + brochure::kParagraphGap);
    int previous_top = lines[1].top;
    // Starts at one because lines[1] already stands on the first row of the paragraph.
    int rows = 1;
    // Leaves out the heading at the start and "fin" at the end, so lines[i + 1] always exists and
    // previous_top ends as the top of the paragraph's last row.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const auto& l = lines[i];
        // The width given to lay_out is that of the text alone. It is counted from the left
        // margin, so the right edge is kMargin + width and not width.
        EXPECT_LE(l.left + l.width, brochure::kMargin + width) << l.text;
        // A different top on the next piece means that this one ends its row. Only there must the
        // space be dropped; within a row, "palabra " keeps the space before the bold word.
        if (lines[i + 1].top != l.top) {
            EXPECT_NE(l.text.back(), ' ') << "a row ends in a space: '" << l.text << "'";
        }
        if (l.top != previous_top) {
            EXPECT_EQ(l.top, previous_top + brochure::kLineStep);
            previous_top = l.top;
            ++rows;
        }
        // Bold pieces sit right after the plain ones on the same row.
        if (i > 1 && lines[i - 1].top == l.top) {
            EXPECT_EQ(l.left, lines[i - 1].left + lines[i - 1].width) << l.text;
        }
    }
    // Guards the loop above: if nothing had wrapped, its checks of the row steps would never have
    // run.
    EXPECT_GT(rows, 3);
    // The row is full: the next word would not have fitted.
    EXPECT_EQ(lines.back().text, "fin");
    // One blank line adds kBlankLineGap to the line step, measured from the last row of the
    // wrapped paragraph.
    EXPECT_EQ(lines.back().top, previous_top + brochure::kLineStep + brochure::kBlankLineGap);
}

// Finds each piece that follows an italic one and compares its left edge with the full width of
// the piece before it.
TEST(PageText, UprightTextAfterASlantedRunStartsPastItsLean) {
    struct Case {
        const char* text;
        const char* upright;  // the run after the slanted one
        bool past_lean;
    };
    // The third text has only italic runs, with bold in the middle one, so its empty upright text
    // is never compared and just the italic branch below applies.
    const Case cases[] = {
        {"*Norrhamn*, fredag", ", fredag", true},
        {"*alltid* sista", " sista", true},
        {"*och **fet** slut*", "", false},  // slanted after slanted: they lean alike
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<brochure::Problem> problems;
        const auto lines = brochure::lay_out(brochure::read_page_text(c.text, "p", problems), 400);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto& before = lines[i - 1];
            // Only the style of the piece before matters here; what follows a plain piece is of no
            // interest to this test.
            if (!(before.style & brochure::kItalic)) continue;
            // An italic line's width holds its lean; its advance ends that much earlier.
            const bool starts_past = lines[i].left == before.left + before.width;
            if (!(lines[i].style & brochure::kItalic)) {
                EXPECT_EQ(lines[i].text, c.upright);
                EXPECT_EQ(starts_past, c.past_lean) << "'" << lines[i].text << "' at " << lines[i].left;
            } else {
                // An italic piece after another starts at the advance, inside the box of the one
                // before, so their boxes share the lean. Adding the lean here would open a gap in
                // the middle of slanted text.
                EXPECT_FALSE(starts_past) << "'" << lines[i].text << "' is set apart from the slanted run before it";
            }
        }
    }
}

// Runs as "cell:style:text", with " -> address" for a link's.
std::vector<std::string> cells_of(const brochure::Paragraph& p) {
    std::vector<std::string> out;
    for (const auto& r : p.runs) {
        // The column's number comes first, counted from 0; text outside a row is in cell 0.
        std::string s = std::to_string(r.cell) + ":";
        if (r.style & brochure::kBold) s += 'b';
        if (r.style & brochure::kItalic) s += 'i';
        if (r.style & brochure::kUnderline) s += 'u';
        s += ":" + r.text;
        // A run without a link gets no arrow, so the expected texts also show which runs must not
        // be links.
        if (!r.link.empty()) s += " -> " + r.link;
        out.push_back(s);
    }
    return out;
}

// Each text is one paragraph. Its runs are compared with their column, style and address, and the
// paragraph with whether it counts as a row.
TEST(PageText, RowsOfColumnsAndLinks) {
    struct Case {
        const char* text;
        bool row;
        std::vector<std::string> runs;
    };
    // An empty column gives no run but still uses up its number, so "a || c" has cells 0 and 2. An
    // escaped bar makes no column and leaves the line an ordinary paragraph. A link's run is
    // underlined without any mark, so bold words in it come out as "bu". In a bare address the
    // underscore in a_b is text and not a mark; a closing bracket belongs to it only when it was
    // opened inside it, so w_(a) keeps its own and leaves the last one as text. An address does
    // not start in the middle of a word.
    const Case cases[] = {
        {"16:00 | Doors open", true, {"0::16:00 ", "1:: Doors open"}},
        // Bars at the ends are a border; an empty column stays a column.
        {"| 9:00 | *Talks* |", true, {"0:: 9:00 ", "1:: ", "1:i:Talks", "1:: "}},
        {"a || c", true, {"0::a ", "2:: c"}},
        {"a \\| b", false, {"0::a | b"}},
        // A bare address ends before what ends the sentence.
        {"See https://x.example/a_b, now.", false, {"0::See ", "0:u:https://x.example/a_b -> https://x.example/a_b", "0::, now."}},
        {"(see https://x.example/w_(a))", false, {"0::(see ", "0:u:https://x.example/w_(a) -> https://x.example/w_(a)", "0::)"}},
        {"__https://x.example__", false, {"0:u:https://x.example -> https://x.example"}},
        {"xhttps://x.example ftp://y.example", false, {"0::xhttps://x.example ftp://y.example"}},
        // Words of a link, with their own marks; "](address)" is not shown.
        {"Buy [**Tickets** here](https://t.example/buy)!", false,
         {"0::Buy ", "0:bu:Tickets -> https://t.example/buy", "0:u: here -> https://t.example/buy", "0::!"}},
        {"10:00 | [Doors](https://x.example/d) \\[1\\]", true, {"0::10:00 ", "1:: ", "1:u:Doors -> https://x.example/d", "1:: [1]"}},
        {"[not a link] (here)", false, {"0::[not a link] (here)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<brochure::Problem> problems;
        const auto ps = brochure::read_page_text(c.text, "p.txt", problems);
        EXPECT_TRUE(problems.empty()) << brochure::format(problems.front());
        // The lines below read ps[0], so an empty result has to stop the test first.
        ASSERT_EQ(ps.size(), 1u);
        EXPECT_EQ(ps[0].row, c.row);
        EXPECT_EQ(cells_of(ps[0]), c.runs);
    }

    // Rows that follow each other are a line apart; a paragraph after one
    // is set apart as after any paragraph, and a row never joins a paragraph.
    std::vector<brochure::Problem> problems;
    const auto ps = brochure::read_page_text("a | b\nc | d\n\ne | f\ng\nh | i", "p.txt", problems);
    ASSERT_EQ(ps.size(), 5u);
    // In order: the first row has nothing above it; "c | d" follows a row directly; "e | f" comes
    // after a blank line; "g" follows a row; "h | i" follows a paragraph. Only a row right after a
    // row gets no gap.
    const int gaps[] = {0, 0, brochure::kBlankLineGap, brochure::kParagraphGap, brochure::kParagraphGap};
    for (std::size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i].gap_before, gaps[i]) << i;
}

// Every text must give one problem and no more, so a refused link may not set off further reports
// about its marks or words.
TEST(PageText, LinksAndColumnsThatCannotBeAreReportedWhereTheyAre) {
    struct Case {
        const char* text;
        const char* problem;
    };
    // A bad address is reported at its own first character, even when the fault lies further in:
    // "[a](" is four characters, so it is column 5 for the space in "a b" too. A link without
    // words has its place at the opening bracket, and a bar in a heading at the bar itself.
    const Case cases[] = {
        {"[mail](mailto:crew@x.example)", "p.txt:1:8: a link opens only an http:// or https:// address, not 'mailto:crew@x.example'"},
        {"[site](www.x.example)", "p.txt:1:8: a link opens only an http:// or https:// address, not 'www.x.example'"},
        {"[a](https://x.example/a b)", "p.txt:1:5: the link's address holds U+0020, which an address cannot: write it %-encoded"},
        {"[a](https://x.example/\xC3\xA5)", "p.txt:1:5: the link's address holds \xC3\xA5 (U+00E5), which an address cannot: write it %-encoded"},
        {"[a](https://)", "p.txt:1:5: the link's address 'https://' has no host"},
        {"[](https://x.example)", "p.txt:1:1: a link needs its words: [words](address)"},
        {"# Day | Time", "p.txt:1:7: a heading has no columns: write \\| for a plain bar"},
        // Columns count characters.
        {"\xC3\xA5\xC3\xA4 | [x](ftp://y)", "p.txt:1:10: a link opens only an http:// or https:// address, not 'ftp://y'"},
        {"a | **b", "p.txt:1:5: mark '**' is not closed in its paragraph"},
    };
    for (const Case& c : cases) {
        std::vector<brochure::Problem> problems;
        brochure::read_page_text(c.text, "p.txt", problems);
        ASSERT_EQ(problems.size(), 1u) << c.text;
        EXPECT_EQ(brochure::format(problems.front()), c.problem) << c.text;
    }
    // A long address is named by its start; one longer than a browser takes is refused.
    std::vector<brochure::Problem> problems;
    brochure::read_page_text("[a](ftp://" + std::string(300, 'a') + ")", "p.txt", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(brochure::format(problems[0]), "p.txt:1:5: a link opens only an http:// or https:// address, not 'ftp://" +
                                                 std::string(54, 'a') + "...'");
    // The list is only ever added to, so it is emptied before the next count of one.
    problems.clear();
    // The start of this address is 18 characters, which with the 2100 letters makes 2118 and
    // passes the limit of 2048.
    brochure::read_page_text("[a](https://x.example/" + std::string(2100, 'a') + ")", "p.txt", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(brochure::format(problems[0]), "p.txt:1:5: the link's address is longer than 2048 characters, more than a browser takes");
}

// Each column starts past the widest entry of the column before it, in any
// row of the page, as the window font measures them.
TEST(PageText, ColumnsLineUpByTheWindowFontsWidths) {
    std::vector<brochure::Problem> problems;
    const auto ps = brochure::read_page_text("## Friday\n"
                                             "Midnight show | Doors and bar | hall\n"
                                             "9:30 | **Talk** | *sizecoding* end\n"
                                             "## Saturday\n"
                                             "10:00 | [Demos](https://x.example/d) | screen",
                                             "p.txt", problems);
    ASSERT_TRUE(problems.empty()) << brochure::format(problems.front());
    const auto lines = brochure::lay_out(ps, 400);
    ui::FontEngine& fonts = ui::FontEngine::instance();
    // Measures a text as the layout does: its advance in the given style plus the overhang of that
    // font, which is what holds an italic's lean.
    auto width = [&](const char* s, unsigned style = 0) {
        ui::TFont f;
        if (style & brochure::kBold) f.Style |= ui::fsBold;
        if (style & brochure::kItalic) f.Style |= ui::fsItalic;
        if (style & brochure::kUnderline) f.Style |= ui::fsUnderline;
        return fonts.text_width(f, s) + fonts.metrics(f).overhang;
    };
    // Takes the first entries of all three rows, under both headings, as the columns are shared by
    // the page. The entries are measured without the spaces round the bars, which the layout
    // drops.
    const int second = brochure::kMargin + std::max({width("10:00"), width("9:30"), width("Midnight show")}) + brochure::kColumnGap;
    // Each entry is measured in the style it is drawn in: "Talk" in bold, and "Demos" underlined
    // because it is a link.
    const int third = second + std::max({width("Doors and bar"), width("Talk", brochure::kBold), width("Demos", brochure::kUnderline)}) +
                      brochure::kColumnGap;
    std::map<std::string, std::pair<int, int>> at;  // text -> left, top
    // Each text occurs once on this page, so none replaces another. Looking up a text that was not
    // laid out gives 0, 0, which then shows as a wrong position.
    for (const auto& l : lines) at[l.text] = {l.left, l.top};
    // The first row after a heading is set apart like any paragraph that follows another; the row
    // after it is only one line step down.
    const int row1 = at["Friday"].second + brochure::kLineStep + brochure::kParagraphGap;
    EXPECT_EQ(at["Midnight show"], std::make_pair(brochure::kMargin, row1));
    EXPECT_EQ(at["Doors and bar"], std::make_pair(second, row1));
    EXPECT_EQ(at["hall"], std::make_pair(third, row1));
    EXPECT_EQ(at["9:30"], std::make_pair(brochure::kMargin, row1 + brochure::kLineStep));
    EXPECT_EQ(at["Talk"], std::make_pair(second, row1 + brochure::kLineStep));
    EXPECT_EQ(at["sizecoding"].first, third);
    // The space before "end" belongs to this piece, so the piece starts right where the italic's
    // width ends.
    EXPECT_EQ(at[" end"].first, third + width("sizecoding", brochure::kItalic)) << "upright text after a slanted run, past its lean";
    EXPECT_EQ(at["Demos"].first, second) << "rows after a heading share the page's columns";
    EXPECT_EQ(at["screen"].first, third);
    for (const auto& l : lines)
        if (l.text == "Demos") {
            // The address has to come through the layout with the piece, not only through the
            // reader.
            EXPECT_EQ(l.link, "https://x.example/d");
        }

    // A row too wide for the page is reported at the entry that crosses its edge.
    std::string wide = "a | b | ";
    // The 60 words stay in one entry, since a row does not wrap. The entry starts at column 9,
    // after "a | b | ", and that is the place reported.
    for (int i = 0; i < 60; ++i) wide += "word ";
    problems.clear();
    brochure::check_lines(brochure::lay_out(brochure::read_page_text(wide, "p.txt", problems), 400), "p.txt", problems);
    ASSERT_EQ(problems.size(), 1u);
    // Only the start of the message is compared; what follows the words is left open here.
    EXPECT_TRUE(brochure::format(problems[0]).starts_with("p.txt:1:9: the row's columns are ")) << brochure::format(problems[0]);
}

// First reads a complete manifest without problems, then changes one place at a time and expects
// the first problem to name the entry and where it is.
TEST(Manifest, ProblemsNameTheEntry) {
    // The cases below give lines and columns in exactly this text, so a changed space or line
    // break here moves their expected positions.
    const std::string good = R"({
  "id": "a-party", "name": "A", "version": "1.0", "title": "A!", "web_address": "https://a.example",
  "summary": "s", "description": "d", "music": "m.it", "package": "a", "desktop_id": "example.a.App",
  "maintainer": "A Crew <crew@a.example>", "copyright": "2027 The A crew", "licence": "CC-BY-4.0",
  "sections": [{"title": "1", "page": "1.txt"}, {"title": "2", "page": "2.txt"},
               {"title": "3", "page": "3.txt"}, {"title": "4", "page": "4.txt"}],
  "colours": {"strip": "#000000", "strip_inactive": "#000000", "highlight": "#000000",
              "title_text": "#FFFFFF", "title_text_inactive": "#FFFFFF", "frame": "#808080"}
})";
    std::vector<brochure::Problem> problems;
    const brochure::Manifest m = brochure::read_manifest(good, "b.json", problems);
    EXPECT_TRUE(problems.empty()) << brochure::format(problems.front());
    // "#808080" is read as one number, with the digits in the order in which they are written.
    EXPECT_EQ(m.colours.at("frame"), 0x808080u);
    EXPECT_EQ(m.sections[3].page, "4.txt");

    struct Case {
        const char* from;
        const char* to;
        const char* problem;
    };
    const Case cases[] = {
        {R"("https://a.example")", R"("file:///etc/passwd")", "b.json:2:81: the web address must be http or https, not 'file'"},
        {R"("#808080")", R"("grey")", "b.json:8:83: colour \"frame\" is \"grey\": a colour is written \"#RRGGBB\""},
        {R"({"title": "4", "page": "4.txt"})", R"({"title": "4", "page": "4.txt", "x": 1})", "b.json:6:81: unknown section entry 'x'"},
        {R"("package": "a")", R"("package": "A")", "b.json:3:67: \"package\" is written in lower case"},
        {R"("music": "m.it")", R"("music": "../m.it")", "b.json:3:48: \"music\" names a file in the brochure's own folder, not '../m.it': letters, digits, '-', '_' and '.'"},
        {R"("title": "A!", )", "", "b.json:1:1: no \"title\""},
        {R"("A Crew <crew@a.example>")", R"("A Crew")", "b.json:4:17: \"maintainer\" is written \"Name <address@example.org>\", not 'A Crew'"},
        {R"("CC-BY-4.0")", R"("CC BY 4.0")", "b.json:4:87: \"licence\" may hold only letters, digits and '.-+'"},
    };
    for (const Case& c : cases) {
        std::string text = good;
        // Replaces the first match only. The text to replace has to be in the manifest word for
        // word: otherwise find returns npos and replace throws.
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        std::vector<brochure::Problem> found;
        brochure::read_manifest(text, "b.json", found);
        // Later problems are not compared, as one change may lead to several.
        ASSERT_FALSE(found.empty()) << c.to;
        EXPECT_EQ(brochure::format(found.front()), c.problem);
    }
}

// Lines of "MMMM" placed by hand, as "left,top" (a fifth number makes it
// italic), in file order: line k is at k:1.
std::vector<std::string> overlaps_of(const std::vector<std::vector<int>>& placed) {
    std::vector<brochure::Line> lines;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        brochure::Line l;
        l.text = "MMMM";
        l.left = placed[k][0];
        l.top = placed[k][1];
        // The third number counts by being there; its value is not read.
        l.style = placed[k].size() > 2 ? unsigned{brochure::kItalic} : 0u;
        l.width = 40;
        l.height = 13;
        // Positions count from 1, so the first line placed is named 1:1 in the messages and the
        // second 2:1.
        l.at = {static_cast<int>(k) + 1, 1};
        lines.push_back(l);
    }
    std::vector<brochure::Problem> problems;
    brochure::check_lines(lines, "p", problems);
    std::vector<std::string> out;
    for (const auto& p : problems) out.push_back(brochure::format(p));
    // Sorted so that the expected lists do not depend on the order in which the check finds the
    // overlaps.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(PageCheck, LinesOnTopOfEachOtherAreReportedAtTheLaterOne) {
    // The width of "MMMM" in the window font, as laid out.
    std::vector<brochure::Problem> none;
    // Measured rather than written as a number, so the cases keep their meaning if the font's
    // widths change. at(0) throws if nothing was laid out.
    const int w = brochure::lay_out(brochure::read_page_text("MMMM", "p", none), 400).at(0).width;
    struct Case {
        const char* what;
        std::vector<std::vector<int>> placed;
        std::vector<std::string> expected;
    };
    // Lines that only touch do not overlap, so the next may start at w exactly. Downwards the
    // lines are 13 high: a top of 16 is clear, while 12 shares one pixel row. "Later" means later
    // in the file, not further right, so the second line is named even when it is the left one. In
    // the case with four, the second covers 5 to 18, the third 30 to 43 and the fourth 24 to 37:
    // the fourth meets the third but not the second.
    const Case cases[] = {
        {"side by side", {{0, 0}, {w, 0}, {2 * w, 0}}, {}},
        {"one row down", {{0, 0}, {0, 16}}, {}},
        {"a pixel across", {{0, 0}, {w - 2, 0}}, {"p:2:1: the line overlaps the one at 1:1"}},
        {"a pixel down", {{0, 0}, {4, 12}}, {"p:2:1: the line overlaps the one at 1:1"}},
        {"the later one first across", {{w - 2, 0}, {0, 0}}, {"p:2:1: the line overlaps the one at 1:1"}},
        {"a chain: each meets only the one before",
         {{0, 0}, {w / 2, 0}, {w, 0}},
         {"p:2:1: the line overlaps the one at 1:1", "p:3:1: the line overlaps the one at 2:1"}},
        {"two inside a long one's reach, apart from each other",
         {{0, 0}, {w / 2, 5}, {w / 2, 30}, {w / 2, 24}},
         {"p:2:1: the line overlaps the one at 1:1", "p:4:1: the line overlaps the one at 3:1"}},
        {"an italic line leans into the next", {{0, 0, 1}, {w, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(overlaps_of(c.placed), c.expected);
    }
    // Thousands of pieces side by side on one row meet nothing.
    std::vector<std::vector<int>> row;
    // Each piece starts exactly where the one before ends.
    for (int k = 0; k < 5000; ++k) row.push_back({k * w, 0});
    const auto many = overlaps_of(row);
    // Only reports of overlaps count here; any other kind of problem for pieces placed this far to
    // the right is passed over.
    EXPECT_TRUE(std::none_of(many.begin(), many.end(), [](const std::string& p) { return p.find("overlaps") != std::string::npos; }));
}

// Checks which names plain_name accepts, with and without folders allowed, and how shown_name
// writes a name that holds control characters.
TEST(FileNames, OnlyPlainRelativePathsInsideTheFolder) {
    struct Case {
        std::string name;
        // with_folders is passed to the call and says whether '/' may occur; plain is the answer
        // expected from it.
        bool with_folders, plain;
    };
    // A refused part makes the whole name refused wherever it stands, so ".." after "pages/" fails
    // like one at the start. Empty parts fail too, as in "pages//venue.txt" and "pages/". The name
    // with a zero byte is built with its length of 10, since a plain C string would end at that
    // byte and test only "venue".
    const Case cases[] = {
        {"pages/venue.txt", true, true},
        {"a/b-c/d_e.f.png", true, true},
        {"music.it", false, true},
        {"pages/venue.txt", false, false},  // the music lies in the folder itself
        {"../secret.txt", true, false},
        {"pages/../../secret.txt", true, false},
        {"./pages/venue.txt", true, false},
        {".hidden", true, false},
        {"/etc/passwd", true, false},
        {"pages//venue.txt", true, false},
        {"pages/", true, false},
        {"C:venue.txt", true, false},
        {"pages\\venue.txt", true, false},
        {std::string("venue\0.txt", 10), true, false},
        {"m\"a;b.it", false, false},
        {"t\xC3\xA4vling.txt", true, false},
        {"", true, false},
        {std::string(256, 'a'), true, false},
    };
    for (const Case& c : cases) {
        // The name goes through shown_name because some cases hold bytes that would garble or cut
        // short the trace.
        SCOPED_TRACE(brochure::shown_name(c.name));
        EXPECT_EQ(brochure::plain_name(c.name, c.with_folders), c.plain);
    }
    EXPECT_EQ(brochure::shown_name(std::string("a\0b\x1F", 4)), "a\\u0000b\\u001F");
}

TEST(Pictures, SizeComesFromTheHeader) {
    int w = 0, h = 0;
    // Only the first bytes: nothing after them is needed, nor decoded.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x20\0\0\0\x10\0", 24);
    // The second argument chooses the format to read: true for PNG, false for JPEG. Width and
    // height come back through the last two.
    ASSERT_TRUE(brochure::picture_size(png, true, w, h));
    EXPECT_EQ(w, 8192);
    EXPECT_EQ(h, 4096);
    // A JPEG's size is in its frame, after whatever markers come first.
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x04" "ab\xFF\xFF\xC2\0\x11\x08\x02\x58\x03\x20\x03", 19);
    // The same two variables are used again, so the values checked below must have replaced the
    // PNG's.
    ASSERT_TRUE(brochure::picture_size(jpeg, false, w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // Two headers cut off before their size is complete, a JPEG whose markers never reach a frame,
    // and a format that is neither of the two.
    for (const std::string& bad : {png.substr(0, 20), jpeg.substr(0, 12), std::string("\xFF\xD8\xFF\xDA\0\x02", 6),
                                   std::string("GIF89a") + std::string(30, '\0')}) {
        // Each is tried as both formats, so the start of a PNG is refused when read as a JPEG as
        // well, and the other way round.
        EXPECT_FALSE(brochure::picture_size(bad, true, w, h));
        EXPECT_FALSE(brochure::picture_size(bad, false, w, h));
    }
}

}  // namespace
