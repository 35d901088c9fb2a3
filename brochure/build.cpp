#include "brochure/brochure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <queue>
#include <set>
#include <tuple>

#include <libopenmpt/libopenmpt.h>

#include "brochure/pack.h"
#include "ui/codec.h"
#include "ui/exception.h"
#include "brochure/utf8.h"
#include "ui/font.h"

// Contents: reading files, the manifest, pages of placed lines, pages
// written as text and their layout, checking lines against the font and
// the frame, pictures and music, and putting it all into the layout.

namespace brochure {

std::string format(const Problem& p) {
    return p.file + ":" + std::to_string(p.at.line) + ":" + std::to_string(p.at.column) + ": " + p.message;
}

const std::vector<std::string>& colour_names() {
    static const std::vector<std::string> names{"strip", "strip_inactive", "highlight",
                                                "title_text", "title_text_inactive", "frame"};
    return names;
}

const std::vector<PictureKind>& picture_kinds() {
    static const std::vector<PictureKind> kinds{
        {"background", 800, 600, false}, {"buttons", 600, 96, false},   {"credits", 32, 32, false},
        {"icon", 32, 32, false},         {"icon_large", 256, 256, false}, {"link", 56, 24, false},
    };
    return kinds;
}

bool read_limited(const std::filesystem::path& file, std::uintmax_t limit, std::string& out, std::string& error) {
    // Opened first and asked afterwards, so what is checked is what is read;
    // a FIFO would otherwise hold the open until someone writes to it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno == ENOENT || errno == ENOTDIR ? "missing"
                : errno == ELOOP                  ? "a symbolic link"
                                                  : std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "not a file";
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    if (size > limit) {
        error = "is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) + " a brochure's file may have";
        return false;
    }
    // At most one byte past the limit, should the file grow meanwhile.
    out.assign(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == out.size()) {
            if (out.size() > limit) break;
            out.resize(std::min<std::uintmax_t>(limit + 1, out.size() * 2 + 1));
        }
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("unreadable: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    if (out.size() > limit) {
        error = "grew past the " + std::to_string(limit) + " bytes a brochure's file may have";
        return false;
    }
    return true;
}

bool picture_size(std::string_view bytes, bool png, int& width, int& height) {
    // The pack's reader holds pictures to the same sizes, so both read them
    // the same way.
    return pack::picture_header_size({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()}, png, width,
                                     height);
}

bool plain_name(std::string_view name, bool folders) {
    // Letters, digits, '-', '_' and '.', never first: no "..", no hidden
    // file, no absolute path, no drive, no backslash, no control character.
    if (name.empty() || name.size() > 255) return false;
    bool start = true;
    for (char c : name) {
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (c == '/' && folders && !start) {
            start = true;
        } else if (word || (c == '.' && !start)) {
            start = false;
        } else {
            return false;
        }
    }
    return !start;
}

std::string shown_name(std::string_view name) {
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04X", u);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool resolve_inside(const std::filesystem::path& dir, std::string_view name, std::filesystem::path& out, std::string& error) {
    if (!plain_name(name, true)) {
        error = "not a plain name inside the brochure's folder";
        return false;
    }
    auto real = [](const std::filesystem::path& p, std::string& r) {
        char* c = ::realpath(p.c_str(), nullptr);
        if (!c) return false;
        r = c;
        std::free(c);
        return true;
    };
    std::string root, file;
    if (!real(dir, root)) {
        error = "the brochure's folder is missing";
        return false;
    }
    if (!real(dir / std::string(name), file)) {
        error = errno == ENOENT || errno == ENOTDIR ? "missing" : std::string("unreadable: ") + std::strerror(errno);
        return false;
    }
    // A link may point anywhere inside the folder, and nowhere else.
    if (root != "/") root += '/';
    if (file.compare(0, root.size(), root) != 0) {
        error = "leads outside the brochure's folder";
        return false;
    }
    out = file;
    return true;
}

bool read_inside(const std::filesystem::path& dir, std::string_view name, std::uintmax_t limit, std::string& out,
                 std::string& error, std::filesystem::path* resolved) {
    std::filesystem::path file;
    if (!resolve_inside(dir, name, file, error)) return false;
    // The resolved path has no link left in it: one that appears there
    // meanwhile is refused rather than followed.
    if (!read_limited(file, limit, out, error)) return false;
    if (resolved) *resolved = file;
    return true;
}

bool read_own_background(const std::filesystem::path& dir, const Manifest& m, ui::Pixels& out) {
    const auto it = m.pictures.find("background");
    if (it == m.pictures.end()) return false;
    std::string bytes, error;
    if (!read_inside(dir, it->second, kMaxPictureBytes, bytes, error)) return false;
    const std::string ext = std::filesystem::path(it->second).extension().string();
    int width = 0, height = 0;
    const bool png = ext == ".png";
    if ((!png && ext != ".jpg" && ext != ".jpeg") || !picture_size(bytes, png, width, height) || width != 800 || height != 600)
        return false;
    try {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        out = png ? ui::decode_png(data, bytes.size(), it->second) : ui::decode_jpeg(data, bytes.size(), it->second);
    } catch (const ui::Exception&) {
        return false;
    }
    return out.width == 800 && out.height == 600;
}

namespace {

// ---------------------------------------------------------------- characters

using tools::next_code_point;

// "☕ (U+2615)": the character as the author typed it, and its code for
// the one that looks like another or like nothing.
std::string describe(char32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(cp));
    const bool visible = cp > 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && !(cp >= 0xD800 && cp < 0xE000) &&
                         !(cp >= 0x200B && cp <= 0x200F) && cp != 0xFEFF && cp <= 0x10FFFF;
    if (!visible) return buf;
    std::string utf8;
    tools::append_utf8(utf8, cp);
    return utf8 + " (" + buf + ")";
}

ui::TFont window_font(unsigned style) {
    ui::TFont f;  // the window's font: "MS Sans Serif", 8 point
    if (style & kBold) f.Style |= ui::fsBold;
    if (style & kItalic) f.Style |= ui::fsItalic;
    if (style & kUnderline) f.Style |= ui::fsUnderline;
    return f;
}

// Reports every character of `text` the window font cannot draw; `at` is
// where the text's first character is.
void check_characters(std::string_view text, unsigned style, Position at, const std::string& file,
                      std::vector<Problem>& problems) {
    ui::FontEngine& fonts = ui::FontEngine::instance();
    const ui::TFont font = window_font(style);
    Position p = at;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        if (cp == tools::kNotUtf8) {
            problems.push_back({file, p, "bytes that are not UTF-8"});
        } else if (!fonts.can_draw(font, cp)) {
            problems.push_back({file, p, "the window font cannot draw " + describe(cp)});
        }
        ++p.column;
    }
}

