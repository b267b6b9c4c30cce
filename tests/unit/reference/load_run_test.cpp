// The load run against a scripted platform with a fake clock: which client
// starts when, with which command line, which is ended at which limit, and
// what each call's record says.
#include "reference/run/load_run.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kUsPerMs = 1000;

// Each call ends after its scripted time with its scripted code, or never;
// WaitForEnd moves the clock to the next end within its time-out, or by
// the whole time-out.
class ScriptedLoadPlatform : public LoadPlatform {
 public:
  struct Script {
    uint32_t exit_code = 0;
    std::optional<uint32_t> after_ms = 10;  // nothing: runs until it is ended
  };
  std::map<uint32_t, Script> scripts;
  std::map<uint32_t, uint32_t> create_errors;  // call -> system error

  std::vector<std::string> events;
  std::vector<std::u16string> command_lines;
  uint64_t now_us = 5 * kUsPerMs;

  CreateOutcome Create(uint32_t call, const std::u16string& program,
                       const std::u16string& command_line) override {
    EXPECT_EQ(u"C:\\bin\\vqPipeClient.exe", program);
    const auto error = create_errors.find(call);
    if (error != create_errors.end()) return {false, error->second};
    events.push_back("create " + std::to_string(call));
    command_lines.push_back(command_line);
    return {true, 0};
  }
  void Release(uint32_t call) override {
    events.push_back("release " + std::to_string(call));
    const Script& script = scripts[call];
    if (script.after_ms) ends_[call] = now_us + *script.after_ms * kUsPerMs;
  }
  std::optional<ClientEnd> WaitForEnd(uint32_t timeout_ms) override {
    const uint64_t until_us = now_us + uint64_t{timeout_ms} * kUsPerMs;
    auto next = ends_.end();
    for (auto end = ends_.begin(); end != ends_.end(); ++end) {
      if (end->second <= until_us && (next == ends_.end() || end->second < next->second)) next = end;
    }
    if (next == ends_.end()) {
      now_us = until_us;
      return std::nullopt;
    }
    now_us = next->second;
    const ClientEnd end{next->first, scripts[next->first].exit_code, next->second};
    ends_.erase(next);
    return end;
  }
  void End(uint32_t call) override {
    events.push_back("end " + std::to_string(call) + " at " + std::to_string(now_us / kUsPerMs));
    ends_.erase(call);
  }
  uint64_t NowUs() override { return now_us; }

 private:
  std::map<uint32_t, uint64_t> ends_;
};

const std::u16string kClientPath = u"C:\\bin\\vqPipeClient.exe";

LoadSettings Settings(uint32_t clients, uint32_t rounds, uint32_t sessions) {
  LoadSettings settings;
  settings.clients = clients;
  settings.rounds = rounds;
  settings.sessions = sessions;
  settings.client_options = {u"/COMMAND:NO_OP"};
  return settings;
}

TEST(LoadRun, ReleasesEachRoundAtOnceAfterCreatingItAndBeginsTheNextWhenItsLastHasEnded) {
  ScriptedLoadPlatform platform;
  platform.scripts[0] = {0, 30};
  platform.scripts[1] = {0xFFFFFFE6, 10};  // -26
  platform.scripts[2] = {4242, 20};
  platform.scripts[3] = {0, 5};
  const LoadResult result = RunLoad(Settings(2, 2, 2), kClientPath, platform);

  EXPECT_EQ(LoadStop::kDone, result.stop);
  EXPECT_EQ((std::vector<std::string>{"create 0", "create 1", "release 0", "release 1", "create 2",
                                      "create 3", "release 2", "release 3"}),
            platform.events);
  ASSERT_EQ(4u, result.calls.size());
  const struct {
    uint32_t round, client, session, exit_code;
    double ms;
  } kWant[] = {{0, 0, 0, 0, 30}, {0, 1, 1, 0xFFFFFFE6, 10}, {1, 0, 0, 4242, 20}, {1, 1, 1, 0, 5}};
  for (std::size_t call = 0; call < 4; ++call) {
    const CallRecord& record = result.calls[call];
    EXPECT_EQ(CallEnd::kExited, record.end) << call;
    EXPECT_EQ(kWant[call].round, record.round) << call;
    EXPECT_EQ(kWant[call].client, record.client) << call;
    EXPECT_EQ(kWant[call].session, record.session) << call;
    EXPECT_EQ(kWant[call].exit_code, record.exit_code) << call;
    EXPECT_DOUBLE_EQ(kWant[call].ms, record.ms) << call;
  }
  // The second round began when the first one's slowest call (30 ms) ended.
  EXPECT_EQ((5 + 30 + 20) * kUsPerMs, platform.now_us);
}

