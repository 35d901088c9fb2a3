/*
 * Judges a path by its metadata alone and reports trouble as text or false, through error codes
 * instead of filesystem exceptions.
 */
#include "ui/file_check.h"

#include <filesystem>
#include <system_error>

namespace ui {

std::string unfit_file(const std::string& path, std::uintmax_t most) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) return "there is no such file";
    if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return "its size cannot be read";
    // A size equal to the limit passes: with `most` 2048, 2048 bytes are fine and 2049 are
    // refused.
    if (size > most) return "it is larger than " + std::to_string(most / 1024) + " KB";
    return {};
}

bool file_exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(path, error));
}

}  // namespace ui
