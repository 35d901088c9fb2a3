/*
 * Saves, loads, cuts out and compares pictures held as 32-bit ARGB pixels. A comparison reads the
 * stored reference, checks its size, then its colours, and saves the actual picture as soon as one
 * of these fails. The result travels as text, with an empty string for success. When the update
 * variable is exactly "1", the actual picture replaces the reference before anything is read or
 * compared, so such a run cannot report a mismatch.
 */
#include "support/image_io.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

void write_png(const std::string& path, const ui::Pixels& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixels.width);
    image.height = static_cast<png_uint_32>(pixels.height);
    image.format = PNG_FORMAT_BGRA;  // 0xAARRGGBB in little-endian memory
    // The write creates no folders itself, so the target's parent folders have to exist first.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image_write_to_file(&image, path.c_str(), 0, pixels.argb.data(), 0, nullptr);
}

ui::Pixels read_png(const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_BGRA;
    ui::Pixels p{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    // The buffer must have its full size before the read finishes, because libpng writes straight
    // into it. The stride of 0 means rows packed without gaps.
    p.argb.resize(static_cast<std::size_t>(p.width) * p.height);
    if (!png_image_finish_read(&image, nullptr, p.argb.data(), 0, nullptr)) return {};
    return p;
}

ui::Pixels crop(const ui::Pixels& pixels, const ui::TRect& r) {
    ui::Pixels out{r.Width(), r.Height(), {}};
    // Right and Bottom are exclusive. Pixels are appended row by row, which is the order the
    // picture stores them in.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) out.argb.push_back(pixels.at(x, y));
    return out;
}

std::string compare_with_reference(const ui::Pixels& actual, const std::string& name) {
    const std::string reference = std::string(INFOFILE_REFERENCE_DIR) + "/" + name + ".png";
    const std::string actual_path = std::string(INFOFILE_ACTUAL_DIR) + "/" + name + ".actual.png";
    const char* update = std::getenv("INFOFILE_UPDATE_REFERENCES");
    if (update && std::string(update) == "1") {
        write_png(reference, actual);
        return "";
    }
    const ui::Pixels expected = read_png(reference);
    // A width of 0 is how read_png reports failure, so an unreadable reference counts as missing
    // too.
    if (expected.width == 0) {
        write_png(actual_path, actual);
        return "reference " + reference + " is missing; actual picture saved as " + actual_path;
    }
    // This must come before the pixel loop, which uses the actual picture's bounds to index both
    // pictures.
    if (expected.width != actual.width || expected.height != actual.height) {
        write_png(actual_path, actual);
        return "size differs from " + reference + "; actual picture saved as " + actual_path;
    }
    // Alpha is forced to 0xFF on both sides, so 0x00102030 and 0xFF102030 count as equal and only
    // colour differences are counted.
    int differing = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x)
            if ((expected.at(x, y) | 0xFF000000u) != (actual.at(x, y) | 0xFF000000u)) {
                // The position is kept only while the count is still 0, so it is the leftmost
                // difference in the topmost differing row.
                if (differing++ == 0) first_x = x, first_y = y;
            }
    if (differing == 0) return "";
    write_png(actual_path, actual);
    return std::to_string(differing) + " pixels differ from " + reference + " (first at " + std::to_string(first_x) +
           ", " + std::to_string(first_y) + "); actual picture saved as " + actual_path;
}

}  // namespace testing_support
