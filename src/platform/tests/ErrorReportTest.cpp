// Error records, status and string conversions, and the variant-array result shape.
#include "testkit/ComTestKit.h"

#include <string>
#include <string_view>

#include "platform/ErrorReport.h"
#include "platform/Status.h"
#include "platform/Strings.h"
#include "platform/VariantArray.h"

namespace calvix::test {
namespace {

using namespace std::string_view_literals;

// These locales have different ANSI code pages, so the same byte or character converts differently
// under each.
constexpr LCID kEnglishUs = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);      // 1252
constexpr LCID kRussian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT);    // 1251
constexpr LCID kJapanese = MAKELCID(MAKELANGID(LANG_JAPANESE, SUBLANG_JAPANESE_JAPAN), SORT_DEFAULT);  // 932

// {3A9F7C61-0D2B-4E85-A1C4-58E6B0F2D913}: registered nowhere.
constexpr GUID kUnregisteredClass = {0x3A9F7C61, 0x0D2B, 0x4E85, {0xA1, 0xC4, 0x58, 0xE6, 0xB0, 0xF2, 0xD9, 0x13}};

// Runs a test with a known thread locale, whatever the prefix was set up with.
class ThreadLocaleTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    // Read before the switch so that TearDown can put it back; the locale belongs to the thread
    // and would otherwise carry over into later tests.
    saved_ = ::GetThreadLocale();
    ASSERT_TRUE(::SetThreadLocale(kEnglishUs));
  }
  void TearDown() override {
    ::SetThreadLocale(saved_);
    ComTest::TearDown();
  }

 private:
  LCID saved_ = 0;
};

// Starts each test with no error record on the thread, so a record found afterwards was set by the
// test itself.
class ErrorReportTest : public ThreadLocaleTest {
 protected:
  void SetUp() override {
    ThreadLocaleTest::SetUp();
    ::SetErrorInfo(0, nullptr);
  }
};

// The source comes from the class's registered ProgID, so this passes only where the class is
// registered.
TEST_F(ErrorReportTest, SetsInterfaceSourceAndDescriptionAndReturnsTheStatus) {
  EXPECT_EQ(
      ReportError(CLSID_OrvDeviceUtil, "Unable to read root device registry location", IID_IOrvDeviceUtil, E_FAIL),
      E_FAIL);
  // Taking the record removes it from the thread, so it is fetched once and its fields are checked
  // on the saved copy.
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.source, L"Vandrel.OrvDeviceUtil.1");
  EXPECT_EQ(record.description, L"Unable to read root device registry location");
  EXPECT_EQ(record.iid, IID_IOrvDeviceUtil);
}

// Returning S_OK would tell the caller that the member succeeded, so that one value is replaced
// while the record is filled as usual.
TEST_F(ErrorReportTest, ZeroStatusBecomesDispatchExceptionAndStillSetsTheRecord) {
  EXPECT_EQ(ReportError(CLSID_OrvFileUtil, "failed", IID_IOrvFileUtil, S_OK), DISP_E_EXCEPTION);
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1");
  EXPECT_EQ(record.description, L"failed");
}

// S_FALSE is a success code too, but ReportError compares with S_OK rather than testing for
// success, so it passes through unchanged.
TEST_F(ErrorReportTest, FalseStatusIsReturnedAsItIsAndSetsTheRecord) {
  EXPECT_EQ(ReportError(CLSID_OrvFileUtil, "The bytes written did not match the file size", IID_IOrvFileUtil, S_FALSE),
            S_FALSE);
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.description, L"The bytes written did not match the file size");
}

// The expected sources do not simply repeat the constants' names: the second lacks the final n of
// Collection, and the third has an Orv prefix that its constant lacks. They have to match the
// registration letter for letter.
TEST_F(ErrorReportTest, SourceIsTheVersionedProgIdOfTheClass) {
  struct Case {
    const CLSID& clsid;
    const wchar_t* source;
  };
  for (const Case& c : {Case{CLSID_OrvDeviceUtil, L"Vandrel.OrvDeviceUtil.1"},
                        Case{CLSID_OrvPProcessorsCollection, L"Vandrel.OrvPProcessorsCollectio.1"},
                        Case{CLSID_SpoolerEnum, L"Vandrel.OrvSpoolerEnum.1"}}) {
    // Adds the class to a failure message, since every row goes through the same expectation.
    SCOPED_TRACE(GuidText(c.clsid));
    ReportError(c.clsid, "message", IID_IDispatch, E_FAIL);
    EXPECT_EQ(TakeErrorRecord().source, c.source);
  }
}

