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

// A module file name with its backslashes turned into slashes, after a
// leading "\\?\" before a drive letter is removed ("\\?\C:\x" becomes "C:/x")
// and a leading "\\?\UNC\" has become "//" ("//server/share/x"). Any other
// name with that prefix ("\\?\Volume{...}\x", "\\?\GLOBALROOT\Device\...")
// is kept whole, backslashes included: without its prefix it would read as
// a relative path, and with slashes Windows would no longer take it verbatim.
std::u16string NormalizeModulePath(std::u16string_view file_name);

// True when a directory as GetDirectoryPart gives it stands on its own,
// whatever the current directory: a drive path ("C:/..."), a share
// ("//server/share/...") or a kept long-path name with at least one folder
// after its prefix ("\\?\Volume{...}\..."). Anything else, empty included,
// would be looked up from the current directory.
bool IsAbsoluteDirectory(std::u16string_view directory);

// The path up to and including its last backslash or slash; empty when there
// is no path or no separator.
std::u16string GetDirectoryPart(const char16_t* path);

// The directory of a module file name (NormalizeModulePath, then
// GetDirectoryPart), ending with its separator; empty when it is not
// absolute (IsAbsoluteDirectory), so that nothing is ever taken from a
// folder that the caller's current directory decides.
std::u16string GetModuleFileDirectory(std::u16string_view file_name);

// NormalizeModulePath of the source's file name, and GetModuleFileDirectory
// of it (empty when it is not absolute).
std::u16string GetModulePath(const ModuleFileSource& source);
std::u16string GetModuleDirectory(const ModuleFileSource& source);
