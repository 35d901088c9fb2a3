// The art library: draws every picture the program shows (make_art.cpp
// is its command line; the brochure tool draws with it too).
//
// The output is byte-for-byte the same on every run: no time stamps, no
// random numbers, integer DCT in the JPEG encoder.
//
// Contents
//   1. Geometry: paths built from lines and Bezier curves, font outlines
//   2. Coverage: paths filled on a supersampled grid, grown and shrunk
//      with an exact distance transform, then averaged down to a mask
//   3. Canvas: premultiplied RGBA paint, Gaussian blur, 8-bit output
//   4. The pictures: background, section tabs, quit glyph, icons
//   5. Writers, and what the library offers (art.h)

#include "tools/art/art.h"
#include "brochure/utf8.h"
#include "ui/codec.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <png.h>

#include <nlohmann/json.hpp>

#include <cstdio>  // jpeglib.h needs FILE first
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// 1. Geometry

struct Pt {
    double x = 0, y = 0;
};

Pt lerp(Pt a, Pt b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
double dist(Pt a, Pt b) { return std::hypot(b.x - a.x, b.y - a.y); }

struct Box {
    double x0 = std::numeric_limits<double>::max(), y0 = std::numeric_limits<double>::max();
    double x1 = std::numeric_limits<double>::lowest(), y1 = std::numeric_limits<double>::lowest();
};

// A set of closed polygons, filled with the non-zero winding rule, so font
// outlines and hand-built shapes behave alike.
class Path {
public:
    Path& move(Pt p) {
        contours_.push_back({p});
        return *this;
    }
    Path& line(Pt p) {
        contours_.back().push_back(p);
        return *this;
    }
    Path& quad(Pt c, Pt p) {
        Pt a = contours_.back().back();
        int n = segments(dist(a, c) + dist(c, p));
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n;
            line(lerp(lerp(a, c, t), lerp(c, p, t), t));
        }
        return *this;
    }
    Path& cubic(Pt c1, Pt c2, Pt p) {
        Pt a = contours_.back().back();
        int n = segments(dist(a, c1) + dist(c1, c2) + dist(c2, p));
        for (int i = 1; i <= n; ++i) {
            double t = double(i) / n;
            Pt ab = lerp(a, c1, t), bc = lerp(c1, c2, t), cd = lerp(c2, p, t);
            line(lerp(lerp(ab, bc, t), lerp(bc, cd, t), t));
        }
        return *this;
    }
    Path& add(const Path& other) {
        contours_.insert(contours_.end(), other.contours_.begin(), other.contours_.end());
        return *this;
    }
    Path moved(double dx, double dy) const {
        Path out = *this;
        for (auto& c : out.contours_)
            for (auto& p : c) p = {p.x + dx, p.y + dy};
        return out;
    }
    Box bounds() const {
        Box b;
        for (const auto& c : contours_)
            for (const auto& p : c) {
                b.x0 = std::min(b.x0, p.x);
                b.y0 = std::min(b.y0, p.y);
                b.x1 = std::max(b.x1, p.x);
                b.y1 = std::max(b.y1, p.y);
            }
        return b;
    }
    const std::vector<std::vector<Pt>>& contours() const { return contours_; }

private:
    // Two chords per pixel of length: they stray from the curve by far
    // less than the distance between samples.
    static int segments(double length) { return std::clamp(int(length * 2.0), 8, 512); }

    std::vector<std::vector<Pt>> contours_;
};

// Circular corners drawn as cubics with the usual 0.5523 handle length.
Path round_rect(double x0, double y0, double x1, double y1, double r) {
    const double k = 0.5523 * r;
    Path p;
    p.move({x0 + r, y0}).line({x1 - r, y0});
    p.cubic({x1 - r + k, y0}, {x1, y0 + r - k}, {x1, y0 + r}).line({x1, y1 - r});
    p.cubic({x1, y1 - r + k}, {x1 - r + k, y1}, {x1 - r, y1}).line({x0 + r, y1});
    p.cubic({x0 + r - k, y1}, {x0, y1 - r + k}, {x0, y1 - r}).line({x0, y0 + r});
    p.cubic({x0, y0 + r - k}, {x0 + r - k, y0}, {x0 + r, y0});
    return p;
}

Path polygon(std::initializer_list<Pt> pts) {
    Path p;
    bool first = true;
    for (Pt q : pts) {
        if (first) p.move(q);
        else p.line(q);
        first = false;
    }
    return p;
}

Path ellipse(double cx, double cy, double rx, double ry) {
    Path p;
    const int n = 256;
    for (int i = 0; i < n; ++i) {
        double a = 2 * M_PI * i / n;
        Pt q{cx + rx * std::cos(a), cy + ry * std::sin(a)};
        if (i == 0) p.move(q);
        else p.line(q);
    }
    return p;
}

// The characters of UTF-8 text; a byte that is not UTF-8 stands for the
// character of the same number, as it would in Latin-1.
std::vector<char32_t> code_points(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t at = i;
        const char32_t cp = brochure::next_code_point(s, i);
        out.push_back(cp == brochure::kNotUtf8 ? static_cast<unsigned char>(s[at]) : cp);
    }
    return out;
}

