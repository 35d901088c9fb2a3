// The web module's pack: what the page handed over at the start.
#pragma once

#include <string_view>

namespace ui::web {

// The pack's entry of that name; empty when there is none.
std::string_view pack_entry(std::string_view name);

}  // namespace ui::web
