#include "ui/run_picture.h"

#include <algorithm>

namespace ui {

namespace {

// Palette indices by colour while a picture is coded: open addressing,
// grown as colours come. Opaque colours are never 0, which marks a free slot.
class ColourIndex {
public:
    // The colour's index in `palette`, appending it when it is new.
    std::size_t find_or_add(std::uint32_t colour, std::vector<std::uint32_t>& palette) {
        std::size_t slot = (colour * 0x9E3779B1u) >> shift_;
        for (;; slot = (slot + 1) & (colours_.size() - 1)) {
            if (colours_[slot] == colour) return indices_[slot];
            if (colours_[slot] == 0) break;
        }
        const std::size_t index = palette.size();
        palette.push_back(colour);
        colours_[slot] = colour;
        indices_[slot] = static_cast<std::uint32_t>(index);
        if (palette.size() * 2 > colours_.size()) grow(palette);
        return index;
    }

private:
    void grow(const std::vector<std::uint32_t>& palette) {
        --shift_;
        colours_.assign(colours_.size() * 2, 0);
        indices_.assign(colours_.size(), 0);
        for (std::size_t i = 0; i < palette.size(); ++i) {
            std::size_t slot = (palette[i] * 0x9E3779B1u) >> shift_;
            while (colours_[slot] != 0) slot = (slot + 1) & (colours_.size() - 1);
            colours_[slot] = palette[i];
            indices_[slot] = static_cast<std::uint32_t>(i);
        }
    }

    int shift_ = 32 - 10;
    std::vector<std::uint32_t> colours_ = std::vector<std::uint32_t>(1024, 0);
    std::vector<std::uint32_t> indices_ = std::vector<std::uint32_t>(1024, 0);
};

}  // namespace

std::optional<RunPicture> RunPicture::code(const Pixels& pixels) {
    constexpr int kMaxWidth = 0xFFFF;
    constexpr std::size_t kMaxColours = std::size_t(0xFFFF) + 1;
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > kMaxWidth) return std::nullopt;
    const std::size_t pixel_bytes = pixels.argb.size() * sizeof(std::uint32_t);
    const std::size_t rows = static_cast<std::size_t>(pixels.height);
    const auto row_of = [&](std::size_t y) { return pixels.argb.data() + y * static_cast<std::size_t>(pixels.width); };

    // Counting the runs first gives up on a noisy picture before any other
    // work, and lets the kept runs be allocated once at their exact size.
    std::size_t run_count = 0;
    for (std::size_t y = 0; y < rows; ++y) {
        const std::uint32_t* row = row_of(y);
        std::uint32_t all = row[0];
        std::size_t changes = 1;
        for (int x = 1; x < pixels.width; ++x) {
            all &= row[x];
            changes += row[x] != row[x - 1];
        }
        if ((all >> 24) != 0xFF) return std::nullopt;
        run_count += changes;
    }
    if ((run_count + rows + 1) * sizeof(std::uint32_t) >= pixel_bytes) return std::nullopt;

    RunPicture picture;
    picture.width_ = pixels.width;
    picture.height_ = pixels.height;
    picture.runs_.reserve(run_count);
    picture.row_start_.reserve(rows + 1);
    ColourIndex index;
    for (std::size_t y = 0; y < rows; ++y) {
        picture.row_start_.push_back(static_cast<std::uint32_t>(picture.runs_.size()));
        const std::uint32_t* row = row_of(y);
        int x = 0;
        while (x < pixels.width) {
            const std::uint32_t colour = row[x];
            int end = x + 1;
            while (end < pixels.width && row[end] == colour) ++end;
            const std::size_t i = index.find_or_add(colour, picture.palette_);
            if (i >= kMaxColours) return std::nullopt;
            picture.runs_.push_back(Run{static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(end)});
            x = end;
        }
    }
    picture.row_start_.push_back(static_cast<std::uint32_t>(picture.runs_.size()));
    picture.palette_.shrink_to_fit();
    if (picture.bytes() >= pixel_bytes) return std::nullopt;
    return picture;
}

std::size_t RunPicture::bytes() const {
    return palette_.capacity() * sizeof(std::uint32_t) + runs_.capacity() * sizeof(Run) +
           row_start_.capacity() * sizeof(std::uint32_t);
}

void RunPicture::draw(Canvas& canvas, int x, int y) const {
    const TPoint origin = canvas.origin();
    const int left = x + origin.x, top = y + origin.y;
    const TRect dest = TRect::xywh(left, top, width_, height_).intersect(canvas.clip());
    if (dest.empty()) return;
    // Picture coordinates of the columns to draw.
    const int from = dest.left - left, to = dest.right - left;
    for (int dy = dest.top; dy < dest.bottom; ++dy) {
        const int sy = dy - top;
        const Run* run = runs_.data() + row_start_[static_cast<std::size_t>(sy)];
        const Run* const row_end = runs_.data() + row_start_[static_cast<std::size_t>(sy) + 1];
        // The first run that reaches past the clip's left edge.
        run = std::upper_bound(run, row_end, from, [](int sx, const Run& r) { return sx < r.end; });
        std::uint32_t* out = canvas.surface().row(dy) + dest.left;
        for (int sx = from; sx < to; ++run) {
            const int end = std::min<int>(run->end, to);
            out = std::fill_n(out, end - sx, palette_[run->colour]);
            sx = end;
        }
    }
}

}  // namespace ui