int text_width(std::string_view text, unsigned style) {
    ui::FontEngine& fonts = ui::FontEngine::instance();
    const ui::TFont font = window_font(style);
    return text.empty() ? 0 : fonts.text_width(font, text) + fonts.metrics(font).overhang;
}

int line_height(unsigned style) { return ui::FontEngine::instance().metrics(window_font(style)).height; }

// ---------------------------------------------------------------- the manifest

// The brochure is read and built from inside its folder only.
std::string not_plain(const char* what, std::string_view name) {
    return std::string(what) + " '" + shown_name(name) +
           "': a file is named by a plain path inside the brochure's folder: letters, digits, '-', '_' and '.', "
           "folders separated by '/'";
}

struct ManifestReader {
    const JsonValue& root;
    const std::string& file;
    std::vector<Problem>& problems;

    void problem(Position at, const std::string& message) { problems.push_back({file, at, message}); }

    std::string text(const JsonValue& object, const char* key, bool required = true) {
        const JsonValue* v = object.find(key);
        if (!v) {
            if (required) problem(object.at, std::string("no \"") + key + "\"");
            return {};
        }
        if (!v->is_string()) {
            problem(v->at, std::string("\"") + key + "\" must be a string");
            return {};
        }
        if (required && v->text.empty()) problem(v->at, std::string("\"") + key + "\" is empty");
        return v->text;
    }

    void unknown_members(const JsonValue& object, std::initializer_list<const char*> known, const std::string& where) {
        for (std::size_t i = 0; i < object.members.size(); ++i) {
            const std::string& key = object.members[i].first;
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                problem(object.keys_at[i], "unknown " + where + " '" + key + "'");
        }
    }

    // "#RRGGBB"
    bool colour(const std::string& name, const JsonValue& v, std::uint32_t& out) {
        if (!v.is_string() || v.text.size() != 7 || v.text[0] != '#' ||
            !std::all_of(v.text.begin() + 1, v.text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            problem(v.at, "colour \"" + name + "\" is " + (v.is_string() ? "\"" + shown_name(v.text) + "\"" : std::string("not a string")) +
                              ": a colour is written \"#RRGGBB\"");
            return false;
        }
        out = static_cast<std::uint32_t>(std::stoul(v.text.substr(1), nullptr, 16));
        return true;
    }

    Manifest read() {
        Manifest m;
        if (!root.is_object()) {
            problem(root.at, "the manifest must be a JSON object");
            return m;
        }
        unknown_members(root, {"id", "name", "version", "title", "web_address", "credits_hint", "summary", "description",
                               "sections", "colours", "pictures", "music", "package", "desktop_id", "maintainer",
                               "copyright", "licence"},
                        "entry");
        m.id = text(root, "id");
        m.name = text(root, "name");
        m.version = text(root, "version");
        m.title = text(root, "title");
        m.web_address = text(root, "web_address");
        m.credits_hint = text(root, "credits_hint", false);
        m.summary = text(root, "summary");
        m.description = text(root, "description");
        m.music = text(root, "music");
        m.package = text(root, "package");
        m.desktop_id = text(root, "desktop_id");
        m.maintainer = text(root, "maintainer");
        m.copyright = text(root, "copyright");
        m.licence = text(root, "licence");
        if (const JsonValue* v = root.find("music")) m.music_at = v->at;
        if (const JsonValue* v = root.find("credits_hint")) m.credits_hint_at = {v->at.line, v->at.column + 1};
        if (const JsonValue* v = root.find("web_address")) m.web_address_at = {v->at.line, v->at.column + 1};

        // Names that end up in file names and package fields.
        auto plain = [&](const std::string& value, const char* key, const char* allowed) {
            const JsonValue* v = root.find(key);
            if (!v || value.empty()) return;
            for (char c : value)
                if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr(allowed, c)) {
                    problem(v->at, std::string("\"") + key + "\" may hold only letters, digits and '" + allowed + "'");
                    return;
                }
        };
        plain(m.id, "id", "-");
        plain(m.package, "package", "-");
        plain(m.desktop_id, "desktop_id", ".-_");
        plain(m.licence, "licence", ".-+");
        // The package's maintainer field and the copyright file's lines.
        for (const char* key : {"maintainer", "copyright", "name", "summary", "description"}) {
            const JsonValue* v = root.find(key);
            if (v && v->is_string() && std::any_of(v->text.begin(), v->text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
                problem(v->at, std::string("\"") + key + "\" has a line break or control character");
        }
        if (const JsonValue* v = root.find("maintainer"); v && !m.maintainer.empty()) {
            const auto open = m.maintainer.find(" <");
            if (open == std::string::npos || m.maintainer.back() != '>' || m.maintainer.find('@', open) == std::string::npos)
                problem(v->at, "\"maintainer\" is written \"Name <address@example.org>\", not '" + shown_name(m.maintainer) + "'");
        }
        plain(m.version, "version", ".");
        if (!m.package.empty() && (std::isupper(static_cast<unsigned char>(m.package[0])) ||
                                   std::any_of(m.package.begin(), m.package.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); })))
            problem(root.find("package")->at, "\"package\" is written in lower case");
        if (!m.desktop_id.empty() && std::count(m.desktop_id.begin(), m.desktop_id.end(), '.') < 2)
            problem(root.find("desktop_id")->at, "\"desktop_id\" is a reversed domain name with at least three parts");
        // The music's name goes into the build and the program as it is.
        if (!m.music.empty() && !plain_name(m.music, false)) {
            problem(m.music_at, "\"music\" names a file in the brochure's own folder, not '" + shown_name(m.music) +
                                    "': letters, digits, '-', '_' and '.'");
            m.music.clear();
        }

        if (const JsonValue* v = root.find("web_address"); v && v->is_string() && !v->text.empty()) {
            const std::string& a = v->text;
            const auto scheme = a.find("://");
            if (scheme != std::string::npos) {
                std::string s = a.substr(0, scheme);
                std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
                if (s != "http" && s != "https")
                    problem(v->at, "the web address must be http or https, not '" + a.substr(0, scheme) + "'");
                else if (scheme + 3 >= a.size())
                    problem(v->at, "the web address names no host");
            } else if (a.find(':') != std::string::npos) {
                problem(v->at, "the web address must be http or https");
            }
            if (std::any_of(a.begin(), a.end(), [](unsigned char c) { return c <= ' ' || c == 0x7F; }))
                problem(v->at, "the web address has a space or control character");
        }

        const JsonValue* sections = root.find("sections");
        if (!sections) {
            problem(root.at, "no \"sections\"");
        } else if (!sections->is_array()) {
            problem(sections->at, "\"sections\" must list exactly four sections, top to bottom");
        } else {
            // However many there are, each is read, so their pages are
            // checked too while the count is being put right.
            if (sections->items.size() != 4)
                problem(sections->at, "\"sections\" must list exactly four sections, top to bottom, not " +
                                          std::to_string(sections->items.size()));
            m.extra_sections.resize(sections->items.size() > 4 ? sections->items.size() - 4 : 0);
            for (std::size_t i = 0; i < sections->items.size(); ++i) {
                const JsonValue& s = sections->items[i];
                Section& section = i < 4 ? m.sections[i] : m.extra_sections[i - 4];
                if (!s.is_object()) {
                    problem(s.at, "a section is an object with \"title\", \"hint\" and \"page\"");
                    continue;
                }
                unknown_members(s, {"title", "hint", "page"}, "section entry");
                section.title = text(s, "title");
                section.hint = text(s, "hint", false);
                section.page = text(s, "page");
                if (const JsonValue* p = s.find("page"); p && !section.page.empty() && !plain_name(section.page, true)) {
                    problem(p->at, not_plain("page", section.page));
                    section.page.clear();
                }
                // Texts start one column after their opening quote.
                auto text_at = [](const JsonValue* v) { return v ? Position{v->at.line, v->at.column + 1} : Position{}; };
                section.title_at = text_at(s.find("title"));
                section.hint_at = text_at(s.find("hint"));
                if (const JsonValue* p = s.find("page")) section.page_at = p->at;
            }
        }

        if (const JsonValue* colours = root.find("colours")) {
            if (!colours->is_object()) {
                problem(colours->at, "\"colours\" must be an object");
            } else {
                for (std::size_t i = 0; i < colours->members.size(); ++i) {
                    const auto& [key, v] = colours->members[i];
                    const auto& names = colour_names();
                    if (std::find(names.begin(), names.end(), key) == names.end()) {
                        problem(colours->keys_at[i], "unknown colour '" + key + "'");
                        continue;
                    }
                    std::uint32_t c = 0;
                    if (colour(key, v, c)) m.colours[key] = c;
                }
                for (const std::string& name : colour_names())
                    if (!colours->find(name)) problem(colours->at, "no colour \"" + name + "\"");
            }
        } else {
            problem(root.at, "no \"colours\"");
        }

        if (const JsonValue* pictures = root.find("pictures")) {
            if (!pictures->is_object()) {
                problem(pictures->at, "\"pictures\" must be an object");
            } else {
                for (std::size_t i = 0; i < pictures->members.size(); ++i) {
                    const std::string& key = pictures->members[i].first;
                    const JsonValue& v = pictures->members[i].second;
                    const auto& kinds = picture_kinds();
                    if (std::none_of(kinds.begin(), kinds.end(), [&](const PictureKind& k) { return key == k.name; })) {
                        problem(pictures->keys_at[i], "unknown picture '" + key + "'");
                        continue;
                    }
                    if (!v.is_string() || v.text.empty()) {
                        problem(v.at, "a picture is given by its file name");
                        continue;
                    }
                    if (!plain_name(v.text, true)) {
                        problem(v.at, not_plain("picture", v.text));
                        continue;
                    }
                    m.pictures[key] = v.text;
                    m.pictures_at[key] = v.at;
                }
            }
        }
        return m;
    }
};

}  // namespace

