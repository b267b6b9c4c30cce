// The program's one replacement of the global news and deletes: blocks come
// from malloc and go back with free, so that every delete that may meet them
// gives them back as they were taken (the sanitizers check that the two
// match).
#include "replaced_new.h"

#include <cstdlib>
#include <new>

bool allocation_fails = false;
int nothrow_new_failing_in = 0;

void* operator new(std::size_t size) {
  if (allocation_fails) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

// The mutex object is the one thing the core allocates with a non-throwing
// new of a single object, so failing that allocation reaches it and nothing
// else.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (nothrow_new_failing_in > 0 && --nothrow_new_failing_in == 0) return nullptr;
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
// Called only when a constructor throws after a non-throwing allocation.
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
