// The backend quiets one harmless X error while SDL runs; whoever had the
// error handler before gets it back once the platform is gone. (Apart from
// the other backend tests: Xlib's macros clash with the widget layer's names.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/sdl/sdl_platform.h"

#include <X11/Xlib.h>

namespace {

int own_xError_handler(Display*, XErrorEvent*) { return 0; }

TEST(SdlBackend, GivesTheXErrorHandlerBack) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    XSetErrorHandler(own_xError_handler);
    ui::sdl::create_platform().reset();
    EXPECT_EQ(XSetErrorHandler(nullptr), &own_xError_handler);
}

}  // namespace