// The first character of UTF-8 text, whole.
std::string first_character(const std::string& s, std::size_t at) {
    std::size_t end = at + 1;
    while (end < s.size() && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return s.substr(at, end - at);
}

// Outlines come straight from the font in font units and are scaled here,
// unhinted, so lettering can sit at fractional positions and sizes.
class Font {
public:
    explicit Font(const std::string& file) {
        if (FT_Init_FreeType(&lib_) != 0) throw std::runtime_error("FreeType did not start");
        if (FT_New_Face(lib_, file.c_str(), 0, &face_) != 0) {
            FT_Done_FreeType(lib_);
            throw std::runtime_error("cannot open font " + file);
        }
    }
    ~Font() {
        FT_Done_Face(face_);
        FT_Done_FreeType(lib_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The text's outline with its baseline starting at `origin`; `squeeze`
    // narrows the letters horizontally.
    Path text(const std::string& s, double px, Pt origin, double squeeze = 1.0) const {
        const double scale = px / face_->units_per_EM;
        Path out;
        double pen = 0;
        FT_UInt previous = 0;
        for (char32_t ch : code_points(s)) {
            FT_UInt glyph = FT_Get_Char_Index(face_, ch);
            if (previous != 0 && glyph != 0 && FT_HAS_KERNING(face_)) {
                FT_Vector k;
                if (FT_Get_Kerning(face_, previous, glyph, FT_KERNING_UNSCALED, &k) == 0) pen += k.x;
            }
            if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                throw std::runtime_error("cannot load a glyph");
            Sink sink{&out, scale * squeeze, scale, origin.x + pen * scale * squeeze, origin.y};
            FT_Outline_Funcs funcs{};
            funcs.move_to = &Sink::move_to;
            funcs.line_to = &Sink::line_to;
            funcs.conic_to = &Sink::conic_to;
            funcs.cubic_to = &Sink::cubic_to;
            FT_Outline_Decompose(&face_->glyph->outline, &funcs, &sink);
            pen += face_->glyph->advance.x;
            previous = glyph;
        }
        return out;
    }

private:
    struct Sink {
        Path* path;
        double sx, sy, ox, oy;
        Pt at(const FT_Vector* v) const { return {ox + v->x * sx, oy - v->y * sy}; }
        static int move_to(const FT_Vector* to, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->path->move(s->at(to));
            return 0;
        }
        static int line_to(const FT_Vector* to, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->path->line(s->at(to));
            return 0;
        }
        static int conic_to(const FT_Vector* c, const FT_Vector* to, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->path->quad(s->at(c), s->at(to));
            return 0;
        }
        static int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
            auto* s = static_cast<Sink*>(user);
            s->path->cubic(s->at(c1), s->at(c2), s->at(to));
            return 0;
        }
    };

    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
};

// The letter an accented Latin one is written on ('ä' -> 'a'), so that a
// word is placed the same with its accents as without them: the dots of an
// 'ä' reach a little higher than an 'l', and centring on them would move
// every letter of the word. Others stand for themselves.
char32_t base_letter(char32_t c) {
    static const char kLatin1[] = "AAAAAA?CEEEEIIII?NOOOOO?OUUUUY??aaaaaa?ceeeeiiii?nooooo?ouuuuy?y";  // U+00C0-00FF
    static const char kExtendedA[] =                                                                  // U+0100-017F
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi??JjKk?LlLlLlLlLlNnNnNn???OoOoOo??RrRrRrSsSsSsSsTtTtTt"
        "UuUuUuUuUuUuWwYyYZzZzZz?";
    static_assert(sizeof kLatin1 == 64 + 1 && sizeof kExtendedA == 128 + 1);
    const char b = c >= 0xC0 && c < 0x100 ? kLatin1[c - 0xC0] : c >= 0x100 && c < 0x180 ? kExtendedA[c - 0x100] : '?';
    return b == '?' ? c : static_cast<char32_t>(b);
}

std::string utf8(const std::vector<char32_t>& text) {
    std::string out;
    for (char32_t c : text) brochure::append_utf8(out, c);
    return out;
}

// Lettering placed so the ink box of its unaccented letters is centred on
// (cx, cy).
Path centred_text(const Font& font, const std::string& s, double px, double cx, double cy, double squeeze = 1.0) {
    std::vector<char32_t> bases = code_points(s);
    std::transform(bases.begin(), bases.end(), bases.begin(), base_letter);
    const std::string base = utf8(bases);
    Path p = font.text(s, px, {0, 0}, squeeze);
    Box b = base == s ? p.bounds() : font.text(base, px, {0, 0}, squeeze).bounds();
    return p.moved(cx - (b.x0 + b.x1) / 2, cy - (b.y0 + b.y1) / 2);
}

// ---------------------------------------------------------------------------
// 2. Coverage

// A binary picture at `ss` samples per pixel in each direction. Shapes are
// combined and outlined here, where set operations are exact, and only
// then averaged down to anti-aliased coverage.
struct Grid {
    int w = 0, h = 0, ss = 1;  // w, h in pixels; the grid is w*ss by h*ss
    std::vector<std::uint8_t> on;

    Grid(int w_, int h_, int ss_) : w(w_), h(h_), ss(ss_), on(std::size_t(w_ * ss_) * (h_ * ss_), 0) {}
    int cols() const { return w * ss; }
    int rows() const { return h * ss; }
};

Grid fill(const Path& path, int w, int h, int ss) {
    Grid g(w, h, ss);
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int j = 0; j < g.rows(); ++j) {
        const double y = (j + 0.5) / ss;
        xs.clear();
        for (const auto& c : path.contours()) {
            for (std::size_t i = 0; i < c.size(); ++i) {
                Pt a = c[i], b = c[(i + 1) % c.size()];
                if (a.y == b.y) continue;
                const bool down = b.y > a.y;
                const double lo = down ? a.y : b.y, hi = down ? b.y : a.y;
                if (y < lo || y >= hi) continue;
                xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), down ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            winding += xs[k].dir;
            if (winding == 0) continue;
            // Samples sit at cell centres: cell i is inside when x0 <= (i+0.5)/ss < x1.
            int i0 = std::max(0, int(std::ceil(xs[k].x * ss - 0.5)));
            int i1 = std::min(g.cols(), int(std::ceil(xs[k + 1].x * ss - 0.5)));
            std::uint8_t* row = &g.on[std::size_t(j) * g.cols()];
            for (int i = i0; i < i1; ++i) row[i] = 1;
        }
    }
    return g;
}

Grid intersect(Grid a, const Grid& b) {
    for (std::size_t i = 0; i < a.on.size(); ++i) a.on[i] &= b.on[i];
    return a;
}
Grid subtract(Grid a, const Grid& b) {
    for (std::size_t i = 0; i < a.on.size(); ++i) a.on[i] &= std::uint8_t(!b.on[i]);
    return a;
}
Grid invert(Grid a) {
    for (auto& v : a.on) v = std::uint8_t(!v);
    return a;
}

// Squared distance transform along one line (Felzenszwalb and Huttenlocher).
void distance_1d(const float* f, float* d, int n, std::vector<int>& v, std::vector<float>& z) {
    v.assign(n, 0);
    z.assign(n + 1, 0);
    int k = 0;
    v[0] = 0;
    z[0] = -std::numeric_limits<float>::infinity();
    z[1] = std::numeric_limits<float>::infinity();
    for (int q = 1; q < n; ++q) {
        float s;
        for (;;) {
            int p = v[k];
            s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
            if (s > z[k] || k == 0) break;
            --k;
        }
        if (s <= z[k]) s = z[k];  // only reached with k == 0
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = std::numeric_limits<float>::infinity();
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        float dq = float(q - v[k]);
        d[q] = dq * dq + f[v[k]];
    }
}

// Every cell within `radius` pixels of an "on" cell; a negative radius
// shrinks the shape by the same distance instead.
Grid grow(const Grid& g, double radius) {
    if (radius < 0) return invert(grow(invert(g), -radius));
    const int W = g.cols(), H = g.rows();
    const float far = 1e12f;
    std::vector<float> d(std::size_t(W) * H);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = g.on[i] ? 0.0f : far;
    std::vector<int> v;
    std::vector<float> z, in(std::max(W, H)), out(std::max(W, H));
    for (int x = 0; x < W; ++x) {
        for (int y = 0; y < H; ++y) in[y] = d[std::size_t(y) * W + x];
        distance_1d(in.data(), out.data(), H, v, z);
        for (int y = 0; y < H; ++y) d[std::size_t(y) * W + x] = out[y];
    }
    for (int y = 0; y < H; ++y) {
        distance_1d(&d[std::size_t(y) * W], out.data(), W, v, z);
        std::copy(out.begin(), out.begin() + W, &d[std::size_t(y) * W]);
    }
    const double limit = radius * g.ss;
    Grid result(g.w, g.h, g.ss);
    for (std::size_t i = 0; i < d.size(); ++i) result.on[i] = d[i] <= limit * limit ? 1 : 0;
    return result;
}

// A band of width `width` centred on the shape's boundary.
Grid stroke(const Grid& g, double width) { return subtract(grow(g, width / 2), grow(g, -width / 2)); }

// The part of the shape no farther than `width` inside its boundary.
Grid inner_edge(const Grid& g, double width) { return subtract(g, grow(g, -width)); }

struct Mask {
    int w = 0, h = 0;
    std::vector<float> a;
    float at(int x, int y) const { return a[std::size_t(y) * w + x]; }
    static Mask full(int w, int h) { return {w, h, std::vector<float>(std::size_t(w) * h, 1.0f)}; }
};

Mask coverage(const Grid& g) {
    Mask m{g.w, g.h, std::vector<float>(std::size_t(g.w) * g.h, 0.0f)};
    const float per = 1.0f / float(g.ss * g.ss);
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            int n = 0;
            for (int j = 0; j < g.ss; ++j) {
                const std::uint8_t* row = &g.on[std::size_t(y * g.ss + j) * g.cols() + x * g.ss];
                for (int i = 0; i < g.ss; ++i) n += row[i];
            }
            m.a[std::size_t(y) * g.w + x] = n * per;
        }
    return m;
}

