// The window's resource and pictures, carried inside the program.
#pragma once

#include <cstddef>
#include <string_view>

bool infofile_resource_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

namespace infofile {

inline bool resource_lookup(std::string_view name, const unsigned char** data, std::size_t* size) {
    return infofile_resource_lookup(name, data, size);
}

// The text of an embedded file; throws ui::Exception when it is missing.
std::string_view resource_text(std::string_view name);

}  // namespace infofile
