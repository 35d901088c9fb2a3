// The program's error type. Everything the widget layer, the resource loader
// and the picture decoders report goes through it, so the entry point can
// catch exactly this family and show it in a message box.
#pragma once

#include <stdexcept>
#include <string>

namespace ui {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace ui
