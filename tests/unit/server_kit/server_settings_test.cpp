/*
 * Checks the ranges that CheckSessionServerSettings allows and the sentences that
 * DescribeSettingsCheck makes of its answer. Nearly every row starts from the defaults and changes
 * one setting through With, so a refusal can only come from that setting. The rows sit on both
 * sides of the limits, and a separate test sets two wrong values to fix which one is reported.
 */
#include "server_kit/server_settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.h"

using vq::CheckSessionServerSettings;
using vq::DescribeSettingsCheck;
using vq::kLongestWaitMs;
using vq::kNeverEndWhenIdle;
using vq::SessionServerSettings;
using vq::SessionSetting;
using vq::SettingsCheck;

namespace {

// One setting changed from the defaults, and what the check says of it.
struct SettingsCase {
  const char* name;
  SessionServerSettings settings;
  SessionSetting refused;  // kNone: accepted
  // Expected for accepted settings as well, since the description is never left out.
  std::u16string description;
};

// Shows a failing row by its name instead of the bytes of its settings.
void PrintTo(const SettingsCase& row, std::ostream* os) { *os << row.name; }

// The defaults with one member set to value.
template <typename Value>
SessionServerSettings With(Value SessionServerSettings::*member, Value value) {
  // Value is deduced from the member and from the argument, and both must agree. That is why the
  // rows write 0u: a plain 0 is an int and would not compile for an unsigned member.
  SessionServerSettings settings;
  settings.*member = value;
  return settings;
}

class ServerSettings : public testing::TestWithParam<SettingsCase> {};

// One row is checked three ways: the setting named, Ok() being true exactly when none is named,
// and the full sentence.
TEST_P(ServerSettings, AreAcceptedOnlyInTheirRangesAndTheRefusalSaysWhichAndWhy) {
  const SettingsCheck check = CheckSessionServerSettings(GetParam().settings);
  EXPECT_EQ(GetParam().refused, check.setting);
  EXPECT_EQ(GetParam().refused == SessionSetting::kNone, check.Ok());
  EXPECT_EQ(GetParam().description, DescribeSettingsCheck(check));
}

// Shared by all accepted rows, as the sentence does not depend on the values.
constexpr char16_t kAccepted[] = u"every setting is in its range";
// Only idle_ms has a special value above its range: 4294967295 means no idle end, while the same
// number is refused for request_read_ms, reply_delivery_ms and finish_ms. Zero is refused for
// idle_ms but accepted for finish_ms.
constexpr char16_t kIdleRange[] =
    u": it must be 1 to 4294967294, or kNeverEndWhenIdle (4294967295) for a server that ends on Stop alone";

//                       name, settings, refused, description
INSTANTIATE_TEST_SUITE_P(
    Ranges, ServerSettings,
    testing::Values(
        SettingsCase{"Defaults", {}, SessionSetting::kNone, kAccepted},
        SettingsCase{"NoInstance", With(&SessionServerSettings::instances, 0u), SessionSetting::kInstances,
                     u"instances is 0: it must be 1 to 64"},
        SettingsCase{"OneInstance", With(&SessionServerSettings::instances, 1u), SessionSetting::kNone,
                     kAccepted},
        SettingsCase{"AsManyInstancesAsOneWaitCovers", With(&SessionServerSettings::instances, 64u),
                     SessionSetting::kNone, kAccepted},
        SettingsCase{"OneInstanceTooMany", With(&SessionServerSettings::instances, 65u),
                     SessionSetting::kInstances, u"instances is 65: it must be 1 to 64"},
        SettingsCase{"InstancesToldAsTheyStand", With(&SessionServerSettings::instances, 4294967295u),
                     SessionSetting::kInstances, u"instances is 4294967295: it must be 1 to 64"},
        SettingsCase{"IdleZeroWouldEndBeforeTheFirstClient", With(&SessionServerSettings::idle_ms, 0u),
                     SessionSetting::kIdleMs, std::u16string(u"idle_ms is 0") + kIdleRange},
        SettingsCase{"IdleOneMillisecond", With(&SessionServerSettings::idle_ms, 1u), SessionSetting::kNone,
                     kAccepted},
        SettingsCase{"IdleLongestBoundedWait", With(&SessionServerSettings::idle_ms, kLongestWaitMs),
                     SessionSetting::kNone, kAccepted},
        SettingsCase{"IdleNever", With(&SessionServerSettings::idle_ms, kNeverEndWhenIdle),
                     SessionSetting::kNone, kAccepted},
        SettingsCase{"RequestReadZeroWouldDropEveryClient", With(&SessionServerSettings::request_read_ms, 0u),
                     SessionSetting::kRequestReadMs, u"request_read_ms is 0: it must be 1 to 4294967294"},
        SettingsCase{"RequestReadUnbounded", With(&SessionServerSettings::request_read_ms, 0xFFFFFFFFu),
                     SessionSetting::kRequestReadMs,
                     u"request_read_ms is 4294967295: it must be 1 to 4294967294"},
        SettingsCase{"RequestReadLongestBoundedWait",
                     With(&SessionServerSettings::request_read_ms, kLongestWaitMs), SessionSetting::kNone,
                     kAccepted},
        SettingsCase{"ReplyDeliveryZero", With(&SessionServerSettings::reply_delivery_ms, 0u),
                     SessionSetting::kReplyDeliveryMs, u"reply_delivery_ms is 0: it must be 1 to 4294967294"},
        SettingsCase{"ReplyDeliveryUnbounded", With(&SessionServerSettings::reply_delivery_ms, 0xFFFFFFFFu),
                     SessionSetting::kReplyDeliveryMs,
                     u"reply_delivery_ms is 4294967295: it must be 1 to 4294967294"},
        SettingsCase{"FinishZeroClosesAtOnce", With(&SessionServerSettings::finish_ms, 0u),
                     SessionSetting::kNone, kAccepted},
        SettingsCase{"FinishUnbounded", With(&SessionServerSettings::finish_ms, 0xFFFFFFFFu),
                     SessionSetting::kFinishMs, u"finish_ms is 4294967295: it must be 0 to 4294967294"}),
    CaseName());

// Two settings are out of range at once, and only idle_ms is reported, so the check stops at the
// first one in its own order. A caller that corrects it has to check again to learn of finish_ms.
TEST(ServerSettingsCheck, NamesTheFirstSettingOutOfRangeWithItsValueAndRange) {
  SessionServerSettings settings;
  settings.idle_ms = 0;
  settings.finish_ms = 0xFFFFFFFFu;
  const SettingsCheck check = CheckSessionServerSettings(settings);
  EXPECT_EQ(SessionSetting::kIdleMs, check.setting);
  EXPECT_EQ(0u, check.value);
  EXPECT_EQ(1u, check.lowest);
  // The upper limit given is the longest bounded wait, although kNeverEndWhenIdle, one higher, is
  // accepted too. Code that tests a value against lowest and highest alone would wrongly refuse
  // it.
  EXPECT_EQ(kLongestWaitMs, check.highest);
}

}  // namespace