// ---------------------------------------------------------------------------
// 3. Canvas

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // straight (not premultiplied), 0..1
};

Rgba hex(std::uint32_t rgb, float alpha = 1.0f) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

Rgba mix(Rgba x, Rgba y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

// Premultiplied, so that painting "over" and blurring need no special cases
// at transparent pixels.
class Canvas {
public:
    Canvas(int w, int h, Rgba background) : w_(w), h_(h), px_(std::size_t(w) * h * 4) {
        for (int i = 0; i < w * h; ++i) set(i, background);
    }
    int width() const { return w_; }
    int height() const { return h_; }

    void paint(const Mask& m, Rgba colour, float opacity = 1.0f) {
        paint(m, [&](int, int) { return colour; }, opacity);
    }
    void paint(const Mask& m, const std::function<Rgba(int, int)>& colour, float opacity = 1.0f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                float c = m.at(x, y) * opacity;
                if (c <= 0) continue;
                Rgba s = colour(x, y);
                float sa = s.a * c;
                float* d = &px_[(std::size_t(y) * w_ + x) * 4];
                d[0] = s.r * sa + d[0] * (1 - sa);
                d[1] = s.g * sa + d[1] * (1 - sa);
                d[2] = s.b * sa + d[2] * (1 - sa);
                d[3] = sa + d[3] * (1 - sa);
            }
    }
    void paint(const Grid& g, Rgba colour, float opacity = 1.0f) { paint(coverage(g), colour, opacity); }

    void blur(double sigma) {
        const int radius = int(std::ceil(sigma * 3));
        std::vector<float> k(2 * radius + 1);
        float sum = 0;
        for (int i = -radius; i <= radius; ++i) sum += k[i + radius] = float(std::exp(-i * i / (2 * sigma * sigma)));
        for (auto& v : k) v /= sum;
        // Edges repeat the border pixel, so a white margin stays white.
        auto pass = [&](bool horizontal) {
            std::vector<float> out(px_.size());
            for (int y = 0; y < h_; ++y)
                for (int x = 0; x < w_; ++x)
                    for (int ch = 0; ch < 4; ++ch) {
                        float acc = 0;
                        for (int i = -radius; i <= radius; ++i) {
                            int sx = horizontal ? std::clamp(x + i, 0, w_ - 1) : x;
                            int sy = horizontal ? y : std::clamp(y + i, 0, h_ - 1);
                            acc += k[i + radius] * px_[(std::size_t(sy) * w_ + sx) * 4 + ch];
                        }
                        out[(std::size_t(y) * w_ + x) * 4 + ch] = acc;
                    }
            px_.swap(out);
        };
        pass(true);
        pass(false);
    }

    // Straight 8-bit RGBA.
    std::array<std::uint8_t, 4> rgba8(int x, int y) const {
        const float* p = &px_[(std::size_t(y) * w_ + x) * 4];
        auto q = [](float v) { return std::uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        if (p[3] <= 0) return {0, 0, 0, 0};
        return {q(p[0] / p[3]), q(p[1] / p[3]), q(p[2] / p[3]), q(p[3])};
    }

    // `src` laid over this canvas, both the same size.
    void over(const Canvas& src, float opacity = 1.0f) {
        for (std::size_t i = 0; i < px_.size(); i += 4) {
            float sa = src.px_[i + 3] * opacity;
            for (int ch = 0; ch < 3; ++ch) px_[i + ch] = src.px_[i + ch] * opacity + px_[i + ch] * (1 - sa);
            px_[i + 3] = sa + px_[i + 3] * (1 - sa);
        }
    }

    // This canvas's size cut from `src` at (sx, sy).
    void blit_from(const Canvas& src, int sx, int sy) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    px_[(std::size_t(y) * w_ + x) * 4 + ch] = src.px_[(std::size_t(y + sy) * src.w_ + x + sx) * 4 + ch];
    }

    void blit(const Canvas& src, int dx, int dy) {
        for (int y = 0; y < src.h_; ++y)
            for (int x = 0; x < src.w_; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    px_[(std::size_t(y + dy) * w_ + x + dx) * 4 + ch] = src.px_[(std::size_t(y) * src.w_ + x) * 4 + ch];
    }

private:
    void set(int i, Rgba c) {
        px_[i * 4 + 0] = c.r * c.a;
        px_[i * 4 + 1] = c.g * c.a;
        px_[i * 4 + 2] = c.b * c.a;
        px_[i * 4 + 3] = c.a;
    }

    int w_, h_;
    std::vector<float> px_;
};

using art::Image;

Image to_image(const Canvas& c, int channels) {
    Image img{c.width(), c.height(), channels, std::vector<std::uint8_t>(std::size_t(c.width()) * c.height() * channels)};
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            auto v = c.rgba8(x, y);
            std::copy(v.begin(), v.begin() + channels, img.at(x, y));
        }
    return img;
}

