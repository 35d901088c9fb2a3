#include "window/embedded.h"

#include <string>

#include "ui/exception.h"

namespace infofile {

std::string_view resource_text(std::string_view name) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!infofile_resource_lookup(name, &data, &size))
        throw ui::Exception("resource '" + std::string(name) + "' is not in the program");
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace infofile
