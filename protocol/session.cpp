#include "protocol/session.h"

#include <algorithm>

#include "options/option_lookup.h"
#include "protocol/keywords.h"

using vq::kSessionIdKeyword;

namespace {

constexpr std::u16string_view kPrefix = kPipeNamePrefix;

}  // namespace

bool GetSessionId(const OptionStore& store, std::u16string& result) {
  return GetOptionValue(store, result, kSessionIdKeyword);
}

bool IsUsableSessionValue(std::u16string_view session) {
  // Emptiness is tested first because back() below needs at least one unit.
  if (session.empty() || session.size() > kLongestSessionValueUnits) return false;
  if (session.back() == u'.' || session.back() == u' ') return false;
  return session.find_first_of(u"\\/") == std::u16string_view::npos;
}

std::u16string MakePipeName(std::u16string_view session) {
  if (!IsUsableSessionValue(session)) return std::u16string();
  // Joined by append: a copy into a string sized beforehand makes GCC 12
  // warn, wrongly, that it writes past the string's short buffer.
  std::u16string name(kPrefix);
  name.append(session);
  return name;
}

TextBlock BuildPipeNameForSession(std::u16string_view session) {
  if (!IsUsableSessionValue(session)) return nullptr;
  // The value "X" takes 9 + 1 + 1 = 11 units.
  TextBlock name(AllocateText(kPrefix.size() + session.size() + 1));
  if (!name) return nullptr;
  // The block comes zeroed, so the last unit is already the terminator.
  std::copy(kPrefix.begin(), kPrefix.end(), name.get());
  std::copy(session.begin(), session.end(), name.get() + kPrefix.size());
  return name;
}

TextBlock BuildPipeName(const OptionStore& store) {
  std::u16string session;
  // An absent option leaves session empty, which the check then refuses.
  GetSessionId(store, session);
  return BuildPipeNameForSession(session);
}

std::u16string MakeMutexName(const char16_t* text) {
  std::u16string name = text != nullptr ? text : u"";
  std::replace(name.begin(), name.end(), u'\\', u'/');
  return name;
}