Manifest read_manifest(std::string_view text, const std::string& file, std::vector<Problem>& problems) {
    JsonValue root;
    try {
        root = parse_json(text);
    } catch (const JsonError& e) {
        problems.push_back({file, e.at, e.message});
        return {};
    }
    return ManifestReader{root, file, problems}.read();
}

// ---------------------------------------------------------------- pages written as text
//
//   # Heading            bold and underlined
//   ## Heading           bold
//   - item               starts a paragraph of its own
//   text                 lines that follow each other make one paragraph
//   (blank line)         more space before the next paragraph
//   **bold** *italic* __underline__, \* for a plain star
//   16:00 | Doors open   a row of columns, lined up with the page's other rows
//   https://x.example    a link, as is [words](https://x.example)

namespace {

// What an address may hold as typed: printable ASCII, without the
// characters that end it in running text or that the page's marks use.
constexpr std::size_t kMaxAddress = 2048;

bool address_char(char c) {
    return c > 0x20 && c < 0x7F && !std::strchr("\"<>\\^`{|}*[]", c);
}

}  // namespace

namespace {

// An address as a message shows it: a long one cut, at a whole character.
std::string shown_address(std::string_view address) {
    constexpr std::size_t kShown = 60;
    if (address.size() <= kShown) return shown_name(address);
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(address[cut]) & 0xC0) == 0x80) --cut;
    return shown_name(address.substr(0, cut)) + "...";
}

}  // namespace

std::string link_problem(std::string_view address) {
    std::string_view rest;
    if (address.starts_with("https://")) rest = address.substr(8);
    else if (address.starts_with("http://")) rest = address.substr(7);
    else return "a link opens only an http:// or https:// address, not '" + shown_address(address) + "'";
    if (address.size() > kMaxAddress)
        return "the link's address is longer than " + std::to_string(kMaxAddress) + " characters, more than a browser takes";
    if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
        return "the link's address '" + shown_address(address) + "' has no host";
    for (std::size_t i = 0; i < address.size();) {
        const std::size_t at = i;
        const char32_t cp = next_code_point(address, i);
        if (i == at + 1 && address_char(address[at])) continue;
        return "the link's address holds " + (cp == tools::kNotUtf8 ? std::string("bytes that are not UTF-8") : describe(cp)) +
               ", which an address cannot: write it %-encoded";
    }
    return {};
}

