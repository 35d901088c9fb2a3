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

// An RGB picture from pixels in 0xAARRGGBB.
inline Image rgb_picture(const std::uint32_t* argb, int w, int h) {
    Image img{w, h, 3, std::vector<std::uint8_t>(std::size_t(w) * h * 3)};
    for (std::size_t i = 0; i < std::size_t(w) * h; ++i) {
        img.bytes[i * 3] = std::uint8_t(argb[i] >> 16);
        img.bytes[i * 3 + 1] = std::uint8_t(argb[i] >> 8);
        img.bytes[i * 3 + 2] = std::uint8_t(argb[i]);
    }
    return img;
}

inline const std::filesystem::path kFontDir = "/usr/share/fonts/truetype/dejavu";

// The kinds of picture a brochure may leave to be drawn.
const std::vector<std::string>& brochure_kinds();

// Draws the pictures of the given kinds into `out` as <kind>.png, from the
// manifest's text (its colours, name and section titles). A manifest with
// something missing or malformed gets the default look there: what is
// wrong with it is the brochure check's to say. `background`, 800 x 600
// RGB, is the brochure's own background if it has one: the buttons and
// the link's logo are drawn on what lies beneath them there, not on white. Throws
// std::runtime_error.
void draw_brochure(const std::string& manifest, const std::filesystem::path& out, const std::vector<std::string>& kinds,
                   const Image* background = nullptr, const std::filesystem::path& font_dir = kFontDir);

// The program's own quit glyph into `assets`, and the default brochure's
// pictures into `pictures`, listing each file written.
void draw_default(const std::filesystem::path& assets, const std::filesystem::path& pictures,
                  const std::filesystem::path& font_dir = kFontDir);

// One section's button as the strip holds it, in the default colours.
Image section_button(const std::string& word, const std::filesystem::path& font_dir = kFontDir);
// The brochure's background as draw_brochure draws it, and its web link's
// picture (56 x 24, the background's x 744-799, y 576-599): the logo, on
// `background` where the brochure has its own, else cut from the drawn one.
Image drawn_background(const std::string& manifest, const std::filesystem::path& font_dir = kFontDir);
Image link_picture(const std::string& manifest, const Image* background, const std::filesystem::path& font_dir = kFontDir);
// The brochure's strip of buttons, drawn on `background` as draw_brochure does.
Image section_buttons(const std::string& manifest, const Image* background, const std::filesystem::path& font_dir = kFontDir);

}  // namespace art
