// Drives three vq_string objects with random operations and keeps a model of
// each beside them: its text as a std::u16string and its capacity by the
// growth rule. After every step each string must equal its model, get() must
// be a zero-terminated text (never null), the buffer must hold capacity + 5
// units, the buffer must stay in place when the rule reuses it, and the
// allocations made must be exactly those the rule asks for. An operation may
// be told to lose the allocation that the rule makes (once, or together with
// every later allocation of that step); the string must then be empty and the
// log must hold the fixed out-of-memory message (or, when the report itself
// could not be composed, nothing).
//
// Input, repeated: an operation byte (low 4 bits the operation, bits 4-5 the
// allocation failure), a byte of two string numbers, and for operations with
// a text a length byte and that many bytes, one unit each (TextUnitForByte;
// a zero byte is a zero unit); set of n units takes one more byte for n.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_log.h"
#include "fuzz_support.h"
#include "support/allocation.h"
#include "support/vq_string.h"

namespace {

constexpr char16_t kSetOutOfMemory[] = u"ERROR ('vq_string::set(..)'): not enough memory";
constexpr char16_t kAddOutOfMemory[] = u"ERROR ('vq_string::add()'): not enough memory";
constexpr std::size_t kStrings = 3;
// Adding strings to each other doubles their length at every step; a step
// that would go beyond this is left out, so that one input stays quick.
constexpr std::size_t kLongestModelText = std::size_t{1} << 16;

struct Model {
  std::u16string text;
  int32_t capacity = 0;
};

enum class Failure { kNone, kOnce, kFromThenOn };

// What the allocation hook saw and what it was told to refuse during a step.
struct AllocationLog {
  std::vector<std::size_t> sizes;
  bool armed = false;
  std::size_t armed_size = 0;
  Failure failure = Failure::kNone;
  bool refusing = false;
  bool refused = false;
};

AllocationLog allocation_log;

bool RefuseWhenTold(std::size_t units) {
  allocation_log.sizes.push_back(units);
  if (allocation_log.refusing) return true;
  if (allocation_log.armed && units == allocation_log.armed_size) {
    allocation_log.armed = false;
    allocation_log.refused = true;
    allocation_log.refusing = allocation_log.failure == Failure::kFromThenOn;
    return true;
  }
  return false;
}

// The model's prediction for one step on one string.
struct Step {
  bool allocates = false;  // the rule asks for a new buffer...
  std::size_t units = 0;   // ...of this many units
  const char16_t* out_of_memory = kSetOutOfMemory;
  // A text whose temporary copy may be allocated first (add of a text): its
  // allocation of length + 13 units is allowed before the rule's own.
  std::size_t temporary_length = 0;
};

// set (text, n) on the model; returns what the rule asks of the allocator.
Step ModelSet(const std::u16string& text, const Model& before) {
  Step step;
  const auto n = static_cast<int32_t>(text.size());
  if (n >= 1 && n >= before.capacity) {
    step.allocates = true;
    step.units = static_cast<std::size_t>(n) + 8 + 5;
  }
  return step;
}

Model AfterSet(const std::u16string& text, const Model& before, bool refused) {
  if (text.empty() || refused) return Model{};
  const auto n = static_cast<int32_t>(text.size());
  Model after{text, before.capacity};
  if (n >= before.capacity) after.capacity = n + 8;
  return after;
}

Step ModelAdd(const std::u16string& text, const Model& before) {
  Step step;
  step.out_of_memory = kAddOutOfMemory;
  const auto total = static_cast<int32_t>(before.text.size() + text.size());
  if (!text.empty() && total >= before.capacity) {
    step.allocates = true;
    step.units = static_cast<std::size_t>(2 * total + 8) + 5;
  }
  return step;
}

Model AfterAdd(const std::u16string& text, const Model& before, bool refused) {
  if (text.empty()) return before;
  if (refused) return Model{};
  const auto total = static_cast<int32_t>(before.text.size() + text.size());
  Model after{before.text + text, before.capacity};
  if (total >= before.capacity) after.capacity = 2 * total + 8;
  return after;
}

void CheckAgainstModel(const vq_string& string, const Model& model) {
  const char16_t* text = string.get();
  FUZZ_CHECK(text != nullptr);
  FUZZ_CHECK_EQ(static_cast<int32_t>(model.text.size()), string.length());
  FUZZ_CHECK_EQ(model.capacity, string.capacity());
  FUZZ_CHECK_EQ(model.text.empty(), string.is_empty());
  // memcmp: a comparison loop here would be instrumented, and slow.
  if (std::memcmp(text, model.text.data(), model.text.size() * sizeof(char16_t)) != 0) {
    FUZZ_CHECK_EQ(model.text, std::u16string(text, model.text.size()));
  }
  FUZZ_CHECK(text[model.text.size()] == 0);
  if (model.capacity > 0) {
    FUZZ_CHECK(static_cast<int32_t>(model.text.size()) < model.capacity);
    // The address sanitizer stops here if the buffer is shorter than
    // capacity + 5 units.
    const volatile char16_t* last = text + model.capacity + 4;
    (void)*last;
  }
}

// Reads a text of up to 255 units; a zero byte gives a zero unit.
std::u16string ReadUnits(FuzzInput& input) {
  const std::size_t length = input.Byte();
  return input.Text(length, false);
}

// A zero-terminated copy that the operations taking a C text read.
struct CText {
  std::u16string storage;
  bool null = false;
  const char16_t* get() const { return null ? nullptr : storage.c_str(); }
  // What the operation sees: the units up to the first zero.
  std::u16string Seen() const { return null ? std::u16string() : storage.substr(0, storage.find(u'\0')); }
};

CText ReadCText(FuzzInput& input) {
  CText text;
  text.storage = ReadUnits(input);
  // An empty text of odd length byte stands for a null pointer.
  text.null = text.storage.empty() && (input.Byte() & 1) != 0;
  return text;
}

enum Operation : uint8_t {
  kSetText,
  kSetCount,
  kSetOther,
  kAddOther,
  kAddText,
  kClear,
  kCopyConstruct,
  kConstructFromText,
  kAssign,
  kConstructEmpty,
  kOperationCount,
};

class Session {
 public:
  Session() {
    for (auto& string : strings_) string = std::make_unique<vq_string>();
  }

