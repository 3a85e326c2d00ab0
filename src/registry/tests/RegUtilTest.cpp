// The registry utility object against the prefix's registry, called as a script calls it
// (IDispatch) for reading and listing, and through its interface for the extended members,
// which are tested apart from the state of the gate that guards them in IDispatch.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "pattern/HostileExpressions.h"
#include "platform/ProcAddress.h"
#include "registry/RegistryLimits.h"
#include "registry/tests/RegTestSupport.h"
#include "testkit/ComTestKit.h"

namespace calvix::test {
using namespace calvix::registry;
namespace {

constexpr HRESULT kBadPathname = static_cast<HRESULT>(0x800700A1u);
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000Du);
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT kDirNotEmpty = static_cast<HRESULT>(0x80070091u);
constexpr HRESULT kInsufficientBuffer = static_cast<HRESULT>(0x8007007Au);
constexpr HRESULT kKeyChangedWhileListed = static_cast<HRESULT>(0x800704D5u);

using Texts = std::vector<std::wstring>;

// Wraps the members that take one path. A path ending in a backslash names a key, and its default
// value when read or written; without one, the last part is a value name. Reading goes through
// IDispatch, while the three modifying members go through direct_, past the gate that guards them
// in IDispatch.
class RegUtilTest : public RegUtilFixture {
 protected:
  RegUtilTest() : RegUtilFixture(L"RegUtil") {}

  CallResult Read(const std::wstring& path) { return Invoke(L"ReadValue", path); }

