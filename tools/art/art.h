// The art library: the pictures the program shows, drawn from nothing but
// fonts and a brochure's manifest. make_art is its command line; the
// brochure tool draws with it what a brochure leaves out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace art {

// 8-bit pictures as the writers want them: rows of RGB or RGBA.
struct Image {
    int w = 0, h = 0, channels = 3;
    std::vector<std::uint8_t> bytes;

    std::uint8_t* at(int x, int y) { return &bytes[(std::size_t(y) * w + x) * channels]; }
    const std::uint8_t* at(int x, int y) const { return &bytes[(std::size_t(y) * w + x) * channels]; }
};

inline const std::filesystem::path kFontDir = "/usr/share/fonts/truetype/dejavu";

// The kinds of picture a brochure may leave to be drawn.
const std::vector<std::string>& brochure_kinds();

// Draws the pictures of the given kinds into `out` as <kind>.png, from the
// manifest's text (its colours, name and section titles). A manifest with
// something missing or malformed gets the default look there: what is
// wrong with it is the brochure check's to say. Throws std::runtime_error.
void draw_brochure(const std::string& manifest, const std::filesystem::path& out, const std::vector<std::string>& kinds,
                   const std::filesystem::path& font_dir = kFontDir);

// The program's own quit glyph into `assets`, and the default brochure's
// pictures into `pictures`, listing each file written.
void draw_default(const std::filesystem::path& assets, const std::filesystem::path& pictures,
                  const std::filesystem::path& font_dir = kFontDir);

// One section's button as the strip holds it, in the default colours.
Image section_button(const std::string& word, const std::filesystem::path& font_dir = kFontDir);

}  // namespace art