// ---------------------------------------------------------------------------
// 4. The pictures

const Rgba kWhite = hex(0xFFFFFF);
const Rgba kInk = hex(0x141414);     // "black" that is never the transparent key colour
const Rgba kGhost = hex(0xF2F2F2);   // the emblem: just visible on white

// A brochure's colours as the pictures use them. The default brochure's are
// the orange ones; another brochure's come from its manifest.
struct Palette {
    Rgba strip;           // the band, the title strip
    Rgba strip_inactive;  // the band's rim, the tabs' left part
    Rgba highlight;       // dots, the tabs' right part, the icon's letters
    Rgba ember;           // a deeper edge where strip_inactive is too light to read
};
const Palette kOrangePalette{hex(0xFEB453), hex(0xFDA039), hex(0xFDE1AF), hex(0xD9731A)};

// What a brochure's pictures say: the emblem and logo letters and the four
// section words in the strip's order (image 0 is the bottom section's).
struct Lettering {
    std::string emblem = "KP3";
    std::string logo = "KP";
    std::array<std::string, 4> words{"Concursos", "Localizacion", "Programa", "Que traer"};
};

struct Fonts {
    Font lettering;  // condensed bold oblique: tab words fit without squeezing
    Font bold;       // bold oblique: emblem and logo
    Font icon;       // condensed bold, upright: stays crisp at 32 pixels
};

