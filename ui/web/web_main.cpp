// The web module's entry: the real brochure window (TInfofileForm over the
// widget layer) run one turn at a time by the page's script.
//
// The page owns the loop, as a browser requires: it queues input with
// web_input, then calls web_step, which does what one turn of
// TApplication::Run does (due timers, every queued event, one repaint) and
// returns the time until the next deadline, for the page's own timer. The
// presented areas are read from web_dirty and copied from the window's
// pixels (web_pixels) onto the canvas.
#include "ui/web/web_main.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "ui/web/web_glue.h"
#include "ui/web/web_platform.h"
#include "window/UnitInfoFile.h"

#define WEB_EXPORT(name) extern "C" __attribute__((export_name(#name)))

namespace ui::web {
namespace {

// The pack: "IFPK", a count, then per entry its name's and data's sizes
// (32-bit little-endian) followed by the name and the data.
std::string pack_bytes;
std::map<std::string, std::string_view, std::less<>> entries;

std::uint32_t u32(const std::string& s, std::size_t at) {
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 | std::uint32_t(d[at + 3]) << 24;
}

bool read_pack() {
    entries.clear();
    const std::string& s = pack_bytes;
    if (s.size() < 8 || s.compare(0, 4, "IFPK") != 0) return false;
    const std::uint32_t count = u32(s, 4);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (s.size() - at < 8) return false;
        const std::size_t name_size = u32(s, at), data_size = u32(s, at + 4);
        at += 8;
        if (s.size() - at < name_size || s.size() - at - name_size < data_size) return false;
        const std::string_view name(s.data() + at, name_size);
        entries[std::string(name)] = std::string_view(s.data() + at + name_size, data_size);
        at += name_size + data_size;
    }
    return true;
}

WebPlatform* platform = nullptr;
TInfofileForm* form = nullptr;
std::vector<int> dirty;  // x, y, width, height per area, for the page
int first_top[4] = {};   // each page's first line's place before any scrolling

}  // namespace

std::string_view pack_entry(std::string_view name) {
    auto it = entries.find(name);
    return it == entries.end() ? std::string_view() : it->second;
}

bool WebPlatform::move_window(int left, int top) {
    position = {left, top};
    infofile_js_move_window(left, top);
    return true;
}

void WebPlatform::open_url(const std::string& url) { infofile_js_open_url(url.data(), url.size()); }

void WebPlatform::message_box(const std::string& title, const std::string& text) {
    const std::string both = title + ": " + text;
    infofile_js_message(both.data(), both.size());
}

}  // namespace ui::web

using ui::web::form;
using ui::web::platform;

extern "C" const unsigned char* infofile_web_file(const char* name, unsigned long* size) {
    const std::string_view data = ui::web::pack_entry(std::string("file:") + name);
    if (data.empty()) return nullptr;
    *size = data.size();
    return reinterpret_cast<const unsigned char*>(data.data());
}

extern "C" int web_page_scroll(int i);

// Room for the pack; the page copies it there and calls web_start.
WEB_EXPORT(web_pack_buffer) char* web_pack_buffer(std::uint32_t size) {
    ui::web::pack_bytes.assign(size, '\0');
    return ui::web::pack_bytes.data();
}

// Builds the window from the pack (again, after it was closed) and paints
// its first frame. 0 when the window is up.
WEB_EXPORT(web_start) int web_start(double now_ms) {
    if (ui::web::entries.empty() && !ui::web::read_pack()) return 1;
    delete form;
    form = nullptr;
    delete platform;
    platform = new ui::web::WebPlatform;
    platform->now = static_cast<std::uint64_t>(now_ms);
    const std::string_view resource = ui::web::pack_entry("resource.json");
    ui::AssetLookup lookup = [](std::string_view name, const unsigned char** data, std::size_t* size) {
        const std::string_view e = ui::web::pack_entry(std::string("picture:") + std::string(name));
        if (e.empty()) return false;
        *data = reinterpret_cast<const unsigned char*>(e.data());
        *size = e.size();
        return true;
    };
    form = new TInfofileForm(nullptr, resource, lookup);
    InfofileForm = form;
    form->AttachPlatform(platform);
    for (int i = 0; i < 4; ++i) {
        ui::web::first_top[i] = 0;
        ui::web::first_top[i] = web_page_scroll(i);
    }
    form->AdvanceTime(platform->now);
    form->PresentAll();
    return 0;
}

