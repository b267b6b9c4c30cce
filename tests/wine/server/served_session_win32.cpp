/*
 * Runs a SessionServer on a thread of the test process and answers its requests with numbers taken
 * from the command, so a test can drive both ends of the pipe. StartServing creates the server
 * before the handler that refers to it; the thread then stores Serve's result and sets ended_,
 * which the bounded waits poll. TearDown stops the server and joins the thread before the members
 * that Serve uses are destroyed.
 */
#include "served_session_win32.h"

#include <stdexcept>

#include "protocol/keywords.h"
#include "tests/wine/support/pipe_call_win32.h"

using vq::kCommandKeyword;
using vq::ReadOutcome;
using vq::Request;
using vq::SessionServer;
using vq::SessionServerSettings;

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

std::u16string FreshSession() {
  static std::atomic<int> count{0};
  const std::wstring session = UniqueSession(L"KIT") + L"_" + std::to_wstring(++count);
  return std::u16string(session.begin(), session.end());
}

int32_t NumberHandler::Handle(const Request& request) {
  const std::u16string* command = request.Find(kCommandKeyword);
  {
    // The lock covers the bookkeeping alone: held through BLOCK, it would stall the other
    // requests, Handled and Commands.
    const std::lock_guard<std::mutex> lock(lock_);
    ++handled_;
    if (command != nullptr) commands_.push_back(*command);
  }
  if (command == nullptr) return -2;
  if (*command == u"EXIT") {
    server_.Stop();
    return 0;
  }
  if (*command == u"THROW") throw std::runtime_error("handler failed");
  if (*command == u"PID") return static_cast<int32_t>(request.ClientProcessId());
  if (*command == u"BLOCK" || *command == u"STOP_AND_BLOCK") {
    const bool stops = *command == u"STOP_AND_BLOCK";
    if (stops) server_.Stop();
    // Set after Stop, so for STOP_AND_BLOCK a successful WaitUntilBlocked also means that the stop
    // was requested.
    SetEvent(blocked_.Get());
    WaitForSingleObject(released_.Get(), stops ? kStopAndBlockMs : kServeEndMs);
    return 5;
  }
  return std::stoi(std::string(command->begin(), command->end()));
}

int32_t NumberHandler::Refuse(const Request& request, const ReadOutcome& outcome) {
  bool intact = request.message != nullptr;
  for (std::size_t i = 0; intact && i < request.message_size; ++i) intact = request.message[i] == 'A';
  last_refusal_message_intact_ = intact;
  last_refusal_message_size_ = request.message_size;
  last_refusal_position_ = outcome.position;
  last_refusal_ = outcome.fault;
  return -12;
}

int NumberHandler::Handled() {
  const std::lock_guard<std::mutex> lock(lock_);
  return handled_;
}

std::vector<std::u16string> NumberHandler::Commands() {
  const std::lock_guard<std::mutex> lock(lock_);
  return commands_;
}

void ServedSession::StartServing(const SessionServerSettings& settings) {
  server_ = std::make_unique<SessionServer>(settings);
  handler_ = std::make_unique<NumberHandler>(*server_);
  serving_ = std::thread([this] {
    result_ = server_->Serve(session_, *handler_);
    ended_ = true;
  });
  const ULONGLONG start = GetTickCount64();
  // Once the pipe exists the loop ends, even if its instances are all busy, since the error is
  // then a different one; ended_ cuts the wait short when Serve has already returned.
  while (!WaitNamedPipeW(Pipe().c_str(), 1) && GetLastError() == ERROR_FILE_NOT_FOUND && !ended_ &&
         GetTickCount64() - start < kPipeWaitMs) {
    Sleep(10);
  }
}

int32_t ServedSession::WaitForServeEnd(DWORD timeout_ms) {
  const ULONGLONG start = GetTickCount64();
  while (!ended_ && GetTickCount64() - start < timeout_ms) Sleep(10);
  return ended_ ? result_.load() : 1;
}

void ServedSession::TearDown() {
  if (server_) server_->Stop();
  if (serving_.joinable()) serving_.join();
}

bool ServedSession::Call(const std::wstring& text, std::wstring& reply) {
  return CallSessionPipe(Wide(session_), RequestMessage(text), reply);
}
