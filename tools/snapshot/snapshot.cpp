// infofile-snapshot: the brochure window without a display.
//
// Renders the real window after a sequence of input events and writes a PNG
// and, on request, the control tree as JSON. For tests, documentation and
// anyone without a screen.
//
//   infofile-snapshot [--out shot.png] [--tree tree.json] [--scale N] [--time] EVENT...
//
// --scale 1, 2 or 3 writes the picture as a screen of that density shows
// it: every window pixel a square of N x N. Events stay in window pixels.
//
// Events (window coordinates):
//   move:X,Y  down:X,Y[,left|right|middle]  up:X,Y[,button]  click:X,Y
//   wheel:X,Y,NOTCHES  key:NAME  keydown:NAME  keyup:NAME
//   (NAME: space, return, escape, up, down, pageup, pagedown, home, end)
//   activate  deactivate  leave  wait:MS
#include <png.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ui/exception.h"
#include "ui/null_platform.h"
#include "ui/scale.h"
#include "window/UnitInfoFile.h"

namespace {

using K = ui::InputEvent::Kind;
// Taken during static initialisation, before main runs, so the times that --time prints include
// argument parsing and the building of the form.
const auto kProcessStart = std::chrono::steady_clock::now();

// Exits with 2, while a ui::Exception in main gives 1, so a script can tell a bad command line
// from a failed run. Since it does not return, key_of and button_of can end in a call to it
// without a return value. std::exit does not unwind main, so a form already built there is not
// destroyed.
[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "infofile-snapshot: " << problem << "\n"
              << "usage: infofile-snapshot [--out shot.png] [--tree tree.json] [--scale N] [--time] EVENT...\n"
              << "events: move:X,Y down:X,Y[,button] up:X,Y[,button] click:X,Y wheel:X,Y,N\n"
              << "        key:NAME keydown:NAME keyup:NAME activate deactivate leave wait:MS\n";
    std::exit(2);
}

// Splits on commas: whole numbers go to the result in order, and a part that is no number goes to
// `rest`. "10,20,right" gives {10, 20} and leaves "right" in `rest`. Empty text gives no numbers
// and leaves `rest` as it was.
std::vector<int> numbers(const std::string& text, std::string& rest) {
    std::vector<int> out;
    std::stringstream ss(text);
    std::string part;
    while (std::getline(ss, part, ',')) {
        try {
            std::size_t used = 0;
            out.push_back(std::stoi(part, &used));
            if (used != part.size()) throw std::invalid_argument(part);
        } catch (const std::exception&) {
            rest = part;
        }
    }
    return out;
}

int key_of(const std::string& name) {
    if (name == "space") return ui::keys::kSpace;
    if (name == "return") return ui::keys::kReturn;
    if (name == "escape") return ui::keys::kEscape;
    if (name == "up") return ui::keys::kUp;
    if (name == "down") return ui::keys::kDown;
    if (name == "pageup") return ui::keys::kPageUp;
    if (name == "pagedown") return ui::keys::kPageDown;
    if (name == "home") return ui::keys::kHome;
    if (name == "end") return ui::keys::kEnd;
    usage("unknown key '" + name + "'");
}

// An event without a button word arrives here as an empty name and means the left button, so
// "down:5,6" and "down:5,6,left" are the same.
ui::TMouseButton button_of(const std::string& name) {
    if (name.empty() || name == "left") return ui::TMouseButton::mbLeft;
    if (name == "right") return ui::TMouseButton::mbRight;
    if (name == "middle") return ui::TMouseButton::mbMiddle;
    usage("unknown button '" + name + "'");
}

void write_png(const std::string& path, const ui::Pixels& p) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    // The pixels are 0xAARRGGBB words, which lie in memory as B, G, R, A on a little-endian
    // machine.
    image.format = PNG_FORMAT_BGRA;
    // The first 0 keeps the samples at 8 bits; the second is the row stride, which tells libpng
    // that rows follow each other without padding. On failure libpng leaves its reason in
    // image.message.
    if (!png_image_write_to_file(&image, path.c_str(), 0, p.argb.data(), 0, nullptr))
        throw ui::Exception("cannot write '" + path + "': " + image.message);
}

