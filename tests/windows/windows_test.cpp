// What only the Windows build does: the web link's address check, and where
// the window's faces come from.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "ui/exception.h"
#include "ui/font_files.h"
#include "ui/sdl/windows_shell.h"

namespace {

struct AddressCase {
    const char* url;
    bool opens;
};

TEST(WebLink, OnlyHttpsAddressesGoToTheShell) {
    const AddressCase cases[] = {
        {"https://www.kelvora.example/party3/", true},
        {"HTTPS://WWW.KELVORA.EXAMPLE/", true},
        {"https://", false},                          // no address at all
        {"http://www.kelvora.example/", false},       // only the secure scheme
        {"file:///C:/Windows/System32/calc.exe", false},
        {"C:\\Windows\\System32\\calc.exe", false},   // a plain path runs a program
        {"calc", false},
        {"https://a.example/ -flag", false},          // a space would split it for the handler
        {"https://a.example/\"x", false},
        {"https://a.example/\nx", false},
        {"", false},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(ui::sdl::is_https_address(c.url), c.opens);
        if (!c.opens) EXPECT_FALSE(ui::sdl::open_https_with_shell(c.url));
    }
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FontsFolder() {
    char windows[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
    return Lower(std::string(windows, n) + "\\fonts\\");
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, n);
    return Lower(program.substr(0, program.find_last_of("\\/") + 1));
}

// Each face comes from the Windows fonts folder when it is there, otherwise
// from the copy beside the program; never from anywhere else.
TEST(WindowsFonts, EachFaceComesFromTheFontsFolderOrBesideTheProgram) {
    struct FaceCase {
        const char* name;
        int pixel_size;
        const char* system_file;
        const char* shipped_file;
    } const cases[] = {
        {"MS Sans Serif", 11, "sserife.fon", "sserife.fon"},
        {"Verdana", 21, "verdana.ttf", "dejavusans.ttf"},
    };
    for (const FaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string system_path = FontsFolder() + c.system_file;
        const bool in_system = std::filesystem::exists(system_path);
        const ui::FontFile found =
            ui::find_font_file(c.name, c.pixel_size, [](const ui::FontFile&) { return true; });
        EXPECT_EQ(Lower(found.path), in_system ? system_path : ProgramFolder() + c.shipped_file);
    }
}

TEST(WindowsFonts, ARefusedFaceFallsBackAndThenFails) {
    std::vector<std::string> offered;
    EXPECT_THROW(ui::find_font_file("MS Sans Serif", 11,
                                    [&](const ui::FontFile& f) {
                                        offered.push_back(Lower(f.path));
                                        return false;
                                    }),
                 ui::Exception);
    ASSERT_FALSE(offered.empty());
    // The copy beside the program is the last one offered.
    EXPECT_EQ(offered.back().substr(0, ProgramFolder().size()), ProgramFolder());
    EXPECT_THROW(ui::find_font_file("Comic Relief", 11, [](const ui::FontFile&) { return true; }), ui::Exception);
}

}  // namespace