TEST(LoadRun, GivesTheSessionsInTurnAndEveryClientTheSameOptions) {
  ScriptedLoadPlatform platform;
  LoadSettings settings = Settings(5, 1, 2);
  settings.session_prefix = std::u16string(u"S");
  settings.client_options = {u"/COMMAND:NO_OP", u"/VIEW_DIR:C:\\a b", u""};
  RunLoad(settings, kClientPath, platform);
  ASSERT_EQ(5u, platform.command_lines.size());
  EXPECT_EQ(u"C:\\bin\\vqPipeClient.exe /SESSION_ID:S1 /COMMAND:NO_OP \"/VIEW_DIR:C:\\a b\" \"\"",
            platform.command_lines[0]);
  for (const std::size_t call : {1u, 3u}) {
    EXPECT_EQ(0u, platform.command_lines[call].find(kClientPath + u" /SESSION_ID:S2 ")) << call;
  }
  EXPECT_EQ(0u, platform.command_lines[4].find(kClientPath + u" /SESSION_ID:S1 "));
  EXPECT_EQ(u"\"C:\\Program Files\\vqPipeClient.exe\" /SESSION_ID:X",
            ClientCommandLine(u"C:\\Program Files\\vqPipeClient.exe", u"X", {}));
}

TEST(LoadRun, EndsAClientAtItsTimeOutAndTheRestOfItsRoundStillRuns) {
  ScriptedLoadPlatform platform;
  platform.scripts[1] = {0, std::nullopt};
  platform.scripts[0] = {7, 100};
  platform.scripts[2] = {0, 1500};
  LoadSettings settings = Settings(3, 2, 1);
  settings.call_timeout_ms = 1000;
  platform.scripts[4] = {0, std::nullopt};
  const LoadResult result = RunLoad(settings, kClientPath, platform);

  EXPECT_EQ(LoadStop::kDone, result.stop);
  EXPECT_EQ(CallEnd::kExited, result.calls[0].end);
  EXPECT_EQ(7u, result.calls[0].exit_code);
  EXPECT_EQ(CallEnd::kCallLimit, result.calls[1].end);
  EXPECT_EQ(CallEnd::kCallLimit, result.calls[2].end);  // it would have ended after 1500 ms
  EXPECT_EQ(CallEnd::kExited, result.calls[3].end);
  EXPECT_EQ(CallEnd::kCallLimit, result.calls[4].end);
  EXPECT_EQ(CallEnd::kExited, result.calls[5].end);
  // Released at 5 ms, ended at 1005; the second round released then.
  EXPECT_EQ("end 1 at 1005", platform.events[6]);
  EXPECT_EQ("end 2 at 1005", platform.events[7]);
  EXPECT_EQ("end 4 at 2005", platform.events.back());
}

TEST(LoadRun, TheRunsTimeOutEndsEveryClientStillRunningAndStartsNoMoreRounds) {
  ScriptedLoadPlatform platform;
  platform.scripts[0] = {0, 200};
  platform.scripts[1] = {0, std::nullopt};
  LoadSettings settings = Settings(2, 3, 1);
  settings.run_timeout_ms = 500;
  const LoadResult result = RunLoad(settings, kClientPath, platform);

  EXPECT_EQ(LoadStop::kRunLimit, result.stop);
  ASSERT_EQ(6u, result.calls.size());
  EXPECT_EQ(CallEnd::kExited, result.calls[0].end);
  EXPECT_EQ(CallEnd::kRunLimit, result.calls[1].end);
  for (std::size_t call = 2; call < 6; ++call) EXPECT_EQ(CallEnd::kNotRun, result.calls[call].end) << call;
  EXPECT_EQ("end 1 at 505", platform.events.back());
}

TEST(LoadRun, AClientThatCannotBeCreatedEndsThoseOfItsRoundAndStopsTheRun) {
  ScriptedLoadPlatform platform;
  platform.create_errors[4] = 2;
  const LoadResult result = RunLoad(Settings(3, 2, 1), kClientPath, platform);

  EXPECT_EQ(LoadStop::kCannotStart, result.stop);
  EXPECT_EQ(2u, result.system_error);
  EXPECT_EQ((std::vector<std::string>{"create 0", "create 1", "create 2", "release 0", "release 1",
                                      "release 2", "create 3", "end 3 at 15"}),
            platform.events);
  EXPECT_EQ(CallEnd::kExited, result.calls[2].end);
  EXPECT_EQ(CallEnd::kNotRun, result.calls[3].end);
  EXPECT_EQ(CallEnd::kNotStarted, result.calls[4].end);
  EXPECT_EQ(2u, result.calls[4].system_error);
  EXPECT_EQ(CallEnd::kNotRun, result.calls[5].end);
}

}  // namespace