std::string colour(ui::TColor c) {
    char buf[16];
    // The mask drops the alpha byte: 0xFF336699 becomes "#336699". That is seven characters and
    // the terminator, well within the buffer.
    std::snprintf(buf, sizeof buf, "#%06X", ui::to_argb(c) & 0xFFFFFF);
    return buf;
}

// Describes a control and, by recursion, everything below it. The ordered JSON type keeps keys in
// the order they are set here, so two dumps can be compared line by line. Keys that do not apply
// are left out: an empty caption, no children, or the state of a title bar or scrollbar on other
// controls.
nlohmann::ordered_json tree(const ui::TControl* c) {
    nlohmann::ordered_json j;
    j["name"] = c->Name();
    j["class"] = c->ClassName();
    const ui::TRect r = c->FormRect();
    j["rect"] = {r.Left, r.Top, r.Width(), r.Height()};
    j["visible"] = c->Visible();
    j["showing"] = c->Showing();
    if (!c->Caption().empty()) j["caption"] = c->Caption();
    std::vector<std::string> style;
    if (c->Font().Style & ui::fsBold) style.push_back("fsBold");
    if (c->Font().Style & ui::fsItalic) style.push_back("fsItalic");
    if (c->Font().Style & ui::fsUnderline) style.push_back("fsUnderline");
    j["font"] = {{"name", c->Font().Name}, {"height", c->Font().Height}, {"style", style}};
    j["color"] = colour(c->Color());
    if (const auto* b = dynamic_cast<const ui::TFlatTitlebar*>(c)) {
        j["titlebarColor"] = colour(b->TitlebarColor());
        j["active"] = b->IsActive();
    }
    if (const auto* s = dynamic_cast<const ui::TFlatScrollbar*>(c)) j["position"] = s->Position();
    nlohmann::ordered_json kids = nlohmann::ordered_json::array();
    for (const auto& child : c->Controls()) kids.push_back(tree(child.get()));
    if (!kids.empty()) j["children"] = kids;
    return j;
}

}  // namespace

