// The web target: the brochure's window as a static web page that runs the
// program's own window code, built as a WebAssembly module (ui/web/), with
// a text layer over its pixels and the music rendered into Ogg Vorbis.
#include "tools/brochure/export_web.h"
#include "tools/brochure/export_files.h"
#include "tools/brochure/pack_command.h"
#include "tools/brochure/web_music.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/font.h"
#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace brochure {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- bytes

void put_u32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void add_entry(std::string& pack, std::uint32_t& count, const std::string& name, std::string_view data) {
    put_u32(pack, static_cast<std::uint32_t>(name.size()));
    put_u32(pack, static_cast<std::uint32_t>(data.size()));
    pack += name;
    pack.append(data.data(), data.size());
    ++count;
}

std::string gzip(std::string_view data) {
    z_stream z{};
    // 31: a gzip wrapper, which the browser's DecompressionStream("gzip") reads.
    if (deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw ui::Exception("cannot start the compressor");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw ui::Exception("cannot compress the web page's data");
    return out;
}

std::string base64(std::string_view data) {
    static const char* const k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < data.size(); i += 3) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8 |
                           static_cast<unsigned char>(data[i + 2]);
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
    }
    if (i + 1 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16;
        out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == data.size()) {
        const unsigned v = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8;
        out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
    }
    return out;
}