// ProgIDFromCLSID fails for this class, so SetSource is skipped. The source then reads as empty,
// while the status and description are unaffected.
TEST_F(ErrorReportTest, AClassWithoutAProgIdGivesNoSource) {
  EXPECT_EQ(ReportError(kUnregisteredClass, "message", IID_IOrvDeviceUtil, E_FAIL), E_FAIL);
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.source, L"");
  EXPECT_EQ(record.description, L"message");
}

// The null check comes before any COM call, so the first report's record is still on the thread
// after the second call fails.
TEST_F(ErrorReportTest, ANullMessageSetsNothingAndKeepsTheEarlierRecord) {
  ReportError(CLSID_OrvDeviceUtil, "earlier", IID_IOrvDeviceUtil, E_FAIL);
  EXPECT_EQ(ReportError(CLSID_OrvFileUtil, nullptr, IID_IOrvFileUtil, E_FAIL), E_POINTER);
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.description, L"earlier");
}

// A thread holds one error record, not a queue: the second report overwrites the first, and after
// one fetch nothing is left.
TEST_F(ErrorReportTest, ALaterReportReplacesTheEarlierRecord) {
  ReportError(CLSID_OrvDeviceUtil, "first", IID_IOrvDeviceUtil, E_FAIL);
  ReportError(CLSID_OrvFileUtil, "second", IID_IOrvFileUtil, E_FAIL);
  const ErrorRecord record = TakeErrorRecord();
  EXPECT_EQ(record.description, L"second");
  EXPECT_EQ(record.iid, IID_IOrvFileUtil);
  EXPECT_FALSE(TakeErrorRecord().present);  // fetching takes it off the thread
}

// Byte E9 is e-acute in code page 1252, which the fixture's US English locale selects.
TEST_F(ErrorReportTest, TheMessageIsReadInTheThreadCodePage) {
  ReportError(CLSID_OrvDeviceUtil, "caf\xE9", IID_IOrvDeviceUtil, E_FAIL);
  EXPECT_EQ(TakeErrorRecord().description, L"caf\u00E9");
}

TEST_F(ErrorReportTest, SystemMessageTextIsTheSystemsTextWithoutItsLineBreak) {
  const std::wstring text = SystemMessageText(static_cast<HRESULT>(0x80070003u));
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text, SystemMessageOf(static_cast<HRESULT>(0x80070003u)));
  EXPECT_NE(text.back(), L'\n');
  EXPECT_NE(text.back(), L'\r');
  EXPECT_EQ(SystemMessageText(static_cast<HRESULT>(0xA00F1234u)), L"") << "a status the system has no text for";
}

TEST_F(ErrorReportTest, AThreadRecordCarriesItsFieldsAndLeavesAnEmptySourceUnset) {
  ASSERT_TRUE(SetThreadErrorRecord(IID_IOrvRegUtil, L"Vandrel.OrvRegUtil.1", L"told"));
  ErrorRecord record = TakeErrorRecord();
  EXPECT_EQ(record.iid, IID_IOrvRegUtil);
  EXPECT_EQ(record.source, L"Vandrel.OrvRegUtil.1");
  EXPECT_EQ(record.description, L"told");
  ASSERT_TRUE(SetThreadErrorRecord(IID_IOrvRegUtil, L"", L"no source"));
  record = TakeErrorRecord();
  EXPECT_EQ(record.source, L"");
  EXPECT_EQ(record.description, L"no source");
  EXPECT_EQ(RegisteredProgId(CLSID_OrvRegUtil), L"Vandrel.OrvRegUtil.1");
  EXPECT_EQ(RegisteredProgId(kUnregisteredClass), L"");
}

