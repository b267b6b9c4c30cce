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

// For tests: while a predicate is set, AllocateText fails whenever it returns
// true for the requested size. nullptr restores normal allocation.
using AllocationFailurePredicate = bool (*)(std::size_t units);
void SetAllocationFailurePredicate(AllocationFailurePredicate predicate) noexcept;