  // The local Bstr owns the path until the call has returned. The variant stays the caller's, so a
  // string inside it must outlive the call too.
  HRESULT Write(const std::wstring& path, const VARIANT& value) {
    Bstr text(path);
    return direct_->WriteValue(text.Get(), value);
  }
  // Leaving the value out passes an omitted argument, which creates the key without setting its
  // default value. That differs from passing VT_EMPTY, which WriteValue refuses as a type.
  HRESULT Create(const std::wstring& path, const VARIANT& value = Missing()) {
    Bstr text(path);
    return direct_->CreateKey(text.Get(), value);
  }
  HRESULT Delete(const std::wstring& path) {
    Bstr text(path);
    return direct_->DeleteRegPath(text.Get());
  }
};

// This and the next two helpers fill just the type tag and its payload. Such variants own no
// memory, so they can be copied as plain structs and need no VariantClear.
VARIANT I2(SHORT value) {
  VARIANT v;
  V_VT(&v) = VT_I2;
  V_I2(&v) = value;
  return v;
}

// A number in a narrower integer type, converted by the system (VT_EMPTY should it not fit).
VARIANT Narrow(VARTYPE type, LONG value) {
  VARIANT v = I4(value);
  if (FAILED(::VariantChangeType(&v, &v, 0, type))) V_VT(&v) = VT_EMPTY;
  return v;
}

VARIANT R8(double value) {
  VARIANT v;
  V_VT(&v) = VT_R8;
  V_R8(&v) = value;
  return v;
}

VARIANT Bool(bool value) {
  VARIANT v;
  V_VT(&v) = VT_BOOL;
  // An Automation true is -1, all 16 bits set, not the 1 that a C++ bool converts to.
  V_BOOL(&v) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

TEST_F(RegUtilTest, ReadsEveryConvertibleType) {
  const BYTE binary[] = {0x01, 0xFF};
  // The list ends at the first empty string, after "a" and "b". sizeof takes in everything behind
  // it as well, so the stored data really holds text past the end, and the reading must leave that
  // text out.
  const wchar_t multi[] = L"a\0b\0\0after the end\0";
  ASSERT_EQ(scratch_.SetText(L"", L"Text", REG_SZ, L"plain text"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetText(L"", L"Expand", REG_EXPAND_SZ, L"%SystemRoot%\\x"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.Set(L"", L"Binary", REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"", L"Number", 0xFFFFFFFEu), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.Set(L"", L"Multi", REG_MULTI_SZ, multi, sizeof multi), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.Set(L"", L"Empty binary", REG_BINARY, nullptr, 0), ERROR_SUCCESS);

  CallResult text = Read(scratch_.Path(L"\\Text"));
  ASSERT_HRESULT_SUCCEEDED(text.hr);
  ASSERT_EQ(text.value.Type(), VT_BSTR);
  EXPECT_EQ(ToText(*text.value.Get()), L"plain text");

  // The expected text comes from this process's own environment, so the test does not depend on
  // where the system directory is. The byte-by-byte widening below holds as long as that path is
  // plain ASCII.
  char expanded[MAX_PATH];
  ::ExpandEnvironmentStringsA("%SystemRoot%\\x", expanded, MAX_PATH);
  CallResult expand = Read(scratch_.Path(L"\\Expand"));
  ASSERT_HRESULT_SUCCEEDED(expand.hr);
  EXPECT_EQ(ToText(*expand.value.Get()), std::wstring(expanded, expanded + strlen(expanded)));

  CallResult bytes = Read(scratch_.Path(L"\\Binary"));
  ASSERT_HRESULT_SUCCEEDED(bytes.hr);
  // Each byte becomes a 32-bit element of its own and is taken as unsigned: 0xFF comes back as
  // 255, not -1.
  EXPECT_EQ(Elements(*bytes.value.Get()), (Texts{L"1", L"255"}));
  EXPECT_EQ(ElementTypes(*bytes.value.Get()), (std::vector<VARTYPE>{VT_I4, VT_I4}));

  CallResult number = Read(scratch_.Path(L"\\Number"));
  ASSERT_HRESULT_SUCCEEDED(number.hr);
  // The number has its top bit set to show the sign handling: as VT_UI4 it stays 4294967294, where
  // a VT_I4 would give a script -2.
  ASSERT_EQ(number.value.Type(), VT_UI4);
  EXPECT_EQ(V_UI4(number.value.Get()), 0xFFFFFFFEu);

  CallResult strings = Read(scratch_.Path(L"\\Multi"));
  ASSERT_HRESULT_SUCCEEDED(strings.hr);
  EXPECT_EQ(Elements(*strings.value.Get()), (Texts{L"a", L"b"}));

  // Binary data of no bytes is a success with an array of no elements, so a script can loop over
  // it without a special case.
  CallResult none = Read(scratch_.Path(L"\\Empty binary"));
  ASSERT_HRESULT_SUCCEEDED(none.hr);
  EXPECT_EQ(Elements(*none.value.Get()), Texts{});
}

TEST_F(RegUtilTest, RefusesTypesItCannotConvertAndReportsMissingEntries) {
  const ULONGLONG quad = 7;
  ASSERT_EQ(scratch_.Set(L"", L"Quad", REG_QWORD, &quad, sizeof quad), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.Set(L"", L"None", REG_NONE, nullptr, 0), ERROR_SUCCESS);
  // The first five paths are well formed and get their status from what the registry holds. The
  // rest are refused for their form alone: the "hkcu" path names the value Quad that exists, which
  // shows that root names are matched with their case, and a root with nothing below it is no
  // readable path.
  const struct {
    std::wstring path;
    HRESULT hr;
  } cases[] = {
      {scratch_.Path(L"\\Quad"), kInvalidData},
      {scratch_.Path(L"\\None"), kInvalidData},
      {scratch_.Path(L"\\Missing value"), kNotFound},
      {scratch_.Path(L"\\No such key\\Value"), kNotFound},
      {scratch_.Path(L"\\"), kNotFound},  // the default value was never set
      {L"hkcu\\Software\\CalvixTest\\RegUtil\\Quad", kBadPathname},
      {L"HKU\\.DEFAULT\\x", kBadPathname},
      {L"HKCU\\", kBadPathname},
      {L"HKCU", kBadPathname},
      {L"", kBadPathname},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CallResult result = Read(c.path);
    EXPECT_EQ(result.hr, c.hr);
    // A failed read must leave the result empty, so that a caller who overlooks the status gets no
    // half-made value.
    EXPECT_EQ(result.value.Type(), VT_EMPTY);
  }
}

TEST_F(RegUtilTest, KeyFormReadsTheDefaultValueAndValueFormReachesUnderTheRoot) {
  ASSERT_EQ(scratch_.SetText(L"Foo", L"", REG_SZ, L"the default"), ERROR_SUCCESS);
  CallResult byKey = Read(scratch_.Path(L"\\Foo\\"));
  ASSERT_HRESULT_SUCCEEDED(byKey.hr);
  EXPECT_EQ(ToText(*byKey.value.Get()), L"the default");

  // This value sits directly under HKCU, outside the scratch key, so the fixture's clean-up does
  // not reach it and the test has to delete it.
  const wchar_t* rootValue = L"CalvixTestRootValue";
  ASSERT_EQ(::RegSetValueExW(HKEY_CURRENT_USER, rootValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"top"),
                             4 * sizeof(wchar_t)),
            ERROR_SUCCESS);
  // The value is deleted right after the read and before the checks: a failed ASSERT leaves the
  // test at once and would leave the value in the user's registry.
  CallResult underRoot = Read(std::wstring(L"HKEY_CURRENT_USER\\") + rootValue);
  ::RegDeleteValueW(HKEY_CURRENT_USER, rootValue);
  ASSERT_HRESULT_SUCCEEDED(underRoot.hr);
  EXPECT_EQ(ToText(*underRoot.value.Get()), L"top");
}

TEST_F(RegUtilTest, ExpansionThatDoesNotFitIsRefusedNotCut) {
  // The expansion buffer holds 32,768 bytes with the terminating zero; Wine's expansion stops
  // one byte short of that, so the test keeps clear of the last byte.
  const std::string half(16383, 'x');
  // Two copies give 2 * 16383 = 32766 characters, 32767 bytes with the zero, which fits. With "yz"
  // added it is 32768 characters and 32769 bytes, one more than the buffer holds.
  ASSERT_TRUE(::SetEnvironmentVariableA("CALVIX_HALF", half.c_str()));
  // A stored text longer than the system's expansion reads is refused too, even when its
  // expansion would be short.
  ASSERT_TRUE(::SetEnvironmentVariableA("CALVIX_X", "x"));
  // Each round adds 10 characters that expand to one, so the loop stops at 36000 characters whose
  // expansion would be just 3600. The refusal therefore comes from the length of the source, not
  // of the result.
  std::wstring manyShort;
  while (manyShort.size() < 36000) manyShort += L"%CALVIX_X%";
  // The source limit does not count the terminating zero, which SetText adds: exactly
  // kMaxExpansionSourceBytes characters are still read and one more is refused. The data is ASCII,
  // so characters and bytes are the same number.
  const struct {
    const wchar_t* name;
    std::wstring data;
    size_t length;  // 0: refused
  } cases[] = {
      {L"Fits", L"%CALVIX_HALF%%CALVIX_HALF%", 32766},
      {L"Too long", L"%CALVIX_HALF%%CALVIX_HALF%yz", 0},
      {L"Far too long", L"%CALVIX_HALF%%CALVIX_HALF%%CALVIX_HALF%", 0},
      {L"Longest source", std::wstring(kMaxExpansionSourceBytes, L'x'), kMaxExpansionSourceBytes},
      {L"Source one too long", std::wstring(kMaxExpansionSourceBytes + 1, L'x'), 0},
      {L"Long source", std::wstring(40000, L'x'), 0},
      {L"Long source, short expansion", manyShort, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(scratch_.SetText(L"", c.name, REG_EXPAND_SZ, c.data), ERROR_SUCCESS);
    CallResult result = Read(scratch_.Path(L"\\") + c.name);
    if (c.length == 0) {
      EXPECT_EQ(result.hr, kInsufficientBuffer);
      EXPECT_EQ(result.value.Type(), VT_EMPTY);
    } else {
      ASSERT_HRESULT_SUCCEEDED(result.hr);
      // The accepted cases expand to nothing but the letter x, so the length alone determines the
      // whole expected text.
      EXPECT_EQ(ToText(*result.value.Get()), std::wstring(c.length, L'x'));
    }
  }
  ::SetEnvironmentVariableA("CALVIX_HALF", nullptr);
  ::SetEnvironmentVariableA("CALVIX_X", nullptr);
}

TEST_F(RegUtilTest, ListsValueNamesWithTheDefaultAsAtSignAndSubkeys) {
  ASSERT_EQ(scratch_.SetText(L"", L"", REG_SZ, L"default"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"", L"Second", 2), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"", L"First", 1), ERROR_SUCCESS);
  // This creates both Zeta and Deeper. The listing of the scratch key must show Zeta alone, since
  // it names direct subkeys and does not descend.
  ASSERT_EQ(scratch_.AddKey(L"Zeta\\Deeper"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(L"Alpha"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(L"Empty"), ERROR_SUCCESS);

  CallResult values = Invoke(L"EnumValueNames", scratch_.Path(L"\\"));
  ASSERT_HRESULT_SUCCEEDED(values.hr);
  Texts names = Elements(*values.value.Get());
  // The order in which the registry lists names is not part of what is tested, so both sides are
  // compared sorted. "@" sorts ahead of the letters.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{L"@", L"First", L"Second"}));

  CallResult keys = Invoke(L"EnumSubKeys", scratch_.Path(L"\\"));
  ASSERT_HRESULT_SUCCEEDED(keys.hr);
  Texts subkeys = Elements(*keys.value.Get());
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (Texts{L"Alpha", L"Empty", L"Zeta"}));

  CallResult none = Invoke(L"EnumValueNames", scratch_.Path(L"\\Empty\\"));
  ASSERT_HRESULT_SUCCEEDED(none.hr);
  // A key without values yields an empty array, not VT_EMPTY; the type is checked on its own
  // because it is what lets a script treat the result as an array.
  EXPECT_EQ(none.value.Type(), VT_ARRAY | VT_VARIANT);
  EXPECT_EQ(Elements(*none.value.Get()), Texts{});
  CallResult leaf = Invoke(L"EnumSubKeys", scratch_.Path(L"\\Zeta\\Deeper\\"));
  ASSERT_HRESULT_SUCCEEDED(leaf.hr);
  EXPECT_EQ(Elements(*leaf.value.Get()), Texts{});

  for (const wchar_t* member : {L"EnumValueNames", L"EnumSubKeys"}) {
    SCOPED_TRACE(member);
    // The scratch key exists, but without the final backslash the path names a value, and a
    // listing does not fall back to the key of that name.
    EXPECT_EQ(Invoke(member, scratch_.Path()).hr, kBadPathname);  // key form required
    EXPECT_EQ(Invoke(member, L"hkcu\\Software\\").hr, kBadPathname);
    EXPECT_EQ(Invoke(member, scratch_.Path(L"\\Missing\\")).hr, kNotFound);
  }
}

TEST_F(RegUtilTest, ListsNamesLongerThanAnyOtherCompletely) {
  // At 255 characters this is the longest name a key can have. The one-letter value beside it
  // checks that entries of very different lengths come through one listing, each with its own
  // length.
  const std::wstring longName(255, L'n');
  ASSERT_EQ(scratch_.SetNumber(L"", longName, 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"", L"s", 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(longName), ERROR_SUCCESS);
  CallResult values = Invoke(L"EnumValueNames", scratch_.Path(L"\\"));
  CallResult keys = Invoke(L"EnumSubKeys", scratch_.Path(L"\\"));
  Texts names = Elements(*values.value.Get());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Texts{longName, L"s"}));
  EXPECT_EQ(Elements(*keys.value.Get()), Texts{longName});
}

TEST_F(RegUtilTest, WritesNumbersAndStringsAndRefusesEverythingElse) {
  Bstr text(L"written");
  VARIANT byReference;
  VARIANT inner = I2(5);
  V_VT(&byReference) = VT_BYREF | VT_VARIANT;
  V_VARIANTREF(&byReference) = &inner;
  VARIANT unsigned32;
  V_VT(&unsigned32) = VT_UI4;
  V_UI4(&unsigned32) = 0xFFFFFFFFu;
  VARIANT empty;
  V_VT(&empty) = VT_EMPTY;

  const struct {
    const wchar_t* name;
    VARIANT value;
    DWORD number;  // for REG_DWORD results
  } numbers[] = {
      {L"Five", I2(5), 5},
      {L"Minus two", I4(-2), 0xFFFFFFFEu},
      {L"Unsigned 32", unsigned32, 0xFFFFFFFFu},
  };
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.name);
    ASSERT_HRESULT_SUCCEEDED(Write(scratch_.Path(L"\\") + c.name, c.value));
    const ScratchKey::Stored stored = scratch_.Read(L"", c.name);
    ASSERT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(stored.data.data()), c.number);
  }

