#pragma once

#include <string>

// An empty folder of its own under the temp directory. On destruction every
// process started from inside it is terminated, then the folder is removed
// with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder with a trailing backslash; empty when it could not be created.
  const std::wstring& Path() const { return path_; }
  std::wstring File(const std::wstring& name) const { return path_ + name; }
  // Copies the build's program or library source_name in as target_name.
  bool CopyFromBuild(const std::wstring& source_name, const std::wstring& target_name) const;
  // Writes a file of text bytes.
  bool WriteText(const std::wstring& name, const std::string& text) const;

 private:
  std::wstring path_;
};
