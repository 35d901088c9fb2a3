// The art library draws the characters a manifest holds.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/art/art.h"

namespace {

// The columns where two pictures of one size differ: first and last, or -1.
std::pair<int, int> differing_columns(const art::Image& a, const art::Image& b) {
    int first = -1, last = -1;
    for (int x = 0; x < a.w; ++x)
        for (int y = 0; y < a.h; ++y)
            if (!std::equal(a.at(x, y), a.at(x, y) + a.channels, b.at(x, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// A title with an accent differs from the same title without it in that one
// letter only. Drawn a byte at a time, "ä" became two letters ("Ã¤") and
// every letter after it moved right.
TEST(Art, AnAccentedTitleDiffersOnlyInItsLetter) {
    struct Case {
        const char* accented;
        const char* plain;
    };
    const Case cases[] = {
        {"T\xC3\xA4vlingar", "Tavlingar"},  // Tävlingar
        {"Sk\xC3\xB6na", "Skona"},             // Sköna
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plain);
        const art::Image accented = art::section_button(c.accented);
        const art::Image plain = art::section_button(c.plain);
        ASSERT_EQ(accented.w, plain.w);
        ASSERT_EQ(accented.h, plain.h);
        const auto [first, last] = differing_columns(accented, plain);
        ASSERT_GE(first, 0) << "the accent was not drawn";
        // The letters before and after the accented one are where they were:
        // only one letter's width, with its rim and shadow, differs.
        EXPECT_LE(last - first, 20) << "columns " << first << " to " << last << " differ";
    }
}

}  // namespace
