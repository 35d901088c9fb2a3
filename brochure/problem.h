// A problem the check found, where a person finds it: in their file, at a
// line and column.
#pragma once

#include <string>

#include "brochure/json_reader.h"

namespace brochure {

struct Problem {
    std::string file;
    Position at;
    std::string message;
};

// "file:line:column: message"
inline std::string format(const Problem& p) {
    return p.file + ":" + std::to_string(p.at.line) + ":" + std::to_string(p.at.column) + ": " + p.message;
}

}  // namespace brochure
