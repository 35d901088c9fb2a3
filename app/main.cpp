// InfoFile's entry point: sound first, then the window, then sound off again.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "app/brochure_pack.h"
#include "app/late_platform.h"
#include "app/signals.h"
#include "app/startup.h"
#include "ui/application.h"
#include "ui/font_files.h"
#include "ui/quit.h"
#include "ui/resource.h"
#include "ui/sdl/sdl_platform.h"
#include "window/UnitInfoFile.h"
#include "window/packed.h"

#if defined(__GLIBC__)
#  include <malloc.h>
#endif
#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

ui::TApplication* Application = nullptr;

// The taskbar shows the program file's name without its extension.
std::string program_title(const char* argv0) {
#if defined(_WIN32)
    // argv[0] is whatever the starter typed ("infofile", say); the module's
    // own file name is what Windows shows.
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, MAX_PATH);
    if (length > 0 && length < MAX_PATH) argv0 = module;
#endif
    std::string stem = argv0 ? std::filesystem::path(argv0).stem().string() : std::string();
    return stem.empty() ? std::string("InfoFile") : stem;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
#if defined(__GLIBC__)
    // One heap for all threads: what the start-up threads free is then
    // reused by the window, instead of each thread keeping an arena of its
    // own for the life of the program.
    mallopt(M_ARENA_MAX, 1);
#endif
#if defined(_WIN32)
    // Nothing the program or SDL loads later may come from the current folder.
    SetDllDirectoryA("");
#endif
    // Before any thread starts: every thread then leaves the ending signals
    // to the one that turns them into the quit request.
    ui::quit::prepare();
    app::prepare_signals();
    // The brochure, mapped for as long as the window may show it. Opened
    // before any thread starts, since its id names the window's class, which
    // goes into the environment; a brochure that cannot be read is told
    // once the application can show it in its box (build_window below).
    brochure::pack::PackFile pack_file;
    const brochure::pack::Pack* pack = nullptr;
    std::exception_ptr pack_fault;
    try {
        pack = &app::open_program_pack(pack_file);
    } catch (...) {
        pack_fault = std::current_exception();
    }
    ui::sdl::prepare_display(pack ? pack->names.id : std::string());
    // Reading the font configuration is the longest part of building the
    // window: it starts now, beside the rest of the building (or, without
    // a thread to spare, when the window is built).
    std::jthread fonts;
    try {
        fonts = std::jthread(ui::prepare_font_files);
    } catch (const std::system_error&) {
    }
    app::LatePlatform platform;
    std::unique_ptr<ui::TApplication> application;
    const std::string title = program_title(argv[0]);

    std::string music;

    app::StartupHooks hooks;
    // Pictures, fonts and layout need no display: they are made ready while
    // the sound library loads and opens its output, and the display opens.
    hooks.build_window = [&] {
        application = std::make_unique<ui::TApplication>(platform, title);
        Application = application.get();
        // After the application, so a brochure that cannot be read is told
        // in its box as any other start-up error is.
        if (pack_fault) std::rethrow_exception(pack_fault);
        infofile::use_pack(*pack);
        music = pack->names.music;
        const brochure::pack::Entry& icon = pack->of(brochure::pack::Kind::Icon);
        Application->SetIcon(ui::load_picture(icon.name, infofile::packed_lookup));
        Application->Initialize();
        Application->CreateForm(InfofileForm);
        // The first frame needs no display either: it is painted here, and
        // showing the window only has to hand it over.
        InfofileForm->Update();
    };
    hooks.open_display = [&] { platform.attach(ui::sdl::create_platform()); };
    hooks.show_window = [&] {
        Application->Show();
        // The window's faces are open: the font configuration has done its
        // work, and its memory goes back with what the music's start frees.
        // Its reader is waited for first, or a late one would read it again.
        if (fonts.joinable()) fonts.join();
        ui::release_font_files();
    };
    hooks.run_window = [&] { Application->Run(); };
    // Asked once the window is built.
    hooks.music_file = [&] { return music; };
    hooks.show_exception = [&](const ui::Exception& e) {
        // An error may come before the display was opened: open it now to
        // show the message, if there is a display.
        if (!platform.attached()) {
            try {
                platform.attach(ui::sdl::create_platform());
            } catch (...) {
                // No display either: the message goes to stderr.
            }
        }
        if (Application) {
            Application->ShowException(e);
        } else {
            std::fprintf(stderr, "%s: %s\n", title.c_str(), ui::TApplication::ExceptionText(e).c_str());
        }
    };
    const int result = app::run_infofile(app::kSoundLibraryName, hooks);
    // The window goes before the window system it lives in.
    application.reset();
    Application = nullptr;
    platform.detach();
    ui::quit::done();
    return result;
}
