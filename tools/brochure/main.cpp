// infofile-brochure: starts, checks, builds and previews a brochure folder.
//
//   infofile-brochure new DIR [--id ID] [--name NAME]
//       a whole brochure folder at DIR (new, or an empty folder) from the
//       kit's example, its id made of DIR's name (or ID), its name NAME
//       (tools/brochure/new_command.h)
//   infofile-brochure check DIR [--drawn PICTURES]
//       every problem at once, one a line as file:line:column: message;
//       exit 1 if there is any
//   infofile-brochure build DIR --out FILE [--drawn PICTURES]
//       the check, then the window's resource with the brochure put in
//       (what the program embeds); --drawn is where the art tool drew the
//       pictures the manifest does not name. Without --drawn, check and
//       preview draw those pictures themselves, with the art tool's code
//   infofile-brochure pack DIR --out FILE [--drawn PICTURES]
//       the check, then the brochure pack the player reads (brochure/pack.h)
//   infofile-brochure export DIR --out OUT [--targets T,...] [--drawn PICTURES]
//       the check, then each target's folder OUT/<id>-<target>/ and what
//       is made of it: from the players beside this tool for the native
//       targets, the window as a static web page for "web"; without
//       --targets, every target this build has (tools/brochure/export.h)
//   infofile-brochure preview DIR [--out FOLDER] [--drawn PICTURES] [--watch]
//       every page, and a page longer than its frame at each screenful, as
//       PNGs, plus contact-sheet.png with all of them; --watch writes them
//       again whenever a file of the brochure changes. FOLDER (default
//       ./preview) must be new, empty, or hold only an earlier preview's
//       pictures (listed in its .infofile-preview); otherwise nothing there
//       is touched and the preview fails
#include <png.h>

#include <csetjmp>
#include <csignal>
#include <cstdlib>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/art/art.h"
#include "brochure/brochure.h"
#include "tools/brochure/export.h"
#include "tools/brochure/new_command.h"
#include "tools/brochure/pack_command.h"
#include "ui/exception.h"
#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

bool brochure_tool_lookup(std::string_view name, const unsigned char** data, std::size_t* size);

namespace {

namespace fs = std::filesystem;

volatile std::sig_atomic_t stop_watching = 0;

// The pictures a manifest leaves out, drawn into a folder of the tool's own
// and drawn again only when the manifest changes (drawing takes seconds,
// a preview a fraction of one). The folder goes when the tool ends.
class DrawnPictures {
public:
    DrawnPictures() = default;
    DrawnPictures(const DrawnPictures&) = delete;
    DrawnPictures& operator=(const DrawnPictures&) = delete;
    ~DrawnPictures() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    // Where the left-out pictures of the brochure in `folder` are; empty if
    // it leaves none out, or its manifest cannot be read (the check says why).
    fs::path for_brochure(const fs::path& folder) {
        std::string text, error;
        if (!brochure::read_inside(folder, "brochure.json", brochure::kMaxManifestBytes, text, error)) return {};
        if (text == drawn_from_) return dir_;
        std::vector<brochure::Problem> ignored;
        const brochure::Manifest m = brochure::read_manifest(text, "brochure.json", ignored);
        std::vector<std::string> kinds;
        for (const std::string& kind : art::brochure_kinds())
            if (!m.pictures.count(kind)) kinds.push_back(kind);
        if (kinds.empty()) return {};
        if (dir_.empty()) {
            std::string pattern = (fs::temp_directory_path() / "infofile-drawn.XXXXXX").string();
            if (!::mkdtemp(pattern.data())) throw ui::Exception("cannot make a folder for the drawn pictures in " + fs::temp_directory_path().string());
            dir_ = pattern;
        }
        ui::Pixels own;
        art::Image beneath;
        if (brochure::read_own_background(folder, m, own)) beneath = art::rgb_picture(own.argb.data(), own.width, own.height);
        art::draw_brochure(text, dir_, kinds, beneath.w ? &beneath : nullptr);
        drawn_from_ = text;
        return dir_;
    }

private:
    fs::path dir_;
    std::string drawn_from_;
};

std::string_view embedded(std::string_view name) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!brochure_tool_lookup(name, &data, &size)) throw ui::Exception(std::string(name) + " is not in the tool");
    return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "infofile-brochure: " << problem << "\n"
              << "usage: infofile-brochure new DIR [--id ID] [--name NAME]\n"
              << "       infofile-brochure check DIR [--drawn PICTURES]\n"
              << "       infofile-brochure build DIR --out FILE [--drawn PICTURES]\n"
              << "       infofile-brochure pack DIR --out FILE [--drawn PICTURES]\n"
              << "       infofile-brochure export DIR --out OUT [--targets T,...] [--drawn PICTURES]\n"
              << "       infofile-brochure preview DIR [--out FOLDER] [--drawn PICTURES] [--watch]\n";
    std::exit(2);
}

