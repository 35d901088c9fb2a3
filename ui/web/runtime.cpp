// The little of a C++ runtime that wasm32-wasi's libc++abi leaves out.
//
// It has no exceptions: a throw ends the module, with its type named on
// the page. The widget layer throws only on a resource, picture or face
// that does not load, and the export packs only a brochure the check
// passed, with pictures and faces the brochure tool itself just loaded;
// so a throw here is a fault, shown rather than hidden.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

#include "ui/web/web_glue.h"

namespace {

[[noreturn]] void fatal(const std::string& text) {
    infofile_js_message(text.data(), text.size());
    std::abort();
}

}  // namespace

extern "C" void* __cxa_allocate_exception(std::size_t size) noexcept {
    void* p = std::malloc(size);
    if (!p) std::abort();
    return p;
}

extern "C" [[noreturn]] void __cxa_throw(void*, std::type_info* type, void (*)(void*)) {
    fatal(std::string("the brochure stopped: an error of type ") + (type ? type->name() : "?") + " was raised");
}

extern "C" [[noreturn]] void infofile_web_longjmp(void) { fatal("the brochure stopped: the font renderer ran out of room"); }