// --- Background -------------------------------------------------------------

constexpr int kBgW = 800, kBgH = 600, kBgSS = 4;

// The orange band: down the left side from the top-left corner, where it
// flares out to meet the title strip above the picture, and round the
// bottom-left into a strip that thins towards the right edge. It stays left
// of x = 200 down to the content frame's bottom (y = 521) and below it after.
Path band_path() {
    Path p;
    p.move({-2, -40})
        .line({340, -40})
        .cubic({236, -8}, {178, 36}, {174, 112})
        .line({170, 448})
        .cubic({168, 510}, {186, 544}, {262, 552})
        .cubic({420, 566}, {640, 566}, {802, 566})
        .line({802, 602})
        .line({-2, 602});
    return p;
}

// The event's logo, bottom right, under the link's hot spot (x 744-799,
// y 576-599 of the background); (ox, oy) is where the canvas's top-left
// corner lies on the background.
constexpr int kLinkLeft = 744, kLinkTop = 576, kLinkW = 56, kLinkH = 24;

void logo(Canvas& c, const Fonts& fonts, const Palette& pal, const Lettering& text, int ox, int oy) {
    const int W = c.width(), H = c.height(), S = kBgSS;
    Grid badge = fill(round_rect(749, 579, 797, 598, 6).moved(-ox, -oy), W, H, S);
    c.paint(badge, pal.strip_inactive);
    c.paint(inner_edge(badge, 1.2), pal.ember);
    Grid kp = fill(centred_text(fonts.bold, text.logo, 15, 773, 588.5).moved(-ox, -oy), W, H, S);
    c.paint(grow(kp, 1.0), pal.ember);
    c.paint(kp, kWhite);
}

Canvas background(const Fonts& fonts, const Palette& pal, const Lettering& text) {
    Canvas c(kBgW, kBgH, kWhite);
    const int W = kBgW, H = kBgH, S = kBgSS;

    // The emblem, centred on the content frame and kept pale enough that
    // black text over it reads as on plain white.
    const double ex = 473, ey = 309;
    {
        Path gear;
        const int teeth = 16;
        const double r_out = 200, r_in = 184;
        for (int i = 0; i < teeth * 4; ++i) {
            double a = 2 * M_PI * i / (teeth * 4) - M_PI / 2;
            double r = (i % 4 == 0 || i % 4 == 1) ? r_out : r_in;
            Pt q{ex + r * std::cos(a), ey + r * std::sin(a)};
            if (i == 0) gear.move(q);
            else gear.line(q);
        }
        Grid ring = subtract(fill(gear, W, H, S), fill(ellipse(ex, ey, 158, 158), W, H, S));
        c.paint(ring, kGhost, 0.7f);
        // Squeezed where the letters would reach into the ring.
        const double natural = centred_text(fonts.bold, text.emblem, 140, ex, ey).bounds().x1 -
                               centred_text(fonts.bold, text.emblem, 140, ex, ey).bounds().x0;
        const double squeeze = std::min(1.0, 310.0 / std::max(natural, 1.0));
        Grid kp3 = fill(centred_text(fonts.bold, text.emblem, 140, ex, ey, squeeze), W, H, S);
        c.paint(kp3, kGhost);
    }

    // Halftone dots in the empty top-right corner, shrinking away from it
    // and gone well above the content frame.
    {
        Path dots;
        const double step = 13;
        for (int j = 0; j * step < 100; ++j)
            for (int i = 0; i * step < 420; ++i) {
                const double x = W - 6 - i * step - (j % 2) * step / 2, y = 6 + j * step;
                const double t = 1.0 - std::hypot((W - x) * 0.55, y * 1.6) / 150.0;
                if (t <= 0.08) continue;
                dots.add(ellipse(x, y, 5.2 * t, 5.2 * t));
            }
        c.paint(fill(dots, W, H, S), pal.highlight);
    }

    // A thin pale line following the band's edge a little way out, then
    // the band with its darker rim.
    Grid band = fill(band_path(), W, H, S);
    c.paint(stroke(grow(band, 9), 2.0), pal.highlight);
    c.paint(band, pal.strip);
    c.paint(stroke(band, 3.0), pal.strip_inactive);

    logo(c, fonts, pal, text, 0, 0);
    return c;
}

