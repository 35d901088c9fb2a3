// Memory for whole-window pictures.
//
// The window's first frame and its background picture as decoded are about
// 2 MB each, and they are the first thing the program writes at start-up
// (after it, the frame moves into the window's own memory and the
// background is kept as runs). In ordinary
// 4 KB pages each costs some 500 page faults on first touch, which on a
// virtual machine takes longer than decoding and painting together; in
// one transparent huge page it is a single fault. Smaller pictures (button
// strips, icons) come from the ordinary heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace ui {

namespace pixel_memory {
// Buffers from this size up are given pages of their own, huge where the
// system allows it; smaller ones come from operator new.
constexpr std::size_t kOwnPagesFrom = std::size_t(1) << 20;
void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;
// Gives every page of memory that already exists (a window's pixels, which
// another library made) its page now, so that the first frame written
// there does not wait for them one by one. Its contents are undefined after.
void populate(void* p, std::size_t bytes) noexcept;
}  // namespace pixel_memory

template <typename T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <typename U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(pixel_memory::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { pixel_memory::deallocate(p, n * sizeof(T)); }

    template <typename U>
    bool operator==(const PixelAllocator<U>&) const noexcept { return true; }
};

using PixelBuffer = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

}  // namespace ui