// Options may stand anywhere among the events, because events are collected first and played in
// their given order once the window exists. An option that lacks its value matches none of the
// value branches and ends as an unknown option.
int main(int argc, char** argv) {
    std::string out = "infofile.png", tree_path;
    bool timing = false;
    int scale = 1;
    std::vector<std::string> events;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--tree" && i + 1 < argc) tree_path = argv[++i];
        else if (a == "--time") timing = true;
        else if (a == "--scale" && i + 1 < argc) {
            const std::string n = argv[++i];
            if (n != "1" && n != "2" && n != "3") usage("--scale takes 1, 2 or 3, not '" + n + "'");
            // The check above admits just one digit from 1 to 3, so subtracting '0' gives the
            // number.
            scale = n[0] - '0';
        }
        else if (a == "--help" || a == "-h") usage("renders the window without a display");
        else if (a.rfind("--", 0) == 0) usage("unknown option '" + a + "'");
        else events.push_back(a);
    }
    try {
        // Declared before the form, so it is destroyed after the form that holds a pointer to it.
        ui::NullPlatform platform;
        TInfofileForm form(nullptr);
        form.AttachPlatform(&platform);
        const auto created = std::chrono::steady_clock::now();
        form.PaintAll();
        const auto first_frame = std::chrono::steady_clock::now();
        // The window's clock in milliseconds. It starts at 0 and moves on "wait" events alone, so
        // the same events give the same times however fast the machine is.
        std::uint64_t now = 0;
        for (const std::string& ev : events) {
            const auto colon = ev.find(':');
            // Without a colon, find returns npos and substr takes the whole event, so "leave" is
            // its own verb with empty arguments.
            const std::string verb = ev.substr(0, colon);
            const std::string args = colon == std::string::npos ? "" : ev.substr(colon + 1);
            std::string word;
            const std::vector<int> n = numbers(args, word);
            ui::InputEvent e;
            // Checks for too few numbers before n is indexed; extra ones are ignored.
            auto need = [&](std::size_t count) {
                if (n.size() < count) usage("event '" + ev + "' needs " + std::to_string(count) + " numbers");
            };
            if (verb == "move" || verb == "down" || verb == "up") {
                need(2);
                e.kind = verb == "move" ? K::MouseMove : verb == "down" ? K::MouseDown : K::MouseUp;
                e.x = n[0], e.y = n[1], e.button = button_of(word);
                form.HandleInput(e);
            } else if (verb == "click") {
                need(2);
                e.x = n[0], e.y = n[1];
                // One event sent three times with its kind changed: the pointer arrives at the
                // spot before the button goes down and up there.
                for (K k : {K::MouseMove, K::MouseDown, K::MouseUp}) {
                    e.kind = k;
                    form.HandleInput(e);
                }
            } else if (verb == "wheel") {
                need(3);
                e.kind = K::Wheel, e.x = n[0], e.y = n[1], e.wheel = n[2];
                form.HandleInput(e);
            } else if (verb == "key" || verb == "keydown" || verb == "keyup") {
                e.key = key_of(args);
                // "key" passes both tests and sends a press and a release; "keydown" and "keyup"
                // each pass one.
                if (verb != "keyup") {
                    e.kind = K::KeyDown;
                    form.HandleInput(e);
                }
                if (verb != "keydown") {
                    e.kind = K::KeyUp;
                    form.HandleInput(e);
                }
            } else if (verb == "activate" || verb == "deactivate" || verb == "leave") {
                e.kind = verb == "activate" ? K::Activate : verb == "deactivate" ? K::Deactivate : K::PointerLeft;
                form.HandleInput(e);
            } else if (verb == "wait") {
                need(1);
                // AdvanceTime takes the time reached, not the step: "wait:100 wait:50" passes 100,
                // then 150. A negative wait counts as 0, so the clock does not run backwards.
                now += static_cast<std::uint64_t>(std::max(0, n[0]));
                form.AdvanceTime(now);
            } else {
                usage("unknown event '" + ev + "'");
            }
            // Runs after each event, unlike TApplication::Run, which handles everything queued
            // before one Update.
            form.Update();
        }
        form.Update();
        const ui::Surface& surface = form.GetSurface();
        if (scale == 1) {
            write_png(out, surface.to_pixels());
        } else {
            ui::Pixels big{surface.width() * scale, surface.height() * scale, {}};
            // The buffer must have its full size before enlarge_nearest writes through its
            // pointer. A 400 x 300 window at scale 3 needs 1200 x 900 = 1,080,000 words; the cast
            // makes the product a std::size_t rather than an int.
            big.argb.resize(static_cast<std::size_t>(big.width) * big.height);
            ui::enlarge_nearest(surface, ui::TRect{0, 0, surface.width(), surface.height()}, scale, big.argb.data(),
                               big.width);
            write_png(out, big);
        }
        // Without --out the picture lands in the current folder: say where.
        std::printf("wrote %s\n", std::filesystem::absolute(out).c_str());
        if (!tree_path.empty()) {
            // The temporary stream is closed at the end of this statement, so the file is finished
            // before its path is printed.
            std::ofstream(tree_path) << tree(&form).dump(1) << "\n";
            std::printf("wrote %s\n", std::filesystem::absolute(tree_path).c_str());
        }
        if (timing) {
            using ms = std::chrono::duration<double, std::milli>;
            rusage usage_now{};
            // Read last, so the peak covers the events, the enlarged picture and the tree as well
            // as the window. Linux gives ru_maxrss in kilobytes, hence the division by 1024 for
            // megabytes.
            getrusage(RUSAGE_SELF, &usage_now);
            std::printf("window created: %.2f ms after start\nfirst frame:    %.2f ms after start\npeak memory:    %.1f MB\n",
                        ms(created - kProcessStart).count(), ms(first_frame - kProcessStart).count(),
                        usage_now.ru_maxrss / 1024.0);
        }
    } catch (const ui::Exception& e) {
        // TApplication::Run shows such an error and goes on; here the first one ends the run, and
        // the events after it are not played.
        std::cerr << "infofile-snapshot: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
