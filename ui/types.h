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
    int x = 0;
    int y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int right = 0;   // exclusive
    int bottom = 0;  // exclusive

    static TRect xywh(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    TRect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    TRect intersect(const TRect& o) const {
        TRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
        if (r.empty()) return {};
        return r;
    }
    TRect unite(const TRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    bool operator==(const TRect&) const = default;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Which buttons and modifier keys are down, as a small bit set.
struct TShiftState {
    enum : unsigned { Shift = 1, Alt = 2, Ctrl = 4, Left = 8, Right = 16, Middle = 32 };
    unsigned bits = 0;
    bool has(unsigned flag) const { return (bits & flag) != 0; }
};

enum class TCursor { crDefault, crArrow, crHandPoint };

// Key codes the widgets care about; everything else is passed on as-is.
namespace keys {
constexpr int Space = 0x20;
constexpr int Escape = 0x1B;
constexpr int Return = 0x0D;
constexpr int PageUp = 0x21;
constexpr int PageDown = 0x22;
constexpr int End = 0x23;
constexpr int Home = 0x24;
constexpr int Up = 0x26;
constexpr int Down = 0x28;
}  // namespace keys

}  // namespace ui
