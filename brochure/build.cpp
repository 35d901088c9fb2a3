/*
 * Turns a brochure folder into the resource the window loads: the manifest is read first, each
 * section's page becomes a list of TLabel objects, pictures and music are checked, and the
 * layout's placeholders are then replaced with the results. Problems gather in one list instead of
 * stopping the work at the first, and the resource is put together only if that list is still
 * empty. The order matters at the end: pages and picture names must be complete before Filler
 * copies them in, and stray patches are looked for before that, while placeholders can still be
 * recognised. The public entry point sorts the problems whichever way the work ended.
 */
#include "brochure/build.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <tuple>

#include "brochure/checks.h"
#include "brochure/folder.h"
#include "brochure/layout.h"
#include "brochure/page_text.h"
#include "ui/exception.h"

namespace brochure {

namespace {

// A page of placed lines: the labels the window resource would hold.
struct PlacedPage {
    // Runs parallel to labels: entry i of both comes from the same accepted label, which
    // build_folder relies on to find the position of a label whose name is taken.
    std::vector<Line> lines;
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
};

// Checks strictly, and as much as possible in one pass. Where the rest of a label makes no sense
// without the faulty part, the loop goes straight on to the next label; elsewhere ok turns false
// and checking continues, so several mistakes in one label are all reported. A label with any
// problem enters neither list.
PlacedPage read_placed_page(const JsonValue& root, const std::string& file, std::vector<Problem>& problems) {
    PlacedPage page;
    auto problem = [&](Position at, const std::string& m) { problems.push_back({file, at, m}); };
    if (!root.is_array()) {
        problem(root.at, "a page of placed lines is a list of labels");
        return page;
    }
    for (const JsonValue& entry : root.items) {
        if (!entry.is_object()) {
            problem(entry.at, "a label is an object with \"class\" and \"properties\"");
            continue;
        }
        bool ok = true;
        // members and keys_at share their index, so an unknown entry is reported at its key and
        // not at its value.
        for (std::size_t i = 0; i < entry.members.size(); ++i) {
            const std::string& key = entry.members[i].first;
            if (key != "name" && key != "class" && key != "properties") {
                problem(entry.keys_at[i], "unknown entry '" + key + "'");
                ok = false;
            }
        }
        const JsonValue* cls = entry.find("class");
        if (!cls || !cls->is_string()) {
            problem(entry.at, "no \"class\"");
            continue;
        }
        if (cls->text != "TLabel") {
            problem(cls->at, "unknown control '" + cls->text + "': a page holds text lines (TLabel)");
            continue;
        }
        // A name may be left out, as build_folder then makes one up; one that is given must be a
        // string and not empty.
        if (const JsonValue* name = entry.find("name"); name && (!name->is_string() || name->text.empty())) {
            problem(name->at, "\"name\" must be a string");
            ok = false;
        }
        Line line;
        // Stands until a Caption gives a closer position.
        line.at = entry.at;
        const JsonValue* props = entry.find("properties");
        if (!props || !props->is_object()) {
            problem(props ? props->at : entry.at, "a label needs \"properties\"");
            continue;
        }
        bool has_left = false, has_top = false;
        for (std::size_t i = 0; i < props->members.size(); ++i) {
            const std::string& key = props->members[i].first;
            const JsonValue& v = props->members[i].second;
            const Position at = props->keys_at[i];
            // Accepts the signed 16-bit range: 32767 passes, 32768 does not. The result feeds
            // has_left and has_top, so a value that is refused counts as not given.
            auto integer = [&](int& out) {
                if (v.kind != JsonValue::Kind::Integer || v.integer < -32768 || v.integer > 32767) {
                    problem(v.at, "'" + key + "' expects a whole number of pixels");
                    ok = false;
                    return false;
                }
                out = static_cast<int>(v.integer);
                return true;
            };
            if (key == "Left") {
                has_left = integer(line.left);
            } else if (key == "Top") {
                has_top = integer(line.top);
            } else if (key == "Caption") {
                if (!v.is_string()) {
                    problem(v.at, "'Caption' expects a string");
                    ok = false;
                } else {
                    line.text = v.text;
                    // One column past the start of the value, which is its opening quote, so that
                    // the position is that of the text's first character.
                    line.at = {v.at.line, v.at.column + 1};
                }
            } else if (key == "Transparent" || key == "AutoSize") {
                // Leaving the property out is accepted too; only a value other than true is a
                // problem.
                if (v.kind != JsonValue::Kind::Boolean || !v.boolean) {
                    problem(v.at, "a page's line is always '" + key + "': true");
                    ok = false;
                }
            } else if (key == "Font") {
                if (!v.is_object()) {
                    problem(v.at, "'Font' expects an object");
                    ok = false;
                    continue;
                }
                for (std::size_t k = 0; k < v.members.size(); ++k) {
                    const auto& [fkey, fv] = v.members[k];
                    if (fkey != "Style") {
                        problem(v.keys_at[k], "unknown property 'Font." + fkey + "': a page's lines use the window font, bold, italic or underlined");
                        ok = false;
                        continue;
                    }
                    if (!fv.is_array()) {
                        problem(fv.at, "'Font.Style' expects a list");
                        ok = false;
                        continue;
                    }
                    // Each mark sets its own bit, so their order is free and a repeated mark
                    // changes nothing.
                    for (const JsonValue& s : fv.items) {
                        if (s.is_string() && s.text == "fsBold") line.style |= kBold;
                        else if (s.is_string() && s.text == "fsItalic") line.style |= kItalic;
                        else if (s.is_string() && s.text == "fsUnderline") line.style |= kUnderline;
                        else {
                            problem(s.at, "unknown mark " + (s.is_string() ? "'" + s.text + "'" : std::string("(not a string)")) +
                                              ": fsBold, fsItalic or fsUnderline");
                            ok = false;
                        }
                    }
                }
            } else {
                problem(at, "unknown property '" + key + "'");
                ok = false;
            }
        }
        if (!has_left || !has_top) {
            problem(entry.at, "a label needs its \"Left\" and \"Top\"");
            ok = false;
        }
        if (!ok) continue;
        // The page gives only the corner of a line, so its size is measured here. This has to wait
        // until all properties are read, because Font may come after Caption and the style affects
        // the measure.
        line.width = text_width(line.text, line.style);
        line.height = line_height(line.style);
        page.lines.push_back(line);
        // The label is kept as it was written, with its own properties; build_folder only adds a
        // missing name and puts the entries in order.
        page.labels.push_back(to_json(entry));
    }
    return page;
}

// Gives a line laid out from a text page the same shape as a label from a placed page. The object
// keeps the order of insertion, so name, class and properties must be set in this sequence.
nlohmann::ordered_json label_for(const Line& l, const std::string& name) {
    nlohmann::ordered_json props = nlohmann::ordered_json::object();
    props["Left"] = l.left;
    props["Top"] = l.top;
    props["Caption"] = l.text;
    props["Transparent"] = true;
    if (!l.link.empty()) {
        // Opened as the logo's address is; the hint shows where it leads.
        props["Cursor"] = "crHandPoint";
        props["Hint"] = l.link;
        props["ShowHint"] = true;
        props["OnClick"] = "PageLinkClick";
    }
    // A plain line gets no Font at all, rather than one with an empty Style list.
    if (l.style) {
        auto styles = nlohmann::ordered_json::array();
        if (l.style & kBold) styles.push_back("fsBold");
        if (l.style & kItalic) styles.push_back("fsItalic");
        if (l.style & kUnderline) styles.push_back("fsUnderline");
        // The JSON library reads a list of pairs that start with a string as an object, so a bold
        // line gets {"Style": ["fsBold"]}.
        props["Font"] = {{"Style", styles}};
    }
    nlohmann::ordered_json label = nlohmann::ordered_json::object();
    label["name"] = name;
    label["class"] = "TLabel";
    label["properties"] = props;
    return label;
}

// Replaces every {"brochure": "key"} in the layout with the brochure's value.
struct Filler {
    // All three members are references, so a Filler must not outlive what it was made from;
    // build_folder uses it as a temporary within one statement.
    const Manifest& m;
    const std::array<nlohmann::ordered_json, 4>& pages;
    const std::map<std::string, std::string>& picture_names;

