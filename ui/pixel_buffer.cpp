#include "ui/pixel_buffer.h"

// AddressSanitizer watches only what comes through its own allocator.
#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define INFOFILE_PIXELS_ON_HEAP 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define INFOFILE_PIXELS_ON_HEAP 1
#endif

#if defined(__linux__) && !defined(INFOFILE_PIXELS_ON_HEAP)
#  include <sys/mman.h>

#  include <cstdint>
#endif

namespace ui::pixel_memory {

namespace {

void touch_pages(void* p, std::size_t bytes) noexcept {
    auto* at = static_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; i += 4096) at[i] = 0;
    if (bytes > 0) at[bytes - 1] = 0;
}

}  // namespace

#if defined(__linux__) && !defined(INFOFILE_PIXELS_ON_HEAP)
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t mapped_size(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* allocate(std::size_t bytes) {
    if (bytes < kOwnPagesFrom) return ::operator new(bytes);
    const std::size_t size = mapped_size(bytes);
    // A huge page must start on a boundary of its size: map one more and
    // give back what lies outside the aligned part.
    void* const mapped = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
    if (aligned > start) munmap(mapped, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned) munmap(reinterpret_cast<void*>(aligned + size), tail);
    // Only a request: where huge pages are off, or none is free, the
    // region simply gets ordinary pages.
    madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void populate(void* p, std::size_t bytes) noexcept {
    if (p == nullptr || bytes == 0) return;
    // The kernel makes all the pages in one call (Linux 5.14); on a virtual
    // machine the first write through each still stops in the hypervisor,
    // so each is written once as well, which costs half as much again.
    constexpr int kPopulateWrite = 23;  // MADV_POPULATE_WRITE, older headers lack it
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, kPopulateWrite);
    touch_pages(p, bytes);
}

void deallocate(void* p, std::size_t bytes) noexcept {
    if (p == nullptr) return;
    if (bytes < kOwnPagesFrom) {
        ::operator delete(p);
        return;
    }
    munmap(p, mapped_size(bytes));
}
#else
void* allocate(std::size_t bytes) { return ::operator new(bytes); }
void populate(void* p, std::size_t bytes) noexcept { touch_pages(p, bytes); }
void deallocate(void* p, std::size_t) noexcept { ::operator delete(p); }
#endif

}  // namespace ui::pixel_memory