TEST(StatusTest, FromWin32KeepsZeroAndFailuresAndWrapsSystemErrors) {
  struct Case {
    LONG code;
    HRESULT status;
  };
  // Worked row: 0x12345 keeps its low 16 bits, 0x2345, and joined with 0x80070000 gives
  // 0x80072345. The negative rows show that a value which is already a failure status is not
  // wrapped a second time.
  for (const Case& c :
       {Case{0, S_OK}, Case{2, static_cast<HRESULT>(0x80070002)}, Case{ERROR_ACCESS_DENIED, E_ACCESSDENIED},
        Case{ERROR_INSUFFICIENT_BUFFER, static_cast<HRESULT>(0x8007007A)},
        Case{0x12345, static_cast<HRESULT>(0x80072345)}, Case{-5, -5}, Case{E_FAIL, E_FAIL},
        Case{static_cast<LONG>(0x80070002), static_cast<HRESULT>(0x80070002)}}) {
    EXPECT_EQ(StatusFromWin32(c.code), c.status) << "code " << c.code;
  }
}

// Error 2 is wrapped as 0x80070002. Error 0 maps to S_OK, which is not a failure, so the helper
// falls back to E_FAIL.
TEST(StatusTest, FromLastErrorIsNeverSuccess) {
  ::SetLastError(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(StatusFromLastError(), static_cast<HRESULT>(0x80070002));
  ::SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(StatusFromLastError(), E_FAIL) << "a failed call that left no error is still a failure";
}

// ---- Strings ----------------------------------------------------------------------------------

class StringsTest : public ThreadLocaleTest {};

// Uses EXPECT because a fatal ASSERT returns without a value, which a function returning a Bstr
// cannot do. Callers that need a string check the pointer themselves.
Bstr Converted(std::string_view text) {
  Bstr result;
  EXPECT_EQ(ToAutomationString(text, result.Put()), S_OK);
  return result;
}

TEST_F(StringsTest, ToAutomationStringKeepsAnEmbeddedZeroAndWhatFollows) {
  // The sv suffix keeps the length at 5; a plain literal would become a view that stops at the
  // zero, and the test would no longer cover the rest.
  const Bstr text = Converted("ab\0cd"sv);
  ASSERT_NE(text.Get(), nullptr);
  EXPECT_EQ(text.View(), L"ab\0cd"sv);
}

TEST_F(StringsTest, ToAutomationStringOfEmptyTextIsEmptyButNotNull) {
  const Bstr text = Converted("");
  // The pointer is checked apart from the length because a null BSTR also counts as an empty
  // string.
  ASSERT_NE(text.Get(), nullptr);
  EXPECT_EQ(text.Length(), 0u);
  EXPECT_EQ(ToAutomationString("x", nullptr), E_POINTER);
}

// Converting the same byte again after the locale switch shows that the code page is looked up at
// each call and not remembered.
TEST_F(StringsTest, ToAutomationStringUsesTheThreadCodePage) {
  EXPECT_EQ(Converted("\xC6").View(), L"\u00C6"sv);  // 1252: AE ligature
  ASSERT_TRUE(::SetThreadLocale(kRussian));
  EXPECT_EQ(Converted("\xC6").View(), L"\u0416"sv);  // 1251: Cyrillic Zhe
}

// U+4E2D is in neither code page, so it stays a question mark. U+0416 is missing from 1252 but is
// byte C6 in 1251, so its result changes with the locale.
TEST_F(StringsTest, FromAutomationStringMapsUnrepresentableCharactersToTheDefaultCharacter) {
  const Bstr text(L"a\u4E2D\u0416b"sv);
  EXPECT_EQ(FromAutomationString(text.Get()), "a??b");
  ASSERT_TRUE(::SetThreadLocale(kRussian));
  // The expected literal is split because a hex escape swallows every hex digit after it, and b is
  // one.
  EXPECT_EQ(FromAutomationString(text.Get()),
            "a?\xC6"
            "b");
}

TEST_F(StringsTest, FromAutomationStringKeepsEveryCharacterOfTheString) {
  // Four characters with a zero in second place: the length has to come from the BSTR itself, as a
  // search for the terminator would stop after x.
  const Bstr text(L"x\0y\u00E9"sv);
  EXPECT_EQ(FromAutomationString(text.Get()), "x\0y\xE9"sv);
  EXPECT_EQ(FromAutomationString(nullptr), "");
}

TEST_F(StringsTest, ArgumentTextRefusesAZeroCharacterAndTextsPastTheLimit) {
  struct Case {
    std::wstring_view text;
    size_t limit;
    HRESULT status;
    std::string_view converted;
  };
  // The first row sits exactly on its limit, 6 characters for 6 bytes, and passes; abcdef is one
  // over its limit of 5. A lone zero character is refused although it is well within the limit,
  // and empty text fits even a limit of 0.
  for (const Case& c :
       {Case{L"C:\\dir"sv, 6, S_OK, "C:\\dir"sv}, Case{L"C:\\dir\0x"sv, 100, E_INVALIDARG, ""sv},
        Case{L"\0"sv, 100, E_INVALIDARG, ""sv}, Case{L"abcdef"sv, 5, E_INVALIDARG, ""sv}, Case{L""sv, 0, S_OK, ""sv}}) {
    const Bstr text(c.text);
    // Starts with text in it so that the refused rows prove the output is cleared and not merely
    // left alone.
    std::string out = "stale";
    EXPECT_EQ(ArgumentText(text.Get(), out, c.limit), c.status) << c.text.size();
    EXPECT_EQ(out, c.converted);
  }
  std::string out = "stale";
  EXPECT_EQ(ArgumentText(nullptr, out, 0), S_OK);
  EXPECT_EQ(out, "");
}

TEST_F(StringsTest, ArgumentTextMeasuresTheLimitInConvertedBytes) {
  ASSERT_TRUE(::SetThreadLocale(kJapanese));
  const Bstr text(L"\u65E5\u672C"sv);  // two characters, four bytes in code page 932
  std::string out;
  // Two characters pass the early check against 3, so this refusal comes from the size after
  // conversion, 4 > 3. The next call meets its limit exactly.
  EXPECT_EQ(ArgumentText(text.Get(), out, 3), E_INVALIDARG);
  EXPECT_EQ(ArgumentText(text.Get(), out, 4), S_OK);
  EXPECT_EQ(out.size(), 4u);
}

// ---- Variant arrays ---------------------------------------------------------------------------

// An element object whose count shows who holds it.
class CountingDispatch final : public IDispatch {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++count_; }
  // Does not delete at zero: the tests keep these objects on the stack, and the count may fall to
  // 0 while the object is still in use.
  STDMETHODIMP_(ULONG) Release() override { return --count_; }
  STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  ULONG HeldByOthers() const { return count_; }

 private:
  // Starts at 0 rather than the usual 1, so the count covers just the references that others have
  // taken.
  ULONG count_ = 0;
};

