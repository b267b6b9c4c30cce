#include "reference/server/server_reply.h"

#include <iterator>
#include <string_view>

#include "options/command_line.h"
#include "options/keywords.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "support/decimal_text.h"

namespace {

// The words that the product's server knows but whose work needs the product
// itself; the reference server can only say that it does not provide them.
// Those ending in ":" carry a value after the colon.
constexpr const char16_t* kProductCommands[] = {
    kCommandCreateMappingFile,
    kCommandSaveBookmark,
    kCommandOpenBookmark,
    kCommandSetDefaultLanguage,
    kCommandSetCachingFolder,
    kCommandDisableCaching,
    kCommandEnableCaching,
    kCommandSetExternalFileCacheCounter3d,
    kCommandSetGeometryCachingFolder3d,
    kCommandDisableGeometryCaching3d,
    kCommandEnableGeometryCaching3d,
    kCommandDisableCacheWndForBmpOutput3d,
    kCommandEnableCacheWndForBmpOutput3d,
    kCommandExecute,
};

bool IsProductCommand(std::u16string_view word) {
  for (const char16_t* command : kProductCommands) {
    const std::u16string_view known = command;
    if (known.back() == u':') {
      if (word.substr(0, known.size()) == known) return true;
    } else if (word == known) {
      return true;
    }
  }
  return false;
}

// The request text: the units up to the first zero. False when the message
// cannot be UTF-16 text or has no terminating zero.
bool ReadRequestText(const unsigned char* bytes, std::size_t size, std::u16string& text) {
  text.clear();
  if (size % 2 != 0) return false;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const char16_t unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    if (unit == u'\0') return true;
    text.push_back(unit);
  }
  return false;
}

}  // namespace

ServerAnswer AnswerRequest(const unsigned char* bytes, std::size_t size, uint32_t process_id) {
  std::u16string text;
  if (bytes == nullptr || !ReadRequestText(bytes, size, text)) return {kReplyUnreadableRequest, false};

  // The request is the client's quoted tokens, which split as a command line does.
  OptionStore request;
  SplitCommandLine(request, text);
  std::u16string command;
  if (!GetOptionValue(request, command, kCommandKeyword)) return {kReplyNoCommand, false};

  if (command == kCommandNoOp) return {0, false};
  if (command == kCommandGetProcessId) return {static_cast<int32_t>(process_id), false};
  if (command == kCommandExit) return {0, true};
  if (IsProductCommand(command)) return {kReplyNotProvided, false};
  return {kReplyUnknownCommand, false};
}

std::u16string ReplyText(int32_t code) {
  std::u16string reply;
  AppendDecimal(reply, code);
  reply.push_back(u'\0');
  return reply;
}
