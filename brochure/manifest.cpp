/*
 * Reads a brochure's manifest from JSON text into a Manifest, and makes or checks brochure ids.
 * read_manifest parses the text and gives the tree to a ManifestReader, which copies out the
 * entries and checks them one after another. Problems are added to the caller's list with their
 * position and reading goes on, so one run can show many of them. A Manifest comes back either
 * way, perhaps with gaps, so the list tells whether it can be used. The tables of colour and
 * picture names decide which keys are accepted.
 */
#include "brochure/manifest.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "brochure/folder.h"

namespace brochure {

// Built on the first call and then shared, so the reference stays good for the rest of the run.
// The names here are the keys that read() accepts under "pictures".
const std::vector<PictureKind>& picture_kinds() {
    static const std::vector<PictureKind> kinds{
        {"background", 800, 600, false}, {"buttons", 600, 96, false},   {"credits", 32, 32, false},
        {"icon", 32, 32, false},         {"icon_large", 256, 256, false}, {"link", 56, 24, false},
    };
    return kinds;
}

namespace {

// The colours a manifest names.
const std::vector<std::string>& colour_names() {
    // The list serves twice in read(): a key that is not in it is refused, and a name in it that
    // the manifest lacks is reported. A name added here therefore becomes required in every
    // manifest.
    static const std::vector<std::string> names{"strip", "strip_inactive", "highlight",
                                                "title_text", "title_text_inactive", "frame"};
    return names;
}

// True for an empty value, as there is no character to refuse, so callers test for emptiness
// themselves. The cast to unsigned char is needed because isalnum is undefined for negative
// values, which bytes of UTF-8 can be.
bool letters_digits_and(std::string_view value, const char* allowed) {
    // Not '\0' (a "\u0000" in the file): strchr would find `allowed`'s own end.
    return std::all_of(value.begin(), value.end(), [&](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr(allowed, c));
    });
}

// The brochure is read and built from inside its folder only.
std::string not_plain(const char* what, std::string_view name) {
    return std::string(what) + " '" + shown_name(name) +
           "': a file is named by a plain path inside the brochure's folder: letters, digits, '-', '_' and '.', "
           "folders separated by '/'";
}

// Holds references to the tree, the file name and the caller's list, and owns none of them, so it
// must not outlive the call that makes it.
struct ManifestReader {
    const JsonValue& root;
    const std::string& file;
    std::vector<Problem>& problems;

    void problem(Position at, const std::string& message) { problems.push_back({file, at, message}); }