struct ArrayShape {
  UINT dimensions = 0;
  // Starts at a value other than the expected 0, so a failed look-up cannot pass for a correct
  // lower bound.
  LONG lower = -1;
  LONG upper = -1;
};

// SAFEARRAY dimensions are numbered from 1, so the bounds of the sole dimension are asked for with
// 1.
ArrayShape ShapeOf(SAFEARRAY* array) {
  ArrayShape shape;
  shape.dimensions = ::SafeArrayGetDim(array);
  ::SafeArrayGetLBound(array, 1, &shape.lower);
  ::SafeArrayGetUBound(array, 1, &shape.upper);
  return shape;
}

// Points into the array's own storage, so the result must not be cleared by the caller or used
// after the array is destroyed.
VARIANT* Element(SAFEARRAY* array, LONG index) {
  void* element = nullptr;
  ::SafeArrayPtrOfIndex(array, &index, &element);
  return static_cast<VARIANT*>(element);
}

// Needs the fixed locale because AppendString converts its bytes in the thread's code page.
class VariantArrayTest : public ThreadLocaleTest {};

TEST_F(VariantArrayTest, HandsOverAZeroBasedArrayOfVariantsInOrder) {
  VariantArrayBuilder builder;
  ASSERT_EQ(builder.Append(I4(7)), S_OK);
  ASSERT_EQ(builder.AppendString("caf\xE9"), S_OK);
  ASSERT_EQ(builder.Append(I4(-1)), S_OK);
  EXPECT_EQ(builder.Size(), 3u);

  Variant result;
  ASSERT_EQ(builder.HandOver(result.Get()), S_OK);
  ASSERT_EQ(result.Type(), VT_ARRAY | VT_VARIANT);
  SAFEARRAY* array = V_ARRAY(result.Get());
  const ArrayShape shape = ShapeOf(array);
  EXPECT_EQ(shape.dimensions, 1u);
  EXPECT_EQ(shape.lower, 0);
  // The upper bound is inclusive: three elements starting at 0 end at 2.
  EXPECT_EQ(shape.upper, 2);
  EXPECT_EQ(ToText(*Element(array, 0)), L"7");
  ASSERT_EQ(V_VT(Element(array, 1)), VT_BSTR);
  EXPECT_EQ(ToText(*Element(array, 1)), L"caf\u00E9");
  EXPECT_EQ(ToText(*Element(array, 2)), L"-1");
}