// The link's picture: the logo as the drawn background holds it, or drawn
// on the brochure's own background, which has none of its own to click.
Canvas link_picture(const Fonts& fonts, const Palette& pal, const Lettering& text, const Image* own_background,
                    const Canvas* drawn_background) {
    Canvas c(kLinkW, kLinkH, kWhite);
    if (own_background) {
        c.paint(Mask::full(kLinkW, kLinkH), [own_background](int x, int y) {
            const std::uint8_t* p = own_background->at(kLinkLeft + x, kLinkTop + y);
            return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
        });
        logo(c, fonts, pal, text, kLinkLeft, kLinkTop);
    } else {
        // Cut from the background itself, so the two agree to the pixel.
        c.blit_from(*drawn_background, kLinkLeft, kLinkTop);
    }
    return c;
}

// --- Section tabs -------------------------------------------------------------

constexpr int kTabW = 150, kTabH = 48, kTabSS = 8;

// What lies beneath a button where the window shows it: the brochure's own
// background there, or nothing (white, as on the drawn background).
using Beneath = std::function<Rgba(int x, int y)>;

Canvas tab(const Fonts& fonts, const Palette& pal, const std::string& word, const Beneath& beneath = {}) {
    const int W = kTabW, H = kTabH, S = kTabSS;
    Canvas c(W, H, kWhite);
    if (beneath) c.paint(Mask::full(W, H), beneath);

    // Square on the left, where the tab meets the band; rounded at the end.
    Grid body = fill(round_rect(-30, 0, 148, 48, 15), W, H, S);
    Grid left = intersect(body, fill(polygon({{-30, -1}, {84, -1}, {60, 49}, {-30, 49}}), W, H, S));
    Grid right = subtract(body, left);

    // A soft light fall from top to bottom keeps the flat colours from
    // looking like a painted rectangle.
    auto shade = [](Rgba base) {
        return [base](int, int y) { return mix(mix(base, kWhite, 0.22f), base, std::min(1.0f, (y + 0.5f) / 22.0f)); };
    };
    c.paint(coverage(left), shade(pal.strip_inactive));
    c.paint(coverage(right), shade(pal.highlight));
    // A bright seam along the slant.
    c.paint(intersect(stroke(left, 1.5), grow(right, 0.75)), kWhite, 0.7f);
    c.paint(inner_edge(body, 1.2), pal.ember);

    // A long word is squeezed to fit the tab rather than cut.
    const Box natural = centred_text(fonts.lettering, word, 21, 74, 24).bounds();
    const double squeeze = std::min(1.0, 140.0 / std::max(natural.x1 - natural.x0, 1.0));
    Grid letters = fill(centred_text(fonts.lettering, word, 21, 74, 24, squeeze), W, H, S);
    Grid rim = grow(letters, 1.6);
    // A soft shadow down and to the right lifts the word off the tab.
    Canvas shadow(W, H, {0, 0, 0, 0});
    shadow.paint(grow(fill(centred_text(fonts.lettering, word, 21, 75.5, 25.5, squeeze), W, H, S), 1.6), kInk);
    shadow.blur(1.5);
    c.over(shadow, 0.45f);
    c.paint(rim, kInk);
    c.paint(letters, kWhite);
    return c;
}

// The strip four images wide: image i at column i % 4, row i / 4. Each
// image's bottom-left pixel is the transparent key colour, pure black,
// which nothing else in the strip uses.
// Where each word's button sits on the background, in the order of the
// lettering's words.
constexpr int kButtonTops[4] = {406, 102, 299, 199};

Image button_strip(const Fonts& fonts, const Palette& pal, const Lettering& text, const Image* background = nullptr) {
    Canvas strip(kTabW * 4, kTabH * 2, kWhite);
    for (int i = 0; i < 8; ++i) {
        Beneath beneath;
        if (background) {
            const int top = kButtonTops[i / 2];
            beneath = [background, top](int x, int y) {
                const std::uint8_t* p = background->at(std::min(x, background->w - 1), std::min(top + y, background->h - 1));
                return Rgba{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f};
            };
        }
        Canvas t = tab(fonts, pal, text.words[i / 2], beneath);
        if (i % 2 == 1) t.blur(1.2);
        strip.blit(t, (i % 4) * kTabW, (i / 4) * kTabH);
    }
    Image img = to_image(strip, 3);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            std::uint8_t* p = img.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) p[0] = p[1] = p[2] = 1;
        }
    for (int i = 0; i < 8; ++i) {
        std::uint8_t* p = img.at((i % 4) * kTabW, (i / 4) * kTabH + kTabH - 1);
        p[0] = p[1] = p[2] = 0;
    }
    return img;
}

// --- Quit glyph ---------------------------------------------------------------

