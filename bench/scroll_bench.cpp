// What one step of the competitions page costs: the scroll handler plus the
// repaint of the page, as the arrow's 10 ms repeat asks for it.
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/codec.h"
#include "ui/null_platform.h"
#include "ui/run_picture.h"
#include "window/UnitInfoFile.h"
#include "window/embedded.h"

namespace {

struct Window {
    ui::NullPlatform platform;
    std::unique_ptr<TInfofileForm> form = std::make_unique<TInfofileForm>(nullptr);
    Window() {
        form->AttachPlatform(&platform);
        form->ConcursosButtonClick(form->ConcursosButton);
        form->PaintAll();
    }
};

void scroll_step(benchmark::State& state) {
    Window w;
    ui::TFlatScrollbar* bar = w.form->ConcursosScrollBox->ScrollBar();
    int pos = 0, dir = 1;
    for (auto _ : state) {
        pos += dir;
        if (pos == 100 || pos == 0) dir = -dir;
        w.form->FlatScrollBarScroll(bar, pos);  // scrolls and repaints the page
        benchmark::DoNotOptimize(w.form->GetSurface().row(0));
    }
}
BENCHMARK(scroll_step)->Unit(benchmark::kMicrosecond);

// The window's background as decoded from the program's own copy; empty
// (and the benchmark skipped) when the program has none.
ui::Pixels embedded_background(benchmark::State& state) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!infofile::resource_lookup("fondo.jpg", &data, &size)) {
        state.SkipWithError("fondo.jpg is not in the program");
        return {};
    }
    return ui::decode_jpeg(data, size, "fondo.jpg");
}

// The background behind the competitions page, which every scroll step
// repaints: the picture kept as runs (runs:1), as the window keeps it,
// against drawing its pixels (runs:0). "bytes" is what each form holds.
void scrolled_area_background(benchmark::State& state) {
    Window w;
    const ui::Pixels pixels = embedded_background(state);
    if (pixels.width == 0) return;
    const auto runs = ui::RunPicture::code(pixels);
    if (!runs) {
        state.SkipWithError("the background is not kept as runs");
        return;
    }
    const bool as_runs = state.range(0) != 0;
    ui::Surface surface(w.form->GetSurface().width(), w.form->GetSurface().height());
    const ui::TPoint at = w.form->FondoImage->FormOrigin();
    const ui::TRect area = w.form->ConcursosScrollBox->FormRect();
    for (auto _ : state) {
        ui::Canvas canvas(surface, at, area);
        if (as_runs) {
            runs->draw(canvas, 0, 0);
        } else {
            canvas.draw_pixels(0, 0, pixels, ui::BlitMode::AlphaBlend);
        }
        benchmark::DoNotOptimize(surface.row(area.Top));
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] =
        static_cast<double>(as_runs ? runs->bytes() : pixels.argb.size() * sizeof(std::uint32_t));
}
BENCHMARK(scrolled_area_background)->ArgName("runs")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What keeping the background as runs adds to building the window.
void code_background(benchmark::State& state) {
    const ui::Pixels pixels = embedded_background(state);
    if (pixels.width == 0) return;
    for (auto _ : state) {
        auto runs = ui::RunPicture::code(pixels);
        benchmark::DoNotOptimize(runs);
    }
}
BENCHMARK(code_background)->Unit(benchmark::kMicrosecond);

void hover_button(benchmark::State& state) {
    Window w;
    ui::InputEvent e;
    e.kind = ui::InputEvent::Kind::MouseMove;
    int i = 0;
    for (auto _ : state) {
        // Across Programa and the background strip below it: glyph changes each time.
        e.x = 75;
        e.y = (i++ % 2) ? 32 + 299 + 24 : 32 + 380;
        w.form->HandleInput(e);
        w.form->Update();
    }
}
BENCHMARK(hover_button)->Unit(benchmark::kMicrosecond);

void full_repaint(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.form->PaintAll();
        benchmark::DoNotOptimize(w.form->GetSurface().row(0));
    }
}
BENCHMARK(full_repaint)->Unit(benchmark::kMicrosecond);

// Building the window: resource, pictures, fonts, every control; no paint.
void window_construction(benchmark::State& state) {
    for (auto _ : state) {
        TInfofileForm form(nullptr);
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(window_construction)->Unit(benchmark::kMillisecond);

// The first full paint of a window just built, which also renders every
// glyph for the first time; a later full repaint is full_repaint.
void first_full_paint(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TInfofileForm>(nullptr);
        state.ResumeTiming();
        form->PaintAll();
        benchmark::DoNotOptimize(form->GetSurface().row(0));
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(first_full_paint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
