// What the check holds a brochure to beyond its files' syntax: lines that
// fit their page and the window font, pictures of their place's size, text
// that reads on the background, music the sound library plays.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "brochure/layout.h"
#include "brochure/manifest.h"
#include "ui/pixels.h"

namespace brochure {

// Where the page lies on the background picture (it is transparent: the
// background is what its text is read on), and the contrast black text
// needs there, the usual threshold for reading.
constexpr int kPageLeft = 201;
constexpr int kPageTop = 97;
constexpr double kMinContrast = 4.5;
// The page's bar has 100 steps of 15 pixels.
constexpr int kScrollReach = 1500;

// Every line inside the page's frame (left of the scroll bar when the page
// is longer than the frame), drawable, and on no other line; returns the
// page's height.
int check_lines(const std::vector<Line>& lines, const std::string& file, std::vector<Problem>& problems);

// Reports every character of `text` the window font cannot draw; `at` is
// where the text's first character is.
void check_characters(std::string_view text, unsigned style, Position at, const std::string& file,
                      std::vector<Problem>& problems);
// "☕ (U+2615)": the character as the author typed it, and its code for
// the one that looks like another or like nothing.
std::string describe(char32_t cp);

// A picture's bytes as the `kind` it stands for: PNG or JPEG by `ext`, of
// the kind's size; its pixels in `pixels` if asked for.
bool check_picture(const std::string& bytes, const std::string& ext, const std::string& shown, const PictureKind& kind,
                   const std::string& file, Position at, std::vector<Problem>& problems, ui::Pixels* pixels);
// The page's black text on the background beneath it.
void check_page_contrast(const ui::Pixels& background, const std::string& shown, const std::string& file, Position at,
                         std::vector<Problem>& problems);
// A module the sound library can play, and that plays something.
void check_music(const std::string& bytes, const std::string& shown, const std::string& file, Position at,
                 std::vector<Problem>& problems);

}  // namespace brochure