// Drawn pixel by pixel: two-pixel diagonals, the first from (5,4) down to
// (12,10), the second mirrored, meeting in the middle.
Image quit_glyph() {
    Image img{17, 17, 3, std::vector<std::uint8_t>(17 * 17 * 3)};
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 17; ++x) {
            std::uint8_t* p = img.at(x, y);
            p[0] = 0xD4;
            p[1] = 0xD0;
            p[2] = 0xC8;
        }
    for (int r = 0; r <= 6; ++r)
        for (int x : {5 + r, 6 + r, 11 - r, 12 - r}) {
            std::uint8_t* p = img.at(x, 4 + r);
            p[0] = p[1] = p[2] = 0;
        }
    return img;
}

// --- Icons --------------------------------------------------------------------

// A page with a folded corner and ".nfo" on it, designed on a 32-unit grid
// and drawn at any size. Lines get thinner than a plain scale-up at large
// sizes so the big icon looks drawn, not enlarged.
Image nfo_icon(const Fonts& fonts, const Palette& pal, int size) {
    const double u = size / 32.0;
    const int S = size <= 64 ? 16 : 4;
    const double line = size <= 64 ? 1.0 : u * 0.6;
    Canvas c(size, size, {1, 1, 1, 0});

    auto P = [u](double x, double y) { return Pt{x * u, y * u}; };
    const double fold = 8;
    Path page;
    page.move(P(3, 1)).line(P(29 - fold, 1)).line(P(29, 1 + fold)).line(P(29, 31)).line(P(3, 31));
    Grid sheet = fill(page, size, size, S);
    c.paint(sheet, kWhite);
    // The frame in the deeper orange: it has to stand out on the band too.
    c.paint(inner_edge(sheet, line), pal.ember);

    Path flap = polygon({P(29 - fold, 1), P(29 - fold, 1 + fold), P(29, 1 + fold)});
    Grid corner = fill(flap, size, size, S);
    c.paint(corner, pal.strip_inactive);
    c.paint(inner_edge(corner, line), pal.ember);

    // Pale letters need a darker rim to read on white.
    Grid word = fill(centred_text(fonts.icon, ".nfo", 14 * u, 16 * u, 20 * u, 0.86), size, size, S);
    c.paint(grow(word, line), pal.ember);
    c.paint(word, pal.highlight);
    return to_image(c, 4);
}

// ---------------------------------------------------------------------------
// 5. Writers and main

void write_png(const Image& img, const std::filesystem::path& file) {
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = img.w;
    out.height = img.h;
    out.format = img.channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    if (png_image_write_to_file(&out, file.c_str(), 0, img.bytes.data(), 0, nullptr) == 0)
        throw std::runtime_error(file.string() + ": " + out.message);
    png_image_free(&out);
}

// Baseline JFIF, 3 components, integer DCT: what any decoder takes and
// bit-identical from run to run.
void write_jpeg(const Image& img, const std::filesystem::path& file, int quality) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + file.string());
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);  // a failure here ends the tool with libjpeg's message
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    cinfo.image_width = img.w;
    cinfo.image_height = img.h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&img.bytes[std::size_t(cinfo.next_scanline) * img.w * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(f);
}

// The manifest's colours, section titles and name. Anything missing or
// malformed is the brochure check's to report; here it falls back to the
// default look so the check still gets pictures to look at.
struct Brochure {
    Palette palette = kOrangePalette;
    Lettering text;
};

Rgba manifest_colour(const nlohmann::json& colours, const char* name, Rgba fallback) {
    if (!colours.is_object() || !colours.contains(name) || !colours[name].is_string()) return fallback;
    const std::string v = colours[name].get<std::string>();
    if (v.size() != 7 || v[0] != '#') return fallback;
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(v.c_str() + 1, &end, 16);
    return *end ? fallback : hex(static_cast<std::uint32_t>(rgb));
}

Brochure read_brochure(const std::string& text) {
    const nlohmann::json m = nlohmann::json::parse(text, nullptr, false);
    Brochure b;
    const nlohmann::json colours = m.is_object() && m.contains("colours") ? m["colours"] : nlohmann::json();
    b.palette.strip = manifest_colour(colours, "strip", b.palette.strip);
    b.palette.strip_inactive = manifest_colour(colours, "strip_inactive", b.palette.strip_inactive);
    b.palette.highlight = manifest_colour(colours, "highlight", b.palette.highlight);
    b.palette.ember = mix(b.palette.strip_inactive, hex(0x000000), 0.22f);
    if (m.is_object() && m.contains("name") && m["name"].is_string()) {
        // The emblem: the first letter of each word of the name, up to three.
        // Whole characters: "Åre Party" begins with an 'Å', not half of one.
        std::vector<std::string> initials;
        const std::string name = m["name"].get<std::string>();
        for (std::size_t i = 0; i < name.size() && initials.size() < 3; ++i)
            if (name[i] != ' ' && (i == 0 || name[i - 1] == ' ')) initials.push_back(first_character(name, i));
        if (!initials.empty()) {
            b.text.emblem.clear();
            for (const std::string& c : initials) b.text.emblem += c;
            b.text.logo = initials[0] + (initials.size() > 1 ? initials[1] : std::string());
        }
    }
    if (m.is_object() && m.contains("sections") && m["sections"].is_array() && m["sections"].size() == 4) {
        // The strip's order: bottom section, top, third, second.
        const int order[4] = {3, 0, 2, 1};
        for (int i = 0; i < 4; ++i) {
            const nlohmann::json& s = m["sections"][order[i]];
            if (s.is_object() && s.contains("title") && s["title"].is_string()) b.text.words[i] = s["title"].get<std::string>();
        }
    }
    return b;
}