  void RunStep(FuzzInput& input) {
    const uint8_t operation_byte = input.Byte();
    const auto operation = static_cast<Operation>((operation_byte & 0x0F) % kOperationCount);
    const auto failure = static_cast<Failure>(((operation_byte >> 4) & 3) % 3);
    const uint8_t pick = input.Byte();
    const std::size_t target = (pick & 0x0F) % kStrings;
    const std::size_t source = (pick >> 4) % kStrings;
    Model& model = models_[target];
    vq_string& string = *strings_[target];

    // Each operation: what the model predicts, the call, the model's new state.
    Step step;
    std::u16string text;  // the units the operation stores or appends
    bool is_add = false;
    CText c_text;
    std::u16string counted;
    int32_t count = 0;
    switch (operation) {
      case kSetText:
      case kConstructFromText:
        c_text = ReadCText(input);
        text = c_text.Seen();
        break;
      case kSetCount: {
        counted = ReadUnits(input);
        count = static_cast<int32_t>(static_cast<int8_t>(input.Byte()));
        if (count > static_cast<int32_t>(counted.size())) count = static_cast<int32_t>(counted.size());
        text = count > 0 ? counted.substr(0, static_cast<std::size_t>(count)) : std::u16string();
        break;
      }
      case kAddText:
        c_text = ReadCText(input);
        text = c_text.Seen();
        is_add = true;
        break;
      case kAddOther:
        is_add = true;
        text = models_[source].text;
        break;
      case kSetOther:
      case kCopyConstruct:
      case kAssign:
        text = models_[source].text;
        break;
      case kClear:
      case kConstructEmpty:
      case kOperationCount:
        break;
    }
    // set and add of a string into itself are never made by the system; the
    // assignment to itself is, and must change nothing.
    const bool same = target == source;
    if ((operation == kSetOther || operation == kAddOther) && same) return;
    if (is_add && model.text.size() + text.size() > kLongestModelText) return;

    const bool constructs = operation == kCopyConstruct || operation == kConstructFromText;
    const Model before = constructs || operation == kConstructEmpty ? Model{} : model;
    const bool changes = !(operation == kAssign && same);
    if (operation == kClear || operation == kConstructEmpty) {
      step = Step{};
    } else if (is_add) {
      step = ModelAdd(text, before);
      if (operation == kAddText) step.temporary_length = text.size();
    } else if (changes) {
      step = ModelSet(text, before);
    }

    allocation_log = AllocationLog{};
    allocation_log.failure = failure;
    allocation_log.armed = failure != Failure::kNone && step.allocates;
    allocation_log.armed_size = step.units;
    FuzzLogTexts().clear();
    const char16_t* buffer_before = string.get();
    SetAllocationFailurePredicate(RefuseWhenTold);

    switch (operation) {
      case kSetText:
        string.set(c_text.get());
        break;
      case kSetCount:
        string.set(counted.c_str(), count);
        break;
      case kSetOther:
        string.set(*strings_[source]);
        break;
      case kAddOther:
        string.add(*strings_[source]);
        break;
      case kAddText:
        string.add(c_text.get());
        break;
      case kClear:
        string.clear();
        break;
      case kCopyConstruct:
        strings_[target] = std::make_unique<vq_string>(*strings_[source]);
        break;
      case kConstructFromText:
        strings_[target] = std::make_unique<vq_string>(c_text.get());
        break;
      case kAssign:
        string = *strings_[source];
        break;
      case kConstructEmpty:
        strings_[target] = std::make_unique<vq_string>();
        break;
      case kOperationCount:
        break;
    }
    SetAllocationFailurePredicate(nullptr);

    const bool refused = allocation_log.refused;
    if (operation == kClear || operation == kConstructEmpty) {
      model = Model{};
    } else if (is_add) {
      model = AfterAdd(text, before, refused);
    } else if (changes) {
      model = AfterSet(text, before, refused);
    }

    CheckAllocations(step, failure);
    if (!constructs && operation != kConstructEmpty && !step.allocates && !model.text.empty()) {
      // The rule reuses the buffer: the text must not have moved.
      FUZZ_CHECK(strings_[target]->get() == buffer_before);
    }
    for (std::size_t i = 0; i < kStrings; ++i) CheckAgainstModel(*strings_[i], models_[i]);
  }

