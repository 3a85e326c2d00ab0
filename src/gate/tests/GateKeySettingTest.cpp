// The configured gate key: how the server reads it (white box) and that a host must answer
// with it (through the registered server; this program unlocks its process).
#include "testkit/GateTestHost.h"

#include <cstdint>
#include <optional>

#include "gate/GateKeySetting.h"
#include "platform/Handles.h"

namespace calvix::test {
using namespace calvix::gate;
namespace {

// Owns the setting's key for one test and removes it afterwards.
class GateSetting {
 public:
  GateSetting() {
    Remove();
    ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kGateKeyPath, 0, nullptr, 0, KEY_WRITE, nullptr, key_.Put(), nullptr);
  }
  ~GateSetting() {
    key_.Reset();
    Remove();
  }
  GateSetting(const GateSetting&) = delete;
  GateSetting& operator=(const GateSetting&) = delete;

  bool Created() const { return key_.Valid(); }
  void Dword(const char* name, DWORD value) { Set(name, REG_DWORD, &value, sizeof value); }
  void Set(const char* name, DWORD type, const void* data, DWORD size) {
    ::RegSetValueExA(key_.Get(), name, 0, type, static_cast<const BYTE*>(data), size);
  }

 private:
  static void Remove() { ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGateKeyPath); }
  UniqueHkey key_;
};

class GateKeySettingTest : public ComTest {};

TEST_F(GateKeySettingTest, NoSettingGivesTheDefaultKey) {
  ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, kGateKeyPath);
  EXPECT_EQ(ReadGateKey(), (GateKey{17, 64, 0x5A}));
  GateSetting empty;
  ASSERT_TRUE(empty.Created());
  EXPECT_EQ(ReadGateKey(), (GateKey{17, 64, 0x5A}));
}

TEST_F(GateKeySettingTest, EachValueThatIsNotAnInRangeNumberFallsBack) {
  struct Value {
    DWORD type;
    std::uint64_t data;
    DWORD size;
  };
  const Value three{REG_DWORD, 3, 4}, ten{REG_DWORD, 10, 4}, x21{REG_DWORD, 0x21, 4};
  struct Case {
    const char* what;
    std::optional<Value> selector, offset, constant;
    GateKey expected;
  };
  const Case cases[] = {
      {"all set", three, ten, x21, {3, 10, 0x21}},
      {"highest values",
       Value{REG_DWORD, 254, 4},
       Value{REG_DWORD, 127, 4},
       Value{REG_DWORD, 0x7F, 4},
       {254, 127, 0x7F}},
      {"lowest values", Value{REG_DWORD, 0, 4}, Value{REG_DWORD, 0, 4}, Value{REG_DWORD, 0, 4}, {0, 0, 0}},
      {"out of range", Value{REG_DWORD, 255, 4}, Value{REG_DWORD, 128, 4}, Value{REG_DWORD, 0x80, 4}, {17, 64, 0x5A}},
      {"missing selector", std::nullopt, ten, x21, {17, 10, 0x21}},
      {"missing offset", three, std::nullopt, x21, {3, 64, 0x21}},
      {"missing constant", three, ten, std::nullopt, {3, 10, 0x5A}},
      {"text selector", Value{REG_SZ, '3', 2}, ten, x21, {17, 10, 0x21}},
      {"binary offset", three, Value{REG_BINARY, 10, 4}, x21, {3, 64, 0x21}},
      {"64-bit constant", three, ten, Value{REG_QWORD, 0x21, 8}, {3, 10, 0x5A}},
      {"big-endian offset", three, Value{REG_DWORD_BIG_ENDIAN, 10, 4}, x21, {3, 64, 0x21}},
  };
  for (const Case& c : cases) {
    GateSetting setting;
    ASSERT_TRUE(setting.Created());
    const std::pair<const char*, const std::optional<Value>*> values[] = {
        {"SelectorPosition", &c.selector}, {"KeyOffset", &c.offset}, {"AnswerConstant", &c.constant}};
    for (const auto& [name, value] : values)
      if (*value) setting.Set(name, (*value)->type, &(*value)->data, (*value)->size);
    const GateKey key = ReadGateKey();
    EXPECT_EQ(key, c.expected) << c.what << ": got " << int(key.selectorPosition) << "/" << int(key.keyOffset) << "/"
                               << int(key.answerConstant);
  }
}

// The server reads the setting at each answer. The answer constant is set once the pad is
// known, to the code the configured key picks from it: then the right answer is byte 0, given
// as a null string, and the default key's answer is wrong.
TEST_F(GateKeySettingTest, ConfiguredKeyDecidesTheAcceptedAnswer) {
  GateSetting setting;
  ASSERT_TRUE(setting.Created());
  Key configured{3, 10, 0};
  setting.Dword("SelectorPosition", configured.selectorPosition);
  setting.Dword("KeyOffset", configured.keyOffset);

  ComPtr<ICalvixObjClassFactory> factory = GatedClassObject(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(factory);
  std::wstring pad = TakePad(factory.Get());
  while (RightAnswer(pad) == 0) pad = TakePadAfter(factory.Get(), std::time(nullptr));
  configured.answerConstant = RightAnswer(pad, configured);  // the key code itself
  ASSERT_EQ(RightAnswer(pad, configured), 0);
  setting.Dword("AnswerConstant", configured.answerConstant);
  const ExtendedMember writeValue = ExtendedMemberNamed(L"WriteValue");

  Bstr defaultAnswer = AnswerText(RightAnswer(pad));
  ComPtr<IDispatch> registry = CreateWithAnswer(factory.Get(), defaultAnswer.Get());
  ASSERT_TRUE(registry);
  EXPECT_EQ(InvokeByName(registry.Get(), L"WriteValue", DISPATCH_METHOD, writeValue.args), E_ACCESSDENIED);

  registry = CreateWithAnswer(factory.Get(), nullptr);
  ASSERT_TRUE(registry);
  EXPECT_TRUE(MemberRan(InvokeByName(registry.Get(), L"WriteValue", DISPATCH_METHOD, writeValue.args)));
  CleanSideEffects();
}

}  // namespace
}  // namespace calvix::test
