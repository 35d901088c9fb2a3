/*
 * Turns JSON text into a tree of JsonValue nodes, each knowing the line and column it starts at,
 * and converts such a tree for the nlohmann library. parse_json runs a Reader over the text:
 * document() calls value(), which calls itself for members and items and leaves strings and
 * numbers to string() and number(). They share one cursor, and each expects it at the first
 * character of what it reads and leaves it just past the end. The first error throws JsonError, so
 * a caller gets a whole tree or none.
 */
#include "brochure/json_reader.h"

#include "brochure/utf8.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace brochure {

// A linear search in file order. The pointer leads into this value's own members, so it holds only
// while they are neither changed nor destroyed. A value with no members, such as a string the
// reader made, gives nullptr.
const JsonValue* JsonValue::find(std::string_view key) const {
    for (const auto& [k, v] : members)
        if (k == key) return &v;
    return nullptr;
}

namespace {

constexpr int kMaxDepth = 64;

// A recursive-descent reader. The offset i_ moves in advance() alone, which keeps the line and
// column in step with it and stops at the end of the text. So i_ never exceeds text_.size(), and
// text_.substr(i_, ...) cannot throw.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    JsonValue document() {
        // A byte-order mark is what some editors put first; it is no error.
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") advance(3);
        JsonValue v = value(0);
        space();
        // Without this check a document such as "{} x" would pass, as value() stops right after
        // the closing brace.
        if (i_ < text_.size()) fail("more text after the end of the document");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw JsonError{here(), message}; }
    // For problems noticed after the cursor has moved on: the caller notes the position beforehand
    // and passes it here.
    [[noreturn]] void fail_at(Position at, const std::string& message) const { throw JsonError{at, message}; }
    Position here() const { return {line_, column_}; }

    void advance(std::size_t n = 1) {
        for (std::size_t k = 0; k < n && i_ < text_.size(); ++k, ++i_) {
            // In a "\r\n" ending the '\r' counts as a column and the '\n' starts the new line, so
            // lines are counted the same for both kinds of ending.
            if (text_[i_] == '\n') {
                ++line_;
                column_ = 1;
            } else if ((static_cast<unsigned char>(text_[i_]) & 0xC0) != 0x80) {
                ++column_;  // columns count characters, not the bytes of one
            }
        }
    }
    void space() {
        while (i_ < text_.size() && (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\n' || text_[i_] == '\r'))
            advance();
    }
    // The '\0' at the end matches none of the characters the callers look for, so their loops and
    // tests need no separate check for the end of the text.
    char peek() const { return i_ < text_.size() ? text_[i_] : '\0'; }

    // Past an opening bracket: whether its closing one follows, and then
    // past that too (an empty object or array).
    bool closed_at_once(char close) {
        advance();
        space();
        if (peek() != close) return false;
        advance();
        return true;
    }

    // After a member or an item: true past a comma, before the next one;
    // false past the bracket that ends them.
    bool another(char close, const char* what) {
        space();
        if (peek() == ',') {
            const Position comma = here();
            advance();
            space();
            // Caught here so that "[1,]" is reported at its comma; value() would otherwise meet
            // the bracket and say only that it expected a value.
            if (peek() == close)
                fail_at(comma, std::string("a comma after the last ") + what + ": JSON allows none before '" + close + "'");
            return true;
        }
        // A text that ends inside an object or array also fails here, since peek() then gives
        // '\0'.
        if (peek() != close) fail(std::string("expected ',' or '") + close + "'");
        advance();
        return false;
    }

    void expect(char c, const char* what) {
        space();
        if (peek() != c) fail(std::string("expected ") + what);
        advance();
    }

    JsonValue value(int depth) {
        // The outermost value has depth 0, so a value inside 64 brackets is still read and one
        // inside 65 is refused. This bounds the recursion here and, for trees made here, in
        // to_json().
        if (depth > kMaxDepth) fail("nested more than " + std::to_string(kMaxDepth) + " deep");
        space();
        JsonValue v;
        // Taken after the spaces are skipped, so it is the value's first character: the quote of a
        // string, the bracket of an object or the sign of a number.
        v.at = here();
        const char c = peek();
        if (c == '{') {
            v.kind = JsonValue::Kind::Object;
            if (closed_at_once('}')) return v;
            for (;;) {
                space();
                if (peek() != '"') fail("expected a member's name in double quotes");
                const Position key_at = here();
                std::string key = string();
                for (const auto& m : v.members)
                    if (m.first == key) fail_at(key_at, "'" + key + "' is given twice");
                expect(':', "':' after a member's name");
                JsonValue member = value(depth + 1);
                v.members.push_back(JsonMember{std::move(key), std::move(member)});
                // Pushed together with the member, so keys_at[i] belongs to members[i]; code that
                // reports an unknown name relies on the shared index.
                v.keys_at.push_back(key_at);
                if (!another('}', "member")) return v;
            }
        }
        if (c == '[') {
            v.kind = JsonValue::Kind::Array;
            if (closed_at_once(']')) return v;
            for (;;) {
                v.items.push_back(value(depth + 1));
                if (!another(']', "item")) return v;
            }
        }
        if (c == '"') {
            v.kind = JsonValue::Kind::String;
            v.text = string();
            return v;
        }
        // The copy handed over carries the start position, which number() needs for its own
        // errors.
        if (c == '-' || (c >= '0' && c <= '9')) return number(v);
        for (const auto& [word, kind, truth] : {std::tuple{"true", JsonValue::Kind::Boolean, true},
                                                std::tuple{"false", JsonValue::Kind::Boolean, false},
                                                std::tuple{"null", JsonValue::Kind::Null, false}}) {
            // Just the word's length is compared, so "truex" matches "true" here and the 'x' is
            // refused by whoever reads on after the value.
            if (text_.substr(i_, std::string_view(word).size()) == word) {
                advance(std::string_view(word).size());
                v.kind = kind;
                v.boolean = truth;
                return v;
            }
        }
        if (i_ >= text_.size()) fail("the document ends where a value should be");
        fail("expected a value");
    }

    JsonValue number(JsonValue v) {
        const std::size_t start = i_;
        if (peek() == '-') advance();
        // After a leading zero no more digits are taken: "012" is read as 0, and the "12" left
        // over is an error for the caller.
        if (peek() == '0') {
            advance();
        } else if (peek() >= '1' && peek() <= '9') {
            while (peek() >= '0' && peek() <= '9') advance();
        } else {
            fail("expected a digit");
        }
        bool whole = true;
        if (peek() == '.') {
            whole = false;
            advance();
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit after '.'");
            while (peek() >= '0' && peek() <= '9') advance();
        }
        if (peek() == 'e' || peek() == 'E') {
            whole = false;
            advance();
            if (peek() == '+' || peek() == '-') advance();
            if (!(peek() >= '0' && peek() <= '9')) fail("expected a digit in the exponent");
            while (peek() >= '0' && peek() <= '9') advance();
        }
        // A copy, because strtoll and strtod need a terminating '\0' that a string_view does not
        // promise.
        const std::string digits(text_.substr(start, i_ - start));
        // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE
        // would look like a number that is too large.
        errno = 0;
        if (whole) {
            v.kind = JsonValue::Kind::Integer;
            v.integer = std::strtoll(digits.c_str(), nullptr, 10);
            if (errno == ERANGE) fail_at(v.at, "the number " + digits + " is too large");
            // An integer fills both fields, so code that wants a double can read v.number for
            // either kind. "1.0" and "1e3" are of kind Number and leave v.integer at 0.
            v.number = static_cast<double>(v.integer);
        } else {
            v.kind = JsonValue::Kind::Number;
            v.number = std::strtod(digits.c_str(), nullptr);
            // Tests the result and not errno, so 1e400 is refused as infinite while a number too
            // small for a double is accepted as the tiny value or zero that strtod gives.
            if (!std::isfinite(v.number)) fail_at(v.at, "the number " + digits + " is too large");
        }
        return v;
    }

    unsigned hex4() {
        unsigned u = 0;
        for (int k = 0; k < 4; ++k) {
            const char h = peek();
            // Each digit moves the earlier ones up four bits: "00e9" gives 0, 0, 0xE and then
            // 0xE9.
            u <<= 4;
            if (h >= '0' && h <= '9') u |= h - '0';
            else if (h >= 'a' && h <= 'f') u |= h - 'a' + 10;
            else if (h >= 'A' && h <= 'F') u |= h - 'A' + 10;
            else fail("expected four hexadecimal digits after \\u");
            advance();
        }
        return u;
    }

    std::string string() {
        advance();  // the opening quote
        std::string out;
        for (;;) {
            if (i_ >= text_.size()) fail("a string is not closed");
            const char c = text_[i_];
            if (c == '"') {
                advance();
                return out;
            }
            if (static_cast<unsigned char>(c) < 0x20) fail("a line break or control character inside a string");
            if (c != '\\') {
                // Bytes from 0x80 up pass through one by one, so UTF-8 in the file arrives
                // unchanged in the value.
                out += c;
                advance();
                continue;
            }
            advance();
            const char e = peek();
            advance();
            switch (e) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    char32_t cp = hex4();
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        if (peek() != '\\' || text_.substr(i_ + 1, 1) != "u") fail("a lone surrogate in \\u");
                        advance(2);
                        const char32_t low = hex4();
                        if (low < 0xDC00 || low > 0xDFFF) fail("a lone surrogate in \\u");
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        fail("a lone surrogate in \\u");
                    }
                    append_utf8(out, cp);
                    break;
                }
                // A backslash as the last character of the text also ends here; e is then '\0' and
                // is left out of the message.
                default: fail(std::string("unknown escape '\\") + (e ? std::string(1, e) : std::string()) + "'");
            }
        }
    }

    std::string_view text_;
    std::size_t i_ = 0;
    int line_ = 1;
    int column_ = 1;
};

}  // namespace

// The Reader only views the text, but the tree owns copies of its strings, so the text may go away
// once this returns.
JsonValue parse_json(std::string_view text) { return Reader(text).document(); }

// Positions are dropped and the order of members is kept, as ordered_json stores them in the order
// they are added.
nlohmann::ordered_json to_json(const JsonValue& v) {
    using K = JsonValue::Kind;
    switch (v.kind) {
        case K::Null: return nullptr;
        case K::Boolean: return v.boolean;
        case K::Integer: return v.integer;
        case K::Number: return v.number;
        case K::String: return v.text;
        case K::Array: {
            auto out = nlohmann::ordered_json::array();
            for (const JsonValue& item : v.items) out.push_back(to_json(item));
            return out;
        }
        case K::Object: {
            auto out = nlohmann::ordered_json::object();
            // Assigning by name would let a later duplicate replace an earlier one; trees from
            // parse_json() have none.
            for (const auto& [k, item] : v.members) out[k] = to_json(item);
            return out;
        }
    }
    return nullptr;
}

}  // namespace brochure
