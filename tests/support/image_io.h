// Pictures for tests: write and read PNG files, compare with references.
#pragma once

#include <string>

#include "ui/pixels.h"
#include "ui/types.h"

namespace testing_support {

void write_png(const std::string& path, const ui::Pixels& pixels);
// Returns an empty picture when the file cannot be read.
ui::Pixels read_png(const std::string& path);
ui::Pixels crop(const ui::Pixels& pixels, const ui::TRect& r);

// Compares with a committed reference picture at tolerance 0. The references
// were made by the code under test, so a match only says nothing changed;
// correctness is for independent checks (colours at points, text inside its
// frame, handler order). On a mismatch,
// or when the reference is missing, writes the actual picture beside where
// the reference belongs (<name>.actual.png in the build tree) and returns a
// message saying where; returns "" when they match. With the environment
// variable INFOFILE_UPDATE_REFERENCES=1 it writes the reference instead.
std::string compare_with_reference(const ui::Pixels& actual, const std::string& name);

}  // namespace testing_support
