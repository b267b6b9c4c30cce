#pragma once

#include <string>
#include <vector>

// Folders, and the built programs copied into them. A folder is named with a
// trailing backslash throughout.

// The folder of the running program, where the build puts every program.
std::wstring BuildDirectory();

// The folder of a file's path: all of it up to its last backslash or slash.
std::wstring FolderOf(const std::wstring& path);

// Copies the build's program or library source_name to target_path (a
// file's path); false when the copy fails.
bool CopyFromBuild(const std::wstring& source_name, const std::wstring& target_path);

// Creates folder unless it is there already; false when it cannot be created.
bool MakeFolder(const std::wstring& folder);

// Creates the folders of relative (backslash-separated) under base, which
// must exist. True when the last one exists.
bool CreateFolders(const std::wstring& base, const std::wstring& relative);

// Removes folder with everything in it. A file of a process that has just
// ended may stay locked for a moment: the removal is tried again for a while,
// and what is still locked then is left.
void RemoveFolder(const std::wstring& folder);

// The names of the files in folder that match pattern ("x_*.txt"), sorted.
std::vector<std::wstring> FileNamesIn(const std::wstring& folder, const std::wstring& pattern);

// Wine's own name for path without a drive letter: "\\?\unix" and the Unix
// path with backslashes (a folder keeps its trailing backslash). Empty when
// not run under Wine.
std::wstring DrivelessName(const std::wstring& path);
