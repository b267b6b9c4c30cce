// A log that keeps what it is given, where the strings' out-of-memory reports
// go from before any target runs.
#include "fuzz_log.h"

#include "errors/write_log.h"
#include "recording_log_sink.h"
#include "support/out_of_memory.h"

namespace {

RecordingLogSink& FuzzLogSink() {
  static RecordingLogSink sink;
  return sink;
}

// The handler's slot is constant-initialised, so it is there to be set.
const bool fuzz_log_installed = (InstallOutOfMemoryHandler(&LogOutOfMemory, &FuzzLogSink()), true);

}  // namespace

std::vector<std::u16string>& FuzzLogTexts() { return FuzzLogSink().texts; }
