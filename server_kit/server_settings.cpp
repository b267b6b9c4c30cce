#include "server_kit/server_settings.h"

#include "server_kit/unsigned_text.h"

namespace vq {

namespace {

struct Range {
  SessionSetting setting;
  uint32_t value;
  uint32_t lowest;
  uint32_t highest;
};

bool InRange(const Range& range) {
  if (range.setting == SessionSetting::kIdleMs && range.value == kNeverEndWhenIdle) return true;
  return range.value >= range.lowest && range.value <= range.highest;
}

const char16_t* NameOf(SessionSetting setting) {
  switch (setting) {
    case SessionSetting::kNone:
      break;
    case SessionSetting::kInstances:
      return u"instances";
    case SessionSetting::kIdleMs:
      return u"idle_ms";
    case SessionSetting::kRequestReadMs:
      return u"request_read_ms";
    case SessionSetting::kReplyDeliveryMs:
      return u"reply_delivery_ms";
    case SessionSetting::kFinishMs:
      return u"finish_ms";
  }
  return u"";
}

}  // namespace

SettingsCheck CheckSessionServerSettings(const SessionServerSettings& settings) {
  static_assert(sizeof(unsigned) == sizeof(uint32_t), "every count of instances is told as it stands");
  const auto instances = static_cast<uint32_t>(settings.instances);
  const Range ranges[] = {
      {SessionSetting::kInstances, instances, 1, kMaxPipeInstances},
      {SessionSetting::kIdleMs, settings.idle_ms, 1, kLongestWaitMs},
      {SessionSetting::kRequestReadMs, settings.request_read_ms, 1, kLongestWaitMs},
      {SessionSetting::kReplyDeliveryMs, settings.reply_delivery_ms, 1, kLongestWaitMs},
      {SessionSetting::kFinishMs, settings.finish_ms, 0, kLongestWaitMs},
  };
  for (const Range& range : ranges) {
    if (!InRange(range)) return {range.setting, range.value, range.lowest, range.highest};
  }
  return {};
}

std::u16string DescribeSettingsCheck(const SettingsCheck& check) {
  if (check.Ok()) return u"every setting is in its range";
  std::u16string text = NameOf(check.setting);
  text += u" is ";
  AppendUnsigned(text, check.value);
  text += u": it must be ";
  AppendUnsigned(text, check.lowest);
  text += u" to ";
  AppendUnsigned(text, check.highest);
  if (check.setting == SessionSetting::kIdleMs) {
    text += u", or kNeverEndWhenIdle (";
    AppendUnsigned(text, kNeverEndWhenIdle);
    text += u") for a server that ends on Stop alone";
  }
  return text;
}

}  // namespace vq