  ASSERT_HRESULT_SUCCEEDED(Write(scratch_.Path(L"\\New\\Below\\Text"), Str(text)));
  EXPECT_EQ(scratch_.Read(L"New\\Below", L"Text").type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(scratch_.ReadText(L"New\\Below", L"Text"), L"written");
  CallResult back = Read(scratch_.Path(L"\\New\\Below\\Text"));
  EXPECT_EQ(ToText(*back.value.Get()), L"written");

  ASSERT_HRESULT_SUCCEEDED(Write(scratch_.Path(L"\\New\\"), Str(text)));  // key form: the default value
  EXPECT_EQ(scratch_.ReadText(L"New", L""), L"written");

  const struct {
    const wchar_t* name;
    VARIANT value;
  } refused[] = {
      {L"Float", R8(5.5)},     {L"Bool", Bool(true)}, {L"Empty", empty}, {L"By reference", byReference},
      {L"Missing", Missing()},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Write(scratch_.Path(L"\\Refused\\") + c.name, c.value), kInvalidData);
    EXPECT_EQ(scratch_.Read(L"Refused", c.name).error, ERROR_FILE_NOT_FOUND);
  }
  // The key was opened, and so created, before the value was refused.
  EXPECT_TRUE(scratch_.HasKey(L"Refused"));

  EXPECT_EQ(Write(L"hkcu\\Software\\CalvixTest\\RegUtil\\x", I2(1)), kBadPathname);
  EXPECT_EQ(Write(L"HKCU\\", I2(1)), kBadPathname);
}

// Signed integers are sign-extended, unsigned ones zero-extended: a number stores the same 32 bits
// whichever width the script engine passed it in (VBScript: 16 bits for -1, JScript: 32).
TEST_F(RegUtilTest, NarrowIntegersKeepTheirValueInThirtyTwoBits) {
  const struct {
    const wchar_t* name;
    VARIANT value;
    DWORD number;
  } cases[] = {
      {L"I2 -1", I2(-1), 0xFFFFFFFFu},
      {L"I2 lowest", I2(-32768), 0xFFFF8000u},
      {L"I2 highest", I2(32767), 0x7FFFu},
      {L"I1 -1", Narrow(VT_I1, -1), 0xFFFFFFFFu},
      {L"I1 lowest", Narrow(VT_I1, -128), 0xFFFFFF80u},
      {L"I1 highest", Narrow(VT_I1, 127), 0x7Fu},
      {L"UI1 highest", Narrow(VT_UI1, 0xFF), 0xFFu},
      {L"UI1 zero", Narrow(VT_UI1, 0), 0u},
      {L"UI2 highest", Narrow(VT_UI2, 0xFFFF), 0xFFFFu},
      {L"UI2 high bit", Narrow(VT_UI2, 0x8000), 0x8000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(V_VT(&c.value), VT_EMPTY);
    ASSERT_HRESULT_SUCCEEDED(Write(scratch_.Path(L"\\") + c.name, c.value));
    const ScratchKey::Stored stored = scratch_.Read(L"", c.name);
    ASSERT_EQ(stored.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(*reinterpret_cast<const DWORD*>(stored.data.data()), c.number);
  }
}

TEST_F(RegUtilTest, CreatesKeysWithAndWithoutADefaultValue) {
  Bstr text(L"default");
  ASSERT_HRESULT_SUCCEEDED(Create(scratch_.Path(L"\\A\\B\\")));
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));
  EXPECT_EQ(scratch_.Read(L"A\\B", L"").error, ERROR_FILE_NOT_FOUND);

  ASSERT_EQ(scratch_.SetNumber(L"A", L"Kept", 9), ERROR_SUCCESS);
  ASSERT_HRESULT_SUCCEEDED(Create(scratch_.Path(L"\\A\\"), Str(text)));
  EXPECT_EQ(scratch_.ReadText(L"A", L""), L"default");
  EXPECT_EQ(scratch_.Read(L"A", L"Kept").error, ERROR_SUCCESS);
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));

  ASSERT_HRESULT_SUCCEEDED(Create(scratch_.Path(L"\\A\\"), I2(-1)));  // stored as WriteValue stores it
  EXPECT_EQ(*reinterpret_cast<const DWORD*>(scratch_.Read(L"A", L"").data.data()), 0xFFFFFFFFu);

  EXPECT_EQ(Create(scratch_.Path(L"\\C\\"), R8(5.5)), kInvalidData);
  EXPECT_TRUE(scratch_.HasKey(L"C"));  // the key stays created
  EXPECT_EQ(Create(scratch_.Path(L"\\D")), kBadPathname);
  EXPECT_FALSE(scratch_.HasKey(L"D"));
}