// The source variant goes out of scope before the hand-over, so a builder that had kept just the
// string pointer would be reading freed memory.
TEST_F(VariantArrayTest, AppendStoresACopyOfTheVariant) {
  VariantArrayBuilder builder;
  {
    Variant text;
    V_VT(text.Get()) = VT_BSTR;
    V_BSTR(text.Get()) = ::SysAllocString(L"copied");
    ASSERT_EQ(builder.Append(*text.Get()), S_OK);
  }  // the caller's string is freed here
  Variant result;
  ASSERT_EQ(builder.HandOver(result.Get()), S_OK);
  EXPECT_EQ(ToText(*Element(V_ARRAY(result.Get()), 0)), L"copied");
}

// Traces one reference: 0 at the start, 1 once appended, still 1 after the hand-over, and 0 when
// the result variant is destroyed with its array.
TEST_F(VariantArrayTest, DispatchElementsHoldTheirOwnReference) {
  CountingDispatch item;
  {
    VariantArrayBuilder builder;
    ASSERT_EQ(builder.AppendDispatch(&item), S_OK);
    // Exactly 1, because the copy made by Append is moved into the vector and does not take a
    // second reference.
    EXPECT_EQ(item.HeldByOthers(), 1u);
    Variant result;
    ASSERT_EQ(builder.HandOver(result.Get()), S_OK);
    EXPECT_EQ(item.HeldByOthers(), 1u);  // moved into the array, not copied again
    VARIANT* element = Element(V_ARRAY(result.Get()), 0);
    ASSERT_EQ(V_VT(element), VT_DISPATCH);
    EXPECT_EQ(V_DISPATCH(element), static_cast<IDispatch*>(&item));
  }
  EXPECT_EQ(item.HeldByOthers(), 0u);
}

// Without a hand-over the builder still owns the reference, and destroying its vector has to give
// it back.
TEST_F(VariantArrayTest, AnUnhandedBuilderReleasesItsElements) {
  CountingDispatch item;
  {
    VariantArrayBuilder builder;
    ASSERT_EQ(builder.AppendDispatch(&item), S_OK);
  }
  EXPECT_EQ(item.HeldByOthers(), 0u);
}

TEST_F(VariantArrayTest, HandOverKeepsNothingAndClearsWhatTheResultHeld) {
  CountingDispatch previous;
  Variant result;
  V_VT(result.Get()) = VT_DISPATCH;
  V_DISPATCH(result.Get()) = &previous;
  // Writing the pointer into the variant by hand takes no reference, so it is added here; HandOver
  // then releases it when it clears the variant, bringing the count from 1 back to 0.
  previous.AddRef();

  VariantArrayBuilder builder;
  ASSERT_EQ(builder.Append(I4(1)), S_OK);
  ASSERT_EQ(builder.HandOver(result.Get()), S_OK);
  EXPECT_EQ(previous.HeldByOthers(), 0u);
  EXPECT_EQ(builder.Size(), 0u);

  Variant empty;
  // The emptied builder can be used again, and having no elements gives an array of length 0
  // rather than an empty variant or an error.
  ASSERT_EQ(builder.HandOver(empty.Get()), S_OK);
  ASSERT_EQ(empty.Type(), VT_ARRAY | VT_VARIANT);
  const ArrayShape shape = ShapeOf(V_ARRAY(empty.Get()));
  EXPECT_EQ(shape.dimensions, 1u);
  EXPECT_EQ(shape.lower, 0);
  // A dimension without elements has its upper bound one below its lower bound: 0 + 0 - 1 = -1.
  EXPECT_EQ(shape.upper, -1);
  EXPECT_EQ(builder.HandOver(nullptr), E_POINTER);
}

}  // namespace
}  // namespace calvix::test
