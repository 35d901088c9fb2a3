// The window's colours as they appear on screen (0xFFRRGGBB), for pixel checks.
#pragma once

#include <cstdint>

namespace testing_support::colours {

constexpr std::uint32_t kOrange = 0xFFFEB453;      // 5485822: active strip, quit face, bars
constexpr std::uint32_t kDarkOrange = 0xFFFDA039;  // 3776765: inactive strip, quit frame, edge bars
constexpr std::uint32_t kPaleOrange = 0xFFFDE1AF;  // 11526653: faces under the pointer
constexpr std::uint32_t kPeach = 0xFFFFDCAE;       // 11459839: inactive caption
constexpr std::uint32_t kFrame = 0xFFA09683;       // 8623776: the content frame
constexpr std::uint32_t kDown = 0xFFD9D6C5;        // 12965593: a pressed flat button
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kBlack = 0xFF000000;

}  // namespace testing_support::colours
