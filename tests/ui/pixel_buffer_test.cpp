// Whole-window buffers come from pages of their own; what a picture holds
// must not depend on where its memory came from.
#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

#include "ui/pixel_buffer.h"

namespace {

constexpr std::size_t kOwn = ui::pixel_memory::kOwnPagesFrom / sizeof(std::uint32_t);
constexpr std::size_t kHuge = (std::size_t(2) << 20) / sizeof(std::uint32_t);

class PixelBufferSizes : public testing::TestWithParam<std::size_t> {};

// Every pixel written is read back, across the edge of the heap's sizes and
// of the huge page; a copy and a move keep them, growing keeps the start.
TEST_P(PixelBufferSizes, HoldEveryPixel) {
    const std::size_t n = GetParam();
    ui::PixelBuffer buffer(n);
    std::iota(buffer.begin(), buffer.end(), 0u);
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(buffer[i], static_cast<std::uint32_t>(i)) << i;

    ui::PixelBuffer copy = buffer;
    EXPECT_EQ(copy, buffer);
    ui::PixelBuffer moved = std::move(copy);
    EXPECT_EQ(moved, buffer);

    buffer.resize(n + kHuge + 1, 0xFFFFFFFFu);
    EXPECT_EQ(buffer[n - 1], static_cast<std::uint32_t>(n - 1));
    EXPECT_EQ(buffer.back(), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(PixelBuffer, PixelBufferSizes,
                         testing::Values(1, kOwn - 1, kOwn, kHuge - 1, kHuge, kHuge + 1, 802 * 633,
                                         3 * kHuge + 5));

}  // namespace
