#include "reference/run/load_arguments.h"

#include "options/option_lookup.h"
#include "reference/run/printable_text.h"

namespace {

// Letters, digits, '_' and '-': a prefix that, with a number after it, is a
// session value that every client accepts and that names a pipe and a mutex
// as it stands.
bool IsPrefix(const std::u16string& text) {
  if (text.empty() || text.size() > kLoadLongestPrefix) return false;
  for (const char16_t unit : text) {
    const bool letter = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
    const bool digit = unit >= u'0' && unit <= u'9';
    if (!letter && !digit && unit != u'_' && unit != u'-') return false;
  }
  return true;
}

bool IsSessionOption(const std::u16string& option) {
  constexpr std::u16string_view kSession = u"/SESSION_ID:";
  return UpperCaseAscii(std::u16string_view(option).substr(0, kSession.size())) == kSession;
}

// One numeric option: its name, where it goes, its range.
struct NumberOption {
  const char16_t* name;
  uint32_t LoadSettings::*field;
  uint32_t least;
  uint32_t most;
  const char* what;
};

// clang-format off
constexpr NumberOption kNumberOptions[] = {
    // name                field                            least most              what
    {u"--clients",         &LoadSettings::clients,         1,    kLoadMostClients, "clients at once"},
    {u"--rounds",          &LoadSettings::rounds,          1,    kLoadMostRounds,  "rounds"},
    {u"--sessions",        &LoadSettings::sessions,        1,    kLoadMostClients, "sessions"},
    {u"--call-timeout-ms", &LoadSettings::call_timeout_ms, 1,    0xFFFFFFFE,       "milliseconds"},
    {u"--timeout-ms",      &LoadSettings::run_timeout_ms,  1,    0xFFFFFFFE,       "milliseconds"},
};
// clang-format on

const NumberOption* FindNumberOption(const std::u16string& name) {
  for (const NumberOption& option : kNumberOptions) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

}  // namespace

bool IsHelpArgument(const std::u16string& argument) {
  return argument == u"--help" || argument == u"-h" || argument == u"/?";
}

bool ReadWholeNumber(const std::u16string& text, uint32_t least, uint32_t most, uint32_t& value) {
  if (text.empty()) return false;
  uint64_t number = 0;
  for (const char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
    number = number * 10 + static_cast<unsigned>(unit - u'0');
    if (number > most) return false;
  }
  if (number < least) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

std::string LoadUsage() {
  return "       vq_run --load [--clients N] [--rounds M] [--sessions K] [--session-prefix TEXT]\n"
         "                     [--client PATH] [--call-timeout-ms N] [--timeout-ms N] [--] [OPTIONS...]\n";
}

std::string LoadHelp() {
  return "--load starts N vqPipeClient processes at once (default 20), M rounds one after another\n"
         "(default 1), each client with /SESSION_ID: of one of K sessions in turn (default 1;\n"
         "TEXT1 to TEXTK, TEXT default LOAD) and OPTIONS; it prints each call's whole exit code and\n"
         "time, a count per exit code and the median, 95th and 99th percentile and slowest time\n"
         "per call. The clients of one session take turns, those of different sessions do not.\n"
         "  --client PATH        the client (default: vqPipeClient.exe beside vq_run.exe), which\n"
         "                       starts vqPipeServer.exe from its own folder when none serves\n"
         "  --call-timeout-ms N  end a client that runs longer (default 60000)\n"
         "  --timeout-ms N       end the whole run after N ms (default 600000)\n"
         "Every client, and whatever it starts, ends with vq_run at the latest. --load's exit\n"
         "code: 0 every call ended with a non-negative exit code, 1 not every one did, 124 the\n"
         "run's time-out ended it, 126 a client could not be started, 127 the client was not found.\n";
}

std::u16string LoadSession(const LoadSettings& settings, uint32_t session) {
  std::u16string value = settings.session_prefix;
  for (const char digit : std::to_string(session + 1)) value.push_back(static_cast<char16_t>(digit));
  return value;
}

bool ReadOptions(const std::vector<std::u16string>& arguments, const OptionReader& read,
                 const std::string& unknown_note, std::size_t& rest, std::string& error) {
  std::size_t i = 0;
  while (i < arguments.size()) {
    const std::u16string& option = arguments[i];
    if (option == u"--") {
      ++i;
      break;
    }
    const int taken = read(option, i + 1 < arguments.size() ? &arguments[i + 1] : nullptr);
    if (taken < 0) return false;
    if (taken == 0) {
      if (option.size() <= 1 || option[0] != u'-') break;
      error = "unknown option " + Printable(option) + unknown_note;
      return false;
    }
    i += static_cast<std::size_t>(taken);
  }
  rest = i;
  return true;
}

bool ParseLoadArguments(const std::vector<std::u16string>& arguments, LoadSettings& settings,
                        std::string& error) {
  settings = LoadSettings();
  const auto read = [&settings, &error](const std::u16string& option, const std::u16string* value) {
    if (IsHelpArgument(option)) {
      settings.help = true;
      return 1;
    }
    if (const NumberOption* number = FindNumberOption(option)) {
      if (value == nullptr ||
          !ReadWholeNumber(*value, number->least, number->most, settings.*number->field)) {
        error = Printable(option) + " needs " + number->what + " from " + std::to_string(number->least) +
                " to " + std::to_string(number->most);
        return -1;
      }
      return 2;
    }
    if (option == u"--session-prefix") {
      if (value == nullptr || !IsPrefix(*value)) {
        error = "--session-prefix needs 1 to " + std::to_string(kLoadLongestPrefix) +
                " letters, digits, '_' or '-'";
        return -1;
      }
      settings.session_prefix = *value;
      return 2;
    }
    if (option == u"--client") {
      if (value == nullptr || value->empty()) {
        error = "--client needs the path of vqPipeClient.exe";
        return -1;
      }
      settings.client = *value;
      return 2;
    }
    return 0;
  };
  std::size_t rest = 0;
  if (!ReadOptions(arguments, read, " of --load (a client's option begins with /)", rest, error))
    return false;
  settings.client_options.assign(arguments.begin() + static_cast<std::ptrdiff_t>(rest), arguments.end());
  if (settings.help) return true;
  if (settings.sessions > settings.clients) {
    error = "--sessions " + std::to_string(settings.sessions) + " is more than --clients " +
            std::to_string(settings.clients) + ": a session would have no client";
    return false;
  }
  for (const std::u16string& option : settings.client_options) {
    if (IsSessionOption(option)) {
      error = "the client's options hold " + Printable(option) +
              ": --load names the sessions itself (--sessions, --session-prefix)";
      return false;
    }
  }
  return true;
}
