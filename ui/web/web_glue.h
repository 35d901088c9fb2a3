// What the web module asks of the page's script (infofile.js provides each
// under the "infofile" import module).
#pragma once

#include <cstddef>

extern "C" {
__attribute__((import_module("infofile"), import_name("open_url"))) void infofile_js_open_url(const char* url, std::size_t size);
__attribute__((import_module("infofile"), import_name("message"))) void infofile_js_message(const char* text, std::size_t size);
__attribute__((import_module("infofile"), import_name("move_window"))) void infofile_js_move_window(int left, int top);
}
