#pragma once

#include <string>
#include <string_view>
#include <vector>

// The list of test programs that vqSelfTest runs, as the build writes it
// beside the programs (selftest-manifest.txt). One program run a line:
//
//   name<TAB>time limit in seconds<TAB>program file<TAB>argument<TAB>...
//
// Lines that are empty or begin with '#' say nothing. The text is ASCII: the
// build writes it from its own target names and arguments.

struct ManifestEntry {
  // Unique; what --only and the report call it.
  std::string name;
  // The run is ended when it has not finished after this many seconds.
  unsigned time_limit_s = 0;
  // A bare file name of a program in the bundle's folder.
  std::string program;
  std::vector<std::string> arguments;
};

struct ManifestOutcome {
  bool ok = false;
  std::vector<ManifestEntry> entries;
  // Which line is wrong and why, when not ok.
  std::string error;
};

// The entries of the manifest's text, in its order. Refused, naming the
// line: a line of fewer than three fields, a name that is empty, holds
// other than letters, digits, '_', '-' and '.', ends with a dot ("." and
// ".." among them), is a device's name (CON, NUL.txt, COM1...) or is
// another entry's once case is ignored (each names a folder), a time limit that is
// not a whole number from 1 to 86400, a program that is not a bare name
// ending in ".exe", a character outside printable ASCII, and a text without
// any entry.
ManifestOutcome ParseManifest(std::string_view text);