WEB_EXPORT(web_input) void web_input(int kind, int x, int y, int button, int wheel, int key, int shift) {
    if (!platform) return;
    ui::InputEvent e;
    e.kind = static_cast<ui::InputEvent::Kind>(kind);
    e.x = x;
    e.y = y;
    e.button = static_cast<ui::TMouseButton>(button);
    e.wheel = wheel;
    e.key = key;
    e.shift.Bits = static_cast<unsigned>(shift);  // the page sends TShiftState's own bits
    platform->queue.push_back(e);
}

// One turn of the loop, as TApplication::Run takes it: every queued event
// (due timers first), then one repaint. Returns the milliseconds until the
// next deadline, -1 for none, -2 once the window closed.
WEB_EXPORT(web_step) int web_step(double now_ms) {
    if (!form || form->Closed()) return -2;
    platform->now = static_cast<std::uint64_t>(now_ms);
    ui::InputEvent event;
    while (!form->Closed() && platform->wait_event(event, 0)) {
        form->AdvanceTime(platform->now);
        form->HandleInput(event);
    }
    if (form->Closed()) return -2;
    form->AdvanceTime(platform->now);
    form->Update();
    platform->set_cursor(form->CurrentCursor());
    return form->NextDeadline();
}

// The areas presented since the last call: their number here, then
// x, y, width, height each from web_dirty_rects.
WEB_EXPORT(web_dirty) int web_dirty() {
    ui::web::dirty.clear();
    if (platform) {
        for (const ui::TRect& r : platform->presented) {
            ui::web::dirty.insert(ui::web::dirty.end(), {r.Left, r.Top, r.Width(), r.Height()});
        }
        platform->presented.clear();
    }
    return static_cast<int>(ui::web::dirty.size() / 4);
}

WEB_EXPORT(web_dirty_rects) const int* web_dirty_rects() { return ui::web::dirty.data(); }

WEB_EXPORT(web_pixels) const std::uint32_t* web_pixels() { return form ? form->GetSurface().row(0) : nullptr; }
WEB_EXPORT(web_width) int web_width() { return form ? form->GetSurface().width() : 0; }
WEB_EXPORT(web_height) int web_height() { return form ? form->GetSurface().height() : 0; }
WEB_EXPORT(web_stride) int web_stride() {
    const ui::Surface& s = form->GetSurface();
    return s.height() > 1 ? static_cast<int>(s.row(1) - s.row(0)) : s.width();
}
WEB_EXPORT(web_cursor) int web_cursor() { return platform ? static_cast<int>(platform->cursor) : 0; }

// The pages in the order the buttons are numbered on the page (the
// resource's order of the section buttons), for the text layer: whether
// each shows, and how far its lines have moved up from where they start.
namespace {
ui::TFlatScrollBox* page_at(int i) {
    if (!form) return nullptr;
    ui::TFlatScrollBox* pages[] = {form->LocalizacionScrollBox, form->QueTraerScrollBox, form->ProgramaScrollBox,
                                   form->ConcursosScrollBox};
    return i >= 0 && i < 4 ? pages[i] : nullptr;
}
}  // namespace

WEB_EXPORT(web_page_visible) int web_page_visible(int i) {
    ui::TFlatScrollBox* p = page_at(i);
    return p && p->Visible() ? 1 : 0;
}

// The page's scroll in pixels: what the box moved its children by.
WEB_EXPORT(web_page_scroll) int web_page_scroll(int i) {
    ui::TFlatScrollBox* p = page_at(i);
    if (!p) return 0;
    for (const auto& c : p->Controls()) {
        if (c.get() == p->ScrollBar()) continue;
        return c->Top() - ui::web::first_top[i];
    }
    return 0;
}

// A section button pressed from the keyboard (numbered as the page numbers
// them): focused, so that the Space the page sends next clicks it, the way
// the program's own buttons click from the keyboard.
WEB_EXPORT(web_focus_section) int web_focus_section(int i) {
    if (!form || i < 0 || i >= 4) return 0;
    ui::TFlatButton* buttons[] = {form->LocalizacionButton, form->QueTraerButton, form->ProgramaButton, form->ConcursosButton};
    form->SetFocusedControl(buttons[i]);
    return 1;
}
