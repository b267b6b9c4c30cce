#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "options/option_store.h"
#include "support/allocation.h"

// The session: the value of /SESSION_ID:, which names the run guard, the
// session's pipe and, through the pipe's name, the server-start guard.

// "\\.\pipe\" in front of the session value names the session's pipe.
inline constexpr char16_t kPipeNamePrefix[] = u"\\\\.\\pipe\\";

// The longest pipe name Windows accepts, "\\.\pipe\" included, and so the
// longest session value.
inline constexpr std::size_t kLongestPipeNameUnits = 256;
inline constexpr std::size_t kLongestSessionValueUnits =
    kLongestPipeNameUnits - std::u16string_view(kPipeNamePrefix).size();

// The value of /SESSION_ID:, upper-cased; false and empty when absent.
bool GetSessionId(const OptionStore& store, std::u16string& result);

// True when the session value names one pipe of its own and nothing else:
// not empty, at most kLongestSessionValueUnits, no backslash or slash (which
// would let a command line name another device or a file: \\.\pipe\..\C:\x
// opens a disk file), and no dot or blank at its end. Windows drops trailing
// dots and blanks from a pipe's name, so "X", "X." and "X ." would share one
// pipe and server under three run guards, and ".", "..", "..." or " " would
// reach the pipe root.
bool IsUsableSessionValue(std::u16string_view session);

// The session's pipe as every peer names it: "\\.\pipe\" followed by the
// session value. Empty when the value is not usable (see
// IsUsableSessionValue). Throws only std::bad_alloc.
std::u16string MakePipeName(std::u16string_view session);

// MakePipeName's name in a zero-terminated block of exactly prefix + session
// + 1 units that the caller owns, for the client, which reports running out
// of memory as a name it cannot build. Returns a null block when the value is
// not usable or memory runs out.
TextBlock BuildPipeNameForSession(std::u16string_view session);

// BuildPipeNameForSession of the store's /SESSION_ID: value (upper-cased).
// Null as above, also when the option is absent.
TextBlock BuildPipeName(const OptionStore& store);

// A copy of text with every backslash replaced by a slash: the name of the
// server-start guard. A null text gives an empty one.
std::u16string MakeMutexName(const char16_t* text);
