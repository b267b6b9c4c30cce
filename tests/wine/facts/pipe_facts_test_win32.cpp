// The rows about named pipes and the names of pipes and mutexes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "client/win32/client_platform_win32.h"
#include "fact_row_win32.h"
#include "platform/win32/unique_handle.h"
#include "tests/wine/support/pipe_call_win32.h"
#include "tests/wine/support/temp_folder_win32.h"

using vq::Request;
using vq::RequestHandler;
using vq::SessionServer;

namespace {

constexpr DWORD kMessageBytes = 67062;
constexpr DWORD kBoundMs = 10000;
constexpr int32_t kKitPipeTaken = -11;
// The client's longest session value: with "\\.\pipe\" 256 units.
constexpr std::size_t kClientsLongestSession = 247;

// Unlimited instances are allowed, so that a further instance is refused because of the flag and
// not because of a count. A client can open an instance as soon as it exists, without
// ConnectNamedPipe having been called. When creation fails the handle tests false and the reason
// is in GetLastError, which callers must read before their next system call.
UniqueHandle CreatePipeInstance(const std::wstring& pipe, DWORD open_flags) {
  return UniqueHandle(CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX | open_flags,
                                       PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                       PIPE_UNLIMITED_INSTANCES, kMessageBytes, kMessageBytes, 0, nullptr));
}

// Answers differently from KitServer, which replies 7: a reply of "7" in the row below therefore
// shows that the first server answered, not this one.
class AnswersZero : public RequestHandler {
 public:
  int32_t Handle(const Request&) override { return 0; }
};

TEST(WindowsFacts, SecondFirstPipeInstanceIsRefused) {
  const Fact fact{
      "a second instance of a pipe created with FILE_FLAG_FIRST_PIPE_INSTANCE is refused, "
      "and a second kit server of a session ends with -11 while the first serves on",
      false};
  Observation observation;
  const std::wstring pipe = PipePath(UniqueName(L"FIRST"));
  const UniqueHandle first = CreatePipeInstance(pipe, FILE_FLAG_FIRST_PIPE_INSTANCE);
  ASSERT_TRUE(first) << ErrorText(GetLastError());
  const UniqueHandle second = CreatePipeInstance(pipe, FILE_FLAG_FIRST_PIPE_INSTANCE);
  // Saved at once, since the next creation may overwrite the thread's last error.
  const DWORD second_error = second ? 0 : GetLastError();
  // The counter-check: the same name without the flag must still be accepted, which shows that the
  // flag caused the refusal and not the name or the access rights.
  const UniqueHandle plain = CreatePipeInstance(pipe, 0);
  observation.seen = std::string("a second instance with the flag: ") +
                     (second ? "created" : "refused with " + ErrorText(second_error)) +
                     "; without it: " + (plain ? "created" : "refused with " + ErrorText(GetLastError()));

  // The second half uses a session name of its own, as the instances made above stay open until
  // the test ends and would occupy the pipe.
  const std::wstring session = UniqueName(L"KIT");
  KitServer kit(session);
  ASSERT_TRUE(kit.Serving());
  SessionServer other;
  AnswersZero answers;
  const std::u16string session_value(session.begin(), session.end());
  int32_t other_result = 0;
  bool ended = false;
  {
    // Serve runs on this thread for as long as it serves, so it gets one of its own. If it was not
    // refused within 10 s, Stop is called before the block ends, because the destructor of
    // other_serve joins without a bound. other_result is read only after that join.
    const BoundedThread other_serve([&] { other_result = other.Serve(session_value, answers); });
    ended = other_serve.Ended(kBoundMs);
    if (!ended) other.Stop();
  }
  std::wstring reply;
  // Asked only after the second server's attempt is over, to show that the attempt did not disturb
  // the first one.
  const bool first_answers = CallSessionPipe(session, RequestMessage(L"\"/COMMAND:NO_OP\""), reply);
  observation.seen +=
      "; a second kit server of the session: " +
      (ended ? "ended with " + std::to_string(other_result) : std::string("went on serving")) +
      "; the first " + (first_answers ? "answered " + Narrow(reply) : std::string("did not answer"));
  observation.holds = !second && second_error == ERROR_ACCESS_DENIED && plain && ended &&
                      other_result == kKitPipeTaken && first_answers && reply == L"7";
  ReportFact(fact, observation);
}

