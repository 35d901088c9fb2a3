// InfoFile's entry point: sound first, then the window, then sound off again.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/startup.h"
#include "ui/application.h"
#include "ui/resource.h"
#include "ui/sdl/sdl_platform.h"
#include "window/UnitInfoFile.h"
#include "window/embedded.h"

namespace {

ui::TApplication* Application = nullptr;

// The taskbar shows the program file's name without its extension.
std::string program_title(const char* argv0) {
    std::string stem = argv0 ? std::filesystem::path(argv0).stem().string() : std::string();
    return stem.empty() ? std::string("InfoFile") : stem;
}

}  // namespace

int main(int argc, char** argv) {
    (void)argc;
    std::unique_ptr<ui::Platform> platform;
    std::unique_ptr<ui::TApplication> application;
    const std::string title = program_title(argv[0]);

    app::StartupHooks hooks;
    hooks.run_window = [&] {
        platform = ui::sdl::CreatePlatform();
        application = std::make_unique<ui::TApplication>(*platform, title);
        Application = application.get();
        Application->SetIcon(ui::LoadPicture("infofile.png", infofile::resource_lookup));
        Application->Initialize();
        Application->CreateForm(InfofileForm);
        Application->Run();
    };
    hooks.show_exception = [&](const ui::Exception& e) {
        if (Application) {
            Application->ShowException(e);
        } else {
            // Without a window system there is no box to show it in.
            std::fprintf(stderr, "%s: %s\n", title.c_str(), ui::TApplication::ExceptionText(e).c_str());
        }
    };
    return app::RunInfoFile(app::kSoundLibraryName, hooks);
}
