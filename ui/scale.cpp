#include "ui/scale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ui {
namespace {

// A whole number from 1 up, or 0 for anything else ("2x", "", "-1").
int positive_integer(const std::string& text) {
    if (text.empty() || text.size() > 6) return 0;
    for (char c : text)
        if (c < '0' || c > '9') return 0;
    return std::atoi(text.c_str());
}

}  // namespace

ScaleChoice choose_scale(const ScaleHints& hints, int width, int height) {
    ScaleChoice choice;
    int wanted = 0;
    if (!hints.override_value.empty()) {
        const int n = positive_integer(hints.override_value);
        if (n >= 1 && n <= kMaxScale) wanted = n;
        else choice.note = "INFOFILE_SCALE=" + hints.override_value + " ignored: it takes 1, 2 or 3";
    }
    if (wanted == 0 && !hints.gdk_scale.empty()) wanted = positive_integer(hints.gdk_scale);
    if (wanted == 0 && hints.dpi > 0 && std::isfinite(hints.dpi)) {
        // Clamped before rounding: lround of a number beyond long's range
        // is undefined, and comes back as a small or negative one.
        wanted = static_cast<int>(std::lround(std::min(hints.dpi / 96.0, double(kMaxScale))));
    }
    int scale = std::clamp(wanted, 1, kMaxScale);
    // A window larger than the screen could not be used; a smaller screen is
    // no mistake of the user's, so this says nothing.
    if (hints.usable_width > 0 && hints.usable_height > 0) {
        while (scale > 1 && (scale * width > hints.usable_width || scale * height > hints.usable_height)) --scale;
    }
    choice.scale = scale;
    return choice;
}

TPoint place_window(const TRect& work_area, int width, int height) {
    auto place = [](int start, int room, int size) { return size <= room ? start + (room - size) / 2 : start; };
    return {place(work_area.Left, work_area.Width(), width), place(work_area.Top, work_area.Height(), height)};
}

void enlarge_nearest(const Surface& src, const TRect& area, int scale, std::uint32_t* dst, int dst_stride) {
    const int w = area.Width();
    for (int y = 0; y < area.Height(); ++y) {
        const std::uint32_t* in = src.row(area.Top + y) + area.Left;
        std::uint32_t* out = dst + static_cast<std::size_t>(y) * scale * dst_stride;
        for (int x = 0; x < w; ++x) std::fill_n(out + x * scale, scale, in[x]);
        // The other rows of the square repeat the first.
        for (int r = 1; r < scale; ++r) std::copy_n(out, w * scale, out + static_cast<std::size_t>(r) * dst_stride);
    }
}

}  // namespace ui
