// The window's resource and pictures as the player has them: from the
// brochure pack it was given at start (app/brochure_pack.h), beside the
// program's own pictures, which it carries inside itself.
#pragma once

#include <cstddef>
#include <string_view>

#include "brochure/pack.h"

namespace infofile {

// The pack the window is built from; set before the window is built, and
// kept for as long as the program runs.
void use_pack(const brochure::pack::Pack& pack);

// A picture by the name the resource gives it: the program's own first,
// then the pack's. Before use_pack(), only the program's own.
bool packed_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

}  // namespace infofile
