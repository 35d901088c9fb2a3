// What one step of the competitions page costs: the scroll handler plus the
// repaint of the page, as the arrow's 10 ms repeat asks for it.
#include <benchmark/benchmark.h>

#include <memory>

#include "ui/null_platform.h"
#include "window/UnitInfoFile.h"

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

void ScrollStep(benchmark::State& state) {
    Window w;
    ui::TFlatScrollbar* bar = w.form->ConcursosScrollBox->ScrollBar();
    int pos = 0, dir = 1;
    for (auto _ : state) {
        pos += dir;
        if (pos == 100 || pos == 0) dir = -dir;
        w.form->FlatScrollBarScroll(bar, pos);  // scrolls and repaints the page
        benchmark::DoNotOptimize(w.form->GetSurface().pixels().data());
    }
}
BENCHMARK(ScrollStep)->Unit(benchmark::kMicrosecond);

void HoverButton(benchmark::State& state) {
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
BENCHMARK(HoverButton)->Unit(benchmark::kMicrosecond);

void FullRepaint(benchmark::State& state) {
    Window w;
    for (auto _ : state) {
        w.form->PaintAll();
        benchmark::DoNotOptimize(w.form->GetSurface().pixels().data());
    }
}
BENCHMARK(FullRepaint)->Unit(benchmark::kMicrosecond);

// Building the window: resource, pictures, fonts, every control; no paint.
void WindowConstruction(benchmark::State& state) {
    for (auto _ : state) {
        TInfofileForm form(nullptr);
        benchmark::DoNotOptimize(&form);
    }
}
BENCHMARK(WindowConstruction)->Unit(benchmark::kMillisecond);

// The first full paint of a window just built, which also renders every
// glyph for the first time; a later full repaint is FullRepaint.
void FirstFullPaint(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TInfofileForm>(nullptr);
        state.ResumeTiming();
        form->PaintAll();
        benchmark::DoNotOptimize(form->GetSurface().pixels().data());
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstFullPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