std::vector<Paragraph> read_page_text(std::string_view text, const std::string& file, std::vector<Problem>& problems) {
    std::vector<Paragraph> out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    unsigned style = 0;  // marks run on across the lines of one paragraph
    Position style_opened[3];
    bool in_paragraph = false;
    int blank_lines = 0;
    int line_no = 0;

    auto close_paragraph = [&] {
        static const char* const names[] = {"**", "*", "__"};
        for (int k = 0; k < 3; ++k)
            if (style & (1u << k)) {
                problems.push_back({file, style_opened[k], std::string("mark '") + names[k] + "' is not closed in its paragraph"});
            }
        style = 0;
        in_paragraph = false;
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const bool last = end == text.size();
        start = end + 1;

        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            if (in_paragraph) close_paragraph();
            if (!out.empty()) ++blank_lines;
            if (last) break;
            continue;
        }
        int column = static_cast<int>(first) + 1;
        std::string_view rest = line.substr(first);
        unsigned heading = 0;
        bool item = false;
        if (rest[0] == '#') {
            std::size_t n = rest.find_first_not_of('#');
            if (n == std::string_view::npos || rest[n] != ' ' || n > 2) {
                problems.push_back({file, {line_no, column},
                                    n > 2 && n != std::string_view::npos && rest[n] == ' '
                                        ? "unknown mark '" + std::string(n, '#') + "': headings are '#' and '##'"
                                        : std::string("a heading is '# ' or '## ' followed by its text")});
                if (n == std::string_view::npos) n = rest.size();
            }
            heading = n == 1 ? (kBold | kUnderline) : kBold;
            rest.remove_prefix(n);
            column += static_cast<int>(n);
            const std::size_t s = rest.find_first_not_of(' ');
            column += static_cast<int>(s == std::string_view::npos ? rest.size() : s);
            rest.remove_prefix(s == std::string_view::npos ? rest.size() : s);
        } else if (rest.substr(0, 2) == "- ") {
            item = true;
        }

        // A row: a line with a '|' that no backslash keeps plain. A bar at
        // either end is the row's border, as tables are often typed.
        bool row = false;
        std::size_t bar = std::string_view::npos;
        for (std::size_t k = 0; k < rest.size() && !row; ++k) {
            if (rest[k] == '\\') ++k;
            else if (rest[k] == '|') row = true, bar = k;
        }
        if (row && heading) {
            const int before = static_cast<int>(std::count_if(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(bar),
                                                              [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; }));
            problems.push_back({file, {line_no, column + before}, "a heading has no columns: write \\| for a plain bar"});
            row = false;
        }
        if (row) {
            if (rest[0] == '|') {
                rest.remove_prefix(1);
                ++column;
            }
            const std::size_t end_bar = rest.find_last_not_of(' ');
            if (end_bar != std::string_view::npos && rest[end_bar] == '|') {
                std::size_t backslashes = 0;
                while (backslashes < end_bar && rest[end_bar - 1 - backslashes] == '\\') ++backslashes;
                if (backslashes % 2 == 0) rest = rest.substr(0, end_bar);
            }
        }

        const bool after_row = !out.empty() && out.back().row && !in_paragraph;
        if (in_paragraph && (heading || item || row)) close_paragraph();
        if (!in_paragraph) {
            Paragraph p;
            // Rows that follow each other are a table: a line apart, no more.
            if (!out.empty())
                p.gap_before = blank_lines > 0 ? blank_lines * kBlankLineGap : (row && after_row ? 0 : kParagraphGap);
            p.row = row;
            out.push_back(std::move(p));
            in_paragraph = true;
            blank_lines = 0;
        } else {
            // A line that continues a paragraph joins it with a space.
            Run space;
            space.text = " ";
            space.style = style;
            space.at = {line_no, column};
            out.back().runs.push_back(space);
        }

        // Columns count characters: the bytes of an 'å' are one column.
        std::vector<int> cols(rest.size() + 1);
        {
            int characters = 0;
            for (std::size_t k = 0; k <= rest.size(); ++k) {
                cols[k] = column + characters;
                if (k < rest.size() && (static_cast<unsigned char>(rest[k]) & 0xC0) != 0x80) ++characters;
            }
        }

        Paragraph& p = out.back();
        int cell = 0;
        std::string link;     // the address of the link being read, if it is a good one
        bool in_link = false;  // between '[' and "](address)"
        std::size_t link_end = 0, link_resume = 0;
        // The first ')' at or after a place, found again only past the last
        // one found: a line of thousands of "[a](" is read once, not once
        // for each.
        std::size_t paren_from = 0, paren_at = rest.find(')');
        auto next_paren = [&](std::size_t from) {
            if (from < paren_from || from > paren_at) paren_at = rest.find(')', paren_from = from);
            return paren_at;
        };
        Run run;
        auto begin_run = [&](int col) {
            run.text.clear();
            run.style = style | heading | (link.empty() ? 0u : static_cast<unsigned>(kUnderline));
            run.at = {line_no, col};
            run.cell = cell;
            run.link = link;
        };
        auto flush = [&](int col) {
            if (!run.text.empty()) p.runs.push_back(run);
            begin_run(col);
        };
        begin_run(column);
        for (std::size_t i = 0; i < rest.size();) {
            const char c = rest[i];
            const int col = cols[i];
            if (in_link && i >= link_end) {
                // The link's words end here; "](address)" is not shown.
                flush(col);
                link.clear();
                in_link = false;
                i = link_resume;
                begin_run(cols[i]);
                continue;
            }
            if (c == '\\') {
                if (i + 1 < rest.size() && std::strchr("*_\\#-`~|[]", rest[i + 1])) {
                    run.text += rest[i + 1];
                    i += 2;
                } else {
                    problems.push_back({file, {line_no, col}, "unknown mark '\\" + std::string(rest.substr(i + 1, 1)) +
                                                                  "': a backslash keeps one of * _ \\ # - ` ~ | [ ] plain"});
                    ++i;
                }
                continue;
            }
            if (c == '|' && row) {
                flush(col);
                ++cell;
                begin_run(col + 1);
                ++i;
                continue;
            }
            if (c == '[' && !in_link) {
                // [words](address): the words up to the first ']' no
                // backslash keeps plain, the address up to the first ')'.
                std::size_t close = std::string_view::npos;
                for (std::size_t k = i + 1; k < rest.size(); ++k) {
                    if (rest[k] == '\\') {
                        ++k;
                        continue;
                    }
                    if (rest[k] == '[' || (row && rest[k] == '|')) break;
                    if (rest[k] == ']') {
                        if (k + 1 < rest.size() && rest[k + 1] == '(') close = k;
                        break;
                    }
                }
                const std::size_t shut = close == std::string_view::npos ? close : next_paren(close + 2);
                if (shut != std::string_view::npos) {
                    const std::string_view address = rest.substr(close + 2, shut - close - 2);
                    std::string why = link_problem(address);
                    if (!why.empty()) problems.push_back({file, {line_no, cols[close + 2]}, why});
                    if (close == i + 1) problems.push_back({file, {line_no, col}, "a link needs its words: [words](address)"});
                    flush(col);
                    in_link = true;
                    if (why.empty()) link = std::string(address);
                    link_end = close;
                    link_resume = shut + 1;
                    begin_run(col + 1);
                    ++i;
                    continue;
                }
            }
            if (c == 'h' && !in_link && (i == 0 || !std::isalnum(static_cast<unsigned char>(rest[i - 1]))) &&
                (rest.substr(i, 7) == "http://" || rest.substr(i, 8) == "https://")) {
                // A bare address, without what ends the sentence after it.
                // One longer than any browser takes is no link, and a line
                // of thousands of broken ones is not read to its end for each.
                std::size_t j = i;
                while (j < rest.size() && j - i <= kMaxAddress && address_char(rest[j])) ++j;
                while (j > i && std::strchr(".,;:!?'_", rest[j - 1])) --j;
                const std::string_view typed = rest.substr(i, j - i);
                if (j > i && rest[j - 1] == ')' && std::count(typed.begin(), typed.end(), '(') < std::count(typed.begin(), typed.end(), ')'))
                    --j;
                const std::string_view address = rest.substr(i, j - i);
                if (link_problem(address).empty()) {
                    flush(col);
                    link = std::string(address);
                    begin_run(col);
                    run.text = link;
                    link.clear();
                    flush(cols[j]);
                    i = j;
                    continue;
                }
            }
            if (c == '*' || (c == '_' && i + 1 < rest.size() && rest[i + 1] == '_')) {
                unsigned bit;
                std::size_t len;
                if (c == '*' && rest.substr(i, 3) == "***") {
                    problems.push_back({file, {line_no, col}, "unknown mark '***': write bold and italic as '***' apart, **like *this***"});
                    i += 3;
                    continue;
                }
                if (c == '*' && rest.substr(i, 2) == "**") bit = kBold, len = 2;
                else if (c == '*') bit = kItalic, len = 1;
                else bit = kUnderline, len = 2;
                flush(col);
                const int k = bit == kBold ? 0 : bit == kItalic ? 1 : 2;
                if (!(style & bit)) style_opened[k] = {line_no, col};
                style ^= bit;
                i += len;
                begin_run(col + static_cast<int>(len));
                continue;
            }
            if (c == '`' || (c == '~' && i + 1 < rest.size() && rest[i + 1] == '~')) {
                problems.push_back({file, {line_no, col}, std::string("unknown mark '") + (c == '`' ? "`" : "~~") +
                                                              "': the marks are **bold**, *italic* and __underline__"});
                i += c == '`' ? 1 : 2;
                continue;
            }
            if (c == '\t') {
                problems.push_back({file, {line_no, col}, "a tab: the page has no tab stops, use spaces (or '|' between columns)"});
                ++i;
                continue;
            }
            // Whole characters, so the column count stays right.
            std::size_t j = i;
            next_code_point(rest, j);
            run.text.append(rest.substr(i, j - i));
            i = j;
        }
        flush(cols[rest.size()]);
        // A heading is a paragraph of one line, and so is a row.
        if (heading || row) close_paragraph();
        if (last) break;
    }
    if (in_paragraph) close_paragraph();
    return out;
}

