// An opaque picture kept as runs of equal pixels.
//
// The window's background is drawn art: its rows are mostly long stretches
// of one colour, so as runs it takes about a seventh of its pixels' memory,
// which it would otherwise hold for the program's whole life. Each run is
// its colour's red, green and blue (the picture is opaque, so there is no
// alpha to keep) and the x where it ends, five bytes in all; a row's runs
// are found through an index of where each row starts.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui/pixels.h"
#include "ui/surface.h"

namespace ui {

class RunPicture {
public:
    // The picture as runs, or nothing when that would not pay: a pixel that
    // is not fully opaque (it must blend with what lies below), a row too
    // wide for a run's end, or runs that take no less memory than the pixels
    // themselves.
    static std::optional<RunPicture> code(const Pixels& pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    // Memory the coded picture holds, to compare with the pixels'.
    std::size_t bytes() const;

    // Draws the picture with its top left at (x, y) in the canvas's
    // coordinates, as draw_pixels of the original pixels would.
    void draw(Canvas& canvas, int x, int y) const;

private:
    std::uint32_t colour(std::size_t run) const {
        const std::uint8_t* c = rgb_.data() + 3 * run;
        return 0xFF000000u | std::uint32_t(c[0]) | std::uint32_t(c[1]) << 8 | std::uint32_t(c[2]) << 16;
    }

    int width_ = 0;
    int height_ = 0;
    // Run i is colour(i) up to, not including, x = ends_[i]. A palette would
    // save an eighth, but finding each run's entry in it made coding the
    // background three times slower, and that is time before the first frame.
    std::vector<std::uint8_t> rgb_;  // blue, green, red: the order of 0xAARRGGBB's bytes
    std::vector<std::uint16_t> ends_;
    std::vector<std::uint32_t> row_start_;  // height_ + 1 entries: where each row's runs start
};

}  // namespace ui
