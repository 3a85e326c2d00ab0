// The registry utility object on a 64-bit system, where HKLM\Software is kept twice: the 64-bit
// view and Wow6432Node, the 32-bit programs' own. A fixture key holds different contents in each
// view; reads, listings and searches take the 64-bit view when the key is there and the 32-bit
// view otherwise, writes and creates land in the 64-bit view, and a deletion removes the key it
// checked. The object answers alike in a 32-bit and in a 64-bit process: the 32-bit view is the
// 32-bit process's own, which the 64-bit object names to reach the same keys.
#include <algorithm>
#include <string>
#include <vector>

#include "testkit/ComTestKit.h"
#include "testkit/RegistryViews.h"

namespace calvix::test {
namespace {

constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT kDirNotEmpty = static_cast<HRESULT>(0x80070091u);
constexpr const wchar_t* kFixture = L"Software\\CalvixTest\\Wow64Views";

using Texts = std::vector<std::wstring>;

class RegUtilWow64Test : public ComTest {
 protected:
  // Both views hold Both\ (value Which, a subkey of their own, and an empty key Leaf with a
  // value); only the 32-bit view holds Only32\.
  void SetUp() override {
    ComTest::SetUp();
    util_ = CreateByProgId(L"Vandrel.OrvRegUtil");
    ASSERT_TRUE(util_);
    ASSERT_HRESULT_SUCCEEDED(util_.As(direct_));
    ASSERT_EQ(view64_.SetText(L"Both", L"Which", L"64-bit view"), ERROR_SUCCESS);
    ASSERT_EQ(view64_.AddKey(L"Both\\Native"), ERROR_SUCCESS);
    ASSERT_EQ(view64_.SetText(L"Both\\Leaf", L"Kept", L"64"), ERROR_SUCCESS);
    ASSERT_EQ(view32_.SetText(L"Both", L"Which", L"32-bit view"), ERROR_SUCCESS);
    ASSERT_EQ(view32_.SetText(L"Both", L"Only32Value", L"32"), ERROR_SUCCESS);
    ASSERT_EQ(view32_.AddKey(L"Both\\Redirected"), ERROR_SUCCESS);
    ASSERT_EQ(view32_.SetText(L"Both\\Leaf", L"Kept", L"32"), ERROR_SUCCESS);
    ASSERT_EQ(view32_.SetText(L"Only32", L"Which", L"32-bit view only"), ERROR_SUCCESS);
    // The fixture really differs between the views: this is a 64-bit system.
    ASSERT_FALSE(view64_.HasKey(L"Only32"));
    ASSERT_NE(view64_.Text(L"Both", L"Which"), view32_.Text(L"Both", L"Which"));
  }
  void TearDown() override {
    direct_.Reset();
    util_.Reset();
    ComTest::TearDown();
  }

  static std::wstring Path(const std::wstring& rest) { return L"HKLM\\" + std::wstring(kFixture) + L"\\" + rest; }
  CallResult Invoke(const wchar_t* member, const std::wstring& path) {
    Bstr text(path);
    return Call(util_.Get(), member, {Str(text)});
  }
  Texts List(const wchar_t* member, const std::wstring& path) {
    CallResult result = Invoke(member, path);
    EXPECT_HRESULT_SUCCEEDED(result.hr) << member;
    return ArrayTexts(*result.value.Get());
  }

