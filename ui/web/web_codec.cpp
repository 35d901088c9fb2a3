// Pictures in the web module: the export decoded each one with the
// program's own decoders (ui/codec.cpp) and packed its pixels as they came
// out, so the page shows exactly the program's pixels with no decoder here.
// A packed picture: "IFPX", width and height (32-bit little-endian), then
// width x height pixels, 0xAARRGGBB little-endian.
#include <cstring>

#include "ui/codec.h"
#include "ui/exception.h"

namespace ui {

Pixels decode_jpeg(const unsigned char*, std::size_t, const std::string& what) {
    throw Exception("picture '" + what + "': the web module reads only packed pixels");
}

Pixels decode_png(const unsigned char*, std::size_t, const std::string& what) {
    throw Exception("picture '" + what + "': the web module reads only packed pixels");
}

Pixels load_picture(std::string_view name, const AssetLookup& assets) {
    const std::string n(name);
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!assets || !assets(name, &data, &size)) throw Exception("picture '" + n + "' is not in the pack");
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(data[at]) | std::uint32_t(data[at + 1]) << 8 | std::uint32_t(data[at + 2]) << 16 |
               std::uint32_t(data[at + 3]) << 24;
    };
    if (size < 12 || std::memcmp(data, "IFPX", 4) != 0) throw Exception("picture '" + n + "' is not packed pixels");
    Pixels px;
    px.width = static_cast<int>(u32(4));
    px.height = static_cast<int>(u32(8));
    const std::size_t count = std::size_t(px.width) * std::size_t(px.height);
    if (px.width <= 0 || px.height <= 0 || count > (size - 12) / 4) throw Exception("picture '" + n + "' is cut short");
    px.argb.resize(count);
    std::memcpy(px.argb.data(), data + 12, count * 4);
    return px;
}

}  // namespace ui