TEST_F(RegUtilTest, DeletesValuesAndEmptyKeysButNeverRecurses) {
  ASSERT_EQ(scratch_.SetNumber(L"A", L"Value", 1), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetNumber(L"A\\B", L"Inner", 2), ERROR_SUCCESS);

  // The refusal must come before anything is removed: the key keeps its own value as well as its
  // subkey.
  EXPECT_EQ(Delete(scratch_.Path(L"\\A\\")), kDirNotEmpty);
  EXPECT_TRUE(scratch_.HasKey(L"A\\B"));
  EXPECT_EQ(scratch_.Read(L"A", L"Value").error, ERROR_SUCCESS);

  ASSERT_HRESULT_SUCCEEDED(Delete(scratch_.Path(L"\\A\\Value")));
  EXPECT_EQ(scratch_.Read(L"A", L"Value").error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Delete(scratch_.Path(L"\\A\\Value")), kNotFound);

  ASSERT_HRESULT_SUCCEEDED(Delete(scratch_.Path(L"\\A\\B\\")));  // goes with its values
  EXPECT_FALSE(scratch_.HasKey(L"A\\B"));
  // With B gone and its value deleted, A has no subkeys left, so the same call that was refused at
  // the start now succeeds.
  ASSERT_HRESULT_SUCCEEDED(Delete(scratch_.Path(L"\\A\\")));
  EXPECT_FALSE(scratch_.HasKey(L"A"));
  EXPECT_EQ(Delete(scratch_.Path(L"\\A\\")), kNotFound);
  EXPECT_EQ(Delete(L"HKLM\\"), kBadPathname);
  EXPECT_EQ(Delete(L"hkcu\\Software\\CalvixTest\\RegUtil\\"), kBadPathname);
}

class RegUtilSearchTest : public RegUtilTest {
 protected:
  // A holds value V1 and the default value; B (value BV, subkey C with value CB) and D below it.
  void SetUp() override {
    RegUtilTest::SetUp();
    ASSERT_EQ(scratch_.SetNumber(L"A", L"V1", 1), ERROR_SUCCESS);
    ASSERT_EQ(scratch_.SetNumber(L"A", L"", 0), ERROR_SUCCESS);
    ASSERT_EQ(scratch_.SetNumber(L"A\\B", L"BV", 2), ERROR_SUCCESS);
    ASSERT_EQ(scratch_.SetNumber(L"A\\B\\C", L"CB", 3), ERROR_SUCCESS);
    ASSERT_EQ(scratch_.AddKey(L"A\\D"), ERROR_SUCCESS);
  }

  // Without fullPath the call passes two arguments, as a script does when it leaves the last one
  // off. That is a different case from passing Missing(), where a third argument arrives that is
  // marked as omitted.
  CallResult Search(const std::wstring& path, const wchar_t* expression, std::optional<VARIANT> fullPath = {}) {
    Bstr regPath(path), regExpr(expression);
    if (fullPath) return Call(util_.Get(), L"SearchSubKeysAndNames", {Str(regPath), Str(regExpr), *fullPath});
    return Call(util_.Get(), L"SearchSubKeysAndNames", {Str(regPath), Str(regExpr)});
  }
  Texts Found(const std::wstring& path, const wchar_t* expression, std::optional<VARIANT> fullPath = {}) {
    CallResult result = Search(path, expression, fullPath);
    // gtest allows ASSERT only in functions returning void, so a failed search is recorded here
    // and the comparison in the caller still runs.
    EXPECT_HRESULT_SUCCEEDED(result.hr);
    return Elements(*result.value.Get());
  }
};

TEST_F(RegUtilSearchTest, FindsKeysAndValuesInPreOrderWithFullPaths) {
  // A key's values come before its subkeys, and a subkey is followed by all that lies below it
  // before the next one starts. The key the search begins at is not listed itself, only its
  // contents.
  const std::wstring a = scratch_.Path(L"\\A");
  // The registry lists names sorted here; the order below is the walk's pre-order.
  const Texts everything = {a + L"\\@",      a + L"\\V1",       a + L"\\B\\", a + L"\\B\\BV",
                            a + L"\\B\\C\\", a + L"\\B\\C\\CB", a + L"\\D\\"};
  EXPECT_EQ(Found(a + L"\\", L""), everything);
  EXPECT_EQ(Found(a + L"\\", L".*"), everything);
  // By default the name alone is tested, anywhere within it: CB matches for its B, while key C
  // does not, although B is part of its path.
  EXPECT_EQ(Found(a + L"\\", L"B"), (Texts{a + L"\\B\\", a + L"\\B\\BV", a + L"\\B\\C\\CB"}));
  // The default value is matched under its listed name "@", not as an empty name.
  EXPECT_EQ(Found(a + L"\\", L"^@$"), (Texts{a + L"\\@"}));
  EXPECT_EQ(Found(a + L"\\", L"nothing"), Texts{});

  // The root name comes back as the caller wrote it.
  const std::wstring longForm = L"HKEY_CURRENT_USER\\" + scratch_.Relative() + L"\\A\\";
  EXPECT_EQ(Found(longForm, L"^C"), (Texts{L"HKEY_CURRENT_USER\\" + scratch_.Relative() + L"\\A\\B\\C\\",
                                           L"HKEY_CURRENT_USER\\" + scratch_.Relative() + L"\\A\\B\\C\\CB"}));
}

TEST_F(RegUtilSearchTest, FullPathArgumentChoosesWhatIsTested) {
  const std::wstring a = scratch_.Path(L"\\A");
  VARIANT_BOOL yes = VARIANT_TRUE;
  VARIANT trueByReference;
  V_VT(&trueByReference) = VT_BOOL | VT_BYREF;
  V_BOOLREF(&trueByReference) = &yes;
  // The expression asks for a backslash, B, a backslash and one more character. The path of B
  // itself ends at that second backslash, so B is not found but what lies below it is. A bare name
  // has no backslash, which is why nothing matches when the full path is not tested.
  const Texts belowB = {a + L"\\B\\BV", a + L"\\B\\C\\", a + L"\\B\\C\\CB"};
  EXPECT_EQ(Found(a + L"\\", L"\\\\B\\\\.", Bool(true)), belowB);
  EXPECT_EQ(Found(a + L"\\", L"\\\\B\\\\.", trueByReference), belowB);
  EXPECT_EQ(Found(a + L"\\", L"\\\\B\\\\.", Bool(false)), Texts{});
  EXPECT_EQ(Found(a + L"\\", L"\\\\B\\\\."), Texts{});
  EXPECT_EQ(Found(a + L"\\", L"\\\\B\\\\.", Missing()), Texts{});

  // A number is refused whatever its value: -1 has the bits of VARIANT_TRUE but not the type.
  for (VARIANT wrong : {I4(-1), I2(1)}) {
    CallResult result = Search(a + L"\\", L"B", wrong);
    EXPECT_EQ(result.hr, E_INVALIDARG);
    EXPECT_EQ(result.value.Type(), VT_EMPTY);
  }
}