    // Returns the string, or an empty one after reporting what is wrong. Later checks skip empty
    // values, so an entry that is missing or of the wrong type is not reported a second time for
    // its content.
    std::string text(const JsonValue& object, const char* key, bool required = true) {
        const JsonValue* v = object.find(key);
        if (!v) {
            // A missing entry has no position of its own, so the object that should hold it is
            // named instead.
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

    // Catches misspelt names, which would otherwise be ignored or show up only as a missing entry.
    // A new entry has to be added to the list its caller passes, or manifests that use it get a
    // problem.
    void unknown_members(const JsonValue& object, std::initializer_list<const char*> known, const std::string& where) {
        for (std::size_t i = 0; i < object.members.size(); ++i) {
            const std::string& key = object.members[i].first;
            if (std::none_of(known.begin(), known.end(), [&](const char* k) { return key == k; }))
                problem(object.keys_at[i], "unknown " + where + " '" + key + "'");
        }
    }

    // "#RRGGBB"
    bool colour(const std::string& name, const JsonValue& v, std::uint32_t& out) {
        // The order matters: the size is known to be 7 before text[0] and the six digits after it
        // are looked at.
        if (!v.is_string() || v.text.size() != 7 || v.text[0] != '#' ||
            !std::all_of(v.text.begin() + 1, v.text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
            // Named before it is quoted: GCC 12 takes a literal put before a
            // temporary string for an overlapping copy (-Wrestrict).
            const std::string shown = shown_name(v.text);
            problem(v.at, "colour \"" + name + "\" is " + (v.is_string() ? "\"" + shown + "\"" : std::string("not a string")) +
                              ": a colour is written \"#RRGGBB\"");
            return false;
        }
        // The test above leaves exactly six hexadecimal digits, so stoul cannot throw and the
        // result fits in 24 bits: "#FF8000" gives 0xFF8000.
        out = static_cast<std::uint32_t>(std::stoul(v.text.substr(1), nullptr, 16));
        return true;
    }

    // Goes through the entries group by group and carries on after a problem. Only a root that is
    // not an object ends it early, since there is then nothing to look up.
    Manifest read() {
        Manifest m;
        if (!root.is_object()) {
            problem(root.at, "the manifest must be a JSON object");
            return m;
        }
        // Must name each key that is looked up in the root below, optional ones included.
        unknown_members(root, {"id", "name", "version", "title", "web_address", "credits_hint", "summary", "description",
                               "sections", "colours", "pictures", "music", "package", "desktop_id", "maintainer",
                               "copyright", "licence"},
                        "entry");
        m.id = text(root, "id");
        m.name = text(root, "name");
        m.version = text(root, "version");
        m.title = text(root, "title");
        m.web_address = text(root, "web_address");
        // The one text here that may be missing or empty; a value that is not a string is still a
        // problem.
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
        // Unlike music_at, which stays on the opening quote, this and the next position point at
        // the first character of the text: a quote at column 17 gives 18.
        if (const JsonValue* v = root.find("credits_hint")) m.credits_hint_at = {v->at.line, v->at.column + 1};
        if (const JsonValue* v = root.find("web_address")) m.web_address_at = {v->at.line, v->at.column + 1};

        // Names that end up in file names and package fields.
        auto plain = [&](const std::string& value, const char* key, const char* allowed) {
            // An empty value was already reported by text(). The allowed characters are both the
            // set that is tested and the words shown in the message, so the two cannot disagree.
            const JsonValue* v = root.find(key);
            if (!v || value.empty() || letters_digits_and(value, allowed)) return;
            problem(v->at, std::string("\"") + key + "\" may hold only letters, digits and '" + allowed + "'");
        };
        plain(m.id, "id", "-");
        plain(m.package, "package", "-");
        plain(m.desktop_id, "desktop_id", ".-_");
        plain(m.licence, "licence", ".-+");
        // The package's maintainer field and the copyright file's lines.
        for (const char* key : {"maintainer", "copyright", "name", "summary", "description"}) {
            const JsonValue* v = root.find(key);
            // The parser refuses raw control characters, but an escape such as "\n" is decoded to
            // one and is caught here. The parameter is unsigned so that UTF-8 bytes from 0x80 up
            // do not count as negative and thus as below 0x20.
            if (v && v->is_string() && std::any_of(v->text.begin(), v->text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }))
                problem(v->at, std::string("\"") + key + "\" has a line break or control character");
        }
        if (const JsonValue* v = root.find("maintainer"); v && !m.maintainer.empty()) {
            // The '@' is searched for from the " <" onwards, so one in the name before it does not
            // count as the address's.
            const auto open = m.maintainer.find(" <");
            if (open == std::string::npos || m.maintainer.back() != '>' || m.maintainer.find('@', open) == std::string::npos)
                problem(v->at, "\"maintainer\" is written \"Name <address@example.org>\", not '" + shown_name(m.maintainer) + "'");
        }
        plain(m.version, "version", ".");
        // A package text that is not empty came from the root's own entry, so the find() in the
        // report cannot return nullptr. The same holds for desktop_id below.
        if (!m.package.empty() && (std::isupper(static_cast<unsigned char>(m.package[0])) ||
                                   std::any_of(m.package.begin(), m.package.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); })))
            problem(root.find("package")->at, "\"package\" is written in lower case");
        // Two dots make three parts, as in "org.example.Brochure".
        if (!m.desktop_id.empty() && std::count(m.desktop_id.begin(), m.desktop_id.end(), '.') < 2)
            problem(root.find("desktop_id")->at, "\"desktop_id\" is a reversed domain name with at least three parts");
        // The music's name goes into the build and the program as it is.
        if (!m.music.empty() && !plain_name(m.music, false)) {
            problem(m.music_at, "\"music\" names a file in the brochure's own folder, not '" + shown_name(m.music) +
                                    "': letters, digits, '-', '_' and '.'");
            // The refused name is dropped, so the Manifest carries either a name that plain_name()
            // accepted or none.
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
                // Without "://" a ':' anywhere in the address is refused, which catches forms such
                // as "mailto:".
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
            // Sized before the loop, because each pass writes through a reference into it. The
            // test comes before the subtraction, as an unsigned size below 4 would wrap round to a
            // huge number.
            m.extra_sections.resize(sections->items.size() > 4 ? sections->items.size() - 4 : 0);
            for (std::size_t i = 0; i < sections->items.size(); ++i) {
                const JsonValue& s = sections->items[i];
                // The first four go to the fixed places and the others follow from 0: of six
                // sections, numbers 4 and 5 land in extra_sections[0] and [1]. With fewer than
                // four, the places left over keep their defaults.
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
                    // Cleared like the music's name, so a refused path does not reach whoever uses
                    // the Manifest; page_at below still records where it was written.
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
                // Two passes: this one goes through what the file gives, to find unknown names and
                // bad values, and the one after it goes through the known names to find those left
                // out.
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
                // Looks in the JSON and not in m.colours, so a colour that is present but badly
                // written is reported once, by colour(), and not again as missing.
                for (const std::string& name : colour_names())
                    if (!colours->find(name)) problem(colours->at, "no colour \"" + name + "\"");
            }
        } else {
            problem(root.at, "no \"colours\"");
        }

        // Nothing is reported here when "pictures" or one of its entries is absent; only what is
        // given gets checked.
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
                    // Stored only after all the checks, and under the same key in both maps, so
                    // each picture kept here has a position to report later problems at.
                    m.pictures[key] = v.text;
                    m.pictures_at[key] = v.at;
                }
            }
        }
        return m;
    }
};

}  // namespace