    // Swaps red and blue and leaves green in place: 0xF09030 becomes 0x003090F0, or 3182832 in
    // decimal.
    static std::int64_t tcolor(std::uint32_t rgb) {
        // The window's colours are 0x00BBGGRR.
        return static_cast<std::int64_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }

    // Finds what a placeholder's key stands for. A colour or picture that is missing from its map
    // falls through to the throw at the end, just as an unknown key does, so no placeholder can
    // quietly remain in the resource.
    nlohmann::ordered_json value(const std::string& key) const {
        if (key == "title") return m.title;
        if (key == "credits_hint") return m.credits_hint;
        if (key == "web_address") return m.web_address;
        if (key.starts_with("colours.")) {
            auto it = m.colours.find(key.substr(8));
            if (it != m.colours.end()) return tcolor(it->second);
        }
        if (key.starts_with("pictures.")) {
            auto it = picture_names.find(key.substr(9));
            if (it != picture_names.end()) return it->second;
        }
        // For "sections.2.hint", key[9] is '2', key[10] is the dot and the rest from 11 on is
        // "hint". Asking for more than 11 characters keeps those indexes in range and makes sure
        // something follows the dot.
        if (key.starts_with("sections.") && key.size() > 11 && key[9] >= '0' && key[9] <= '3' && key[10] == '.') {
            const int i = key[9] - '0';
            const std::string what = key.substr(11);
            if (what == "hint") return m.sections[i].hint;
            if (what == "page") return pages[i];
        }
        throw ui::Exception("the window's layout asks for '" + key + "', which no brochure has");
    }

