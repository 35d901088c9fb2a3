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

// The web link has a face on any background: on the drawn one it is the
// logo the background holds, to the pixel; on a background of the
// organizer's own (which has no logo to click) the logo is drawn on it,
// with that background round the badge.
TEST(Art, TheLinkShowsTheLogoOnAnyBackground) {
    const std::string manifest = R"({"name": "Norrhamn Party", "colours": {"strip": "#2E6B3F", "strip_inactive": "#245532", "highlight": "#A8D5B5"}})";
    const art::Image drawn = art::drawn_background(manifest);
    const art::Image on_drawn = art::link_picture(manifest, nullptr);
    ASSERT_EQ(on_drawn.w, 56);
    ASSERT_EQ(on_drawn.h, 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 56; ++x)
            ASSERT_TRUE(std::equal(on_drawn.at(x, y), on_drawn.at(x, y) + 3, drawn.at(744 + x, 576 + y))) << x << "," << y;

    std::vector<std::uint32_t> green(800 * 600, 0xFF1E3A28u);
    const art::Image own = art::rgb_picture(green.data(), 800, 600);
    const art::Image on_own = art::link_picture(manifest, &own);
    auto rgb = [](const art::Image& img, int x, int y) {
        const std::uint8_t* p = img.at(x, y);
        return (p[0] << 16) | (p[1] << 8) | p[2];
    };
    // Outside the badge (x 749-797, y 579-598 of the background): the own background.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{55, 23}, std::pair{3, 12}})
        EXPECT_EQ(rgb(on_own, x, y), 0x1E3A28) << x << "," << y;
    // Inside it: the badge in the inactive strip colour, and white letters
    // ("NP") about its middle.
    EXPECT_EQ(rgb(on_own, 8, 12), 0x245532);
    int white = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 56; ++x) white += rgb(on_own, x, y) == 0xFFFFFF;
    EXPECT_GT(white, 20) << "no letters on the badge";
    // On white the same logo shows the same way: only what lies round it differs.
    EXPECT_EQ(rgb(on_drawn, 8, 12), 0x245532);
}

}  // namespace
