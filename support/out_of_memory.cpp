#include "support/out_of_memory.h"

namespace {

// Plain statics: the programs run on one thread, and set them before the
// first string is made.
OutOfMemoryHandler installed_handler = nullptr;
void* installed_context = nullptr;

}  // namespace

void InstallOutOfMemoryHandler(OutOfMemoryHandler handler, void* context) noexcept {
  installed_handler = handler;
  installed_context = context;
}

void ReportOutOfMemory(const char16_t* message) {
  if (installed_handler != nullptr) installed_handler(installed_context, message);
}