 private:
  static void CheckAllocations(const Step& step, Failure failure) {
    const std::vector<std::u16string>& logged = FuzzLogTexts();
    if (failure == Failure::kNone || !step.allocates) {
      std::vector<std::size_t> sizes = allocation_log.sizes;
      if (step.temporary_length > 0 && !sizes.empty() && sizes.front() == step.temporary_length + 13) {
        sizes.erase(sizes.begin());
      }
      std::vector<std::size_t> expected;
      if (step.allocates) expected.push_back(step.units);
      FUZZ_CHECK_EQ(expected, sizes);
      FUZZ_CHECK(logged.empty());
      return;
    }
    FUZZ_CHECK(allocation_log.refused);
    if (failure == Failure::kOnce) {
      FUZZ_CHECK_EQ(std::vector<std::u16string>{step.out_of_memory}, logged);
    } else {
      // The report itself may fail to be composed; then it is dropped, never
      // repeated.
      FUZZ_CHECK(logged.size() <= 1);
      if (!logged.empty()) FUZZ_CHECK_EQ(std::u16string(step.out_of_memory), logged.front());
    }
  }

  std::unique_ptr<vq_string> strings_[kStrings];
  Model models_[kStrings];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  Session session;
  while (!input.AtEnd()) session.RunStep(input);
  FuzzLogTexts().clear();
  return 0;
}
