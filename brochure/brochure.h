// A brochure: one folder holding everything a party's InfoFile shows.
//
//   brochure.json   the manifest: names, web address, the four sections,
//                   colours, pictures, music, package and desktop ids
//   pages/*.json    a page of hand-placed lines (what the window resource
//                   holds for a page), or
//   pages/*.txt     a page written as text, laid out here into lines
//
// build() reads all of it, finds every problem at once, and turns it into
// the window's resource: the window's layout (window/resource/) with the
// brochure's texts, colours, pictures and pages put in.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "brochure/json_reader.h"
#include "ui/pixels.h"

namespace brochure {

// Files above these sizes are refused without being read.
constexpr std::uintmax_t kMaxManifestBytes = 64 * 1024;
constexpr std::uintmax_t kMaxPageBytes = 256 * 1024;
constexpr std::uintmax_t kMaxPictureBytes = 8 * 1024 * 1024;
constexpr std::uintmax_t kMaxMusicBytes = 32 * 1024 * 1024;

// The page frame the window gives every section, and how a page is laid out in it.
constexpr int kPageWidth = 544;
constexpr int kPageHeight = 423;
constexpr int kScrollBarWidth = 17;
constexpr int kMargin = 8;
constexpr int kLineStep = 16;      // from one line of a paragraph to the next
constexpr int kParagraphGap = 8;   // added between paragraphs that follow each other
constexpr int kBlankLineGap = 16;  // added for each blank line between them
constexpr int kColumnGap = 12;     // between a row's columns, after the widest entry of the column
// Where the page lies on the background picture (it is transparent: the
// background is what its text is read on), and the contrast black text
// needs there, the usual threshold for reading.
constexpr int kPageLeft = 201;
constexpr int kPageTop = 97;
constexpr double kMinContrast = 4.5;
// The page's bar has 100 steps of 15 pixels.
constexpr int kScrollReach = 1500;

struct Problem {
    std::string file;
    Position at;
    std::string message;
};
// "file:line:column: message"
std::string format(const Problem& p);

struct Section {
    std::string title;
    std::string hint;
    std::string page;  // relative to the folder
    Position title_at, hint_at, page_at;
};

struct Manifest {
    std::string id, name, version, title, web_address, credits_hint, summary, description;
    std::string music, package, desktop_id;
    // The package's: who makes it ("Name <address>"), and the brochure's
    // own copyright and licence (its texts, pictures and music).
    std::string maintainer, copyright, licence;
    std::array<Section, 4> sections;
    std::vector<Section> extra_sections;  // listed past the fourth: a problem, but their pages are checked
    std::map<std::string, std::uint32_t> colours;     // name -> 0xRRGGBB
    std::map<std::string, std::string> pictures;      // name -> file relative to the folder
    std::map<std::string, Position> pictures_at;
    Position music_at, credits_hint_at, web_address_at;
};

// The colours and pictures a manifest may name, and the size each picture must have.
const std::vector<std::string>& colour_names();
struct PictureKind {
    const char* name;
    int width, height;
    bool required;  // otherwise the art tool draws it from the manifest
};
const std::vector<PictureKind>& picture_kinds();

// Reads a manifest's text; problems go to `problems` under `file`.
Manifest read_manifest(std::string_view text, const std::string& file, std::vector<Problem>& problems);

// A page written as text, before layout: paragraphs of styled runs. A
// line with '|' in it is a row of columns, a paragraph of its own; an
// http(s) address, bare or as [words](address), is a link.
enum Style : unsigned { kBold = 1, kItalic = 2, kUnderline = 4 };
struct Run {
    std::string text;  // UTF-8
    unsigned style = 0;
    Position at;       // where the run's first character is in the file
    int cell = 0;      // a row's column, from 0
    std::string link;  // the address the run opens, if it is a link
};
struct Paragraph {
    std::vector<Run> runs;
    int gap_before = 0;  // pixels above, after the paragraph before it
    bool row = false;    // columns: each run in its cell, never wrapped
};
std::vector<Paragraph> read_page_text(std::string_view text, const std::string& file, std::vector<Problem>& problems);

// One line of a page: what becomes a label.
struct Line {
    std::string text;
    unsigned style = 0;
    int left = 0, top = 0;
    int width = 0, height = 0;
    Position at;
    std::string link;  // opened by a click, if not empty
    bool row = false;  // part of a row of columns
};
// Whether an address may be a page's link: http:// or https://, a host,
// and only the characters an address holds; otherwise why not.
std::string link_problem(std::string_view address);
// Wraps the paragraphs to `width` pixels in the window font, from the
// page's margins. Every row of the page shares its columns: each starts
// kColumnGap past the widest entry of the one before, in any row.
std::vector<Line> lay_out(const std::vector<Paragraph>& paragraphs, int width);

// Every line inside the page's frame (left of the scroll bar when the page
// is longer than the frame), drawable, and on no other line; returns the
// page's height.
int check_lines(const std::vector<Line>& lines, const std::string& file, std::vector<Problem>& problems);

// The background the manifest names, decoded, if it is one the check would
// take (inside the folder, 800 x 600); false otherwise.
bool read_own_background(const std::filesystem::path& dir, const Manifest& m, ui::Pixels& out);

// The whole folder, checked and built.
struct Built {
    std::vector<Problem> problems;
    Manifest manifest;
    nlohmann::ordered_json resource;                        // meaningful only without problems
    std::map<std::string, std::filesystem::path> pictures;  // embedded name -> file
    // Per section: the page's height and whether it scrolls.
    std::array<int, 4> page_heights{};
};

// `skeleton` is the window's layout; `drawn` is where the art tool put the
// pictures the manifest does not name (empty: there are none).
Built build(const std::filesystem::path& dir, std::string_view skeleton, const std::filesystem::path& drawn = {});

// Reads a regular file whole, refusing one above `limit` bytes without
// reading it, and a symbolic link. Returns false with `error` set.
bool read_limited(const std::filesystem::path& file, std::uintmax_t limit, std::string& out, std::string& error);

// A PNG's (or a JPEG's) size from its header alone; false if the bytes are
// not one.
bool picture_size(std::string_view bytes, bool png, int& width, int& height);

// Whether a name from the manifest is a plain relative path: letters,
// digits, '-', '_' and '.' (never first in a part), parts separated by '/'
// where `folders` allows them.
bool plain_name(std::string_view name, bool folders);
// The name as a message shows it: control characters as \uXXXX.
std::string shown_name(std::string_view name);
// `dir`/`name` with every link resolved, if that lies inside `dir`.
bool resolve_inside(const std::filesystem::path& dir, std::string_view name, std::filesystem::path& out, std::string& error);
// read_limited of `dir`/`name`, only if the file lies inside `dir`;
// `resolved` gets the file actually read.
bool read_inside(const std::filesystem::path& dir, std::string_view name, std::uintmax_t limit, std::string& out,
                 std::string& error, std::filesystem::path* resolved = nullptr);

}  // namespace brochure
