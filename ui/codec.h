// Picture decoders: compressed bytes in, 0xAARRGGBB pixels out.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "ui/pixels.h"

namespace ui {

// A JPEG picture (any kind libjpeg reads: baseline or progressive, colour or
// grey) as opaque pixels. `what` names the picture in error messages.
// Throws ui::Exception on anything that is not a complete, readable JPEG,
// including data that libjpeg would only warn about, such as a cut-off file.
Pixels decode_jpeg(const unsigned char* data, std::size_t size, const std::string& what);

// A PNG picture with its alpha channel kept; pictures without alpha come out
// opaque. Throws ui::Exception the same way as decode_jpeg.
Pixels decode_png(const unsigned char* data, std::size_t size, const std::string& what);

// Finds an embedded file (a picture) by name.
using AssetLookup = std::function<bool(std::string_view name, const unsigned char** data, std::size_t* size)>;

// Decodes an embedded picture by its file name's extension (.jpg or .jpeg,
// .png). Throws ui::Exception when the program has no such picture, its
// name has another extension, or it does not decode.
Pixels load_picture(std::string_view name, const AssetLookup& assets);

}  // namespace ui