Fonts load_fonts(const std::filesystem::path& font_dir) {
    return Fonts{Font((font_dir / "DejaVuSansCondensed-BoldOblique.ttf").string()),
                 Font((font_dir / "DejaVuSans-BoldOblique.ttf").string()),
                 Font((font_dir / "DejaVuSansCondensed-Bold.ttf").string())};
}

}  // namespace

namespace art {

const std::vector<std::string>& brochure_kinds() {
    static const std::vector<std::string> kinds{"background", "buttons", "credits", "icon", "icon_large", "link"};
    return kinds;
}

void draw_brochure(const std::string& manifest, const std::filesystem::path& out, const std::vector<std::string>& kinds,
                   const Image* own_background, const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    const Brochure b = read_brochure(manifest);
    std::filesystem::create_directories(out);
    // Drawn once: the link's picture is cut from it where there is no own one.
    std::optional<Canvas> drawn_background;
    auto drawn = [&]() -> const Canvas& {
        if (!drawn_background) drawn_background = background(fonts, b.palette, b.text);
        return *drawn_background;
    };
    for (const std::string& k : kinds) {
        const std::filesystem::path file = out / (k + ".png");
        if (k == "background") write_png(to_image(drawn(), 3), file);
        else if (k == "link")
            write_png(to_image(link_picture(fonts, b.palette, b.text, own_background, own_background ? nullptr : &drawn()), 3), file);
        else if (k == "buttons") write_png(button_strip(fonts, b.palette, b.text, own_background), file);
        else if (k == "icon_large") write_png(nfo_icon(fonts, b.palette, 256), file);
        else if (k == "icon" || k == "credits") write_png(nfo_icon(fonts, b.palette, 32), file);
        else throw std::runtime_error("no picture of the kind '" + k + "'");
    }
}

Image section_button(const std::string& word, const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    return to_image(tab(fonts, kOrangePalette, word), 3);
}

Image drawn_background(const std::string& manifest, const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    const Brochure b = read_brochure(manifest);
    return to_image(background(fonts, b.palette, b.text), 3);
}

Image link_picture(const std::string& manifest, const Image* own_background, const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    const Brochure b = read_brochure(manifest);
    if (own_background) return to_image(link_picture(fonts, b.palette, b.text, own_background, nullptr), 3);
    const Canvas drawn = background(fonts, b.palette, b.text);
    return to_image(link_picture(fonts, b.palette, b.text, nullptr, &drawn), 3);
}

Image section_buttons(const std::string& manifest, const Image* background, const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    const Brochure b = read_brochure(manifest);
    return button_strip(fonts, b.palette, b.text, background);
}

void draw_default(const std::filesystem::path& assets, const std::filesystem::path& pictures,
                  const std::filesystem::path& font_dir) {
    const Fonts fonts = load_fonts(font_dir);
    auto report = [](const std::filesystem::path& f) {
        std::printf("%-24s %8ju bytes\n", f.filename().c_str(), std::uintmax_t(std::filesystem::file_size(f)));
    };
    std::filesystem::create_directories(assets);
    std::filesystem::create_directories(pictures);
    const Palette& pal = kOrangePalette;
    const Lettering text;
    write_jpeg(to_image(background(fonts, pal, text), 3), pictures / "fondo.jpg", 90);
    report(pictures / "fondo.jpg");
    // The link's picture is the part of the background under the logo as the
    // window decodes it, so the window shows what it always showed there.
    {
        std::ifstream in(pictures / "fondo.jpg", std::ios::binary);
        const std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const ui::Pixels decoded =
            ui::decode_jpeg(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), "fondo.jpg");
        std::vector<std::uint32_t> cut;
        for (int y = kLinkTop; y < kLinkTop + kLinkH; ++y)
            for (int x = kLinkLeft; x < kLinkLeft + kLinkW; ++x) cut.push_back(decoded.at(x, y));
        write_png(rgb_picture(cut.data(), kLinkW, kLinkH), pictures / "enlace.png");
        report(pictures / "enlace.png");
    }
    write_png(button_strip(fonts, pal, text), pictures / "botones.png");
    report(pictures / "botones.png");
    write_png(quit_glyph(), assets / "quit.png");
    report(assets / "quit.png");
    Image icon = nfo_icon(fonts, pal, 32);
    write_png(icon, pictures / "credits.png");
    report(pictures / "credits.png");
    write_png(icon, pictures / "infofile.png");
    report(pictures / "infofile.png");
    write_png(nfo_icon(fonts, pal, 256), pictures / "infofile-256.png");
    report(pictures / "infofile-256.png");
}

}  // namespace art
