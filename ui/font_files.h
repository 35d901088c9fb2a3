// Where the window's faces live on this machine.
//
// The resource names two faces, "MS Sans Serif" and "Verdana"; each platform
// asks its own font service for the files (fontconfig on Linux). The font
// engine opens what this returns and says whether a candidate will do.
#pragma once

#include <functional>
#include <string>

namespace ui {

struct FontFile {
    std::string path;
    int index = 0;  // the face inside the file: a .fon holds one per size
};

// Finds the face the resource calls `name` at `pixel_size` (character
// height in pixels) and returns the first installed file that `usable`
// accepts, best first. Throws ui::Exception naming what it looked for and
// where when no file will do.
FontFile find_font_file(const std::string& name, int pixel_size,
                        const std::function<bool(const FontFile&)>& usable);

// Reads the font service's configuration ahead of the first find_font_file,
// which then finds it ready (or waits for it, if it is still being read):
// the slowest part of building the window, started on a thread of its own.
// Errors are left for find_font_file to report.
void prepare_font_files();

// Lets go of the font service's configuration once the window's faces are
// open: it is the biggest thing on the heap. A face needed later reads it
// again.
void release_font_files();

}  // namespace ui
