// The web link on Windows, handed to the shell.
#pragma once

#include <string>

namespace ui::sdl {

// Opens `url` with the shell's default handler for https links. Anything
// that is not an https: address is refused (returns false): the shell would
// run a program or open a file for other schemes and plain paths.
bool open_https_with_shell(const std::string& url);

// True for an absolute https: address with nothing the shell could read as
// a second argument or a control character.
bool is_https_address(const std::string& url);

}  // namespace ui::sdl
