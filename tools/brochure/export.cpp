#include "tools/brochure/export.h"

#include <libopenmpt/libopenmpt.h>
#include <png.h>
#include <vorbis/vorbisenc.h>
#include <zlib.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "brochure/brochure.h"
#include "tools/brochure/export_deb.h"
#include "tools/brochure/export_linux.h"
#include "tools/brochure/export_windows.h"
#include "tools/brochure/pack_command.h"
#include "ui/codec.h"
#include "ui/exception.h"
#include "ui/font.h"
#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

namespace brochure {
namespace {

namespace fs = std::filesystem;

struct Export {
    Built built;
    fs::path dir;
    fs::path out;  // the folder the targets' folders go into
    const ExportTools* tools = nullptr;
};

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

std::string read_file(const fs::path& file, std::uintmax_t limit) {
    std::string data, error;
    if (!read_limited(file, limit, data, error)) throw ui::Exception(file.string() + ": " + error);
    return data;
}

// Written whole under another name first, then renamed into place.
void write_file(const fs::path& file, std::string_view data) {
    const fs::path part = file.string() + ".part";
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
        if (!f) throw ui::Exception("cannot write " + part.string());
    }
    fs::rename(part, file);
}

// A picture as PNG, compressed hard: the page's first picture, which the
// browser shows while the window's module starts.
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

// ---------------------------------------------------------------- music

// The song once through, as the program's sound library plays it (the same
// decoder and load options, at the program's 44,100 Hz, float stereo),
// encoded as Ogg Vorbis: the page loops it from end to start.
std::string render_music(const std::string& module_bytes, const std::string& what, std::size_t& rendered) {
    static const openmpt_module_initial_ctl kLoadOptions[] = {{"load.skip_subsongs_init", "1"}, {nullptr, nullptr}};
    openmpt_module* mod = openmpt_module_create_from_memory2(module_bytes.data(), module_bytes.size(), openmpt_log_func_silent,
                                                             nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr,
                                                             kLoadOptions);
    if (!mod) throw ui::Exception(what + ": the music does not load");
    openmpt_module_set_repeat_count(mod, 0);
    constexpr int kRate = 44100;
    // Ten minutes at most: a song that never ends is cut there.
    constexpr std::size_t kMaxFrames = std::size_t(kRate) * 600;

    vorbis_info vi;
    vorbis_info_init(&vi);
    // About 64 kbit/s: the loop stays well inside the page's two megabytes.
    if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.0f) != 0) {
        openmpt_module_destroy(mod);
        throw ui::Exception("cannot start the music encoder");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    std::string out;
    ogg_page og;
    ogg_packet op;
    auto flush_pages = [&](bool force) {
        while (force ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.append(reinterpret_cast<const char*>(og.header), static_cast<std::size_t>(og.header_len));
            out.append(reinterpret_cast<const char*>(og.body), static_cast<std::size_t>(og.body_len));
        }
    };
    {
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
        ogg_stream_packetin(&os, &header);
        ogg_stream_packetin(&os, &comments);
        ogg_stream_packetin(&os, &codebooks);
        flush_pages(true);
    }
    std::vector<float> buffer(4096 * 2);
    std::size_t frames = 0;
    for (;;) {
        std::size_t got = 0;
        if (frames < kMaxFrames)
            got = openmpt_module_read_interleaved_float_stereo(mod, kRate, 4096, buffer.data());
        if (got == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            frames += got;
            float** in = vorbis_analysis_buffer(&vd, static_cast<int>(got));
            for (std::size_t i = 0; i < got; ++i) {
                in[0][i] = buffer[2 * i];
                in[1][i] = buffer[2 * i + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(got));
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                flush_pages(false);
            }
        }
        if (got == 0) break;
    }
    flush_pages(true);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    openmpt_module_destroy(mod);
    if (frames == 0) throw ui::Exception(what + ": the music renders nothing");
    rendered = frames;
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

void write_web(const Export& e, const fs::path& folder) {
    const Built& b = e.built;
    const Manifest& m = b.manifest;

    const fs::path module_file = web_module_file();
    std::error_code ec;
    if (module_file.empty() || !fs::is_regular_file(module_file, ec))
        throw ui::Exception("the web target needs the web module, " + module_file.string() +
                            ", which this build did not make (it needs clang-19 and wasi-libc: bash scripts/install-deps.sh)");
    const std::string module = read_file(module_file, 64u << 20);
    const std::string notices = read_file(module_file.parent_path() / "THIRD-PARTY-NOTICES.txt", 16u << 20);

    // The window, built here exactly as the preview builds it.
    std::map<std::string, std::string> bytes;
    for (const auto& [name, path] : b.pictures) bytes[name] = read_file(path, kMaxPictureBytes);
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
        if (packed_files.insert(base).second) add_entry(pack, count, "file:" + base, read_file(file.path, 64u << 20));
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
                layer << "<span class=\"" << cls << "\" style=\"left:" << l->Left() << "px\" data-w=\"" << width << "\">"
                      << html_escape(l->Caption()) << "</span>";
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
        std::size_t frames = 0;
        const std::string ogg = render_music(module_bytes, m.music, frames);
        // The length the song was rendered at: decoded, the loop must be
        // exactly this long, or its seam has a gap.
        music_js = "infofileMusicFrames=" + std::to_string(frames) + ";infofileMusic=\"" + base64(ogg) + "\";\n";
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
    write_file(folder / "index.html", html);
    write_file(folder / "infofile.js", e.tools->embedded("infofile.js"));
    write_file(folder / "infofile-data.js", data_js);
    write_file(folder / "first.png", first_picture);
    write_file(folder / "THIRD-PARTY-NOTICES.txt", notices);
    if (!music_js.empty()) write_file(folder / "infofile-music.js", music_js);
    std::cout << "web: " << line_count << " text lines" << std::endl;
}

// ---------------------------------------------------------------- targets

struct Target {
    const char* name;
    const char* folder_suffix;  // OUT/<id><suffix>
    void (*write)(const Export&, const fs::path& folder);
};

const Target kTargets[] = {
    {"web", "-web", write_web},
};

// What a target's folder may be replaced from: only one this export made,
// as the mark it leaves beside it says. Beside, not inside: the folder is
// what the visitor gets (packed into an archive or an installer as it is).
fs::path mark_of(const fs::path& folder) {
    std::string name = folder.filename().string();
    name.insert(name.begin(), '.');  // not "." + name: GCC 12 warns of an overlap that cannot be
    return folder.parent_path() / (name + ".infofile-export");
}

void replace_folder(const fs::path& folder, const std::function<void(const fs::path&)>& write) {
    std::error_code ec;
    const auto status = fs::symlink_status(folder, ec);
    if (!ec && fs::exists(status)) {
        if (!fs::is_directory(status) || !fs::exists(mark_of(folder)))
            throw ui::Exception(folder.string() + " exists and is not an earlier export's folder: nothing there was changed");
    }
    const fs::path part = folder.string() + ".part";
    fs::remove_all(part);
    try {
        write(part);
    } catch (...) {
        fs::remove_all(part, ec);
        throw;
    }
    fs::remove_all(folder);
    fs::rename(part, folder);
    write_file(mark_of(folder), "written by infofile-brochure export\n");
}

// The kit: the folder this tool runs from, where the players and what they
// carry are, or INFOFILE_KIT's (tests, a kit unpacked elsewhere).
fs::path own_folder() {
    std::error_code ec;
    if (const char* kit = std::getenv("INFOFILE_KIT"); kit && *kit) return fs::absolute(kit, ec);
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) throw ui::Exception("cannot tell which folder the brochure tool is in");
    return self.parent_path();
}

