#include "support/module_path.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";
constexpr std::u16string_view kLongUncPrefix = u"\\\\?\\UNC\\";
// What a long UNC name stands for: the share's usual two leading separators.
constexpr std::u16string_view kUncStart = u"//";

bool StartsWith(std::u16string_view text, std::u16string_view start) {
  return text.substr(0, start.size()) == start;
}

}  // namespace

std::u16string NormalizeModulePath(std::u16string_view file_name) {
  std::u16string path;
  if (StartsWith(file_name, kLongUncPrefix)) {
    path.assign(kUncStart);
    path.append(file_name.substr(kLongUncPrefix.size()));
  } else if (StartsWith(file_name, kLongPathPrefix)) {
    path.assign(file_name.substr(kLongPathPrefix.size()));
  } else {
    path.assign(file_name);
  }
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

std::u16string GetDirectoryPart(const char16_t* path) {
  if (path == nullptr) return {};
  const std::u16string_view text(path);
  const std::size_t separator = text.find_last_of(u"\\/");
  if (separator == std::u16string_view::npos) return {};
  return std::u16string(text.substr(0, separator + 1));
}

std::u16string GetModulePath(const ModuleFileSource& source) {
  return NormalizeModulePath(source.ModuleFileName());
}

std::u16string GetModuleDirectory(const ModuleFileSource& source) {
  return GetDirectoryPart(GetModulePath(source).c_str());
}
