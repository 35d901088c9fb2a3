// Small value types shared by the whole widget layer: colours as the
// desktop class library writes them, rectangles, mouse and key input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

namespace ui {

// A colour laid out as 0x00BBGGRR, red in the low byte, or a named system
// colour (high byte 0xFF), exactly as resource files write them.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
constexpr TColor clInfoBk = static_cast<TColor>(0xFF000018);
constexpr TColor clInfoText = static_cast<TColor>(0xFF000017);

// Resolves a colour to 0xFFRRGGBB for painting into a surface.
constexpr std::uint32_t to_argb(TColor color) {
    auto c = static_cast<std::uint32_t>(color);
    if ((c & 0xFF000000u) == 0xFF000000u) {
        // The few system colours the program meets, in the classic scheme.
        switch (c & 0xFF) {
            case 0x08: return 0xFF000000;  // window text
            case 0x0F: return 0xFFD4D0C8;  // button face
            case 0x17: return 0xFF000000;  // hint text
            case 0x18: return 0xFFFFFFE1;  // hint background
            default: return 0xFF000000;
        }
    }
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

struct TPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;   // exclusive
    int Bottom = 0;  // exclusive

    static TRect Bounds(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    TRect Offset(int dx, int dy) const { return {Left + dx, Top + dy, Right + dx, Bottom + dy}; }
    TRect Intersect(const TRect& o) const {
        TRect r{std::max(Left, o.Left), std::max(Top, o.Top), std::min(Right, o.Right), std::min(Bottom, o.Bottom)};
        if (r.IsEmpty()) return {};
        return r;
    }
    TRect Union(const TRect& o) const {
        if (IsEmpty()) return o;
        if (o.IsEmpty()) return *this;
        return {std::min(Left, o.Left), std::min(Top, o.Top), std::max(Right, o.Right), std::max(Bottom, o.Bottom)};
    }
    bool operator==(const TRect&) const = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Which buttons and modifier keys are down, as a small bit set.
struct TShiftState {
    enum : unsigned { Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16, Middle = 32 };
    unsigned Bits = 0;
    bool Has(unsigned flag) const { return (Bits & flag) != 0; }
};

enum class TCursor { crDefault, crArrow, crHandPoint };

// Key codes the widgets care about; everything else is passed on as-is.
namespace keys {
constexpr int kSpace = 0x20;
constexpr int kEscape = 0x1B;
constexpr int kReturn = 0x0D;
constexpr int kPageUp = 0x21;
constexpr int kPageDown = 0x22;
constexpr int kEnd = 0x23;
constexpr int kHome = 0x24;
constexpr int kUp = 0x26;
constexpr int kDown = 0x28;
}  // namespace keys

}  // namespace ui
