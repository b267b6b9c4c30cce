#pragma once

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

// Watches, on a thread of its own and without taking an instance, whether
// the pipe goes missing while clients come and go: a server that closes an
// instance and creates it again, instead of disconnecting it, leaves moments
// without any, in which a real client finds no pipe and starts a server of
// its own. The watch looks as often as the system answers.
class PipeWatch {
 public:
  explicit PipeWatch(std::wstring pipe_name);
  ~PipeWatch() { Stop(); }
  PipeWatch(const PipeWatch&) = delete;
  PipeWatch& operator=(const PipeWatch&) = delete;

  // Ends the watch; how many looks found the pipe missing.
  int Stop();
  int Looks() const { return looks_; }

 private:
  void Watch();

  std::wstring pipe_name_;
  std::atomic<bool> stop_{false};
  std::atomic<int> looks_{0};
  std::atomic<int> missing_{0};
  std::thread thread_;
};