    // Walks the layout and changes it in place. Only an object whose single member is "brochure"
    // with a string value is a placeholder; an object with further members is walked like any
    // other.
    void fill(nlohmann::ordered_json& j) const {
        if (j.is_object()) {
            if (j.size() == 1 && j.contains("brochure") && j["brochure"].is_string()) {
                j = value(j["brochure"].get<std::string>());
                // The value just put in is not walked, so text or labels from the brochure are
                // never taken for placeholders themselves.
                return;
            }
            for (auto& [k, v] : j.items()) fill(v);
        } else if (j.is_array()) {
            for (auto& v : j) fill(v);
        }
    }
};

// The layout's band patches: panels in a strip colour lying on the
// background, which even out the band's edge beside the buttons. On a
// background of the organizer's own there is no band for them to meet,
// and they would sit on it as stray rectangles: a patch stays only where
// the background beneath it is (nearly) a strip colour.
// How far, in any channel of the mean colour, a patch may be from the
// background beneath it.
constexpr int kPatchTolerance = 24;

// Works on each list of children that includes the background picture: the mean colour under every
// strip-coloured panel there is compared with the strip colours. A panel's Left and Top are used
// directly as pixel coordinates of the background, with no offset added. Must run before Filler,
// since both the background and the panels are recognised by their placeholders.
void hide_stray_patches(nlohmann::ordered_json& layout, const ui::Pixels& background, const Manifest& m) {
    auto is_background = [](const nlohmann::ordered_json& c) {
        return c.is_object() && c.contains("properties") && c["properties"].contains("Picture") &&
               c["properties"]["Picture"] == nlohmann::ordered_json{{"brochure", "pictures.background"}};
    };
    // A std::function, because the lambda has to call itself for nested controls.
    std::function<void(nlohmann::ordered_json&)> walk = [&](nlohmann::ordered_json& j) {
        if (j.is_array()) {
            for (auto& v : j) walk(v);
            return;
        }
        if (!j.is_object()) return;
        if (j.contains("children") && j["children"].is_array() &&
            std::any_of(j["children"].begin(), j["children"].end(), is_background)) {
            for (auto& c : j["children"]) {
                if (!c.is_object() || c.value("class", "") != "TPanel" || !c.contains("properties")) continue;
                auto& p = c["properties"];
                if (!p.contains("Color") || !p["Color"].is_object() || !p["Color"].contains("brochure")) continue;
                const std::string key = p["Color"]["brochure"].get<std::string>();
                // A panel with a fixed colour, or with a colour the manifest lacks, is left as the
                // layout has it.
                if (!key.starts_with("colours.") || !m.colours.count(key.substr(8))) continue;
                // Clips the patch to the picture: with Left -10 and Width 30, columns 0 to 19 are
                // read.
                const int x0 = std::max(0, p.value("Left", 0)), y0 = std::max(0, p.value("Top", 0));
                const int x1 = std::min(background.width, p.value("Left", 0) + p.value("Width", 0));
                const int y1 = std::min(background.height, p.value("Top", 0) + p.value("Height", 0));
                // Totals for red, green and blue, in that order, as the shift goes 16, 8, 0; alpha
                // is ignored. Even a patch over the whole 800 x 600 background adds up to at most
                // 122,400,000 per channel, which fits a 32-bit long.
                long sum[3] = {0, 0, 0}, n = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x, ++n)
                        for (int k = 0; k < 3; ++k) sum[k] += (background.at(x, y) >> (16 - 8 * k)) & 0xFF;
                // A patch without area, or wholly outside the picture, has no mean; going on would
                // divide by zero.
                if (n == 0) continue;
                // The band is drawn in both strip colours (the rim in the
                // inactive one): a patch of either lies on it if the
                // background there has one of them.
                int far = 255;
                // The distance to a strip colour is its largest channel difference, and the nearer
                // of the two colours counts. A mean of (240, 144, 48) against (230, 140, 90)
                // differs by 10, 4 and 42, so d is 42 and the patch goes unless the other colour
                // is within 24.
                for (const char* band : {"strip", "strip_inactive"}) {
                    const auto it = m.colours.find(band);
                    if (it == m.colours.end()) continue;
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(static_cast<int>(sum[k] / n) - static_cast<int>((it->second >> (16 - 8 * k)) & 0xFF)));
                    far = std::min(far, d);
                }
                // A distance of exactly 24 still stays. Visible is only ever set to false here, so
                // a patch that stays keeps whatever the layout says.
                if (far > kPatchTolerance) p["Visible"] = false;
            }
        }
        for (auto& [k, v] : j.items()) walk(v);
    };
    walk(layout);
}

