// The backend quiets one harmless X error while SDL runs; whoever had the
// error handler before gets it back once the platform is gone. (Apart from
// the other backend tests: Xlib's macros clash with the widget layer's names.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/sdl/sdl_platform.h"

#include <X11/Xlib.h>

namespace {

int OwnXErrorHandler(Display*, XErrorEvent*) { return 0; }

TEST(SdlBackend, GivesTheXErrorHandlerBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    XSetErrorHandler(OwnXErrorHandler);
    ui::sdl::CreatePlatform().reset();
    EXPECT_EQ(XSetErrorHandler(nullptr), &OwnXErrorHandler);
}

}  // namespace