// The server's side of one exchange over a pipe of its own: connects, reads
// the request, impersonates the client and reads the level of the thread's
// token, replies. Every wait is bounded.
class ImpersonatingServer {
 public:
  // The pipe is overlapped so that Wait can put a bound on each operation, and has a single
  // instance because one client is served. The event is a manual-reset one, as overlapped
  // operations need: it stays set until Overlapped resets it for the next operation.
  explicit ImpersonatingServer(const std::wstring& pipe)
      : pipe_(CreateNamedPipeW(pipe.c_str(),
                               PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                               PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, kMessageBytes,
                               kMessageBytes, 0, nullptr)),
        event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

  bool Ready() const { return pipe_ && event_; }

  // The token's level, or what failed.
  std::string ServeOnce(SECURITY_IMPERSONATION_LEVEL& level) {
    DWORD bytes = 0;
    // A client may open the pipe between its creation and this call. ConnectNamedPipe then returns
    // FALSE with ERROR_PIPE_CONNECTED although the connection stands, so that error counts as
    // success.
    if (!Wait(ConnectNamedPipe(pipe_.Get(), Overlapped()), bytes) && GetLastError() != ERROR_PIPE_CONNECTED) {
      return "the client did not connect (" + ErrorText(GetLastError()) + ")";
    }
    std::vector<char> request(kMessageBytes + 1);
    // The request has to be read before the impersonation below: Windows lets a server impersonate
    // a pipe's client only after it has read from that pipe.
    if (!Wait(
            ReadFile(pipe_.Get(), request.data(), static_cast<DWORD>(request.size()), nullptr, Overlapped()),
            bytes)) {
      return "no request came (" + ErrorText(GetLastError()) + ")";
    }
    std::string failure;
    if (!ImpersonateNamedPipeClient(pipe_.Get())) {
      failure = "ImpersonateNamedPipeClient failed with " + ErrorText(GetLastError());
    } else {
      HANDLE token = nullptr;
      // TRUE has the access check made with the process's own token. With FALSE it would be made
      // as the impersonated client, and an identification-level token, the very one expected here,
      // cannot be used to open anything.
      if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
        failure = "OpenThreadToken failed with " + ErrorText(GetLastError());
      } else {
        const UniqueHandle owned(token);
        DWORD size = 0;
        if (!GetTokenInformation(token, TokenImpersonationLevel, &level, sizeof(level), &size)) {
          failure = "GetTokenInformation failed with " + ErrorText(GetLastError());
        }
      }
      // Reached whether or not the token could be read, so that the reply below and the rest of
      // the test run under the process's own identity again.
      RevertToSelf();
    }
    static const wchar_t kReply[] = L"0";
    // Sent even after a failure above, so that the client's call can finish. The size includes the
    // terminating zero: two units, 4 bytes. Its outcome is ignored because the function reports
    // only on the token.
    Wait(WriteFile(pipe_.Get(), kReply, sizeof(kReply), nullptr, Overlapped()), bytes);
    return failure;
  }

  // Lets a client that still waits go.
  void Close() { pipe_.Reset(); }

 private:
  // One structure and one event serve every operation, so an operation must have ended before the
  // next one starts; Wait sees to that. The event is reset here, before the system call that
  // receives the pointer.
  OVERLAPPED* Overlapped() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.Get();
    ResetEvent(event_.Get());
    return &overlapped_;
  }

  // Takes the direct result of an overlapped call and reads GetLastError for it, so nothing may
  // come between that call and this one. FALSE with any error but ERROR_IO_PENDING is a failure at
  // once, and its error is left in place for the caller.
  bool Wait(BOOL started, DWORD& bytes) {
    if (started) return GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, TRUE) != FALSE;
    if (GetLastError() != ERROR_IO_PENDING) return false;
    if (WaitForSingleObject(event_.Get(), kBoundMs) != WAIT_OBJECT_0) {
      CancelIoEx(pipe_.Get(), &overlapped_);
      // Cancelling only asks for the end. Waiting here keeps overlapped_ and the caller's buffer
      // alive until the system has finished with them; the request buffer in ServeOnce is freed
      // soon after a failed read returns.
      GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, TRUE);
      // Replaces the error of the cancelled operation, so that the row reports the timeout, as
      // "error 258".
      SetLastError(WAIT_TIMEOUT);
      return false;
    }
    return GetOverlappedResult(pipe_.Get(), &overlapped_, &bytes, FALSE) != FALSE;
  }

  UniqueHandle pipe_;
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
};