// A script's variable, or an argument a script function passes on, arrives as a reference to
// a variant: the flag inside it counts, by the same rule; a reference to a reference does not.
TEST_F(RegUtilSearchTest, FullPathArgumentIsReadThroughOneReferenceToAVariant) {
  const std::wstring a = scratch_.Path(L"\\A");
  const Texts belowB = {a + L"\\B\\BV", a + L"\\B\\C\\", a + L"\\B\\C\\CB"};
  VARIANT_BOOL yes = VARIANT_TRUE;
  VARIANT boolByReference;
  V_VT(&boolByReference) = VT_BOOL | VT_BYREF;
  V_BOOLREF(&boolByReference) = &yes;
  struct Case {
    const char* what;
    VARIANT inner;
    HRESULT hr;
    Texts found;
  };
  const Case cases[] = {
      {"true", Bool(true), S_OK, belowB},
      {"false", Bool(false), S_OK, Texts{}},
      {"a reference to true", boolByReference, S_OK, belowB},
      {"omitted", Missing(), S_OK, Texts{}},
      {"a number", I4(-1), E_INVALIDARG, Texts{}},
      {"a floating-point number", R8(1), E_INVALIDARG, Texts{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reference needs a variant it can point to without const, so the case's value is copied
    // into a local that lives through both searches below.
    VARIANT inner = c.inner;
    VARIANT reference;
    V_VT(&reference) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&reference) = &inner;
    CallResult result = Search(a + L"\\", L"\\\\B\\\\.", reference);
    EXPECT_EQ(result.hr, c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(Elements(*result.value.Get()), c.found);
    }

    VARIANT twice;
    V_VT(&twice) = VT_VARIANT | VT_BYREF;
    V_VARIANTREF(&twice) = &reference;
    // The outer variant now points to a variant that is a reference itself. This is refused for
    // each case, also for those that succeeded with one reference, so the depth decides and not
    // the flag at the end.
    CallResult nested = Search(a + L"\\", L"B", twice);
    EXPECT_EQ(nested.hr, E_INVALIDARG);
    EXPECT_EQ(nested.value.Type(), VT_EMPTY);
  }
}

TEST_F(RegUtilSearchTest, FailuresComeBackAsStatusAlone) {
  const std::wstring a = scratch_.Path(L"\\A\\");
  // The first four expressions do not compile, and their status is 0x80040000 plus the pattern
  // compiler's error number, as FromPatternError forms it: error 3 gives 0x80040003. The others
  // have a valid expression and fail on the path.
  const struct {
    std::wstring path;
    const wchar_t* expression;
    HRESULT hr;
  } cases[] = {
      {a, L"(x", static_cast<HRESULT>(0x80040003u)},    {a, L"{a", static_cast<HRESULT>(0x80040002u)},
      {a, L"[z-a]", static_cast<HRESULT>(0x80040008u)}, {a, L"(a*)*", static_cast<HRESULT>(0x80040009u)},
      {scratch_.Path(L"\\A"), L"B", kBadPathname},  // key form required
      {L"hkcu\\Software\\", L"B", kBadPathname},        {scratch_.Path(L"\\Missing\\"), L"B", kNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    CallResult result = Search(c.path, c.expression);
    EXPECT_EQ(result.hr, c.hr);
    EXPECT_EQ(result.value.Type(), VT_EMPTY);
    // The failure must not leave an error record behind either; the status is all that the caller
    // receives.
    EXPECT_FALSE(TakeErrorRecord().present);
  }
}

// A value name on which the eight-way split uses up the matcher's step budget, and one on which
// the stack flood passes the stack's cap, beside names that match: the search fails with the
// status alone and returns nothing of what it found.
TEST_F(RegUtilSearchTest, MatchingThatUsesUpTheBudgetOrTheMemoryFailsTheWholeSearch) {
  // Both names go into D, which the walk reaches last, after the contents of A and B. The failure
  // thus comes late in the search, and the empty result shows that earlier finds are dropped.
  for (const std::string& name : {pattern::hostile::BudgetName(), pattern::hostile::FloodName()})
    ASSERT_EQ(scratch_.SetNumber(L"A\\D", std::wstring(name.begin(), name.end()), 4), ERROR_SUCCESS);
  const std::wstring a = scratch_.Path(L"\\A\\");
  const std::string budgetExpression = pattern::hostile::EightWaySplit();
  const std::string floodExpression = pattern::hostile::StackFlood();
  const struct {
    std::wstring expression;
    HRESULT hr;
  } cases[] = {
      {std::wstring(budgetExpression.begin(), budgetExpression.end()), static_cast<HRESULT>(0x8004000Cu)},
      {std::wstring(floodExpression.begin(), floodExpression.end()), E_OUTOFMEMORY},
  };
  for (const auto& c : cases) {
    CallResult result = Search(a, c.expression.c_str());
    EXPECT_EQ(result.hr, c.hr);
    EXPECT_EQ(result.value.Type(), VT_EMPTY);
    EXPECT_FALSE(TakeErrorRecord().present);
  }
}

// The system reads an ANSI name only up to its first zero: a name holding a zero character
// would reach another key or value than the one the caller wrote.
TEST_F(RegUtilTest, ZeroCharacterInANameOrExpressionIsRefusedBeforeTheRegistry) {
  ASSERT_EQ(scratch_.SetText(L"", L"Kept", REG_SZ, L"kept"), ERROR_SUCCESS);
  // Built by count, because a string literal would be taken up to its first zero and give an empty
  // string.
  const std::wstring zero(1, L'\0');
  // Cut at the zero, this path would be that of the existing value Kept, so a write or delete that
  // slipped through would show in the check at the end.
  const std::wstring kept = scratch_.Path(L"\\Kept") + zero + L"x";
  const std::wstring key = scratch_.Path(L"\\New") + zero + L"x\\";
  const std::wstring base = scratch_.Path(L"\\");
  Bstr text(L"changed");
  // Each path would, if cut at its zero, name something else that a call could act on: paths
  // starting with the zero would mean the scratch key's parent path form. The expression "K",
  // zero, "(" would shorten to a valid "K"; it must give E_INVALIDARG and not a pattern error.
  const struct {
    const wchar_t* member;
    std::wstring path;
    std::wstring expression;  // for the search
  } cases[] = {
      {L"ReadValue", kept, L""},
      {L"EnumValueNames", scratch_.Path(zero + L"x\\"), L""},
      {L"EnumSubKeys", scratch_.Path(zero + L"x\\"), L""},
      {L"SearchSubKeysAndNames", scratch_.Path(zero + L"x\\"), L"K"},
      {L"SearchSubKeysAndNames", base, L"K" + zero + L"("},
      {L"WriteValue", kept, L""},
      {L"CreateKey", key, L""},
      {L"DeleteRegPath", kept, L""},
      {L"DeleteRegPath", scratch_.Path(L"\\Sub\\") + zero + L"\\", L""},
  };
  ASSERT_EQ(scratch_.AddKey(L"Sub"), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.member);
    Bstr path(c.path), expression(c.expression);
    // The start values let one set of checks serve all members: E_FAIL cannot pass for the
    // expected status, and the result stays empty for members that return none.
    HRESULT hr = E_FAIL;
    Variant result;
    const std::wstring member = c.member;
    if (member == L"WriteValue") {
      hr = direct_->WriteValue(path.Get(), Str(text));
    } else if (member == L"CreateKey") {
      hr = direct_->CreateKey(path.Get(), Missing());
    } else if (member == L"DeleteRegPath") {
      hr = direct_->DeleteRegPath(path.Get());
    } else if (member == L"SearchSubKeysAndNames") {
      hr = direct_->SearchSubKeysAndNames(path.Get(), expression.Get(), Missing(), result.Get());
    } else if (member == L"ReadValue") {
      hr = direct_->ReadValue(path.Get(), result.Get());
    } else if (member == L"EnumValueNames") {
      hr = direct_->EnumValueNames(path.Get(), result.Get());
    } else {
      hr = direct_->EnumSubKeys(path.Get(), result.Get());
    }
    EXPECT_EQ(hr, E_INVALIDARG);
    EXPECT_EQ(result.Type(), VT_EMPTY);
    EXPECT_FALSE(TakeErrorRecord().present);
  }
  EXPECT_EQ(scratch_.ReadText(L"", L"Kept"), L"kept");
  EXPECT_FALSE(scratch_.HasKey(L"New"));
  EXPECT_TRUE(scratch_.HasKey(L"Sub"));
}

// The ANSI registry functions count a name in 16 bits: a name of 65,536 characters and more
// would wrap around to a short one the caller never wrote.
TEST_F(RegUtilTest, OverLongNamesAndTextsAreRefusedBeforeTheRegistry) {
  ASSERT_EQ(scratch_.SetText(L"", L"Path", REG_SZ, L"kept"), ERROR_SUCCESS);
  // The value name has 4 + 65536 = 65540 characters, and 65540 modulo 65536 is 4, the length of
  // "Path". A 16-bit count would therefore reach the existing value, whose text is checked further
  // down.
  const std::wstring wrapsToPath = scratch_.Path(L"\\Path") + std::wstring(65536, L'x');
  // The key path wraps around to "...\New" in the same way.
  const std::wstring wrapsToNew = scratch_.Path(L"\\New") + std::wstring(65536, L'x') + L"\\";
  const std::wstring tooLongName = scratch_.Path(L"\\") + std::wstring(kMaxValueNameBytes + 1, L'v');
  const std::wstring tooLongKey = L"HKCU\\" + std::wstring(kMaxKeyPathBytes + 1, L'k') + L"\\";
  Bstr text(L"changed");
  Bstr wrapped(wrapsToPath), wrappedKey(wrapsToNew), longName(tooLongName), longKey(tooLongKey);
  // The last of these ends in a backslash, so for reading and writing it means a default value,
  // and for deleting a key. The length is checked in both forms.
  for (BSTR path : {wrapped.Get(), longName.Get(), longKey.Get()}) {
    Variant result;
    EXPECT_EQ(direct_->ReadValue(path, result.Get()), E_INVALIDARG);
    EXPECT_EQ(direct_->WriteValue(path, Str(text)), E_INVALIDARG);
    EXPECT_EQ(direct_->DeleteRegPath(path), E_INVALIDARG);
    EXPECT_EQ(result.Type(), VT_EMPTY);
  }
  for (BSTR path : {wrappedKey.Get(), longKey.Get()}) {
    Variant listed, found;
    EXPECT_EQ(direct_->EnumValueNames(path, listed.Get()), E_INVALIDARG);
    EXPECT_EQ(direct_->EnumSubKeys(path, listed.Get()), E_INVALIDARG);
    EXPECT_EQ(direct_->SearchSubKeysAndNames(path, nullptr, Missing(), found.Get()), E_INVALIDARG);
    EXPECT_EQ(direct_->CreateKey(path, Missing()), E_INVALIDARG);
    EXPECT_EQ(direct_->DeleteRegPath(path), E_INVALIDARG);
  }
  EXPECT_EQ(scratch_.ReadText(L"", L"Path"), L"kept");
  EXPECT_FALSE(scratch_.HasKey(L"New"));
  Variant searched;
  // The unnamed Bstr objects live until the end of the whole expression, so the pointers taken
  // from them are valid throughout the call.
  EXPECT_EQ(direct_->SearchSubKeysAndNames(Bstr(scratch_.Path(L"\\")).Get(),
                                           Bstr(std::wstring(kMaxSearchExpressionBytes + 1, L'a')).Get(), Missing(),
                                           searched.Get()),
            E_INVALIDARG);
  EXPECT_EQ(searched.Type(), VT_EMPTY);

  // String data: refused above the limit before the key is even created, stored whole at it.
  Bstr tooLong(std::wstring(kMaxStringDataBytes + 1, L'd')), longest(std::wstring(kMaxStringDataBytes, L'd'));
  EXPECT_EQ(direct_->WriteValue(Bstr(scratch_.Path(L"\\Data\\Big")).Get(), Str(tooLong)), E_INVALIDARG);
  EXPECT_EQ(direct_->CreateKey(Bstr(scratch_.Path(L"\\Data\\")).Get(), Str(tooLong)), E_INVALIDARG);
  // An over-long text is refused before the key is opened, unlike a value of the wrong type, which
  // leaves its key created.
  EXPECT_FALSE(scratch_.HasKey(L"Data"));
  ASSERT_HRESULT_SUCCEEDED(direct_->WriteValue(Bstr(scratch_.Path(L"\\Big")).Get(), Str(longest)));
  EXPECT_EQ(scratch_.ReadText(L"", L"Big").size(), kMaxStringDataBytes);

  // At the limits the texts reach the registry, which answers for itself: a value name of
  // 16,383 characters is stored, and no length crashes the process.
  const std::wstring longestName(16383, L'n');
  Bstr atLimit(scratch_.Path(L"\\") + longestName);
  ASSERT_HRESULT_SUCCEEDED(direct_->WriteValue(atLimit.Get(), Str(text)));
  EXPECT_EQ(scratch_.ReadText(L"", longestName), L"changed");
  Variant back;
  ASSERT_HRESULT_SUCCEEDED(direct_->ReadValue(atLimit.Get(), back.Get()));
  EXPECT_EQ(ToText(*back.Get()), L"changed");
  // Both lengths are above the 255 characters a key name may have, so the registry itself has to
  // turn them down. Which status it chooses is left open; the test asks only for a failure.
  for (size_t length : {size_t{261}, size_t{32767}}) {
    SCOPED_TRACE(length);
    Bstr path(L"HKCU\\" + std::wstring(length, L'k') + L"\\" + std::wstring(length, L'v'));
    Variant result;
    EXPECT_TRUE(FAILED(direct_->ReadValue(path.Get(), result.Get())));
    EXPECT_TRUE(FAILED(direct_->DeleteRegPath(path.Get())));
  }
}

// A key named by a character the ANSI code page cannot hold, and keys whose full path is longer
// than the system opens by path, are searched like every other key.
TEST_F(RegUtilSearchTest, WalksKeysWithoutAnAnsiNameAndKeysBeyondTheLongestOpenablePath) {
  const std::wstring globe = L"\xD83C\xDF0E";  // U+1F30E
  ASSERT_EQ(scratch_.SetNumber(L"Wide\\" + globe + L"\\Inner", L"Found", 1), ERROR_SUCCESS);
  // The relative path grows to 4 + 30 * 11 = 334 characters. SetNumber can still create it because
  // it works from the open scratch key; the check below confirms that the full path is beyond 260.
  std::wstring deep = L"Deep";
  for (int level = 0; level < 30; ++level) deep += L"\\abcdefghij";
  ASSERT_EQ(scratch_.SetNumber(deep, L"Bottom", 1), ERROR_SUCCESS);
  ASSERT_GT(scratch_.Path(L"\\" + deep).size(), 260u);

  // The name comes back in the form the listings give it.
  CallResult listed = Invoke(L"EnumSubKeys", scratch_.Path(L"\\Wide\\"));
  ASSERT_HRESULT_SUCCEEDED(listed.hr);
  const Texts names = Elements(*listed.value.Get());
  ASSERT_EQ(names.size(), 1u);
  // The expected paths are built from the listed name, since the original character does not
  // survive the code page. Finding Inner and its value shows that the walk enters the key even
  // though its listed name differs from the stored one.
  const std::wstring wide = scratch_.Path(L"\\Wide\\") + names[0];
  EXPECT_EQ(Found(scratch_.Path(L"\\Wide\\"), L""),
            (Texts{wide + L"\\", wide + L"\\Inner\\", wide + L"\\Inner\\Found"}));

  // The anchors keep the thirty keys on the way out of the result, so the one entry proves that
  // the walk got to the bottom.
  const Texts bottom = Found(scratch_.Path(L"\\Deep\\"), L"^Bottom$");
  EXPECT_EQ(bottom, Texts{scratch_.Path(L"\\" + deep + L"\\Bottom")});
}

// Whole roots a user would search hold keys of both kinds under Wine, and in the machine's
// software key a performance key that opens to a handle the registry cannot list.
TEST_F(RegUtilSearchTest, SearchesWholeRootsEndToEnd) {
  // A search accepts a bare root followed by a backslash, which ReadValue refuses. One root is
  // written short and one long.
  for (const wchar_t* root : {L"HKCU\\", L"HKEY_LOCAL_MACHINE\\Software\\"}) {
    SCOPED_TRACE(root);
    CallResult result = Search(root, L"");
    ASSERT_HRESULT_SUCCEEDED(result.hr);
    // The content of these roots differs between systems, so the check is a loose lower bound:
    // enough to show that the walk did not stop early.
    EXPECT_GT(Elements(*result.value.Get()).size(), 100u);
  }
  const Texts perflib = Found(L"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\", L"");
  EXPECT_NE(std::find(perflib.begin(), perflib.end(),
                      L"HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Perflib\\009\\"),
            perflib.end());
}

// A key that is a registry link, made with the system's own link option, pointing at a key
// of the scratch tree.
class RegistryLink {
 public:
  // A constructor has no result, so the first error is kept and Error() has to be checked before
  // the link is used. The link is volatile, which keeps it out of the stored registry. Its handle
  // is closed at the end, and later steps open the link by name.
  RegistryLink(HKEY parent, const std::wstring& name, HKEY target) : parent_(parent), name_(name) {
    error_ = ::RegCreateKeyExW(parent, name.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                               KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, link_.Put(), nullptr);
    if (error_ != ERROR_SUCCESS) return;
    const std::wstring targetName = KernelName(target);
    // The target of a link is stored without a terminating zero, hence the size of the characters
    // alone.
    error_ = ::RegSetValueExW(link_.Get(), L"SymbolicLinkValue", 0, REG_LINK,
                              reinterpret_cast<const BYTE*>(targetName.data()),
                              static_cast<DWORD>(targetName.size() * sizeof(wchar_t)));
    link_.Reset();
  }
  // Removes the link itself, should it still be there.
  ~RegistryLink() {
    UniqueHkey link;
    // Without REG_OPTION_OPEN_LINK the open would follow the link, and the deletion would then hit
    // the target. The empty subkey name makes RegDeleteKeyW delete the opened key itself.
    if (::RegOpenKeyExW(parent_, name_.c_str(), REG_OPTION_OPEN_LINK, KEY_READ | DELETE, link.Put()) == ERROR_SUCCESS)
      ::RegDeleteKeyW(link.Get(), L"");
  }
  RegistryLink(const RegistryLink&) = delete;
  RegistryLink& operator=(const RegistryLink&) = delete;

  LONG Error() const { return error_; }
  bool Exists() const {
    UniqueHkey link;
    // Opens the link rather than its target, so the answer is about the link even while the target
    // still exists.
    return ::RegOpenKeyExW(parent_, name_.c_str(), REG_OPTION_OPEN_LINK, KEY_READ, link.Put()) == ERROR_SUCCESS;
  }

 private:
  // The key's name in the kernel's namespace (\REGISTRY\User\...), which a link value holds.
  static std::wstring KernelName(HKEY key) {
    using QueryKey = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    const auto query = ProcAddress<QueryKey>(::GetModuleHandleW(L"ntdll.dll"), "NtQueryKey");
    // Laid out as the system fills it: a length in bytes, then the name without a terminating
    // zero. This is why the length is divided by the character size below.
    struct {
      ULONG length;
      WCHAR name[1024];
    } info{};
    ULONG size = 0;
    if (!query || query(key, 3 /* KeyNameInformation */, &info, sizeof info, &size) != 0) return L"";
    return std::wstring(info.name, info.length / sizeof(WCHAR));
  }

  // Borrowed, not owned: the destructor opens the link through it, so the parent handle must stay
  // open longer than this object.
  HKEY parent_;
  std::wstring name_;
  UniqueHkey link_;
  LONG error_ = ERROR_INVALID_FUNCTION;
};

TEST_F(RegUtilTest, DeletingALinkRemovesTheLinkAndKeepsItsTarget) {
  ASSERT_EQ(scratch_.SetText(L"Target", L"Marker", REG_SZ, L"target"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.AddKey(L"Target\\Sub"), ERROR_SUCCESS);
  ASSERT_EQ(scratch_.SetText(L"Empty target", L"Marker", REG_SZ, L"target"), ERROR_SUCCESS);
  // The two targets catch different mistakes. If the deletion looked through the link, the target
  // with a subkey would make it fail as not empty, and the one without would be deleted in place
  // of the link.
  for (const wchar_t* target : {L"Target", L"Empty target"}) {
    SCOPED_TRACE(target);
    UniqueHkey targetKey;
    ASSERT_EQ(::RegOpenKeyExW(scratch_.Get(), target, 0, KEY_READ, targetKey.Put()), ERROR_SUCCESS);
    // The object lives for one round, so the name Link is free again for the second target.
    RegistryLink link(scratch_.Get(), L"Link", targetKey.Get());
    ASSERT_EQ(link.Error(), ERROR_SUCCESS);
    ASSERT_EQ(ToText(*Read(scratch_.Path(L"\\Link\\Marker")).value.Get()), L"target");  // reads through

    EXPECT_EQ(Delete(scratch_.Path(L"\\Link\\")), S_OK);
    EXPECT_FALSE(link.Exists());
    EXPECT_EQ(scratch_.ReadText(target, L"Marker"), L"target");
  }
  EXPECT_TRUE(scratch_.HasKey(L"Target\\Sub"));
}

// A link back to a key the walk is inside would lead it round for ever: such a key is found
// like any other subkey, and not entered again.
TEST_F(RegUtilSearchTest, LinkBackToAKeyTheWalkIsInsideIsNotEnteredAgain) {
  UniqueHkey a;
  ASSERT_EQ(::RegOpenKeyExW(scratch_.Get(), L"A", 0, KEY_READ, a.Put()), ERROR_SUCCESS);
  UniqueHkey b;
  ASSERT_EQ(::RegOpenKeyExW(scratch_.Get(), L"A\\B", 0, KEY_READ, b.Put()), ERROR_SUCCESS);
  // From A the walk goes to B and from there to Loop, which leads to A again. The handles are
  // declared before the links, so they are closed after the links have been removed through them.
  RegistryLink loop(b.Get(), L"Loop", a.Get());
  ASSERT_EQ(loop.Error(), ERROR_SUCCESS);
  // Elsewhere a link is followed as before: D links to C.
  UniqueHkey c;
  ASSERT_EQ(::RegOpenKeyExW(scratch_.Get(), L"A\\B\\C", 0, KEY_READ, c.Put()), ERROR_SUCCESS);
  // C is already visited under B when the walk gets to D, but the walk is no longer inside it. The
  // link is therefore followed and CB is found a second time: what counts is the chain of keys
  // being walked, not all keys seen.
  RegistryLink toC(scratch_.Get(), L"A\\D\\C", c.Get());
  ASSERT_EQ(toC.Error(), ERROR_SUCCESS);

  const std::wstring at = scratch_.Path(L"\\A");
  EXPECT_EQ(Found(at + L"\\", L""),
            (Texts{at + L"\\@", at + L"\\V1", at + L"\\B\\", at + L"\\B\\BV", at + L"\\B\\C\\", at + L"\\B\\C\\CB",
                   at + L"\\B\\Loop\\", at + L"\\D\\", at + L"\\D\\C\\", at + L"\\D\\C\\CB"}));
}

// RegChurn.exe (beside this program) changing names of a key until it is told to stop.
class ChurningProcess {
 public:
  ChurningProcess(const std::wstring& keyBelowCurrentUser, int pauseMs) {
    const std::string event = "CalvixRegChurn-" + std::to_string(::GetCurrentProcessId());
    stop_.Reset(::CreateEventA(nullptr, TRUE, FALSE, event.c_str()));
    ready_.Reset(::CreateEventA(nullptr, TRUE, FALSE, (event + "-ready").c_str()));
    char program[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string command(program);
    command.erase(command.find_last_of('\\') + 1);
    command = "\"" + command + "RegChurn.exe\" \"" +
              std::string(keyBelowCurrentUser.begin(), keyBelowCurrentUser.end()) + "\" " + event + " " +
              std::to_string(pauseMs);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
      process_.Reset(started.hProcess);
      UniqueHandle thread(started.hThread);
    }
  }
  ~ChurningProcess() {
    ::SetEvent(stop_.Get());
    if (process_.Valid() && ::WaitForSingleObject(process_.Get(), 10000) != WAIT_OBJECT_0)
      ::TerminateProcess(process_.Get(), 1);
  }
  ChurningProcess(const ChurningProcess&) = delete;
  ChurningProcess& operator=(const ChurningProcess&) = delete;

  // After its first round of changes.
  bool Churning() const { return process_.Valid() && ::WaitForSingleObject(ready_.Get(), 10000) == WAIT_OBJECT_0; }

 private:
  UniqueHandle stop_, ready_, process_;
};

// The names of list that begin with prefix, sorted: each listed once, or not.
Texts SortedStartingWith(const Texts& list, const std::wstring& prefix) {
  Texts kept;
  for (const std::wstring& name : list)
    if (name.starts_with(prefix)) kept.push_back(name);
  std::sort(kept.begin(), kept.end());
  return kept;
}

// The registry lists names by position: while another program deletes and re-creates names, a
// listing would go past names that were there all along. Every listing that succeeds holds each
// of those exactly once; one that cannot be made complete fails.
TEST_F(RegUtilTest, ListingsWhileAnotherProgramChangesTheKeyHoldEveryNameThatStayedOrFail) {
  Texts values, subkeys, found;
  const std::wstring listed = scratch_.Path(L"\\Listing\\");
  for (int i = 0; i < 1000; ++i) {
    wchar_t name[16];
    std::swprintf(name, 16, L"Stable%04d", i);
    ASSERT_EQ(scratch_.SetNumber(L"Listing", name, static_cast<DWORD>(i)), ERROR_SUCCESS);
    values.push_back(name);
    found.push_back(listed + name);
    if (i % 10 != 0) continue;
    ASSERT_EQ(scratch_.AddKey(std::wstring(L"Listing\\") + name), ERROR_SUCCESS);
    subkeys.push_back(name);
    found.push_back(listed + name + L"\\");
  }
  std::sort(found.begin(), found.end());
  // Rounds of changes a few milliseconds long with pauses between them, which a listing may
  // fall into or not.
  ChurningProcess churn(scratch_.Relative() + L"\\Listing", 40);
  ASSERT_TRUE(churn.Churning());

  Bstr searched(scratch_.Path(L"\\")), stable(L"^Stable");
  int complete = 0, refused = 0;
  for (int call = 0; call < 15; ++call) {
    const struct {
      const wchar_t* member;
      CallResult result;
      const Texts& expected;
      std::wstring prefix;
    } listings[] = {
        {L"EnumValueNames", Invoke(L"EnumValueNames", listed), values, L"Stable"},
        {L"EnumSubKeys", Invoke(L"EnumSubKeys", listed), subkeys, L"Stable"},
        {L"SearchSubKeysAndNames", Call(util_.Get(), L"SearchSubKeysAndNames", {Str(searched), Str(stable)}), found,
         listed + L"Stable"},
    };
    for (const auto& l : listings) {
      SCOPED_TRACE(testing::Message() << l.member << ", call " << call);
      if (l.result.hr == kKeyChangedWhileListed) {
        ++refused;
        continue;
      }
      ASSERT_HRESULT_SUCCEEDED(l.result.hr);
      ++complete;
      const Texts got = SortedStartingWith(Elements(*l.result.value.Get()), l.prefix);
      Texts missing;
      std::set_difference(l.expected.begin(), l.expected.end(), got.begin(), got.end(), std::back_inserter(missing));
      EXPECT_TRUE(missing.empty() && got.size() == l.expected.size())
          << missing.size() << " of " << l.expected.size() << " missing, " << got.size() << " listed";
    }
  }
  std::printf("while churned: %d complete listings, %d refused\n", complete, refused);
}

TEST_F(RegUtilTest, NullResultIsRefused) {
  // The scratch key exists but has no default value, so ReadValue with a proper result would
  // report kNotFound; E_POINTER shows that the null pointer is what gets reported.
  Bstr path(scratch_.Path(L"\\"));
  EXPECT_EQ(direct_->ReadValue(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->EnumValueNames(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->EnumSubKeys(path.Get(), nullptr), E_POINTER);
  EXPECT_EQ(direct_->SearchSubKeysAndNames(path.Get(), path.Get(), Missing(), nullptr), E_POINTER);
}

}  // namespace
}  // namespace calvix::test