bool report(const brochure::Built& b) {
    for (const brochure::Problem& p : b.problems) std::cerr << brochure::format(p) << "\n";
    return b.problems.empty();
}

// Written under another name and renamed over the picture: a link planted
// where a picture goes is replaced, never written through.
void write_png(const fs::path& target, const ui::Pixels& px) {
    const fs::path file = target.string() + ".part";
    std::error_code ec;
    fs::remove(file, ec);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(px.width) * 3);
    FILE* f = std::fopen(file.c_str(), "wbx");
    if (!f) throw ui::Exception("cannot write " + file.string());
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw ui::Exception("cannot write " + file.string());
    }
    png_init_io(png, f);
    // Speed over size: an author waits for these, and throws them away.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(px.width), static_cast<png_uint_32>(px.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < px.height; ++y) {
        for (int x = 0; x < px.width; ++x) {
            const std::uint32_t c = px.at(x, y);
            row[static_cast<std::size_t>(x) * 3] = static_cast<std::uint8_t>(c >> 16);
            row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<std::uint8_t>(c >> 8);
            row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<std::uint8_t>(c);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) throw ui::Exception("cannot write " + file.string());
    fs::rename(file, target);
}

// The preview writes only into a folder of its own: a new or empty one, or
// one holding nothing but what an earlier preview wrote, as the list it
// left there says. Anything else there is someone's, and stays as it was.
const char* const kWrittenList = ".infofile-preview";