namespace {

// Words and spaces: pieces of runs, each keeping its style, link and cell.
struct Piece {
    std::string text;
    unsigned style;
    Position at;
    bool space;
    int cell;
    const std::string* link;
};

std::vector<Piece> pieces_of(const Paragraph& p) {
    std::vector<Piece> pieces;
    for (const Run& r : p.runs) {
        std::size_t i = 0;
        Position at = r.at;
        while (i < r.text.size()) {
            const bool space = r.text[i] == ' ';
            std::size_t j = i;
            while (j < r.text.size() && (r.text[j] == ' ') == space) ++j;
            Piece piece{r.text.substr(i, j - i), r.style, at, space, r.cell, &r.link};
            for (std::size_t k = i; k < j;) {
                next_code_point(r.text, k);
                ++at.column;
            }
            // Words that run on over two runs stay one word.
            pieces.push_back(std::move(piece));
            i = j;
        }
    }
    return pieces;
}

// One visual line being filled, left to right: a label per style (and per
// link), each starting where the one before it ends.
struct RowOfLabels {
    std::vector<Line> row;
    int x = kMargin;
    int top = 0;

    void place(const Piece& piece) {
        if (!row.empty() && row.back().style == piece.style && row.back().link == *piece.link) {
            row.back().text += piece.text;
        } else {
            // A slanted run leans over its last advance: upright text
            // after it starts past the lean, as the window spaces its
            // own italic lines, or the comma touches the 'n'.
            if (!row.empty() && (row.back().style & kItalic) && !(piece.style & kItalic))
                x += ui::FontEngine::instance().metrics(window_font(row.back().style)).overhang;
            Line l;
            l.text = piece.text;
            l.style = piece.style;
            l.left = x;
            l.top = top;
            l.at = piece.at;
            l.link = *piece.link;
            row.push_back(l);
        }
        Line& l = row.back();
        l.width = text_width(l.text, l.style);
        l.height = line_height(l.style);
        x = l.left + text_width(l.text, l.style) - ui::FontEngine::instance().metrics(window_font(l.style)).overhang;
    }
    // Where the row's ink ends.
    int right() const {
        int r = 0;
        for (const Line& l : row) r = std::max(r, l.left + l.width);
        return r;
    }
};

// A row's cells, without the spaces round each entry.
std::vector<std::vector<Piece>> cells_of(const Paragraph& p) {
    std::vector<std::vector<Piece>> cells;
    for (Piece& piece : pieces_of(p)) {
        if (static_cast<std::size_t>(piece.cell) >= cells.size()) cells.resize(static_cast<std::size_t>(piece.cell) + 1);
        std::vector<Piece>& cell = cells[static_cast<std::size_t>(piece.cell)];
        if (piece.space && cell.empty()) continue;
        cell.push_back(std::move(piece));
    }
    for (auto& cell : cells)
        while (!cell.empty() && cell.back().space) cell.pop_back();
    return cells;
}

}  // namespace

