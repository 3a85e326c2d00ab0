// The configured gate key on a 64-bit system, where HKLM\SOFTWARE is kept twice: the server reads
// the 64-bit view first, where 64-bit tools write the setting, and the 32-bit view only when the
// 64-bit one has no key (white box). A 32-bit and a 64-bit process read the same keys.
#include "gate/GateKeySetting.h"
#include "testkit/ComTestKit.h"
#include "testkit/RegistryViews.h"

namespace calvix::test {
using namespace calvix::gate;
namespace {

const std::wstring kPath(kGateKeyPath, kGateKeyPath + sizeof kGateKeyPath - 1);

class GateKeyWow64Test : public ComTest {
 protected:
  static LONG Configure(const ViewKey& key, DWORD selector, DWORD offset, DWORD answer) {
    LONG error = key.SetNumber(L"", L"SelectorPosition", selector);
    if (error == ERROR_SUCCESS) error = key.SetNumber(L"", L"KeyOffset", offset);
    if (error == ERROR_SUCCESS) error = key.SetNumber(L"", L"AnswerConstant", answer);
    return error;
  }

  ViewKey view64_{kPath, KEY_WOW64_64KEY};
  ViewKey view32_{kPath, KEY_WOW64_32KEY};
};

TEST_F(GateKeyWow64Test, TheSixtyFourBitViewComesFirstThenThe32BitOne) {
  ASSERT_EQ(Configure(view64_, 3, 30, 0x33), ERROR_SUCCESS);
  ASSERT_EQ(Configure(view32_, 5, 50, 0x55), ERROR_SUCCESS);
  EXPECT_EQ(ReadGateKey(), (GateKey{3, 30, 0x33}));

  view64_.Remove();
  ASSERT_TRUE(view32_.HasKey(L""));  // the two views really are two keys here
  EXPECT_EQ(ReadGateKey(), (GateKey{5, 50, 0x55}));

  view32_.Remove();
  EXPECT_EQ(ReadGateKey(), (GateKey{17, 64, 0x5A}));
}

}  // namespace
}  // namespace calvix::test