const ExportTarget* native_target(std::string_view name) {
    for (const ExportTarget& t : export_targets())
        if (name == t.name) return &t;
    return nullptr;
}

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "infofile-brochure: " << problem << "\n"
              << "usage: infofile-brochure export DIR --out FOLDER --targets TARGET[,TARGET...] [--drawn PICTURES]\n"
              << "       targets in this build:";
    for (const Target& t : kTargets) std::cerr << " " << t.name;
    for (const ExportTarget& t : export_targets()) std::cerr << " " << t.name;
    std::cerr << "\n";
    std::exit(2);
}

}  // namespace

int export_command(int argc, char** argv, int first, const ExportTools& tools) {
    fs::path dir, out, drawn;
    std::vector<std::string> names;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out") out = value();
        else if (a == "--drawn") drawn = value();
        else if (a == "--targets") {
            std::stringstream list(value());
            for (std::string t; std::getline(list, t, ',');)
                if (!t.empty()) names.push_back(t);
        } else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (dir.empty()) dir = a;
        else usage("one brochure folder at a time");
    }
    if (dir.empty()) usage("which brochure folder?");
    if (out.empty()) usage("export needs --out FOLDER");
    // Without --targets, every target this build has.
    if (names.empty()) {
        for (const Target& t : kTargets) names.push_back(t.name);
        for (const ExportTarget& t : export_targets()) names.push_back(t.name);
    }
    std::vector<const Target*> chosen;
    std::vector<const ExportTarget*> native;
    for (const std::string& n : names) {
        const Target* found = nullptr;
        for (const Target& t : kTargets)
            if (n == t.name) found = &t;
        const ExportTarget* player = native_target(n);
        if (!found && !player) {
            std::string have;
            for (const Target& t : kTargets) have += std::string(have.empty() ? "" : ", ") + t.name;
            for (const ExportTarget& t : export_targets()) have += std::string(have.empty() ? "" : ", ") + t.name;
            std::cerr << "infofile-brochure: export target '" << n << "' is not in this build (it has: " << have << ")\n";
            return 2;
        }
        if (found && std::find(chosen.begin(), chosen.end(), found) == chosen.end()) chosen.push_back(found);
        if (player && std::find(native.begin(), native.end(), player) == native.end()) native.push_back(player);
    }

    Export e;
    e.dir = dir;
    e.out = out;
    e.tools = &tools;
    if (drawn.empty()) drawn = tools.drawn(dir);
    e.built = build(dir, tools.skeleton, drawn);
    for (const Problem& p : e.built.problems) std::cerr << format(p) << "\n";
    if (!e.built.problems.empty()) return 1;
    // The check allows only plain names as ids; a folder name is made of it.
    if (!plain_name(e.built.manifest.id, false)) throw ui::Exception("the brochure's id is not a plain name");
    fs::create_directories(out);
    if (!native.empty()) {
        ExportInput in;
        in.dir = dir;
        in.drawn = drawn;
        std::optional<std::string> pack = make_pack(dir, tools.skeleton, drawn, &in.manifest);
        if (!pack) return 1;
        in.pack = std::move(*pack);
        in.kit = own_folder();
        for (const ExportTarget* target : native) {
            const std::string name = in.manifest.id + "-" + target->name;
            replace_folder(out / name, [&](const fs::path& part) {
                fs::create_directory(part);
                target->write(in, part);
            });
            if (target->finish) target->finish(in, out, name);
            std::cout << "wrote " << (out / name).string() << std::endl;
        }
    }
    for (const Target* t : chosen) {
        const fs::path folder = out / (e.built.manifest.id + t->folder_suffix);
        replace_folder(folder, [&](const fs::path& part) { t->write(e, part); });
        std::cout << "wrote " << folder.string() << std::endl;
    }
    return 0;
}

const std::vector<ExportTarget>& export_targets() {
    static const std::vector<ExportTarget> targets = {
        {"linux-x64", write_linux_x64, finish_linux_x64},
        {"linux-deb", write_linux_deb, nullptr},
        {"windows-x64", write_windows_x64, finish_windows_x64},
        {"windows-x86", write_windows_x86, finish_windows_x86},
    };
    return targets;
}

}  // namespace brochure
