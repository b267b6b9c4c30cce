#pragma once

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

// Loggers. Every load appends the process id and CR LF.
inline constexpr wchar_t kLoggerLoadsFile[] = L"logger_loads.txt";
// Every text handed to the export, UTF-16, each followed by one zero unit.
inline constexpr wchar_t kLoggerTextsFile[] = L"logger_texts.bin";
