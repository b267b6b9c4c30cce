// The portable core under Google Benchmark, natively: splitting and looking up
// a command line of the longest length Windows allows (32767 units), and
// building the request text and the 67062-byte message from it.
#include <benchmark/benchmark.h>

#include <string>

#include "client/message_buffers.h"
#include "options/command_line.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "protocol/keywords.h"
#include "protocol/request.h"
#include "protocol/session.h"

using vq::kInternalTestCachingKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kPhlHiddenLinesKeyword;

namespace {

// The longest command line CreateProcessW accepts, its terminating zero aside.
constexpr std::size_t kLongestCommandLineUnits = 32767;

constexpr char16_t kProgramPath[] = u"\"C:\\Program Files\\Vendor\\Product\\vqPipeClient.exe\"";
// The session and the seven forwarded options, in mixed case so that the
// lookups' upper-casing has work to do.
constexpr char16_t kForwardedOptions[] =
    u" /session_id:Bench /command:No_Op /in_file:\"C:\\Data dir\\In.xml\" /out_file:C:\\\\Out\\\\a.txt"
    u" /product_handle:4711 /kill_pid_timeout:5 /view_dir:\"C:\\Views\\x\" /phl_hidden_lines:1";

// Grows text with filler up to exactly the longest length.
std::u16string FilledTo(std::u16string text, const std::u16string& filler) {
  while (text.size() < kLongestCommandLineUnits) text += filler;
  text.resize(kLongestCommandLineUnits);
  return text;
}

// Many short options that no keyword matches before the ones looked up, so
// that every lookup walks almost the whole store.
std::u16string ManyTokens() {
  std::u16string text = FilledTo(kProgramPath, u" /Unknown_Filler:abcdefgh");
  const std::u16string tail = kForwardedOptions;
  text.resize(kLongestCommandLineUnits - tail.size());
  // A cut-off filler token at the joint must not run into the tail.
  text.back() = u' ';
  return text + tail;
}

// A few options, then one quoted input path, with blanks and backslash runs,
// that fills the rest and goes whole into the request text.
std::u16string OneLongToken() {
  std::u16string text =
      std::u16string(kProgramPath) + u" /session_id:Bench /command:No_Op /kill_pid_timeout:5 \"/in_file:C:";
  return FilledTo(text, u"\\\\Some Folder");
}

const std::u16string& CommandLine(int64_t shape) {
  static const std::u16string many = ManyTokens();
  static const std::u16string one = OneLongToken();
  return shape == 0 ? many : one;
}

void LabelShape(benchmark::State& state, const OptionStore& store) {
  state.SetLabel(std::to_string(CommandLine(state.range(0)).size()) + " units, " +
                 (state.range(0) == 0 ? "many tokens: " : "one long token: ") + std::to_string(store.Size()) +
                 " tokens");
}

OptionStore SplitStore(int64_t shape) {
  OptionStore store;
  SplitCommandLine(store, CommandLine(shape));
  return store;
}

void BM_SplitCommandLine(benchmark::State& state) {
  const std::u16string& text = CommandLine(state.range(0));
  OptionStore store;
  for (auto _ : state) {
    SplitCommandLine(store, text);
    benchmark::DoNotOptimize(store.Tokens().data());
  }
  LabelShape(state, store);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * sizeof(char16_t)));
}
BENCHMARK(BM_SplitCommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One lookup by keyword: the request's last keyword (the last token of many,
// absent beside the long token), and one that no token has: walks of the
// whole store.
void Lookup(benchmark::State& state, const char16_t* keyword) {
  const OptionStore store = SplitStore(state.range(0));
  std::u16string token;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FindOptionToken(store, token, keyword));
    benchmark::DoNotOptimize(token.data());
  }
  LabelShape(state, store);
}

void BM_FindOptionTokenPhlHiddenLines(benchmark::State& state) { Lookup(state, kPhlHiddenLinesKeyword); }
BENCHMARK(BM_FindOptionTokenPhlHiddenLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_FindOptionTokenAbsent(benchmark::State& state) { Lookup(state, kInternalTestCachingKeyword); }
BENCHMARK(BM_FindOptionTokenAbsent)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetSessionId(benchmark::State& state) {
  const OptionStore store = SplitStore(state.range(0));
  std::u16string session;
  for (auto _ : state) {
    benchmark::DoNotOptimize(GetSessionId(store, session));
    benchmark::DoNotOptimize(session.data());
  }
  LabelShape(state, store);
}
BENCHMARK(BM_GetSessionId)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GetOptionInt(benchmark::State& state) {
  const OptionStore store = SplitStore(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(GetOptionInt(store, kKillPidTimeoutKeyword));
  LabelShape(state, store);
}
BENCHMARK(BM_GetOptionInt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The request text: seven lookups over the whole store.
void BM_BuildRequestText(benchmark::State& state) {
  const OptionStore store = SplitStore(state.range(0));
  std::size_t units = 0;
  for (auto _ : state) {
    const std::u16string text = BuildRequestText(store);
    units = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  LabelShape(state, store);
  state.counters["text_units"] = static_cast<double>(units);
}
BENCHMARK(BM_BuildRequestText)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The two zeroed buffers of 67062 units with the text copied in: the typical
// NO_OP request, and the longest text the message takes. Natively the pages
// are zero-filled heap blocks (TextBlockPages); the Windows client takes them
// zeroed from the system and writes only the text.
void BM_PrepareMessage(benchmark::State& state) {
  const std::u16string text = state.range(0) == 0 ? std::u16string(u"\"/COMMAND:NO_OP\"")
                                                  : std::u16string(kMaxRequestTextUnits, u'A');
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  for (auto _ : state) {
    benchmark::DoNotOptimize(buffers.Prepare(text));
    benchmark::DoNotOptimize(buffers.Request());
  }
  state.SetLabel(std::to_string(text.size()) + " text units");
}
BENCHMARK(BM_PrepareMessage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the client does with its command line before its first pipe call:
// split, session value, pipe name, request text and message.
void BM_WholeRequestFromCommandLine(benchmark::State& state) {
  const std::u16string& text = CommandLine(state.range(0));
  OptionStore store;
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  for (auto _ : state) {
    SplitCommandLine(store, text);
    TextBlock pipe_name = BuildPipeName(store);
    benchmark::DoNotOptimize(pipe_name.get());
    benchmark::DoNotOptimize(buffers.Prepare(BuildRequestText(store)));
    benchmark::DoNotOptimize(buffers.Request());
  }
  LabelShape(state, store);
}
BENCHMARK(BM_WholeRequestFromCommandLine)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same for the command line of an everyday run.
void BM_WholeRequestShortCommandLine(benchmark::State& state) {
  const std::u16string text = u"\"C:\\Tools\\vqPipeClient.exe\" /SESSION_ID:BENCH /COMMAND:NO_OP";
  OptionStore store;
  TextBlockPages pages;
  MessageBuffers buffers(pages);
  for (auto _ : state) {
    SplitCommandLine(store, text);
    TextBlock pipe_name = BuildPipeName(store);
    benchmark::DoNotOptimize(pipe_name.get());
    benchmark::DoNotOptimize(buffers.Prepare(BuildRequestText(store)));
    benchmark::DoNotOptimize(buffers.Request());
  }
}
BENCHMARK(BM_WholeRequestShortCommandLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