  ViewKey view64_{kFixture, KEY_WOW64_64KEY};
  ViewKey view32_{kFixture, KEY_WOW64_32KEY};
  ComPtr<IDispatch> util_;
  ComPtr<IOrvRegUtil> direct_;
};

TEST_F(RegUtilWow64Test, ReadsTheSixtyFourBitViewFirstThenThe32BitOne) {
  CallResult both = Invoke(L"ReadValue", Path(L"Both\\Which"));
  ASSERT_HRESULT_SUCCEEDED(both.hr);
  EXPECT_EQ(ToText(*both.value.Get()), L"64-bit view");

  CallResult only32 = Invoke(L"ReadValue", Path(L"Only32\\Which"));
  ASSERT_HRESULT_SUCCEEDED(only32.hr);
  EXPECT_EQ(ToText(*only32.value.Get()), L"32-bit view only");

  // The key opened in the 64-bit view is the one read: a value only the 32-bit key holds is missing.
  EXPECT_EQ(Invoke(L"ReadValue", Path(L"Both\\Only32Value")).hr, kNotFound);
}

TEST_F(RegUtilWow64Test, ListsAndSearchesTheViewTheKeyWasOpenedIn) {
  EXPECT_EQ(List(L"EnumValueNames", Path(L"Both\\")), (Texts{L"Which"}));
  const Texts subkeys = List(L"EnumSubKeys", Path(L"Both\\"));
  EXPECT_EQ(subkeys.size(), 2u);
  EXPECT_NE(std::find(subkeys.begin(), subkeys.end(), L"Native"), subkeys.end());
  EXPECT_NE(std::find(subkeys.begin(), subkeys.end(), L"Leaf"), subkeys.end());
  EXPECT_EQ(List(L"EnumValueNames", Path(L"Only32\\")), (Texts{L"Which"}));

  // Keys below the start are opened from their parent, in its view.
  Bstr regPath(Path(L"Both\\")), everything(L"");
  CallResult search = Call(util_.Get(), L"SearchSubKeysAndNames", {Str(regPath), Str(everything)});
  ASSERT_HRESULT_SUCCEEDED(search.hr);
  Texts found = ArrayTexts(*search.value.Get());
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found,
            (Texts{Path(L"Both\\Leaf\\"), Path(L"Both\\Leaf\\Kept"), Path(L"Both\\Native\\"), Path(L"Both\\Which")}));
}

TEST_F(RegUtilWow64Test, WritesAndCreatesLandInTheSixtyFourBitView) {
  Bstr valuePath(Path(L"Both\\Which")), text(L"written");
  VARIANT value = Str(text);
  ASSERT_HRESULT_SUCCEEDED(direct_->WriteValue(valuePath.Get(), value));
  EXPECT_EQ(view64_.Text(L"Both", L"Which"), L"written");
  EXPECT_EQ(view32_.Text(L"Both", L"Which"), L"32-bit view");

  Bstr keyPath(Path(L"Only32\\Created\\"));
  ASSERT_HRESULT_SUCCEEDED(direct_->CreateKey(keyPath.Get(), Missing()));
  EXPECT_TRUE(view64_.HasKey(L"Only32\\Created"));
  EXPECT_FALSE(view32_.HasKey(L"Only32\\Created"));
}

// The emptiness check and the deletion look at one key. Deleting in the 32-bit view after checking
// the 64-bit one would remove the 32-bit key and its values, which nobody asked for.
TEST_F(RegUtilWow64Test, DeletesTheKeyItCheckedInTheSameView) {
  Bstr leaf(Path(L"Both\\Leaf\\"));
  ASSERT_HRESULT_SUCCEEDED(direct_->DeleteRegPath(leaf.Get()));
  EXPECT_FALSE(view64_.HasKey(L"Both\\Leaf"));
  EXPECT_EQ(view32_.Text(L"Both\\Leaf", L"Kept"), L"32");

  // Both\ has a subkey in the 64-bit view, so it stays in both views.
  Bstr both(Path(L"Both\\"));
  EXPECT_EQ(direct_->DeleteRegPath(both.Get()), kDirNotEmpty);
  EXPECT_TRUE(view64_.HasKey(L"Both"));
  EXPECT_TRUE(view32_.HasKey(L"Both\\Redirected"));

  // A key only the 32-bit view has is checked and deleted there.
  Bstr only32(Path(L"Only32\\"));
  ASSERT_HRESULT_SUCCEEDED(direct_->DeleteRegPath(only32.Get()));
  EXPECT_FALSE(view32_.HasKey(L"Only32"));

  // The value form deletes in the view the key was opened in as well.
  Bstr which(Path(L"Both\\Which"));
  ASSERT_HRESULT_SUCCEEDED(direct_->DeleteRegPath(which.Get()));
  EXPECT_EQ(view64_.Text(L"Both", L"Which"), L"<missing>");
  EXPECT_EQ(view32_.Text(L"Both", L"Which"), L"32-bit view");
}

}  // namespace
}  // namespace calvix::test