// The return after the switch serves a value outside the enumeration; without a default label a
// compiler can still warn about an enumerator that has no case.
const char* LevelName(SECURITY_IMPERSONATION_LEVEL level) {
  switch (level) {
    case SecurityAnonymous:
      return "SecurityAnonymous (0)";
    case SecurityIdentification:
      return "SecurityIdentification (1)";
    case SecurityImpersonation:
      return "SecurityImpersonation (2)";
    case SecurityDelegation:
      return "SecurityDelegation (3)";
  }
  return "an unknown level";
}

TEST(WindowsFacts, ClientIsOnlyIdentifiedWhenTheServerImpersonatesIt) {
  const Fact fact{
      "a client that opens the pipe as vqPipeClient does (SECURITY_SQOS_PRESENT | "
      "SECURITY_IDENTIFICATION) gives a server that impersonates it an identification-level token",
      false};
  const std::wstring name = UniqueName(L"IDENT");
  ImpersonatingServer server(PipePath(name));
  ASSERT_TRUE(server.Ready()) << ErrorText(GetLastError());
  // The client's own pipe call, on a thread of its own.
  PipeCallResult called;
  // Starts at a level other than the expected one, so a token that was never read cannot look like
  // an identification-level one.
  SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
  std::string failure;
  {
    const BoundedThread client([&] {
      const std::u16string pipe = u"\\\\.\\pipe\\" + std::u16string(name.begin(), name.end());
      std::vector<char> request(kMessageBytes, '\0');
      std::vector<char> reply(kMessageBytes, '\0');
      Win32ClientPlatform platform(GetModuleHandleW(nullptr));
      PipeOwnerCheck owner_check;
      called = platform.CallPipe(pipe.c_str(), request.data(), kMessageBytes, reply.data(), kMessageBytes,
                                 1000, owner_check);
    });
    // The server's side runs on the test's thread while the client calls on its own, since each
    // waits for the other. When ServeOnce gives up early it sends no reply, and closing the pipe
    // below then releases a client that is still waiting.
    failure = server.ServeOnce(level);
    if (!client.Ended(kBoundMs)) server.Close();
  }

  Observation observation;
  observation.holds = failure.empty() && level == SecurityIdentification;
  observation.seen =
      failure.empty() ? std::string("the server's thread token: ") + LevelName(level) : failure;
  // Whether the client had its reply is reported but does not decide the row, which is about the
  // token alone.
  observation.seen += called.succeeded ? "; the client had its reply"
                                       : "; the client's call failed with " + ErrorText(called.error);
  ReportFact(fact, observation);
}

// Whether a pipe of a name of units after "\\.\pipe\" can be created.
bool PipeNameAccepted(std::size_t units, DWORD& error) {
  // Pads the unique name with x to exactly units: if the unique part has 14 units, a length of 256
  // adds 242. units must not be smaller than that part, or the unsigned subtraction wraps; the
  // smallest length asked for is 200.
  const std::wstring pipe = PipePath(UniqueName(L"L") + std::wstring(units - UniqueName(L"L").size(), L'x'));
  // The handle closes on return, which frees the name again. That is why 256 and 257 can be tried
  // on their own and once more in the loop below.
  const UniqueHandle created = CreatePipeInstance(pipe, FILE_FLAG_FIRST_PIPE_INSTANCE);
  error = created ? 0 : GetLastError();
  return static_cast<bool>(created);
}

