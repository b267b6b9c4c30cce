#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/unique_handle.h"

// A pipe as a process of another account could make it before the real
// server: one message-type instance that everyone may open, with the owner
// given, which takes one client and tells whether a request came.
class SquattedPipe {
 public:
  SquattedPipe(const std::wstring& pipe, PSID owner);

  // False, with the system's code in Error, where the system would not
  // create it (Windows lets a process give what it creates only an owner
  // from its own token, unless it may restore files).
  bool Created() const { return pipe_ && event_; }
  DWORD Error() const { return error_; }

  // The owner that the system keeps for it, read through its own handle, as
  // a SID's text, "no owner", or what failed.
  std::string OwnerKept() const;

  // Waits up to 10 s for one client; true when it wrote a request (which is
  // answered with "0").
  bool RequestCame();

  // Lets a client that still waits go.
  void Close() { pipe_.Reset(); }

 private:
  OVERLAPPED* Overlapped();
  bool Wait(BOOL started, DWORD& bytes);

  UniqueHandle pipe_;
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
  DWORD error_ = 0;
};

// The SID of a well-known account (LocalService, ...); empty when the system
// cannot make it.
std::vector<unsigned char> WellKnownSid(WELL_KNOWN_SID_TYPE type);

// A SID as its text ("S-1-5-19"), "no owner" for null.
std::string SidText(PSID sid);
