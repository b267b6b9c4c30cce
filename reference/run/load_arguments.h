#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What vq_run --load runs: clients vqPipeClient processes at once, round
// after round, spread over sessions sessions, each with the same options.
struct LoadSettings {
  uint32_t clients = 20;
  uint32_t rounds = 1;
  uint32_t sessions = 1;
  // Session k (1 to sessions) is this prefix followed by k: LOAD1, LOAD2, ...
  std::u16string session_prefix = u"LOAD";
  // The client's path; empty: vqPipeClient.exe beside vq_run.exe.
  std::u16string client;
  // A client still running after call_timeout_ms is ended, and the run after
  // run_timeout_ms ends every client still running and starts no more.
  uint32_t call_timeout_ms = 60000;
  uint32_t run_timeout_ms = 600000;
  // The options that every client gets after its /SESSION_ID:.
  std::vector<std::u16string> client_options;
  // --help (-h, /?) among the options.
  bool help = false;
};

// --load's exit code when some call did not end with a non-negative exit
// code; the others are vq_run's own (reference/run/run_arguments.h).
inline constexpr int kLoadNotEveryCall = 1;

inline constexpr uint32_t kLoadMostClients = 1000;
inline constexpr uint32_t kLoadMostRounds = 10000;
inline constexpr std::size_t kLoadLongestPrefix = 200;

// The usage line of the form, ending with a line feed.
std::string LoadUsage();
// What the form's options do, for the help text.
std::string LoadHelp();

// Reads the arguments after --load: its options, then, after "--" or from
// the first argument that is not one of them, the client's options. False,
// with error saying what is wrong and what to give instead, for an unknown
// option, a missing or bad value, a value out of its range (never clamped),
// a session prefix that could not name a pipe, or a /SESSION_ID: among the
// client's options (the run names the sessions).
bool ParseLoadArguments(const std::vector<std::u16string>& arguments, LoadSettings& settings,
                        std::string& error);

// Whether the argument asks for the help: --help, -h or /?.
bool IsHelpArgument(const std::u16string& argument);

// Reads one option of vq_run's: value is the argument after it, or null when
// there is none. The arguments it took (1, or 2 with its value), 0 for an
// option it does not know, or -1 when it has set the error.
using OptionReader = std::function<int(const std::u16string& option, const std::u16string* value)>;

// The options in front of a program's own arguments, as every form of vq_run
// reads them: one argument after another until "--" (which is skipped) or
// the first that read does not know and that does not begin with '-' ("-"
// alone does not either). One that begins with '-' and that read does not
// know is an error: "unknown option X" and unknown_note. rest gets the index of the first argument after the
// options; false when an option could not be read.
bool ReadOptions(const std::vector<std::u16string>& arguments, const OptionReader& read,
                 const std::string& unknown_note, std::size_t& rest, std::string& error);

// A whole decimal number from least to most; false for anything else.
bool ReadWholeNumber(const std::u16string& text, uint32_t least, uint32_t most, uint32_t& value);

// The session value of session (0 to sessions - 1): the prefix and
// session + 1.
std::u16string LoadSession(const LoadSettings& settings, uint32_t session);