// The test for emptiness is needed because letters_digits_and() accepts an empty text.
bool valid_id(std::string_view id) {
    return !id.empty() && letters_digits_and(id, "-");
}

// Makes an id of lower-case letters, digits and single '-' signs: "Crème Brûlée No. 5" becomes
// "creme-brulee-no-5". The result is empty if the name has no letter or digit known here, and
// valid_id() then refuses it, so a caller must be ready for that.
std::string id_from_name(std::string_view name) {
    // U+00C0 to U+00FF as their letters without accents ("" between words).
    static const char* const latin1[64] = {
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "ss",
        "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
        "d", "n", "o", "o", "o", "o", "o", "",  "o", "u", "u", "u", "u", "y", "th", "y",
    };
    std::string id;
    bool between = false;  // a '-' is owed before the next letter
    auto put = [&](std::string_view letters) {
        if (letters.empty()) {
            // Only noted, not written: several separators in a row give one '-', those at the end
            // give none, and those before the first letter are forgotten because id is still
            // empty.
            between = !id.empty();
            return;
        }
        if (between) id += '-';
        between = false;
        id += letters;
    };
    for (std::size_t i = 0; i < name.size();) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            ++i;
            if (std::isalnum(b)) put(std::string(1, static_cast<char>(std::tolower(b))));
            else put("");
            continue;
        }
        // A character of two bytes is all the letters below need; any
        // other byte (of a longer character, or of a broken one) is
        // between words.
        std::uint32_t c = 0;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) {
            // Five bits come from the first byte and six from the second. For "ç", bytes C3 A7,
            // that is 3 << 6 | 0x27 = 0xE7, and latin1[0x27] is "c".
            c = (b & 0x1Fu) << 6 | (static_cast<unsigned char>(name[i + 1]) & 0x3Fu);
            ++i;
        }
        // Steps over the first byte; the second of a pair was passed above. The bytes of a longer
        // character come through here one at a time with c at 0, and together still leave just one
        // '-' owed.
        ++i;
        if (c >= 0xC0 && c <= 0xFF) put(latin1[c - 0xC0]);
        else if (c == 0x152 || c == 0x153) put("oe");  // the rest of Windows-1252's letters
        else if (c == 0x160 || c == 0x161) put("s");
        else if (c == 0x17D || c == 0x17E) put("z");
        else if (c == 0x178) put("y");
        else put("");
    }
    return id;
}

// Does not let JsonError out: a syntax error becomes a single problem and an empty Manifest, as
// there is no tree to check further. New problems are added after those already in the list.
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

}  // namespace brochure
