// An opaque picture kept as runs of equal pixels.
//
// The window's background is drawn art: its rows are mostly long stretches
// of one colour, so as runs it takes about an eighth of its pixels' memory,
// which it would otherwise hold for the program's whole life. Each run is a
// palette index and the x where it ends, four bytes in all; a row's runs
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
    // is not fully opaque (it must blend with what lies below), more colours
    // than an index holds, a row too wide for a run's end, or runs that take
    // no less memory than the pixels themselves.
    static std::optional<RunPicture> code(const Pixels& pixels);

    int width() const { return width_; }
    int height() const { return height_; }
    // Memory the coded picture holds, to compare with the pixels'.
    std::size_t bytes() const;

    // Draws the picture with its top left at (x, y) in the canvas's
    // coordinates, as draw_pixels of the original pixels would.
    void draw(Canvas& canvas, int x, int y) const;

private:
    struct Run {
        std::uint16_t colour;  // index into palette_
        std::uint16_t end;     // the first x past the run
    };

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> palette_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> row_start_;  // height_ + 1 entries into runs_
};

}  // namespace ui
