/*
 * Splits each row of an opaque picture into runs of one colour and paints rows back by filling
 * spans. Coding passes over the pixels twice: once to decide whether runs pay and to size the
 * arrays, once to fill them. No run crosses a row's end, so drawing can start at any row through
 * the row index and search only that row's ends.
 */
#include "ui/run_picture.h"

#include <algorithm>

namespace ui {

std::optional<RunPicture> RunPicture::code(const Pixels& pixels) {
    constexpr int kMaxWidth = 0xFFFF;
    constexpr std::size_t kRunBytes = 3 + sizeof(std::uint16_t);
    // A row's last run ends at the width itself, so the width must fit in 16 bits. Refusing empty
    // sizes also makes reading row[0] below valid.
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxWidth) return std::nullopt;
    const std::size_t rows = static_cast<std::size_t>(pixels.height);
    const auto row_of = [&](std::size_t y) { return pixels.argb.data() + y * static_cast<std::size_t>(pixels.width); };

    // Counting the runs first gives up on a noisy picture before any other
    // work, and lets the runs be allocated once at their exact size.
    std::size_t run_count = 0;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint32_t* row = row_of(y);
        std::uint32_t all = row[0];
        std::size_t changes = 1;
        for (int x = 1; x < pixels.width; ++x) {
            all &= row[x];
            changes += row[x] != row[x - 1];
        }
        // The AND keeps an alpha of 0xFF only if every pixel in the row has it.
        if ((all >> 24) != 0xFF) return std::nullopt;
        run_count += changes;
    }
    // For 100 x 10 pixels (4000 bytes) the index takes 44, so 791 runs pass at 3999 bytes and 792
    // are refused at 4004.
    if (run_count * kRunBytes + (rows + 1) * sizeof(std::uint32_t) >= pixels.argb.size() * sizeof(std::uint32_t))
        return std::nullopt;

    RunPicture picture;
    picture.width_ = pixels.width;
    picture.height_ = pixels.height;
    picture.rgb_.resize(3 * run_count);
    picture.ends_.resize(run_count);
    picture.row_start_.reserve(rows + 1);
    std::uint8_t* rgb = picture.rgb_.data();
    std::uint16_t* ends = picture.ends_.data();
    for (std::size_t y = 0; y < rows; ++y) {
        picture.row_start_.push_back(static_cast<std::uint32_t>(ends - picture.ends_.data()));
        const std::uint32_t* row = row_of(y);
        int x = 0;
        while (x < pixels.width) {
            const std::uint32_t colour = row[x];
            int end = x + 1;
            while (end < pixels.width && row[end] == colour) ++end;
            *rgb++ = static_cast<std::uint8_t>(colour);
            *rgb++ = static_cast<std::uint8_t>(colour >> 8);
            *rgb++ = static_cast<std::uint8_t>(colour >> 16);
            *ends++ = static_cast<std::uint16_t>(end);
            x = end;
        }
    }
    // Closes the last row, since draw reads the entry after a row's own to find where its runs
    // stop.
    picture.row_start_.push_back(static_cast<std::uint32_t>(run_count));
    return picture;
}

std::size_t RunPicture::bytes() const {
    return rgb_.capacity() + ends_.capacity() * sizeof(std::uint16_t) + row_start_.capacity() * sizeof(std::uint32_t);
}

void RunPicture::draw(Canvas& canvas, int x, int y) const {
    const TPoint origin = canvas.origin();
    const int left = x + origin.X, top = y + origin.Y;
    const TRect dest = TRect::Bounds(left, top, width_, height_).Intersect(canvas.clip());
    if (dest.IsEmpty()) return;
    // Picture coordinates of the columns to draw.
    const int from = dest.Left - left, to = dest.Right - left;
    for (int dy = dest.Top; dy < dest.Bottom; ++dy) {
        const std::size_t sy = static_cast<std::size_t>(dy - top);
        // With ends 4, 9, 20 and from = 4, the search gives the run ending at 9, as an end is
        // exclusive.
        const std::uint16_t* const row_ends = ends_.data() + row_start_[sy];
        // The first run that reaches past the clip's left edge.
        std::size_t run = static_cast<std::size_t>(
            std::upper_bound(row_ends, ends_.data() + row_start_[sy + 1], from) - ends_.data());
        std::uint32_t* out = canvas.surface().row(dy) + dest.Left;
        // The row's last end is the full width, never less than `to`, so `run` stays within the
        // row.
        for (int sx = from; sx < to; ++run) {
            const int end = std::min<int>(ends_[run], to);
            out = std::fill_n(out, end - sx, colour(run));
            sx = end;
        }
    }
}

}  // namespace ui
