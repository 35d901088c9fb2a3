/*
 * Hands a web address to the Windows shell once its scheme and characters have been checked; built
 * for other systems, the opener returns false for every address.
 */
#include "ui/sdl/windows_shell.h"

#include <cctype>

#if defined(_WIN32)
#  include <windows.h>
#  include <shellapi.h>
#endif

namespace ui::sdl {

bool is_https_address(const std::string& url) {
    static const std::string kScheme = "https://";
    // The scheme alone, eight characters, is refused too; this also keeps url[i] below in range.
    if (url.size() <= kScheme.size()) return false;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    for (const char c : url) {
        // As unsigned, bytes from 0x80 up pass instead of comparing as negative.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F || c == '"') return false;
    }
    return true;
}

bool open_https_with_shell(const std::string& url) {
    if (!is_https_address(url)) return false;
#if defined(_WIN32)
    // ShellExecute answers a number above 32 when it worked.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
#else
    return false;
#endif
}

}  // namespace ui::sdl