std::string html_escape(std::string_view s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The page's first picture, which the browser shows before anything else
// of the page has run. Made to decode fast rather than to be smallest:
// rows unfiltered (the window's drawn art has long runs that deflate finds
// without them) and deflate told so. Measured in Chromium's trace, its
// decoding took 8.5 ms of processor time against 10.6 ms with libpng's
// chosen filters, for 7 % more bytes (docs/PERFORMANCE.md).
std::string encode_png(const ui::Surface& surface) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw ui::Exception("cannot encode the first picture");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        nullptr);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 9);
    png_set_compression_strategy(png, Z_FILTERED);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()), static_cast<png_uint_32>(surface.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(surface.width()) * 3);
    for (int y = 0; y < surface.height(); ++y) {
        const std::uint32_t* px = surface.row(y);
        for (int x = 0; x < surface.width(); ++x) {
            row[3 * x] = static_cast<png_byte>(px[x] >> 16);
            row[3 * x + 1] = static_cast<png_byte>(px[x] >> 8);
            row[3 * x + 2] = static_cast<png_byte>(px[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---------------------------------------------------------------- web

// The window's controls found by walking the tree: where a control is in
// window coordinates.
ui::TRect window_rect(const ui::TControl* c) {
    int x = 0, y = 0;
    for (const ui::TControl* p = c; p && p->Parent(); p = p->Parent()) {
        x += p->Left();
        y += p->Top();
    }
    return ui::TRect::Bounds(x, y, c->Width(), c->Height());
}

void collect_fonts(const ui::TControl* c, std::vector<ui::TFont>& fonts) {
    if (std::find(fonts.begin(), fonts.end(), c->Font()) == fonts.end()) fonts.push_back(c->Font());
    for (const auto& child : c->Controls()) collect_fonts(child.get(), fonts);
}

std::string rect_style(const ui::TRect& r) {
    return "left:" + std::to_string(r.Left) + "px;top:" + std::to_string(r.Top) + "px;width:" + std::to_string(r.Width()) +
           "px;height:" + std::to_string(r.Height()) + "px";
}

fs::path web_module_file() {
    // Built beside the tool (scripts/lib/web-module.sh, the infofile_web target).
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path() / "web" / "infofile.wasm";
}

}  // namespace

void write_web(const WebExportInput& e, const fs::path& folder) {
    const Built& b = e.built;
    const Manifest& m = b.manifest;

    const fs::path module_file = web_module_file();
    std::error_code ec;
    if (module_file.empty() || !fs::is_regular_file(module_file, ec))
        throw ui::Exception("the web target needs the web module, " + module_file.string() +
                            ", which this build did not make (it needs clang-19 and wasi-libc: bash scripts/install-deps.sh)");
    const std::string module = read_whole(module_file, 64u << 20);
    const std::string notices = read_whole(module_file.parent_path() / "THIRD-PARTY-NOTICES.txt", 16u << 20);

    // The window, built here exactly as the preview builds it.
    std::map<std::string, std::string> bytes;
    for (const auto& [name, path] : b.pictures) bytes[name] = read_whole(path, kMaxPictureBytes);
    bytes["quit.png"] = std::string(e.tools->embedded("quit.png"));
    const std::string resource = b.resource.dump();
    ui::AssetLookup lookup = [&bytes](std::string_view name, const unsigned char** data, std::size_t* size) {
        auto it = bytes.find(std::string(name));
        if (it == bytes.end()) return false;
        *data = reinterpret_cast<const unsigned char*>(it->second.data());
        *size = it->second.size();
        return true;
    };
    // Only the pictures the window itself loads go into the pack.
    std::set<std::string> loaded;
    ui::AssetLookup recording = [&](std::string_view name, const unsigned char** data, std::size_t* size) {
        loaded.insert(std::string(name));
        return lookup(name, data, size);
    };
    TInfofileForm form(nullptr, resource, recording);
    ui::NullPlatform platform;
    form.AttachPlatform(&platform);
    form.PaintAll();
    const std::string first_picture = encode_png(form.GetSurface());

    // The pack the page hands the module: the resource, every picture
    // decoded by the program's own decoders, the faces the program draws with.
    std::string pack;
    std::uint32_t count = 0;
    add_entry(pack, count, "resource.json", resource);
    for (const std::string& name : loaded) {
        const ui::Pixels px = ui::load_picture(name, lookup);
        std::string raw = "IFPX";
        put_u32(raw, static_cast<std::uint32_t>(px.width));
        put_u32(raw, static_cast<std::uint32_t>(px.height));
        for (std::uint32_t v : px.argb) put_u32(raw, v);
        add_entry(pack, count, "picture:" + name, raw);
    }
    std::vector<ui::TFont> fonts;
    collect_fonts(&form, fonts);
    fonts.push_back(ui::TFont{});  // the hints' font
    std::string faces;
    std::set<std::string> packed_files;
    ui::FontEngine& engine = ui::FontEngine::instance();
    for (const ui::TFont& f : fonts) {
        const ui::FontFile file = engine.file(f);
        const std::string base = fs::path(file.path).filename().string();
        const int pixel_size = f.Height < 0 ? -f.Height : f.Height;
        faces += f.Name + "\t" + std::to_string(pixel_size) + "\t" + base + "\t" + std::to_string(file.index) + "\n";
        if (packed_files.insert(base).second) add_entry(pack, count, "file:" + base, read_whole(file.path, 64u << 20));
    }
    add_entry(pack, count, "faces", faces);
    std::string whole = "IFPK";
    put_u32(whole, count);
    whole += pack;

    // The text layer: every line of every page as text over its pixels, the
    // section buttons as buttons named by their titles, the link as a link.
    ui::TFlatScrollBox* pages[4] = {form.LocalizacionScrollBox, form.QueTraerScrollBox, form.ProgramaScrollBox,
                                    form.ConcursosScrollBox};
    ui::TFlatButton* buttons[4] = {form.LocalizacionButton, form.QueTraerButton, form.ProgramaButton, form.ConcursosButton};
    std::ostringstream layer;
    layer << "<nav aria-label=\"" << html_escape(m.name) << "\">\n";
    for (int i = 0; i < 4; ++i)
        layer << "<button type=\"button\" class=\"section\" id=\"section-" << i << "\" data-control=\"" << buttons[i]->Name()
              << "\" style=\"" << rect_style(window_rect(buttons[i])) << "\">" << html_escape(m.sections[i].title)
              << "</button>\n";
    layer << "</nav>\n";
    int line_count = 0;
    for (int i = 0; i < 4; ++i) {
        ui::TFlatScrollBox* page = pages[i];
        ui::TRect frame = window_rect(page);
        std::string bar;
        if (form.Scrolls(page)) {
            const ui::TRect r = window_rect(page->ScrollBar());
            frame.Right = r.Left;
            // Where its bar is, for whoever drives the page (the tests).
            bar = " data-bar=\"" + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Width()) + "," +
                  std::to_string(r.Height()) + "\"";
        }
        layer << "<section class=\"page\" id=\"page-" << i << "\" aria-labelledby=\"section-" << i << "\" style=\""
              << rect_style(frame) << "\"" << bar << "><div class=\"lines\">\n";
        // Labels on the same row are one line; each keeps its own place.
        std::map<int, std::vector<const ui::TControl*>> rows;
        for (const auto& c : page->Controls()) {
            if (c.get() == page->ScrollBar() || c->ClassName() != "TLabel") continue;
            rows[c->Top()].push_back(c.get());
        }
        for (auto& [top, labels] : rows) {
            std::sort(labels.begin(), labels.end(), [](auto* a, auto* b) { return a->Left() < b->Left(); });
            layer << "<p class=\"line\" style=\"top:" << top << "px\">";
            for (const ui::TControl* l : labels) {
                ++line_count;
                const ui::TFont& f = l->Font();
                const int width = engine.text_width(f, l->Caption());
                std::string cls = "run";
                if (f.Style & ui::fsBold) cls += " b";
                if (f.Style & ui::fsItalic) cls += " i";
                // A link of the page is a real link over its words. The check
                // lets only http and https addresses be links, and the window
                // opens nothing else (PageLinkClick): neither does the page.
                const std::string& address = l->Hint();
                const bool link = l->Cursor() == ui::TCursor::crHandPoint &&
                                  (address.starts_with("http://") || address.starts_with("https://"));
                const char* tag = link ? "a" : "span";
                layer << "<" << tag << " class=\"" << cls << "\" style=\"left:" << l->Left() << "px\" data-w=\"" << width << "\"";
                if (link) layer << " href=\"" << html_escape(address) << "\" target=\"_blank\" rel=\"noopener\"";
                layer << ">" << html_escape(l->Caption()) << "</" << tag << ">";
            }
            layer << "</p>\n";
        }
        layer << "</div></section>\n";
    }
    const std::string href = form.LinkTarget();
    layer << "<a id=\"link\" href=\"" << html_escape(href) << "\" target=\"_blank\" rel=\"noopener\" style=\""
          << rect_style(window_rect(form.kpLinkImage)) << "\">" << html_escape(m.web_address) << "</a>\n";

    const std::string data_js = "infofileData={module:\"" + base64(gzip(module)) + "\",pack:\"" + base64(gzip(whole)) + "\"};\n";

    std::string music_js;
    if (!m.music.empty()) {
        std::string module_bytes, error;
        if (!read_inside(e.dir, m.music, 64u << 20, module_bytes, error)) throw ui::Exception(m.music + ": " + error);
        const WebSong song = render_web_song(module_bytes, m.music);
        // The length the song was rendered at and its loop, in frames:
        // decoded, the buffer must be exactly this long, or a seam is off.
        music_js = "infofileMusicFrames=" + std::to_string(song.frames) + ";infofileMusicLoop=[" +
                   std::to_string(song.loop_start) + "," + std::to_string(song.loop_end) + "];infofileMusic=\"" +
                   base64(encode_web_song(song)) + "\";\n";
    }

    const ui::TRect window = ui::TRect::Bounds(0, 0, form.ClientWidth(), form.ClientHeight());
    std::string html = std::string(e.tools->embedded("index.html"));
    auto replace = [&html](const std::string& key, const std::string& value) {
        const std::string mark = "{{" + key + "}}";
        for (std::size_t at; (at = html.find(mark)) != std::string::npos;) html.replace(at, mark.size(), value);
    };
    replace("TITLE", html_escape(m.title));
    replace("WIDTH", std::to_string(window.Width()));
    replace("HEIGHT", std::to_string(window.Height()));
    replace("HALF_WIDTH", std::to_string(window.Width() / 2));
    replace("HALF_HEIGHT", std::to_string(window.Height() / 2));
    replace("LAYER", layer.str());
    replace("MUSIC", music_js.empty() ? "" : "infofile-music.js");

    fs::create_directories(folder);
    write_whole(folder / "index.html", html);
    write_whole(folder / "infofile.js", e.tools->embedded("infofile.js"));
    write_whole(folder / "infofile-data.js", data_js);
    write_whole(folder / "first.png", first_picture);
    write_whole(folder / "THIRD-PARTY-NOTICES.txt", notices);
    if (!music_js.empty()) write_whole(folder / "infofile-music.js", music_js);
    std::cout << "web: " << line_count << " text lines" << std::endl;
}


}  // namespace brochure
