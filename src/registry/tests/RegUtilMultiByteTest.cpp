// The registry utility object in a double-byte code page (the test runs with a Japanese
// locale, code page 932): every text keeps all its bytes on the way in and out, and names
// longer in bytes than in characters are listed whole.
#include <algorithm>
#include <string>
#include <vector>

#include "registry/tests/RegTestSupport.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
namespace {

using Texts = std::vector<std::wstring>;

const std::wstring kKeyName = L"\x30ad\x30fc\x30ad\x30fc\x30ad\x30fc";                // キーキーキー
const std::wstring kValueName = L"\x540d\x524d\x540d\x524d\x540d\x524d\x540d\x524d";  // 名前名前名前名前
const std::wstring kText = L"\x65e5\x672c\x8a9e\x306e\x30c6\x30ad\x30b9\x30c8";       // 日本語のテキスト

class RegUtilMultiByteTest : public RegUtilFixture {
 protected:
  RegUtilMultiByteTest() : RegUtilFixture(L"RegUtilMultiByte") {}
  void SetUp() override {
    RegUtilFixture::SetUp();
    ASSERT_EQ(::GetACP(), 932u) << "run with LANG=ja_JP.UTF-8";
  }
};

TEST_F(RegUtilMultiByteTest, WrittenStringsKeepEveryByte) {
  const std::wstring valuePath = scratch_.Path(L"\\" + kKeyName + L"\\" + kValueName);
  Bstr path(valuePath);
  Bstr text(kText);
  ASSERT_HRESULT_SUCCEEDED(direct_->WriteValue(path.Get(), Str(text)));
  EXPECT_EQ(scratch_.ReadText(kKeyName, kValueName), kText);

  Bstr keyPath(scratch_.Path(L"\\" + kKeyName + L"\\"));
  ASSERT_HRESULT_SUCCEEDED(direct_->CreateKey(keyPath.Get(), Str(text)));
  EXPECT_EQ(scratch_.ReadText(kKeyName, L""), kText);

  CallResult back = Invoke(L"ReadValue", valuePath);
  ASSERT_HRESULT_SUCCEEDED(back.hr);
  EXPECT_EQ(ToText(*back.value.Get()), kText);
}

TEST_F(RegUtilMultiByteTest, ReadsStringTypesWhole) {
  const std::wstring multi = kText + L'\0' + kValueName + L'\0' + L'\0';
  ASSERT_EQ(scratch_.SetText(L"", L"Text", REG_SZ, kText), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetText(L"", L"Expand", REG_EXPAND_SZ, kText + L"%CALVIX_NOT_SET%"), ERROR_SUCCESS);
  ASSERT_EQ(
      scratch_.Set(L"", L"Multi", REG_MULTI_SZ, multi.c_str(), static_cast<DWORD>(multi.size() * sizeof(wchar_t))),
      ERROR_SUCCESS);
  EXPECT_EQ(ToText(*Invoke(L"ReadValue", scratch_.Path(L"\\Text")).value.Get()), kText);
  EXPECT_EQ(ToText(*Invoke(L"ReadValue", scratch_.Path(L"\\Expand")).value.Get()), kText + L"%CALVIX_NOT_SET%");
  EXPECT_EQ(Elements(*Invoke(L"ReadValue", scratch_.Path(L"\\Multi")).value.Get()), (Texts{kText, kValueName}));
}

// The key reports its longest name in characters; in this code page each takes two bytes.
TEST_F(RegUtilMultiByteTest, ListsNamesLongerInBytesThanInCharacters) {
  ASSERT_EQ(scratch_.SetNumber(L"", kValueName, 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"", L"a", 2), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(kKeyName), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(L"b"), ERROR_SUCCESS);

  CallResult values = Invoke(L"EnumValueNames", scratch_.Path(L"\\"));
  ASSERT_HRESULT_SUCCEEDED(values.hr);
  Texts names = Elements(*values.value.Get());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{L"a", kValueName}));

  CallResult keys = Invoke(L"EnumSubKeys", scratch_.Path(L"\\"));
  ASSERT_HRESULT_SUCCEEDED(keys.hr);
  Texts subkeys = Elements(*keys.value.Get());
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (Texts{L"b", kKeyName}));
}

TEST_F(RegUtilMultiByteTest, SearchMatchesAndReturnsWholeNames) {
  ASSERT_EQ(scratch_.SetNumber(kKeyName, kValueName, 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(kKeyName, L"plain", 2), ERROR_SUCCESS);
  Bstr path(scratch_.Path(L"\\")), expression(L"\x524d\x540d");  // 前名, inside the value name
  CallResult found = Call(util_.Get(), L"SearchSubKeysAndNames", {Str(path), Str(expression)});
  ASSERT_HRESULT_SUCCEEDED(found.hr);
  EXPECT_EQ(Elements(*found.value.Get()), Texts{scratch_.Path(L"\\" + kKeyName + L"\\" + kValueName)});
}

// The search lists into buffers made once for the longest names the registry holds: a value
// name of 16,383 characters and a key name of 255, here two bytes each in their listed form.
TEST_F(RegUtilMultiByteTest, SearchListsTheLongestNamesTheRegistryHolds) {
  const std::wstring keyName(255, L'\x3042'), valueName(16383, L'\x3042');  // あ
  ASSERT_EQ(scratch_.SetNumber(keyName, valueName, 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(keyName, L"a", 2), ERROR_SUCCESS);
  Bstr path(scratch_.Path(L"\\")), expression(L"");
  CallResult found = Call(util_.Get(), L"SearchSubKeysAndNames", {Str(path), Str(expression)});
  ASSERT_HRESULT_SUCCEEDED(found.hr);
  Texts names = Elements(*found.value.Get());
  std::sort(names.begin(), names.end());
  const std::wstring key = scratch_.Path(L"\\" + keyName);
  EXPECT_EQ(names, (Texts{key + L"\\", key + L"\\a", key + L"\\" + valueName}));
}

}  // namespace
}  // namespace calvix::test