// What the client relies on is asserted: its longest session value can name
// a pipe, and a name of 257 units after the prefix cannot. Where the limit
// lies between them is only reported: the documentation gives 256 units for
// the whole name, Wine takes 250 after the prefix (the whole name under
// MAX_PATH), and 256 after it has been seen claimed too.
TEST(WindowsFacts, PipeNameOf257UnitsIsRefused) {
  const Fact fact{
      "a pipe name of 257 units after \\\\.\\pipe\\ is refused, and one of the client's longest session "
      "value (247 units, 256 with the prefix) is accepted",
      true};
  DWORD error_256 = 0;
  DWORD error_257 = 0;
  const bool accepted_256 = PipeNameAccepted(256, error_256);
  const bool accepted_257 = PipeNameAccepted(257, error_257);
  DWORD ignored = 0;
  std::size_t longest = 0;
  // Goes through all 201 lengths and keeps the greatest one accepted instead of stopping at the
  // first refusal; 0 means that none was.
  for (std::size_t units = 200; units <= 400; ++units) {
    if (PipeNameAccepted(units, ignored)) longest = units;
  }
  // The prefix has 9 units, so this whole name has 256, while the refused one above has 266.
  const bool client_longest = PipeNameAccepted(kClientsLongestSession, ignored);
  Observation observation;
  observation.holds = client_longest && !accepted_257;
  observation.seen =
      "256 units: " + (accepted_256 ? std::string("created") : "refused with " + ErrorText(error_256)) +
      "; 257 units: " + (accepted_257 ? std::string("created") : "refused with " + ErrorText(error_257)) +
      "; the longest created of 200 to 400: " + std::to_string(longest) +
      "; the client's longest session value (247 units): " + (client_longest ? "created" : "refused");
  ReportFact(fact, observation);
}

// Opens pipe with a client's access; true when it reaches a pipe.
bool ReachesPipe(const std::wstring& pipe) {
  const UniqueHandle opened(OpenPipeAsClient(pipe, GENERIC_READ | GENERIC_WRITE));
  // An open that succeeds is not enough, because a normalised name can lead to something other
  // than a pipe.
  return opened && GetFileType(opened.Get()) == FILE_TYPE_PIPE;
}

