// What a dispatched call's failure tells its caller: a member's system failure that came without
// a record gets the system's message text, with the class's versioned ProgID as source; the
// member's own records and the statuses that take none stay as they were.
#include "testkit/ComTestKit.h"

#include <string>

#include "com/DispatchError.h"

namespace calvix::test {
namespace {

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80070002u);

class DispatchErrorTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    ::SetErrorInfo(0, nullptr);
  }
};

struct SystemFailure {
  const wchar_t* progId;
  const wchar_t* member;
  const wchar_t* argument;
};

// A file and a registry value that are not there: the status of the system error, unchanged.
const SystemFailure kMissing[] = {
    {L"Vandrel.OrvFileUtil", L"ReadTextFile", L"C:\\calvix-dispatch-error-missing.txt"},
    {L"Vandrel.OrvRegUtil", L"ReadValue", L"HKCU\\Software\\Vandrel\\CalvixDispatchErrorMissing\\Value"},
};

TEST_F(DispatchErrorTest, ASystemFailureWithoutARecordGetsTheSystemsText) {
  ASSERT_FALSE(SystemMessageOf(kFileNotFound).empty());
  for (const SystemFailure& c : kMissing) {
    SCOPED_TRACE(c.member);
    ComPtr<IDispatch> object = CreateByProgId(c.progId);
    ASSERT_TRUE(object);
    const Bstr argument(c.argument);
    CallResult result = Call(object.Get(), c.member, {Str(argument)});
    EXPECT_EQ(result.hr, kFileNotFound);
    EXPECT_EQ(result.exception.scode, kFileNotFound);
    EXPECT_EQ(TextOf(result.exception.bstrDescription), SystemMessageOf(kFileNotFound));
    EXPECT_EQ(TextOf(result.exception.bstrSource), std::wstring(c.progId) + L".1");
    EXPECT_FALSE(TakeErrorRecord().present) << "the record went to the caller's exception record";
  }
}

// A caller that passes no exception record gets the member's status itself and the record on
// the thread.
TEST_F(DispatchErrorTest, ACallerWithoutAnExceptionRecordFindsTheRecordOnTheThread) {
  for (const SystemFailure& c : kMissing) {
    SCOPED_TRACE(c.member);
    ComPtr<IDispatch> object = CreateByProgId(c.progId);
    ASSERT_TRUE(object);
    const Bstr argument(c.argument);
    VARIANT args[] = {Str(argument)};
    DISPPARAMS params{args, nullptr, 1, 0};
    Variant value;
    EXPECT_EQ(object->Invoke(IdOf(object.Get(), c.member), IID_NULL, LOCALE_USER_DEFAULT,
                             DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, value.Get(), nullptr, nullptr),
              kFileNotFound);
    const ErrorRecord record = TakeErrorRecord();
    ASSERT_TRUE(record.present);
    EXPECT_EQ(record.description, SystemMessageOf(kFileNotFound));
    EXPECT_EQ(record.source, std::wstring(c.progId) + L".1");
  }
}

// A record the member set itself reaches a caller without an exception record too.
TEST_F(DispatchErrorTest, TheMembersOwnRecordReachesACallerWithoutAnExceptionRecord) {
  ComPtr<IDispatch> files = CreateByProgId(L"Vandrel.OrvFileUtil");
  ASSERT_TRUE(files);
  const Bstr folder(L"NoSuchFolder");
  VARIANT args[] = {Str(folder)};
  DISPPARAMS params{args, nullptr, 1, 0};
  Variant value;
  EXPECT_EQ(files->Invoke(IdOf(files.Get(), L"GetSpecialFolder"), IID_NULL, LOCALE_USER_DEFAULT,
                          DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params, value.Get(), nullptr, nullptr),
            E_INVALIDARG);
  const ErrorRecord record = TakeErrorRecord();
  ASSERT_TRUE(record.present);
  EXPECT_EQ(record.description, L"Special Folder Id not Recognized");
  EXPECT_EQ(record.source, L"Vandrel.OrvFileUtil.1");
  EXPECT_EQ(record.iid, IID_IOrvFileUtil);
}

// Statuses that take no record keep none: a refused argument, and this library's own statuses.
TEST_F(DispatchErrorTest, StatusesThatTakeNoRecordComeAlone) {
  ComPtr<IDispatch> registry = CreateByProgId(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(registry);
  const Bstr zero(std::wstring(L"HKCU\\Software\\A") + L'\0' + L"B");
  const Bstr key(L"HKCU\\Software\\"), unclosed(L"{a");
  CallResult refused = Call(registry.Get(), L"ReadValue", {Str(zero)});
  CallResult malformed = Call(registry.Get(), L"SearchSubKeysAndNames", {Str(key), Str(unclosed), Missing()});
  for (CallResult* result : {&refused, &malformed}) {
    EXPECT_TRUE(FAILED(result->hr));
    EXPECT_EQ(result->exception.bstrDescription, nullptr) << std::hex << result->hr;
    EXPECT_EQ(result->exception.bstrSource, nullptr) << std::hex << result->hr;
  }
  EXPECT_EQ(refused.hr, E_INVALIDARG);
  EXPECT_EQ(malformed.hr, static_cast<HRESULT>(0x80040002u));
}

// The completion of a member's exception record, case by case.
class DescribeMemberFailureTest : public ComTest {};

TEST_F(DescribeMemberFailureTest, OnlyASystemStatusWithoutARecordGetsTheText) {
  const struct {
    HRESULT status;
    const wchar_t* ownDescription;  // the member's own record, or none
    bool systemText;
  } cases[] = {
      {kFileNotFound, nullptr, true},
      {E_ACCESSDENIED, nullptr, true},
      {static_cast<HRESULT>(0x800700A1u), nullptr, true},
      {kFileNotFound, L"the member's own", false},
      {E_OUTOFMEMORY, nullptr, false},
      {E_INVALIDARG, nullptr, false},
      {E_FAIL, nullptr, false},
      {static_cast<HRESULT>(0x8004000Cu), nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.status);
    ExceptionInfo exception;
    exception.scode = c.status;
    if (c.ownDescription) exception.bstrDescription = ::SysAllocString(c.ownDescription);
    com::DescribeMemberFailure(exception, CLSID_OrvRegUtil);
    EXPECT_EQ(exception.scode, c.status);
    const std::wstring expected =
        c.systemText ? SystemMessageOf(c.status) : (c.ownDescription ? c.ownDescription : L"");
    EXPECT_EQ(TextOf(exception.bstrDescription), expected);
    EXPECT_EQ(TextOf(exception.bstrSource), c.systemText ? L"Vandrel.OrvRegUtil.1" : L"");
  }
}

}  // namespace
}  // namespace calvix::test
