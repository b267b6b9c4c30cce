#include "support/allocation.h"

#include <new>

namespace {
AllocationFailurePredicate failure_predicate = nullptr;
}  // namespace

char16_t* AllocateText(std::size_t units) noexcept {
  if (failure_predicate != nullptr && failure_predicate(units)) return nullptr;
  return new (std::nothrow) char16_t[units]();
}

// The block ends here, so it is not passed as pointing to const.
void FreeText(char16_t* block) noexcept { delete[] block; }  // NOLINT(readability-non-const-parameter)

void SetAllocationFailurePredicate(AllocationFailurePredicate predicate) noexcept {
  failure_predicate = predicate;
}

void* TextBlockPages::AllocatePages(std::size_t bytes) {
  return AllocateText((bytes + sizeof(char16_t) - 1) / sizeof(char16_t));
}

void TextBlockPages::FreePages(void* pages) { FreeText(static_cast<char16_t*>(pages)); }