TEST(WindowsFacts, PipeNamesAreNormalisedAsPaths) {
  const Fact fact{
      "pipe names go through path normalisation: a trailing dot or blank is dropped, and "
      "\"\\\\.\\pipe\\..\\\" leaves the pipes for the file system (why the client refuses such "
      "session values)",
      true};
  const std::wstring name = UniqueName(L"NORM");
  // One instance for each client below.
  const UniqueHandle first = CreatePipeInstance(PipePath(name), FILE_FLAG_FIRST_PIPE_INSTANCE);
  // Made without the flag, which would refuse it. A second instance is needed because the one the
  // first client met does not become free when that client closes: the server would have to
  // disconnect it first.
  const UniqueHandle second = CreatePipeInstance(PipePath(name), 0);
  ASSERT_TRUE(first && second) << ErrorText(GetLastError());
  const bool dot = ReachesPipe(PipePath(name + L"."));
  const bool blank = ReachesPipe(PipePath(name + L" "));

  TempFolder folder;
  ASSERT_TRUE(folder.WriteText(L"beside.txt", "a disk file\r\n"));
  // The ".." removes "pipe": for a file at C:\T\beside.txt the name becomes \\.\C:\T\beside.txt,
  // which opens the file on the disk.
  const UniqueHandle file(CreateFileW((L"\\\\.\\pipe\\..\\" + folder.File(L"beside.txt")).c_str(),
                                      GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  const DWORD file_error = file ? 0 : GetLastError();
  // Checks the type as well, so that opening anything but a disk file does not pass; the report
  // tells the two apart.
  const bool disk = file && GetFileType(file.Get()) == FILE_TYPE_DISK;

  Observation observation;
  observation.holds = dot && blank && disk;
  observation.seen = std::string("\"") + Narrow(name) + ".\" " + (dot ? "reached" : "did not reach") +
                     " the pipe; with a trailing blank it " + (blank ? "did" : "did not") +
                     "; \\\\.\\pipe\\..\\ and a file's path " +
                     (disk   ? std::string("opened the disk file")
                      : file ? std::string("opened something else")
                             : "failed with " + ErrorText(file_error));
  ReportFact(fact, observation);
}

TEST(WindowsFacts, PipeNamesMeetAcrossUnicodeCaseMutexNamesDoNot) {
  const Fact fact{
      "pipe names are compared without regard to case across Unicode (a-umlaut and A-umlaut meet), "
      "mutex names exactly",
      true};
  // The two names differ only in this letter. It lies outside ASCII, so a comparison that folds
  // only A to Z would keep them apart.
  const std::wstring lower = UniqueName(L"\u00e4");
  const std::wstring upper = UniqueName(L"\u00c4");
  const UniqueHandle pipe = CreatePipeInstance(PipePath(lower), FILE_FLAG_FIRST_PIPE_INSTANCE);
  ASSERT_TRUE(pipe) << ErrorText(GetLastError());
  const bool pipes_meet = ReachesPipe(PipePath(upper));
  const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, lower.c_str()));
  ASSERT_TRUE(mutex) << ErrorText(GetLastError());
  // OpenMutexW finds only a mutex that exists, where CreateMutexW would make a new one and hide
  // the difference.
  const UniqueHandle other_case(OpenMutexW(SYNCHRONIZE, FALSE, upper.c_str()));
  // The error matters to the row: only ERROR_FILE_NOT_FOUND shows that the name is unknown,
  // whereas another error could come from a mutex that was found but not opened.
  const DWORD mutex_error = other_case ? 0 : GetLastError();
  const UniqueHandle ascii(CreateMutexW(nullptr, FALSE, UniqueName(L"abc").c_str()));
  // The same check with ASCII letters alone, to show that mutex names are not folded even there.
  const UniqueHandle ascii_upper(OpenMutexW(SYNCHRONIZE, FALSE, UniqueName(L"ABC").c_str()));

  Observation observation;
  observation.holds = pipes_meet && !other_case && mutex_error == ERROR_FILE_NOT_FOUND && !ascii_upper;
  observation.seen =
      std::string("the pipe of the lower-case name ") + (pipes_meet ? "was" : "was not") +
      " reached by the upper-case one; the mutex " +
      (other_case ? std::string("was opened") : "was not opened (" + ErrorText(mutex_error) + ")") +
      " by it, and \"ABC\" " + (ascii_upper ? "opened" : "did not open") + " the mutex \"abc\"";
  ReportFact(fact, observation);
}

TEST(WindowsFacts, MutexNamesWithoutPrefixArePerWindowsSession) {
  const Fact fact{
      "a mutex name without a prefix (the run guard's) lives in the caller's Windows session: "
      "\"Local\\\" names the same mutex, \"Global\\\" another one (outside session 0)",
      true};
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  const std::wstring name = UniqueName(L"GUARD");
  const UniqueHandle mutex(CreateMutexW(nullptr, FALSE, name.c_str()));
  ASSERT_TRUE(mutex) << ErrorText(GetLastError());
  // Both opens ask for SYNCHRONIZE only and create nothing, so a handle means that the prefixed
  // name leads to the mutex made above, whose handle stays open throughout.
  const UniqueHandle local(OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\" + name).c_str()));
  const UniqueHandle global(OpenMutexW(SYNCHRONIZE, FALSE, (L"Global\\" + name).c_str()));
  const DWORD global_error = global ? 0 : GetLastError();

  Observation observation;
  // In session 0 (services) the session's namespace is the global one.
  observation.holds = local && (session == 0 ? static_cast<bool>(global) : !global);
  observation.seen = "session " + std::to_string(session) + ": \"Local\\\" " +
                     (local ? "opened" : "did not open") + " the mutex, \"Global\\\" " +
                     (global ? std::string("opened it") : "did not (" + ErrorText(global_error) + ")");
  ReportFact(fact, observation);
}

}  // namespace
