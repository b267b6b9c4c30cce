#pragma once

#include <string>

// What the test servers and test loggers write beside their own file, and
// what the servers reply: the contract between them and the tests that
// read the records.

// Servers. Every start appends the process id and CR LF.
inline constexpr wchar_t kServerStartsFile[] = L"server_starts.txt";
// UTF-16 without terminator, from the latest start: GetCommandLineW,
// GetCurrentDirectoryW and GetModuleFileNameW as the server saw them.
inline constexpr wchar_t kServerCommandLineFile[] = L"server_command_line.bin";
inline constexpr wchar_t kServerDirectoryFile[] = L"server_current_directory.bin";
inline constexpr wchar_t kServerModuleFile[] = L"server_module_path.bin";
// The bytes of the latest request message, exactly as read, written as soon
// as the request has arrived (before any hold).
inline constexpr wchar_t kServerRequestFile[] = L"request.bin";
// One line per answered request, "<begin> <end>" CR LF, in QueryPerformanceCounter
// ticks: the request's arrival and the moment just before its reply is written.
inline constexpr wchar_t kServerTransactionsFile[] = L"transactions.txt";
// Every test server that serves replies this number.
inline constexpr int kFakeServerReply = 42;
// A server that holds its requests holds each until this manual-reset event
// is set or its hold time has passed; the server makes it unset unless the
// test made it first. Named after the server's folder (given with its
// trailing backslash), so that only the test of that folder can end a hold.
inline std::wstring HoldReleaseEventName(const std::wstring& folder) {
  const std::wstring path = folder.substr(0, folder.size() - 1);
  return L"Local\\vq_fake_server_release_" + path.substr(path.find_last_of(L"\\/") + 1);
}

// Loggers. Every load appends the process id and CR LF.
inline constexpr wchar_t kLoggerLoadsFile[] = L"logger_loads.txt";
// Every text handed to the export, UTF-16, each followed by one zero unit.
inline constexpr wchar_t kLoggerTextsFile[] = L"logger_texts.bin";
