// The decimal conversions against a digit-by-digit model clamped to 32 bits:
// ConvertDecimal (value and end), TextToLong (the whole text or 0), the
// number lookup over a token that carries the text as its value, and
// ParseReply over a reply buffer that holds the text; and the decimal writer
// against the standard library, read back by the model.
//
// Input: a flags byte (bit 0: the rest is UTF-16, two bytes a unit; otherwise
// one byte a unit, see TextUnitForByte), then the text. Its first four bytes,
// low byte first, are also the number that is written. A zero unit ends the
// text as the core sees it; what follows stays in the buffer, unread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/message_buffers.h"
#include "fuzz_support.h"
#include "options/option_lookup.h"
#include "options/option_store.h"
#include "protocol/keywords.h"
#include "protocol/reply.h"
#include "protocol/request.h"
#include "reference_conversion.h"
#include "support/decimal_text.h"

using vq::kKillPidKeyword;
using vq::ParseReply;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const bool raw = (input.Byte() & 1) != 0;
  const std::u16string text = input.Rest(raw);

  const ReferenceConversion expected = ReferenceConvertDecimal(text);
  const char16_t* end = nullptr;
  FUZZ_CHECK_EQ(expected.value, ConvertDecimal(text.c_str(), &end));
  FUZZ_CHECK(end != nullptr);
  FUZZ_CHECK_EQ(expected.consumed, static_cast<std::size_t>(end - text.c_str()));

  const int32_t expected_strict = ReferenceTextToLong(text);
  FUZZ_CHECK_EQ(expected_strict, TextToLong(text.c_str()));
  FUZZ_CHECK_EQ(0, TextToLong(nullptr));

  // Upper-casing the value cannot change a number: only a to z are folded.
  OptionStore store;
  store.Append(u"program.exe");
  store.Append(std::u16string(u"/kill_pid:") + UpToFirstZero(text));
  store.Append(u"/KILL_PID:1");
  FUZZ_CHECK_EQ(expected_strict, GetOptionInt(store, kKillPidKeyword));

  // The reply is read from the reply buffer, whatever follows the number. One
  // pair of buffers serves every input (two fresh ones each time would spend
  // most of the run on page faults); the reply room is zeroed again after use.
  static TextBlockPages pages;
  static MessageBuffers buffers(pages);
  static const bool prepared = buffers.Prepare(u"");
  FUZZ_CHECK(prepared);
  const std::size_t reply_units = std::min(text.size(), std::size_t{kMessageBytes / 2});
  std::memcpy(buffers.Reply(), text.data(), reply_units * sizeof(char16_t));
  const ReferenceConversion expected_reply = ReferenceConvertDecimal(text.substr(0, reply_units));
  FUZZ_CHECK_EQ(expected_reply.value, ParseReply(buffers.ReplyText()));
  std::memset(buffers.Reply(), 0, reply_units * sizeof(char16_t));
  FUZZ_CHECK_EQ(expected.value, ParseReply(text.c_str()));
  FUZZ_CHECK_EQ(0, ParseReply(nullptr));

  uint32_t bits = 0;
  for (std::size_t i = 0; i < 4 && i < size; ++i) bits |= static_cast<uint32_t>(data[i]) << (8 * i);
  const auto number = static_cast<int32_t>(bits);
  char16_t written[kMaxDecimalUnits + 1] = {};
  const std::size_t units = WriteDecimal(number, written);
  FUZZ_CHECK(units >= 1 && units <= kMaxDecimalUnits);
  const std::string standard = std::to_string(number);
  FUZZ_CHECK_EQ(std::u16string(standard.begin(), standard.end()), std::u16string(written, units));
  std::u16string appended = u"x";
  AppendDecimal(appended, number);
  FUZZ_CHECK_EQ(u"x" + std::u16string(written, units), appended);
  FUZZ_CHECK_EQ(number, ReferenceTextToLong(appended.substr(1)));
  return 0;
}
