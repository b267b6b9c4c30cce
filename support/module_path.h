#pragma once

#include <string>
#include <string_view>

// Gives the whole file name of the running program's own executable, however
// long, or an empty text when the system cannot say.
class ModuleFileSource {
 public:
  virtual ~ModuleFileSource() = default;
  virtual std::u16string ModuleFileName() const = 0;
};

// A module file name with a leading "\\?\" removed ("\\?\UNC\server\share"
// becomes "//server/share") and every backslash turned into a slash.
std::u16string NormalizeModulePath(std::u16string_view file_name);

// The path up to and including its last backslash or slash; empty when there
// is no path or no separator.
std::u16string GetDirectoryPart(const char16_t* path);

// NormalizeModulePath of the source's file name, and its directory (which
// ends with a slash for an executable module).
std::u16string GetModulePath(const ModuleFileSource& source);
std::u16string GetModuleDirectory(const ModuleFileSource& source);
