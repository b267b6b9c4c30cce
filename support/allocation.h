#pragma once

#include <cstddef>
#include <memory>

// Every block of text that the system's own code allocates comes from here,
// so that tests can make an allocation fail and reach the paths that handle it.

// A block of units code units, all zero; nullptr when memory runs out.
char16_t* AllocateText(std::size_t units) noexcept;
void FreeText(char16_t* block) noexcept;

struct TextDeleter {
  void operator()(char16_t* block) const noexcept { FreeText(block); }
};
using TextBlock = std::unique_ptr<char16_t[], TextDeleter>;

// Memory in whole pages from the system, zero when it comes and given back
// whole: for large blocks of which a run writes only a little, such as the
// pipe's message buffers. A page that is never touched costs nothing, where a
// zero-filled heap block costs writing every byte of it first.
class PageSource {
 public:
  virtual ~PageSource() = default;
  // At least bytes of zeroed memory, aligned for any unit; nullptr when the
  // system refuses.
  virtual void* AllocatePages(std::size_t bytes) = 0;
  // Gives back a block that AllocatePages returned; nullptr is ignored.
  virtual void FreePages(void* pages) = 0;
};

// Zeroed blocks of AllocateText in the role of pages, for builds that have
// no system at hand (the fuzz targets, the native benchmarks and tests), so
// that the failure predicate below reaches them as well.
class TextBlockPages final : public PageSource {
 public:
  void* AllocatePages(std::size_t bytes) override;
  void FreePages(void* pages) override;
};

// For tests: while a predicate is set, AllocateText fails whenever it returns
// true for the requested size. nullptr restores normal allocation.
using AllocationFailurePredicate = bool (*)(std::size_t units);
void SetAllocationFailurePredicate(AllocationFailurePredicate predicate) noexcept;
