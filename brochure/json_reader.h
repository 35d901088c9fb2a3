// A JSON reader that remembers where every value starts, so that a problem
// in a brochure's file can be reported at its line and column. The library
// the program uses forgets positions, which is fine for a resource built by
// this tool but not for a file a person typed.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace brochure {

struct Position {
    int line = 1;
    int column = 1;
};

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Integer, Number, String, Array, Object };
    Kind kind = Kind::Null;
    Position at;
    bool boolean = false;
    long long integer = 0;
    double number = 0;
    std::string text;  // a string's value, UTF-8
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;  // in file order
    std::vector<Position> keys_at;                            // where each member's name starts

    bool is_string() const { return kind == Kind::String; }
    bool is_object() const { return kind == Kind::Object; }
    bool is_array() const { return kind == Kind::Array; }
    // The member of that name, or nullptr.
    const JsonValue* find(std::string_view key) const;
};

// A member of an object: its name and value (a pair would need JsonValue
// complete where it is still being declared).
struct JsonMember {
    std::string first;
    JsonValue second;
};

struct JsonError {
    Position at;
    std::string message;
};

// Reads one JSON document. Nesting deeper than a brochure ever needs is an
// error rather than a deep recursion. Throws JsonError.
JsonValue parse_json(std::string_view text);

// The same value for the program's own JSON library.
nlohmann::ordered_json to_json(const JsonValue& value);

}  // namespace brochure