bool own_picture_name(const std::string& name) {
    if (name.size() < 5 || !name.ends_with(".png")) return false;
    return std::all_of(name.begin(), name.end() - 4, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-'; });
}

// The pictures an earlier preview wrote into `out`; throws if `out` holds
// anything else.
std::set<std::string> claim_folder(const fs::path& out) {
    std::set<std::string> listed;
    std::error_code ec;
    const auto status = fs::symlink_status(out, ec);
    if (ec || !fs::exists(status)) {
        fs::create_directories(out);
        return listed;
    }
    if (!fs::is_directory(status))
        throw ui::Exception(out.string() + " is not a folder: the preview needs a new or empty folder of its own");
    std::string text, error;
    if (brochure::read_limited(out / kWrittenList, 1024 * 1024, text, error)) {
        std::istringstream lines(text);
        for (std::string name; std::getline(lines, name);)
            if (own_picture_name(name)) listed.insert(name);
    }
    for (const auto& entry : fs::directory_iterator(out)) {
        const std::string name = entry.path().filename().string();
        // What a preview stopped halfway leaves is its own too.
        const std::string whole = name.ends_with(".part") ? name.substr(0, name.size() - 5) : name;
        const bool ours = whole == kWrittenList || (listed.count(whole) && entry.is_regular_file(ec) && !entry.is_symlink(ec));
        if (!ours)
            throw ui::Exception(out.string() + " holds files the preview did not write ('" + name +
                                "'): give it a new or empty folder, nothing there was changed");
    }
    return listed;
}

void write_list(const fs::path& out, const std::set<std::string>& names) {
    const fs::path part = out / (std::string(kWrittenList) + ".part");
    {
        std::ofstream f(part, std::ios::binary | std::ios::trunc);
        for (const std::string& name : names) f << name << "\n";
        if (!f) throw ui::Exception("cannot write " + part.string());
    }
    fs::rename(part, out / kWrittenList);
}

// What the last preview wrote, so that watching rewrites only the pictures
// a change touched: writing is most of a preview's time.
using Written = std::map<std::string, ui::Pixels>;

bool same(const ui::Pixels& a, const ui::Pixels& b) {
    return a.width == b.width && a.height == b.height &&
           std::equal(a.argb.begin(), a.argb.end(), b.argb.begin(), b.argb.end());
}

// Every page as the window shows it, and the contact sheet. Returns the number of pictures.
int preview(const brochure::Built& b, const fs::path& out, Written& written) {
    // Claimed afresh each time: a file put there while watching is as
    // much someone else's as one that was there first.
    const std::set<std::string> earlier = claim_folder(out);
    std::set<std::string> claimed = earlier;
    Written now;
    auto put = [&](const std::string& name, ui::Pixels px) {
        // Listed before it is written, so a preview stopped halfway still
        // knows its own pictures next time.
        if (claimed.insert(name + ".png").second) write_list(out, claimed);
        auto it = written.find(name);
        if (it == written.end() || !same(it->second, px) || !fs::exists(out / (name + ".png")))
            write_png(out / (name + ".png"), px);
        now[name] = std::move(px);
    };
    std::map<std::string, std::string> bytes;
    for (const auto& [name, path] : b.pictures) {
        std::string data, error;
        if (!brochure::read_limited(path, brochure::kMaxPictureBytes, data, error)) throw ui::Exception(path.string() + ": " + error);
        bytes[name] = std::move(data);
    }
    bytes["quit.png"] = std::string(embedded("quit.png"));
    const std::string resource = b.resource.dump();
    ui::AssetLookup lookup = [&bytes](std::string_view name, const unsigned char** data, std::size_t* size) {
        auto it = bytes.find(std::string(name));
        if (it == bytes.end()) return false;
        *data = reinterpret_cast<const unsigned char*>(it->second.data());
        *size = it->second.size();
        return true;
    };
    TInfofileForm form(nullptr, resource, lookup);
    ui::NullPlatform platform;
    form.AttachPlatform(&platform);
    form.PaintAll();

    std::vector<std::pair<std::string, ui::Pixels>> shots;
    auto shoot = [&](const std::string& name) {
        form.Update();
        shots.emplace_back(name, form.GetSurface().to_pixels());
        put(name, shots.back().second);
    };
    shoot("0-start");
    using Click = void (TInfofileForm::*)(TInfofileForm::TObject*);
    const std::pair<Click, ui::TFlatScrollBox* TInfofileForm::*> sections[4] = {
        {&TInfofileForm::LocalizacionButtonClick, &TInfofileForm::LocalizacionScrollBox},
        {&TInfofileForm::QueTraerButtonClick, &TInfofileForm::QueTraerScrollBox},
        {&TInfofileForm::ProgramaButtonClick, &TInfofileForm::ProgramaScrollBox},
        {&TInfofileForm::ConcursosButtonClick, &TInfofileForm::ConcursosScrollBox},
    };
    int i = 0;
    for (const auto& [click, page_field] : sections) {
        ++i;
        (form.*click)(nullptr);
        form.AllButtonMouseLeave(nullptr);  // as after the pointer moved away
        ui::TFlatScrollBox* page = form.*page_field;
        const std::string name = std::to_string(i) + "-page";
        shoot(name);
        if (!form.Scrolls(page)) continue;
        // One screenful further each time, until the last line shows.
        ui::TFlatScrollbar* bar = page->ScrollBar();
        const int screenful = (brochure::kPageHeight - 3) / 15;
        const int last = std::min(100, (b.page_heights[i - 1] - brochure::kPageHeight + 14) / 15);
        for (int pos = screenful; pos < last + screenful; pos += screenful) {
            const int p = std::min(pos, last);
            bar->SetPosition(p);
            form.FlatScrollBarScroll(bar, p);
            shoot(name + "-at-" + std::to_string(p));
            if (p == last) break;
        }
        bar->SetPosition(0);
        form.FlatScrollBarScroll(bar, 0);
    }

    // Half size, three across, in the order above.
    const int columns = 3, w = 401, h = 317, gap = 8;
    const int rows = (static_cast<int>(shots.size()) + columns - 1) / columns;
    ui::Pixels sheet;
    sheet.width = columns * w + (columns + 1) * gap;
    sheet.height = rows * h + (rows + 1) * gap;
    sheet.argb.assign(static_cast<std::size_t>(sheet.width) * sheet.height, 0xFF303030u);
    for (std::size_t k = 0; k < shots.size(); ++k) {
        const ui::Pixels& s = shots[k].second;
        const int ox = gap + static_cast<int>(k % columns) * (w + gap), oy = gap + static_cast<int>(k / columns) * (h + gap);
        for (int y = 0; y < h && 2 * y < s.height; ++y)
            for (int x = 0; x < w && 2 * x < s.width; ++x)
                sheet.argb[static_cast<std::size_t>(oy + y) * sheet.width + ox + x] = s.at(2 * x, 2 * y);
    }
    put("contact-sheet", std::move(sheet));
    // Pictures of screenfuls a shorter page no longer has.
    std::set<std::string> names;
    for (const auto& [name, px] : now) names.insert(name + ".png");
    write_list(out, names);
    for (const std::string& name : earlier)
        if (!names.count(name)) fs::remove(out / name);
    written = std::move(now);
    return static_cast<int>(shots.size()) + 1;
}

// What the folder holds: names, sizes and times, to see a save.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> state_of(const fs::path& dir) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> state;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e;
        if (!it->is_regular_file(e)) continue;
        state[it->path().string()] = {it->file_size(e), it->last_write_time(e)};
    }
    return state;
}