// The page controls of the layout, in the manifest's section order.
constexpr const char* kPageControls[4] = {"LocalizacionScrollBox", "QueTraerScrollBox", "ProgramaScrollBox", "ConcursosScrollBox"};

// Does the work of build, leaving the problems in the order they were found. The skeleton is the
// layout's JSON text with its placeholders; drawn is the folder of pictures made by the art tool,
// and may be empty. A result with problems has its resource left unset.
Built build_folder(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn) {
    Built b;
    const std::string manifest_file = (dir / "brochure.json").string();
    std::string text, error;
    // Nothing else can be checked without the manifest, so this is the one unreadable file that
    // ends the work at once.
    if (!read_inside(dir, "brochure.json", kMaxManifestBytes, text, error)) {
        b.problems.push_back({manifest_file, {1, 1}, "the manifest is " + error});
        return b;
    }
    // Whatever problems this adds, the work goes on with what could be read, so that pages and
    // pictures are checked in the same run.
    b.manifest = read_manifest(text, manifest_file, b.problems);
    const Manifest& m = b.manifest;

    // Pages.
    std::array<nlohmann::ordered_json, 4> pages;
    // Shared by all pages, since their labels end up in the same window: a name used on one page
    // is refused in a later placed page.
    std::set<std::string> names;
    for (std::size_t i = 0; i < 4 + m.extra_sections.size(); ++i) {
        // Pages past the fourth are only checked: the count is a problem already.
        nlohmann::ordered_json extra_page;
        // An extra page writes to throwaway variables, so the same checks run on it without
        // touching the four real results.
        nlohmann::ordered_json& page = i < 4 ? pages[i] : extra_page;
        int extra_height = 0;
        int& page_height = i < 4 ? b.page_heights[i] : extra_height;
        // Extra pages borrow the fourth control's name, which keeps the index within the array.
        const char* const control = kPageControls[std::min<std::size_t>(i, 3)];
        page = nlohmann::ordered_json::array();
        const Section& s = i < 4 ? m.sections[i] : m.extra_sections[i - 4];
        // A section without a page keeps the empty list set just above.
        if (s.page.empty()) continue;
        const std::filesystem::path path = dir / s.page;
        const std::string file = path.lexically_normal().string();
        std::string page_text;
        if (!read_inside(dir, s.page, kMaxPageBytes, page_text, error)) {
            b.problems.push_back({manifest_file, s.page_at, "page '" + s.page + "': " + error});
            continue;
        }
        const std::string ext = path.extension().string();
        if (ext == ".json") {
            JsonValue root;
            try {
                root = parse_json(page_text);
            } catch (const JsonError& e) {
                b.problems.push_back({file, e.at, e.message});
                continue;
            }
            PlacedPage placed = read_placed_page(root, file, b.problems);
            page_height = check_lines(placed.lines, file, b.problems);
            // Counts from 1, so the line that belongs to a label is lines[n - 1].
            int n = 0;
            for (auto& label : placed.labels) {
                ++n;
                // Named by its place in the page: the third label of the Programa page becomes
                // ProgramaScrollBoxLine3.
                if (!label.contains("name")) label["name"] = std::string(control) + "Line" + std::to_string(n);
                const std::string name = label["name"].get<std::string>();
                if (!names.insert(name).second)
                    b.problems.push_back({file, placed.lines[n - 1].at, "the name '" + name + "' is used twice"});
                label.erase("class");  // put back first, in the order the loader reads
                nlohmann::ordered_json ordered = {{"name", name}, {"class", "TLabel"}};
                ordered["properties"] = label["properties"];
                label = ordered;
            }
            page = std::move(placed.labels);
        } else if (ext == ".txt") {
            // Remembered so that only this page's own problems keep its labels from being built,
            // not those found earlier in other files.
            const std::size_t problems_before = b.problems.size();
            const std::vector<Paragraph> paragraphs = read_page_text(page_text, file, b.problems);
            // Laid out at full width first, as whether a scroll bar is needed is known only from
            // the resulting height. A bottom equal to kPageHeight still fits; anything greater
            // means wrapping again in the narrower space.
            std::vector<Line> lines = lay_out(paragraphs, kPageWidth - 2 * kMargin);
            int bottom = 0;
            for (const Line& l : lines) bottom = std::max(bottom, l.top + l.height);
            // Too long for the frame: laid out again, left of the scroll bar.
            if (bottom > kPageHeight) lines = lay_out(paragraphs, kPageWidth - kScrollBarWidth - 2 * kMargin);
            page_height = check_lines(lines, file, b.problems);
            // A page with a problem is never built: its labels would only cost time.
            if (b.problems.size() > problems_before) continue;
            int n = 0;
            for (const Line& l : lines) {
                const std::string name = std::string(control) + "Line" + std::to_string(++n);
                // Recorded so that a placed page read later cannot take a name made up here.
                names.insert(name);
                page.push_back(label_for(l, name));
            }
        } else {
            b.problems.push_back({manifest_file, s.page_at, "page '" + s.page + "': a page is a .txt (text) or a .json (placed lines)"});
        }
    }

    // Section titles go on the buttons the art tool draws, and the hints
    // show in the window font.
    for (int i = 0; i < 4; ++i) {
        check_characters(m.sections[i].title, 0, m.sections[i].title_at, manifest_file, b.problems);
        check_characters(m.sections[i].hint, 0, m.sections[i].hint_at, manifest_file, b.problems);
    }
    check_characters(m.credits_hint, 0, m.credits_hint_at, manifest_file, b.problems);
    check_characters(m.web_address, 0, m.web_address_at, manifest_file, b.problems);

    // Pictures: the brochure's own where given, else the drawn ones.
    std::map<std::string, std::string> picture_names;
    // Starts with the names of the program's own files, so a brochure picture called quit.png is
    // refused instead of clashing with the built-in one.
    std::set<std::string> embedded{"InfofileForm.json", "quit.png"};
    ui::Pixels background_pixels;
    for (const PictureKind& kind : picture_kinds()) {
        std::filesystem::path path;
        std::string shown, bytes;
        std::string file = manifest_file;
        Position at{1, 1};
        bool read = false;
        if (auto it = m.pictures.find(kind.name); it != m.pictures.end()) {
            shown = it->second;
            // Needs a position for each picture in the manifest: at() throws if pictures_at lacks
            // the key, and nothing here catches it.
            at = m.pictures_at.at(kind.name);
            read = read_picture(dir, it->second, true, bytes, path, error);
        } else if (!drawn.empty()) {
            shown = (drawn / (std::string(kind.name) + ".png")).string();
            read = read_picture(drawn, std::string(kind.name) + ".png", false, bytes, path, error);
        } else {
            b.problems.push_back({manifest_file, {1, 1}, std::string("no picture \"") + kind.name +
                                                             "\", and the art tool did not draw one"});
            continue;
        }
        if (!read) {
            b.problems.push_back({file, at, "picture '" + shown + "': " + error});
            continue;
        }
        // Named as written: the build embeds the file under that name,
        // wherever a link inside the folder leads.
        const std::filesystem::path written(shown);
        ui::Pixels pixels;
        // Only the background's pixels are wanted afterwards, for the contrast check and for the
        // patches; the other kinds pass null.
        const bool background = std::string(kind.name) == "background";
        if (!check_picture(bytes, written.extension().string(), shown, kind, file, at, b.problems, background ? &pixels : nullptr))
            continue;
        if (background) {
            check_page_contrast(pixels, shown, file, at, b.problems);
            // Moved only after the contrast check has read them, as pixels is empty from here on.
            background_pixels = std::move(pixels);
        }
        std::string name = written.filename().string();
        // Files are told apart by name alone, without their folder: a/logo.png and b/logo.png
        // clash, even when they are different pictures.
        if (!embedded.insert(name).second) {
            b.problems.push_back({file, at, "picture '" + shown + "': another file of the program has the name '" + name + "'"});
            continue;
        }
        // Two maps for two users: Filler looks up the embedded name by picture kind, while the
        // caller gets the file's path by embedded name.
        picture_names[kind.name] = name;
        b.pictures[name] = path;
    }
    if (!m.music.empty()) {
        std::string bytes;
        if (!read_inside(dir, m.music, kMaxMusicBytes, bytes, error))
            b.problems.push_back({manifest_file, m.music_at, "music '" + m.music + "': " + error});
        else
            check_music(bytes, m.music, manifest_file, m.music_at, b.problems);
    }

    if (!b.problems.empty()) return b;

    nlohmann::ordered_json layout;
    try {
        layout = nlohmann::ordered_json::parse(skeleton);
        // Patch coordinates match the picture only at this exact size; with any other background
        // the patches stay as the layout has them.
        if (background_pixels.width == 800 && background_pixels.height == 600)
            hide_stray_patches(layout, background_pixels, m);
        Filler{m, pages, picture_names}.fill(layout);
    } catch (const std::exception& e) {
        // Covers a layout that does not parse as well as a placeholder with no value. Neither has
        // a place in the brochure's own files, so the problem is put at the start of the layout.
        b.problems.push_back({"window/resource/InfofileForm.json", {1, 1}, e.what()});
        return b;
    }
    nlohmann::ordered_json resource = nlohmann::ordered_json::object();
    // Gives the colour as a decimal string, "3182832" for 0xF09030. This is outside the try block,
    // so strip, strip_inactive and highlight must all be in the manifest's colours or at() throws
    // to the caller.
    auto colour_setting = [&](const char* name) { return std::to_string(Filler::tcolor(m.colours.at(name))); };
    resource["settings"] = {{"WebAddress", m.web_address},
                            {"StripColor", colour_setting("strip")},
                            {"StripInactiveColor", colour_setting("strip_inactive")},
                            {"HighlightColor", colour_setting("highlight")}};
    // Added after settings, so that settings comes first and the layout's own entries follow in
    // their order.
    for (auto& [k, v] : layout.items()) resource[k] = v;
    b.resource = std::move(resource);
    return b;
}

}  // namespace

// Kept apart from build_folder so that its early returns are sorted too. Problems at the same
// position stay in the order they were found, because the sort is stable.
Built build(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn) {
    Built b = build_folder(dir, skeleton, drawn);
    // In reading order, whatever order the checks found them in.
    std::stable_sort(b.problems.begin(), b.problems.end(), [](const Problem& x, const Problem& y) {
        return std::tie(x.file, x.at.line, x.at.column) < std::tie(y.file, y.at.line, y.at.column);
    });
    return b;
}

}  // namespace brochure
