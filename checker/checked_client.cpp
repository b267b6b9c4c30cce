#include "checker/checked_client.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "protocol/keywords.h"
#include "protocol/request.h"
#include "support/module_path.h"

using vq::kAllKeywords;
using vq::kCommandKeyword;
using vq::kKillPidTimeoutKeyword;
using vq::kRequestKeywords;
using vq::kServerStartKeywords;
using vq::kSessionIdKeyword;

namespace {

bool IsForwarded(const char16_t* keyword) {
  const std::u16string_view wanted = keyword;
  // Views compare the characters; comparing the bare pointers would miss an equal keyword stored
  // at another address.
  const auto is = [&](const char16_t* listed) { return wanted == listed; };
  return std::any_of(std::begin(kRequestKeywords), std::end(kRequestKeywords), is) ||
         std::any_of(std::begin(kServerStartKeywords), std::end(kServerStartKeywords), is);
}

char16_t LowerCase(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; }

std::u16string LowerCase(std::u16string_view text) {
  std::u16string lower(text);
  // The lambda picks the one-character overload, since the bare name LowerCase is ambiguous as an
  // argument to transform. Letters outside A to Z stay as they are.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char16_t unit) { return LowerCase(unit); });
  return lower;
}

}  // namespace

std::u16string CheckedOptionValue(std::u16string_view keyword) {
  // The cut below needs a keyword with a leading slash and a final colon: "/IN_FILE:" has 9
  // characters, so 7 are taken from index 1. An empty keyword would make substr throw.
  if (keyword == kKillPidTimeoutKeyword) return u"1";
  // "/IN_FILE:" -> "in file"
  std::u16string name = LowerCase(keyword.substr(1, keyword.size() - 2));
  std::replace(name.begin(), name.end(), u'_', u' ');
  return u"C:\\vq Server Check\\" + name + u"\\";
}

OptionStore CheckedClientOptions(std::u16string_view session, std::u16string_view command) {
  std::vector<std::u16string> tokens;
  for (const char16_t* keyword : kAllKeywords) {
    const std::u16string_view name = keyword;
    if (!IsForwarded(keyword)) continue;
    const std::u16string value = name == kSessionIdKeyword ? std::u16string(session)
                                 : name == kCommandKeyword ? std::u16string(command)
                                                           : CheckedOptionValue(name);
    // Only the keyword is lowered; the value, such as the command, keeps its case.
    tokens.push_back(LowerCase(name) + value);
  }
  OptionStore options;
  // Walking backwards turns the order of kAllKeywords around, so a request in the right order
  // shows that the builders did the ordering.
  for (auto token = tokens.rbegin(); token != tokens.rend(); ++token) options.Append(*token);
  return options;
}

std::u16string CommandRequestText(std::u16string_view command) {
  OptionStore options;
  options.Append(std::u16string(kCommandKeyword) + std::u16string(command));
  return BuildRequestText(options);
}

ServerStart PlanCheckedStart(std::u16string_view folder, const OptionStore& options) {
  std::u16string client(folder);
  // An empty folder gets no separator, as a lone backslash would turn the bare program name into a
  // path from the drive's root.
  if (!client.empty() && client.back() != u'\\' && client.back() != u'/') client += u'\\';
  client += kClientProgramName;
  const std::u16string directory = GetModuleFileDirectory(client);
  if (directory.empty()) return ServerStart{};
  return PlanServerStart(directory, BuildServerCommandLine(options));
}
