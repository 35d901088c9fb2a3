// Builds a form's controls from its resource: a JSON document naming every
// control's class, parent, properties and event handlers.
//
// Loading is loud: an unknown class, property, value or handler is an error
// naming the control and the property, never skipped.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "ui/form.h"

namespace ui {

// Finds an embedded file (a picture) by name.
using AssetLookup = std::function<bool(std::string_view name, const unsigned char** data, std::size_t* size)>;

void LoadFormResource(TForm& form, std::string_view json_text, const AssetLookup& assets);

// Decodes an embedded picture by its file name's extension (.jpg, .png).
Pixels LoadPicture(std::string_view name, const AssetLookup& assets);

}  // namespace ui
