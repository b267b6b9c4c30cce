#include "reference/run/run_arguments.h"

#include "options/option_lookup.h"
#include "reference/run/printable_text.h"

namespace {

char16_t LowerAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

// What the options asked for before the program, if any.
struct Options {
  bool help = false;
  bool version = false;
  bool code = false;
  bool session = false;
  bool run_option = false;  // --cwd, --timeout-ms or --explain
};

}  // namespace

std::string RunUsage() {
  return "usage: vq_run [--cwd DIR] [--timeout-ms N] [--explain] [--] PROGRAM [ARGS...]\n"
         "       vq_run --code CODE [--terminator]\n"
         "       vq_run --session VALUE\n" +
         LoadUsage() + "       vq_run --help | --version\n";
}

std::string RunHelp() {
  return RunUsage() +
         "Starts PROGRAM, waits for it and prints its whole 32-bit exit code:\n"
         "  --cwd DIR         the program's current directory (default: this one's)\n"
         "  --timeout-ms N    terminate the program after N ms (default 60000)\n"
         "  --explain         also print what the exit code means (as vqKillPID's for vqKillPID.exe)\n"
         "--code CODE prints what an exit code of vqPipeClient means (with --terminator, of\n"
         "vqKillPID); CODE is signed (-7), unsigned (4294967289) or hex (0xFFFFFFF9).\n"
         "--session VALUE prints the session's pipe, the server that serves it, the process that\n"
         "created the pipe (whether it still runs, its image) and the state of the run guard.\n" +
         LoadHelp() +
         "Exit code: 0 done (a run: the program ended; --session: a running vqPipeServer.exe\n"
         "created the pipe), 1 no server serves the session, 2 a server serves it but could not\n"
         "be opened, 3 a server serves it but its process id names no running vqPipeServer.exe,\n"
         "124 the program was terminated after the time-out, 125 bad usage, 126 the program\n"
         "could not be started, 127 the program was not found.\n";
}

// Reads the digits as a magnitude and applies the sign last; code keeps its old value when the
// text is refused.
bool ReadExitCode(const std::u16string& text, uint32_t& code) {
  const bool negative = !text.empty() && text[0] == u'-';
  // A minus rules out hex, so "-0x7" fails at its x.
  const bool hex = !negative && text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X');
  const std::size_t first = negative ? 1 : hex ? 2 : 0;
  // Refuses a text without digits: an empty one, "-" or "0x".
  if (first >= text.size()) return false;
  uint64_t number = 0;
  for (std::size_t i = first; i < text.size(); ++i) {
    const char16_t unit = text[i];
    unsigned digit = 0;
    if (unit >= u'0' && unit <= u'9') {
      digit = static_cast<unsigned>(unit - u'0');
    } else if (hex && LowerAscii(unit) >= u'a' && LowerAscii(unit) <= u'f') {
      digit = static_cast<unsigned>(LowerAscii(unit) - u'a' + 10);
    } else {
      return false;
    }
    number = number * (hex ? 16 : 10) + digit;
    // The limit depends on the sign: down to -2147483648 with a minus, otherwise up to 4294967295.
    // Testing inside the loop also keeps a long row of digits from wrapping round.
    if (number > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return false;
  }
  // The subtraction wraps and the cast keeps the low 32 bits: "-7" gives 0xFFFFFFF9, the same code
  // as "4294967289".
  code = static_cast<uint32_t>(negative ? 0u - number : number);
  return true;
}

bool IsTerminatorProgram(const std::u16string& program) {
  const std::size_t slash = program.find_last_of(u"\\/");
  // With no folder in front the name starts at 0; a path that ends in a slash gives an empty name,
  // which matches nothing.
  const std::u16string name =
      UpperCaseAscii(std::u16string_view(program).substr(slash == std::u16string::npos ? 0 : slash + 1));
  return name == u"VQKILLPID.EXE" || name == u"VQKILLPID";
}

bool ParseRunArguments(const std::vector<std::u16string>& arguments, RunArguments& parsed,
                       std::string& error) {
  parsed = RunArguments();
  if (!arguments.empty() && arguments[0] == u"--load") {
    if (!ParseLoadArguments(std::vector<std::u16string>(arguments.begin() + 1, arguments.end()), parsed.load,
                            error)) {
      return false;
    }
    parsed.mode = parsed.load.help ? RunMode::kHelp : RunMode::kLoad;
    return true;
  }
  Options options;
  const auto read = [&parsed, &options, &error](const std::u16string& option, const std::u16string* value) {
    if (IsHelpArgument(option)) {
      options.help = true;
    } else if (option == u"--version") {
      options.version = true;
    } else if (option == u"--code") {
      if (value == nullptr || !ReadExitCode(*value, parsed.code)) {
        error = "--code needs an exit code: -7, 4294967289 or 0xFFFFFFF9";
        return -1;
      }
      options.code = true;
      return 2;
    } else if (option == u"--terminator") {
      parsed.terminator = true;
    } else if (option == u"--session") {
      if (value == nullptr) {
        error = "--session needs a session value";
        return -1;
      }
      parsed.session = *value;
      options.session = true;
      return 2;
    } else if (option == u"--cwd") {
      if (value == nullptr || value->empty()) {
        error = "--cwd needs a folder";
        return -1;
      }
      parsed.directory = *value;
      options.run_option = true;
      return 2;
    } else if (option == u"--timeout-ms") {
      if (value == nullptr || !ReadWholeNumber(*value, 1, 0xFFFFFFFE, parsed.timeout_ms)) {
        error = "--timeout-ms needs a whole number of milliseconds above 0";
        return -1;
      }
      options.run_option = true;
      return 2;
    } else if (option == u"--explain") {
      parsed.explain = true;
      options.run_option = true;
    } else {
      return 0;
    }
    return 1;
  };
  std::size_t rest = 0;
  if (!ReadOptions(arguments, read, "", rest, error)) return false;
  parsed.program.assign(arguments.begin() + static_cast<std::ptrdiff_t>(rest), arguments.end());

  if (options.help) {
    parsed.mode = RunMode::kHelp;
    return true;
  }
  const bool run = !parsed.program.empty() || options.run_option;
  if (static_cast<int>(options.version) + options.code + options.session + run > 1) {
    error = "--code, --session, --version and a program to run are separate forms";
    return false;
  }
  if (parsed.terminator && !options.code) {
    error = "--terminator belongs to --code";
    return false;
  }
  if (options.version) {
    parsed.mode = RunMode::kVersion;
  } else if (options.code) {
    parsed.mode = RunMode::kCode;
  } else if (options.session) {
    parsed.mode = RunMode::kSession;
  } else if (parsed.program.empty()) {
    error = "no program to run";
    return false;
  } else {
    parsed.mode = RunMode::kRun;
    parsed.terminator = IsTerminatorProgram(parsed.program[0]);
  }
  return true;
}