std::vector<Line> lay_out(const std::vector<Paragraph>& paragraphs, int width) {
    // The page's columns: each starts past the widest entry of the one
    // before it in any row, so a timetable lines up from day to day.
    std::vector<int> column_left{kMargin};
    {
        std::vector<int> widest;
        for (const Paragraph& p : paragraphs) {
            if (!p.row) continue;
            const auto cells = cells_of(p);
            if (widest.size() < cells.size()) widest.resize(cells.size());
            for (std::size_t k = 0; k < cells.size(); ++k) {
                RowOfLabels measure;
                measure.x = 0;
                for (const Piece& piece : cells[k]) measure.place(piece);
                widest[k] = std::max(widest[k], measure.right());
            }
        }
        for (std::size_t k = 0; k + 1 < widest.size(); ++k) column_left.push_back(column_left.back() + widest[k] + kColumnGap);
    }

    std::vector<Line> lines;
    int top = kMargin;
    bool first = true;
    for (const Paragraph& p : paragraphs) {
        if (!first) top += kLineStep + p.gap_before;
        first = false;
        if (p.row) {
            const auto cells = cells_of(p);
            for (std::size_t k = 0; k < cells.size(); ++k) {
                RowOfLabels cell;
                cell.x = column_left[k];
                cell.top = top;
                for (const Piece& piece : cells[k]) cell.place(piece);
                for (Line& l : cell.row) l.row = true;
                lines.insert(lines.end(), cell.row.begin(), cell.row.end());
            }
            continue;
        }
        const std::vector<Piece> pieces = pieces_of(p);
        // Lines as lists of pieces, filled word by word.
        RowOfLabels current;
        current.top = top;
        auto end_row = [&] {
            std::vector<Line>& row = current.row;
            // Trailing spaces take no room at the end of a line.
            while (!row.empty()) {
                Line& l = row.back();
                while (!l.text.empty() && l.text.back() == ' ') l.text.pop_back();
                if (!l.text.empty()) break;
                row.pop_back();
            }
            for (Line& l : row) l.width = text_width(l.text, l.style);
            lines.insert(lines.end(), row.begin(), row.end());
            row.clear();
            current.x = kMargin;
        };
        for (std::size_t i = 0; i < pieces.size();) {
            // A word is the pieces up to the next space.
            std::size_t j = i;
            while (j < pieces.size() && !pieces[j].space) ++j;
            if (j == i) {  // spaces
                if (!current.row.empty()) current.place(pieces[i]);
                ++i;
                continue;
            }
            int word = 0;
            for (std::size_t k = i; k < j; ++k) word += text_width(pieces[k].text, pieces[k].style);
            const bool has_words = std::any_of(current.row.begin(), current.row.end(), [](const Line& l) {
                return l.text.find_first_not_of(' ') != std::string::npos;
            });
            if (has_words && current.x + word > kMargin + width) {
                end_row();
                top += kLineStep;
                current.top = top;
            }
            for (std::size_t k = i; k < j; ++k) current.place(pieces[k]);
            i = j;
        }
        end_row();
    }
    return lines;
}

namespace {

// ---------------------------------------------------------------- checking lines

// The span a line's letters take, without its leading and trailing spaces.
// An italic line's lean over what follows is no overlap: the classic
// renderer leans every italic run into the next one.
std::pair<int, int> ink(const Line& l) {
    const std::size_t first = l.text.find_first_not_of(' ');
    if (first == std::string::npos) return {0, 0};
    const std::size_t last = l.text.find_last_not_of(' ');
    const int lean = ui::FontEngine::instance().metrics(window_font(l.style)).overhang;
    const int start = l.left + (first ? text_width(l.text.substr(0, first), l.style) - lean : 0);
    return {start, l.left + text_width(l.text.substr(0, last + 1), l.style) - lean};
}

struct PageCheck {
    const std::string& file;
    std::vector<Problem>& problems;

    // Lines on top of each other, each reported at the later one in the
    // file. A sweep from left to right keeps only the lines that reach the
    // current one's start, ordered by top, so a line meets only lines it
    // really overlaps or nearly does: a page of thousands of pieces on one
    // row costs no more than a page of thousands of rows.
    void report_overlaps(const std::vector<Line>& lines) {
        struct Box {
            int x0, x1, top, bottom;
            const Line* line;
        };
        std::vector<Box> boxes;
        int tallest = 0;
        for (const Line& l : lines) {
            // Only what is drawn counts: lines side by side on one visual
            // line often share the room of a space.
            const auto [x0, x1] = ink(l);
            if (x0 >= x1 || l.height <= 0) continue;
            boxes.push_back({x0, x1, l.top, l.top + l.height, &l});
            tallest = std::max(tallest, l.height);
        }
        auto earlier = [](const Line& a, const Line& b) {
            return a.at.line < b.at.line || (a.at.line == b.at.line && a.at.column < b.at.column);
        };
        std::sort(boxes.begin(), boxes.end(), [&](const Box& a, const Box& b) {
            return a.x0 != b.x0 ? a.x0 < b.x0 : earlier(*a.line, *b.line);
        });
        std::multimap<int, const Box*> reaching;  // by top
        auto by_end = [](const Box* a, const Box* b) { return a->x1 > b->x1; };
        std::priority_queue<const Box*, std::vector<const Box*>, decltype(by_end)> ends(by_end);
        std::set<std::pair<const Line*, const Line*>> reported;
        for (const Box& box : boxes) {
            while (!ends.empty() && ends.top()->x1 <= box.x0) {
                const Box* gone = ends.top();
                ends.pop();
                auto [from, to] = reaching.equal_range(gone->top);
                for (auto it = from; it != to; ++it)
                    if (it->second == gone) {
                        reaching.erase(it);
                        break;
                    }
            }
            // Every line still reaching here overlaps this one across; the
            // first that also overlaps it down is enough to report it.
            for (auto it = reaching.lower_bound(box.top - tallest + 1); it != reaching.end() && it->first < box.bottom; ++it) {
                const Box* other = it->second;
                if (other->bottom <= box.top) continue;
                const Line& a = *box.line;
                const Line& b = *other->line;
                const Line& later = earlier(a, b) ? b : a;
                const Line& first = &later == &a ? b : a;
                if (reported.insert({&later, &first}).second)
                    problems.push_back({file, later.at, "the line overlaps the one at " + std::to_string(first.at.line) + ":" +
                                                            std::to_string(first.at.column)});
                break;
            }
            reaching.emplace(box.top, &box);
            ends.push(&box);
        }
    }

    // Every line inside the frame (left of the bar when the page scrolls),
    // none on another, none beyond the bar's reach.
    int check(const std::vector<Line>& lines) {
        int bottom = 0;
        for (const Line& l : lines) bottom = std::max(bottom, l.top + l.height);
        const bool scrolls = bottom > kPageHeight;
        const int right = scrolls ? kPageWidth - kScrollBarWidth : kPageWidth;
        std::set<int> too_wide_rows;
        for (const Line& l : lines) {
            check_characters(l.text, l.style, l.at, file, problems);
            if (l.left < 0 || l.top < 0)
                problems.push_back({file, l.at, "the line starts outside its page"});
            // Once a row: the pieces after the first that crosses the edge
            // are past it too, and a word of thousands of pieces would
            // report thousands.
            else if (l.left + l.width > right && too_wide_rows.insert(l.top).second)
                problems.push_back({file, l.at, (l.row ? "the row's columns are " : "the line is ") +
                                                    std::to_string(l.left + l.width - right) + " pixels wider than its page" +
                                                    (scrolls ? " (left of the scroll bar)" : "") +
                                                    (l.row ? ": each column starts past the widest entry of the one before it" : "")});
            if (l.top + l.height > kPageHeight + kScrollReach)
                problems.push_back({file, l.at, "the line is further down than the page's scroll bar reaches (" +
                                                    std::to_string(kPageHeight + kScrollReach) + " pixels)"});
        }
        report_overlaps(lines);
        return bottom;
    }
};

}  // namespace

int check_lines(const std::vector<Line>& lines, const std::string& file, std::vector<Problem>& problems) {
    return PageCheck{file, problems}.check(lines);
}

