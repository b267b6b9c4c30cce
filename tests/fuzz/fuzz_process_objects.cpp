// The process-wide objects as the unit tests define them, with a log sink
// that keeps what it is given, installed before any target runs.
#include "fuzz_process_objects.h"

#include "recording_log_sink.h"

namespace {

RecordingLogSink& FuzzLogSink() {
  static RecordingLogSink sink;
  return sink;
}

// The tests' sink pointer is constant-initialised, so it is there to be set.
const bool fuzz_log_sink_installed = (SetTestLogSink(&FuzzLogSink()), true);

}  // namespace

std::vector<std::u16string>& FuzzLogTexts() { return FuzzLogSink().texts; }
