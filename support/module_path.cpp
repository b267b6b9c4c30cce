/*
 * Turns the running program's file name into a path with forward slashes and into the directory
 * that holds it. The name passes through NormalizeModulePath, is cut after its last separator, and
 * is then tested by IsAbsoluteDirectory, which empties a directory that fails. Names kept whole
 * still carry backslashes, so the cut and the test accept both forms.
 */
#include "support/module_path.h"

#include <algorithm>

namespace {

constexpr std::u16string_view kLongPathPrefix = u"\\\\?\\";
constexpr std::u16string_view kLongUncPrefix = u"\\\\?\\UNC\\";
// What a long UNC name stands for: the share's usual two leading separators.
constexpr std::u16string_view kUncStart = u"//";

bool StartsWith(std::u16string_view text, std::u16string_view start) {
  // substr stops at the end of text, so a text shorter than start compares unequal instead of
  // being read past its end.
  return text.substr(0, start.size()) == start;
}

bool IsAsciiLetter(char16_t unit) { return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z'); }

// "X:" followed by separator, at the start of text.
bool StartsWithDrive(std::u16string_view text, char16_t separator) {
  return text.size() >= 3 && IsAsciiLetter(text[0]) && text[1] == u':' && text[2] == separator;
}

// A name of at least one unit at position start, ended by separator; the
// position after that separator, or npos.
std::size_t SkipName(std::u16string_view text, std::size_t start, char16_t separator) {
  const std::size_t end = text.find(separator, start);
  // An empty name is refused too: in "//server//" the second search starts at 9 and finds its
  // slash at 9.
  if (end == std::u16string_view::npos || end == start) return std::u16string_view::npos;
  return end + 1;
}

}  // namespace

std::u16string NormalizeModulePath(std::u16string_view file_name) {
  std::u16string path;
  // The longer prefix must be tested first, since it also begins with the shorter one and would
  // otherwise fail the drive test and be returned unchanged.
  if (StartsWith(file_name, kLongUncPrefix)) {
    path.assign(kUncStart);
    path.append(file_name.substr(kLongUncPrefix.size()));
  } else if (StartsWith(file_name, kLongPathPrefix)) {
    const std::u16string_view rest = file_name.substr(kLongPathPrefix.size());
    if (!StartsWithDrive(rest, u'\\')) return std::u16string(file_name);
    path.assign(rest);
  } else {
    path.assign(file_name);
  }
  std::replace(path.begin(), path.end(), u'\\', u'/');
  return path;
}

bool IsAbsoluteDirectory(std::u16string_view directory) {
  if (StartsWithDrive(directory, u'/')) return true;
  if (StartsWith(directory, kLongPathPrefix)) {
    return SkipName(directory, kLongPathPrefix.size(), u'\\') != std::u16string_view::npos;
  }
  if (!StartsWith(directory, kUncStart)) return false;
  // For "//server/share/" this gives 9, where the share's name starts; without the slash after the
  // share the second search fails.
  const std::size_t share = SkipName(directory, kUncStart.size(), u'/');
  return share != std::u16string_view::npos && SkipName(directory, share, u'/') != std::u16string_view::npos;
}

std::u16string GetDirectoryPart(const char16_t* path) {
  if (path == nullptr) return {};
  const std::u16string_view text(path);
  const std::size_t separator = text.find_last_of(u"\\/");
  if (separator == std::u16string_view::npos) return {};
  return std::u16string(text.substr(0, separator + 1));
}

std::u16string GetModuleFileDirectory(std::u16string_view file_name) {
  // The temporary path lives until this statement ends, and the directory is a copy of its own.
  std::u16string directory = GetDirectoryPart(NormalizeModulePath(file_name).c_str());
  if (!IsAbsoluteDirectory(directory)) directory.clear();
  return directory;
}

std::u16string GetModulePath(const ModuleFileSource& source) {
  return NormalizeModulePath(source.ModuleFileName());
}

std::u16string GetModuleDirectory(const ModuleFileSource& source) {
  return GetModuleFileDirectory(source.ModuleFileName());
}