namespace {

// A page of placed lines: the labels the window resource would hold.
struct PlacedPage {
    std::vector<Line> lines;
    nlohmann::ordered_json labels = nlohmann::ordered_json::array();
};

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
        if (const JsonValue* name = entry.find("name"); name && (!name->is_string() || name->text.empty())) {
            problem(name->at, "\"name\" must be a string");
            ok = false;
        }
        Line line;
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
                    line.at = {v.at.line, v.at.column + 1};
                }
            } else if (key == "Transparent" || key == "AutoSize") {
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
        line.width = text_width(line.text, line.style);
        line.height = line_height(line.style);
        page.lines.push_back(line);
        page.labels.push_back(to_json(entry));
    }
    return page;
}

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
    if (l.style) {
        auto styles = nlohmann::ordered_json::array();
        if (l.style & kBold) styles.push_back("fsBold");
        if (l.style & kItalic) styles.push_back("fsItalic");
        if (l.style & kUnderline) styles.push_back("fsUnderline");
        props["Font"] = {{"Style", styles}};
    }
    nlohmann::ordered_json label = nlohmann::ordered_json::object();
    label["name"] = name;
    label["class"] = "TLabel";
    label["properties"] = props;
    return label;
}

// ---------------------------------------------------------------- pictures and music

// Reads the music and the brochure's own pictures from inside the folder,
// the drawn ones from where the art tool put them.
bool read_picture(const std::filesystem::path& dir, const std::string& name, bool own, std::string& bytes,
                  std::filesystem::path& resolved, std::string& error) {
    if (own) return read_inside(dir, name, kMaxPictureBytes, bytes, error, &resolved);
    resolved = dir / name;
    return read_limited(resolved, kMaxPictureBytes, bytes, error);
}

// Decodes a picture only once its header says it has the right size: a
// few hundred bytes of PNG can ask for gigabytes of pixels.
bool check_picture(const std::string& bytes, const std::string& ext, const std::string& shown, const PictureKind& kind,
                   const std::string& file, Position at, std::vector<Problem>& problems, ui::Pixels* pixels) {
    const bool png = ext == ".png", jpeg = ext == ".jpg" || ext == ".jpeg";
    if (!png && !jpeg) {
        problems.push_back({file, at, "picture '" + shown + "': a picture is a .png or a .jpg"});
        return false;
    }
    int width = 0, height = 0;
    if (!picture_size(bytes, png, width, height)) {
        problems.push_back({file, at, "picture '" + shown + "': not a " + (png ? "PNG" : "JPEG") + " picture"});
        return false;
    }
    if (width != kind.width || height != kind.height) {
        problems.push_back({file, at, "picture '" + shown + "' is " + std::to_string(width) + " x " +
                                          std::to_string(height) + ", the " + kind.name + " must be " +
                                          std::to_string(kind.width) + " x " + std::to_string(kind.height)});
        return false;
    }
    try {
        const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
        ui::Pixels px = png ? ui::decode_png(data, bytes.size(), shown) : ui::decode_jpeg(data, bytes.size(), shown);
        if (px.width != kind.width || px.height != kind.height) {
            problems.push_back({file, at, "picture '" + shown + "': its header and its pixels disagree on its size"});
            return false;
        }
        if (pixels) *pixels = std::move(px);
    } catch (const ui::Exception& e) {
        problems.push_back({file, at, std::string("picture '") + shown + "': " + e.what()});
        return false;
    }
    return true;
}

// Whether the page's black text reads on the background behind it: the
// page is transparent, so the background's page area is what the text sits
// on. Measured in cells about a line high, so that a dark corner of a few
// pixels counts where a whole line would sit on it, and the worst named.
void check_page_contrast(const ui::Pixels& background, const std::string& shown, const std::string& file, Position at,
                         std::vector<Problem>& problems) {
    auto linear = [](std::uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double table[256];
    for (int i = 0; i < 256; ++i) table[i] = linear(static_cast<std::uint32_t>(i));
    const int x0 = kPageLeft, y0 = kPageTop, x1 = kPageLeft + kPageWidth, y1 = kPageTop + kPageHeight;
    constexpr int kCell = 16;
    double worst = 2;
    int worst_x = 0, worst_y = 0;
    for (int cy = y0; cy < y1; cy += kCell)
        for (int cx = x0; cx < x1; cx += kCell) {
            double sum = 0;
            int n = 0;
            for (int y = cy; y < std::min(cy + kCell, y1); ++y)
                for (int x = cx; x < std::min(cx + kCell, x1); ++x, ++n) {
                    const std::uint32_t c = background.at(x, y);
                    sum += 0.2126 * table[(c >> 16) & 0xFF] + 0.7152 * table[(c >> 8) & 0xFF] + 0.0722 * table[c & 0xFF];
                }
            if (sum / n < worst) {
                worst = sum / n;
                worst_x = cx;
                worst_y = cy;
            }
        }
    // Against black text, whose relative luminance is 0.
    const double contrast = (worst + 0.05) / 0.05;
    if (contrast >= kMinContrast) return;
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "%.1f", std::floor(contrast * 10) / 10);
    problems.push_back({file, at, "picture '" + shown + "': the page's black text has a contrast of " + ratio +
                                      " : 1 on it at x " + std::to_string(worst_x) + "-" + std::to_string(worst_x + kCell - 1) +
                                      ", y " + std::to_string(worst_y) + "-" + std::to_string(worst_y + kCell - 1) +
                                      ", less than 4.5 : 1: keep the page area (x " + std::to_string(x0) + "-" +
                                      std::to_string(x1 - 1) + ", y " + std::to_string(y0) + "-" + std::to_string(y1 - 1) +
                                      ") light"});
}

void check_music(const std::string& bytes, const std::string& shown, const std::string& file, Position at,
                 std::vector<Problem>& problems) {
    openmpt_module* mod = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        problems.push_back({file, at, "music '" + shown + "': not a module the sound library can play"});
        return;
    }
    if (openmpt_module_get_duration_seconds(mod) <= 0)
        problems.push_back({file, at, "music '" + shown + "': the module plays nothing"});
    openmpt_module_destroy(mod);
}

// ---------------------------------------------------------------- putting it together

// Replaces every {"brochure": "key"} in the layout with the brochure's value.
struct Filler {
    const Manifest& m;
    const std::array<nlohmann::ordered_json, 4>& pages;
    const std::map<std::string, std::string>& picture_names;

