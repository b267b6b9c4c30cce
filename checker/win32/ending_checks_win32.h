#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "checker/check_report.h"
#include "checker/win32/server_probe_win32.h"

// The checks of how servers of the session end: the second one started
// beside the first, and the first after /COMMAND:EXIT.

// Reports kRuleSecondServer: the second (started at second_started while
// first served) must end by itself, within the time the first took to make
// its pipe (first_pipe_ms) and 3 s more, and must not be among the
// processes that served clients (serving). A second still running then is
// ended.
void CheckSecondServer(HANDLE first, const StartedServers::StartResult& second, ULONGLONG second_started,
                       ULONGLONG first_pipe_ms, const std::set<uint32_t>& serving, CheckReport& report);

// Reports kRuleExitReply, kRuleClientBeforeExit, kRuleClientDuringEnd and
// kRuleExit: with a client connected, asks the server on pipe for EXIT,
// sends clients while it ends, lets the connected client send its request,
// and waits, bounded, for the end. Only own_servers may serve the pipe. A
// pipe of one instance (max_instances) leaves none for an early client.
void CheckExit(HANDLE server, const std::wstring& pipe, DWORD max_instances,
               const std::set<uint32_t>& own_servers, const CheckerArguments& arguments, CheckReport& report);