struct Options {
    fs::path dir, out, drawn;
    bool watch = false;
};

Options parse(int argc, char** argv, int first) {
    Options o;
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--out") o.out = value();
        else if (a == "--drawn") o.drawn = value();
        else if (a == "--watch") o.watch = true;
        else if (!a.empty() && a[0] == '-') usage("unknown option " + a);
        else if (o.dir.empty()) o.dir = a;
        else usage("one brochure folder at a time");
    }
    if (o.dir.empty()) usage("which brochure folder?");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) usage("what to do?");
    const std::string command = argv[1];
    try {
        if (command == "new") return brochure::new_command(argc, argv, 2, brochure::kit_folder());
        const std::string_view skeleton = embedded("InfofileForm.json");
        DrawnPictures drawing;
        if (command == "export") {
            const brochure::ExportTools tools{skeleton, embedded, [&](const fs::path& dir) { return drawing.for_brochure(dir); }};
            return brochure::export_command(argc, argv, 2, tools);
        }
        const Options o = parse(argc, argv, 2);
        auto drawn = [&] { return o.drawn.empty() ? drawing.for_brochure(o.dir) : o.drawn; };
        if (command == "check") {
            return report(brochure::build(o.dir, skeleton, drawn())) ? 0 : 1;
        }
        if (command == "build") {
            if (o.out.empty()) usage("build needs --out FILE");
            const brochure::Built b = brochure::build(o.dir, skeleton, o.drawn);
            if (!report(b)) return 1;
            // Written whole under another name first, so a build stopped
            // halfway never leaves half a resource.
            const fs::path part = o.out.string() + ".part";
            {
                std::ofstream f(part, std::ios::binary);
                f << b.resource.dump(1) << "\n";
                if (!f) throw ui::Exception("cannot write " + part.string());
            }
            fs::rename(part, o.out);
            return 0;
        }
        if (command == "pack") {
            if (o.out.empty()) usage("pack needs --out FILE");
            return brochure::write_pack(o.dir, skeleton, drawn(), o.out) ? 0 : 1;
        }
        if (command == "preview") {
            const fs::path out = o.out.empty() ? fs::path("preview") : o.out;
            Written written;
            auto once = [&] {
                const auto t0 = std::chrono::steady_clock::now();
                const brochure::Built b = brochure::build(o.dir, skeleton, drawn());
                if (!report(b)) return false;
                const int n = preview(b, out, written);
                const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
                std::cout << "wrote " << n << " pictures to " << out.string() << " in " << ms << " ms" << std::endl;
                return true;
            };
            // Taken before the folder is read, so that a save during the
            // first preview is not mistaken for what was previewed.
            auto state = state_of(o.dir);
            const bool ok = once();
            if (!o.watch) return ok ? 0 : 1;
            std::cout << "watching " << o.dir.string() << " (Ctrl+C to stop)" << std::endl;
            // Ctrl+C ends the watch here, so the drawn pictures' folder goes too.
            std::signal(SIGINT, [](int) { stop_watching = 1; });
            std::signal(SIGTERM, [](int) { stop_watching = 1; });
            while (!stop_watching) {
                // Polled: well inside the 200 ms an author should wait, and
                // the same on every system the tool builds on.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                auto now = state_of(o.dir);
                if (now == state) continue;
                state = std::move(now);
                once();
            }
            return 0;
        }
        usage("unknown command '" + command + "'");
    } catch (const std::exception& e) {
        std::cerr << "infofile-brochure: " << e.what() << "\n";
        return 1;
    }
}
