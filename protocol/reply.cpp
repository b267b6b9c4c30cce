#include "protocol/reply.h"

#include "support/decimal_text.h"

namespace vq {

int32_t ParseReply(const char16_t* reply) {
  if (reply == nullptr) return 0;
  const char16_t* end = nullptr;
  return ConvertDecimal(reply, &end);
}

std::u16string ReplyMessage(int32_t code) {
  std::u16string reply;
  AppendDecimal(reply, code);
  reply.push_back(u'\0');
  return reply;
}

bool BeginsWithDecimalNumber(std::u16string_view reply) {
  // The client's own conversion decides what counts as white space and sign.
  const std::u16string terminated(reply);
  const char16_t* end = nullptr;
  ConvertDecimal(terminated.c_str(), &end);
  return end != terminated.c_str();
}

}  // namespace vq
