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

// A brochure with a background of its own gets its buttons drawn on it:
// their rounded corners show that background, not white.
TEST(Art, ButtonsAreDrawnOnTheBackgroundBeneathThem) {
    const std::string manifest = R"({"colours": {"strip": "#2E6B3F", "strip_inactive": "#245532", "highlight": "#A8D5B5"},
        "sections": [{"title": "Plats"}, {"title": "Schema"}, {"title": "Packa"}, {"title": "T\u00e4vlingar"}]})";
    std::vector<std::uint32_t> green(800 * 600, 0xFF1E3A28u);
    // Beneath the top section's button, its own colour, to see the place kept.
    for (int y = 102; y < 150; ++y)
        for (int x = 0; x < 150; ++x) green[y * 800 + x] = 0xFF20402Au;
    const art::Image background = art::rgb_picture(green.data(), 800, 600);
    const art::Image on_own = art::section_buttons(manifest, &background);
    const art::Image on_white = art::section_buttons(manifest, nullptr);
    auto rgb = [](const art::Image& img, int x, int y) {
        const std::uint8_t* p = img.at(x, y);
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // The top-right corner of each image lies outside the rounded button.
    // Images 2 and 3 are the top section's (the strip's order: bottom, top,
    // third, second; each normal, then lit).
    struct Case {
        int image;
        int beneath;
    };
    for (const Case& c : {Case{0, 0x1E3A28}, Case{2, 0x20402A}, Case{3, 0x20402A}, Case{6, 0x1E3A28}}) {
        SCOPED_TRACE(c.image);
        const int x = (c.image % 4) * 150 + 149, y = (c.image / 4) * 48;
        EXPECT_EQ(rgb(on_white, x, y), 0xFFFFFF);
        EXPECT_EQ(rgb(on_own, x, y), c.beneath);
    }
    // The transparent key stays where the window looks for it.
    EXPECT_EQ(rgb(on_own, 0, 47), 0);
}

}  // namespace
