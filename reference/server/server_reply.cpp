/*
 * Turns one request into a reply code and a flag that says whether the server ends. The command
 * word is compared first with the three words that are answered here, then with the table of words
 * that are known but not provided; whatever is left counts as unknown. No state is kept between
 * calls.
 */
#include "reference/server/server_reply.h"

#include <iterator>
#include <string_view>

#include "protocol/keywords.h"

using vq::kCommandCreateMappingFile;
using vq::kCommandDisableCacheWndForBmpOutput3d;
using vq::kCommandDisableCaching;
using vq::kCommandDisableGeometryCaching3d;
using vq::kCommandEnableCacheWndForBmpOutput3d;
using vq::kCommandEnableCaching;
using vq::kCommandEnableGeometryCaching3d;
using vq::kCommandExecute;
using vq::kCommandExit;
using vq::kCommandGetProcessId;
using vq::kCommandKeyword;
using vq::kCommandNoOp;
using vq::kCommandOpenBookmark;
using vq::kCommandSaveBookmark;
using vq::kCommandSetCachingFolder;
using vq::kCommandSetDefaultLanguage;
using vq::kCommandSetExternalFileCacheCounter3d;
using vq::kCommandSetGeometryCachingFolder3d;
using vq::Request;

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
    // back() needs at least one character, so the table must hold no empty word.
    if (known.back() == u':') {
      // Compares the beginning only, as a value follows the colon: for a known word "X:", the word
      // "X:abc" matches, while "X" does not, because substr stops at the end of a shorter word.
      if (word.substr(0, known.size()) == known) return true;
    } else if (word == known) {
      return true;
    }
  }
  return false;
}

}  // namespace

ServerAnswer AnswerRequest(const Request& request, uint32_t process_id) {
  const std::u16string* command = request.Find(kCommandKeyword);
  if (command == nullptr) return {kReplyNoCommand, false};
  if (*command == kCommandNoOp) return {0, false};
  // The cast keeps all 32 bits: an id from 0x80000000 up reads as a negative code until it is cast
  // back to uint32_t.
  if (*command == kCommandGetProcessId) return {static_cast<int32_t>(process_id), false};
  // The flag only reports the wish to end; ReferenceHandler acts on it by calling Stop.
  if (*command == kCommandExit) return {0, true};
  if (IsProductCommand(*command)) return {kReplyNotProvided, false};
  return {kReplyUnknownCommand, false};
}