    static std::int64_t tcolor(std::uint32_t rgb) {
        // The window's colours are 0x00BBGGRR.
        return static_cast<std::int64_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    }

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
        if (key.starts_with("sections.") && key.size() > 11 && key[9] >= '0' && key[9] <= '3' && key[10] == '.') {
            const int i = key[9] - '0';
            const std::string what = key.substr(11);
            if (what == "hint") return m.sections[i].hint;
            if (what == "page") return pages[i];
        }
        throw ui::Exception("the window's layout asks for '" + key + "', which no brochure has");
    }

    void fill(nlohmann::ordered_json& j) const {
        if (j.is_object()) {
            if (j.size() == 1 && j.contains("brochure") && j["brochure"].is_string()) {
                j = value(j["brochure"].get<std::string>());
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

void hide_stray_patches(nlohmann::ordered_json& layout, const ui::Pixels& background, const Manifest& m) {
    auto is_background = [](const nlohmann::ordered_json& c) {
        return c.is_object() && c.contains("properties") && c["properties"].contains("Picture") &&
               c["properties"]["Picture"] == nlohmann::ordered_json{{"brochure", "pictures.background"}};
    };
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
                if (!key.starts_with("colours.") || !m.colours.count(key.substr(8))) continue;
                const int x0 = std::max(0, p.value("Left", 0)), y0 = std::max(0, p.value("Top", 0));
                const int x1 = std::min(background.width, p.value("Left", 0) + p.value("Width", 0));
                const int y1 = std::min(background.height, p.value("Top", 0) + p.value("Height", 0));
                long sum[3] = {0, 0, 0}, n = 0;
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x, ++n)
                        for (int k = 0; k < 3; ++k) sum[k] += (background.at(x, y) >> (16 - 8 * k)) & 0xFF;
                if (n == 0) continue;
                // The band is drawn in both strip colours (the rim in the
                // inactive one): a patch of either lies on it if the
                // background there has one of them.
                int far = 255;
                for (const char* band : {"strip", "strip_inactive"}) {
                    const auto it = m.colours.find(band);
                    if (it == m.colours.end()) continue;
                    int d = 0;
                    for (int k = 0; k < 3; ++k)
                        d = std::max(d, std::abs(static_cast<int>(sum[k] / n) - static_cast<int>((it->second >> (16 - 8 * k)) & 0xFF)));
                    far = std::min(far, d);
                }
                if (far > kPatchTolerance) p["Visible"] = false;
            }
        }
        for (auto& [k, v] : j.items()) walk(v);
    };
    walk(layout);
}

// The page controls of the layout, in the manifest's section order.
constexpr const char* kPageControls[4] = {"LocalizacionScrollBox", "QueTraerScrollBox", "ProgramaScrollBox", "ConcursosScrollBox"};

}  // namespace

namespace {

Built build_folder(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn);

}  // namespace

Built build(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn) {
    Built b = build_folder(dir, skeleton, drawn);
    // In reading order, whatever order the checks found them in.
    std::stable_sort(b.problems.begin(), b.problems.end(), [](const Problem& x, const Problem& y) {
        return std::tie(x.file, x.at.line, x.at.column) < std::tie(y.file, y.at.line, y.at.column);
    });
    return b;
}

namespace {

Built build_folder(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn) {
    Built b;
    const std::string manifest_file = (dir / "brochure.json").string();
    std::string text, error;
    if (!read_inside(dir, "brochure.json", kMaxManifestBytes, text, error)) {
        b.problems.push_back({manifest_file, {1, 1}, "the manifest is " + error});
        return b;
    }
    b.manifest = read_manifest(text, manifest_file, b.problems);
    const Manifest& m = b.manifest;

    // Pages.
    std::array<nlohmann::ordered_json, 4> pages;
    std::set<std::string> names;
    for (std::size_t i = 0; i < 4 + m.extra_sections.size(); ++i) {
        // Pages past the fourth are only checked: the count is a problem already.
        nlohmann::ordered_json extra_page;
        nlohmann::ordered_json& page = i < 4 ? pages[i] : extra_page;
        int extra_height = 0;
        int& page_height = i < 4 ? b.page_heights[i] : extra_height;
        const char* const control = kPageControls[std::min<std::size_t>(i, 3)];
        page = nlohmann::ordered_json::array();
        const Section& s = i < 4 ? m.sections[i] : m.extra_sections[i - 4];
        if (s.page.empty()) continue;
        const std::filesystem::path path = dir / s.page;
        const std::string file = path.lexically_normal().string();
        std::string page_text;
        if (!read_inside(dir, s.page, kMaxPageBytes, page_text, error)) {
            b.problems.push_back({manifest_file, s.page_at, "page '" + s.page + "': " + error});
            continue;
        }
        PageCheck check{file, b.problems};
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
            page_height = check.check(placed.lines);
            int n = 0;
            for (auto& label : placed.labels) {
                ++n;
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
            const std::size_t problems_before = b.problems.size();
            const std::vector<Paragraph> paragraphs = read_page_text(page_text, file, b.problems);
            std::vector<Line> lines = lay_out(paragraphs, kPageWidth - 2 * kMargin);
            int bottom = 0;
            for (const Line& l : lines) bottom = std::max(bottom, l.top + l.height);
            // Too long for the frame: laid out again, left of the scroll bar.
            if (bottom > kPageHeight) lines = lay_out(paragraphs, kPageWidth - kScrollBarWidth - 2 * kMargin);
            page_height = check.check(lines);
            // A page with a problem is never built: its labels would only cost time.
            if (b.problems.size() > problems_before) continue;
            int n = 0;
            for (const Line& l : lines) {
                const std::string name = std::string(control) + "Line" + std::to_string(++n);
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
        const bool background = std::string(kind.name) == "background";
        if (!check_picture(bytes, written.extension().string(), shown, kind, file, at, b.problems, background ? &pixels : nullptr))
            continue;
        if (background) {
            check_page_contrast(pixels, shown, file, at, b.problems);
            background_pixels = std::move(pixels);
        }
        std::string name = written.filename().string();
        if (!embedded.insert(name).second) {
            b.problems.push_back({file, at, "picture '" + shown + "': another file of the program has the name '" + name + "'"});
            continue;
        }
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
        if (background_pixels.width == 800 && background_pixels.height == 600)
            hide_stray_patches(layout, background_pixels, m);
        Filler{m, pages, picture_names}.fill(layout);
    } catch (const std::exception& e) {
        b.problems.push_back({"window/resource/InfofileForm.json", {1, 1}, e.what()});
        return b;
    }
    nlohmann::ordered_json resource = nlohmann::ordered_json::object();
    auto colour_setting = [&](const char* name) { return std::to_string(Filler::tcolor(m.colours.at(name))); };
    resource["settings"] = {{"WebAddress", m.web_address},
                            {"StripColor", colour_setting("strip")},
                            {"StripInactiveColor", colour_setting("strip_inactive")},
                            {"HighlightColor", colour_setting("highlight")}};
    for (auto& [k, v] : layout.items()) resource[k] = v;
    b.resource = std::move(resource);
    return b;
}

}  // namespace

}  // namespace brochure
