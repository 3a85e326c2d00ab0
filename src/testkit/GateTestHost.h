#pragma once
// A native host's view of the gate for the test programs: the gated class objects, their
// pads and answers, and the ten extended members with harmless arguments.
//
// The unlock is process-wide and permanent, so each program sees one side of it only:
// GateLockedTest never gives an accepted answer, GateUnlockTest and GateKeySettingTest do.
#include "testkit/ComTestKit.h"

#include <ctime>
#include <string>
#include <vector>

#include "calvix/CalvixObjClassFactory.h"

namespace calvix::test {

// The ProgIDs of the classes served by the gated class object.
std::vector<std::wstring> GatedProgIds();

ComPtr<ICalvixObjClassFactory> GatedClassObject(const wchar_t* progId);

// A new pad from the class object; empty when it fails.
std::wstring TakePad(ICalvixObjClassFactory* factory);
// A pad from a later clock second than after.
std::wstring TakePadAfter(ICalvixObjClassFactory* factory, std::time_t after);

// The key the test expects the server to use.
struct Key {
  unsigned selectorPosition = 17;
  unsigned keyOffset = 64;
  unsigned answerConstant = 0x5A;
};
// The first character of the right answer (may be 0: then the empty answer is right).
wchar_t RightAnswer(const std::wstring& pad, const Key& key = Key{});

// Creates through CreateInstanceWithKey; answer may be null.
ComPtr<IDispatch> CreateWithAnswer(ICalvixObjClassFactory* factory, BSTR answer);
Bstr AnswerText(wchar_t first, const wchar_t* tail = L"");

struct Arg {
  enum Kind { Text, Number, NoObject } kind;
  std::wstring text;
  LONG number = 0;
};

struct ExtendedMember {
  const wchar_t* progId;
  const wchar_t* name;
  DISPID id;
  std::vector<Arg> args;
};
// The ten extended members, each with arguments that touch only the test's own file, INI file,
// registry key and printer name (see TestSideEffects).
std::vector<ExtendedMember> ExtendedMembers();
// One of them by name (its row in ExtendedMembers()); a name without a row fails the test
// and gives a member without arguments.
ExtendedMember ExtendedMemberNamed(const wchar_t* name);

// Invoke with the arguments in natural order. result and exception are the caller's.
HRESULT InvokeWith(IDispatch* object, DISPID id, WORD flags, const std::vector<Arg>& args, VARIANT* result,
                   EXCEPINFO* exception);
HRESULT InvokeByName(IDispatch* object, const wchar_t* name, WORD flags, const std::vector<Arg>& args);

// What the extended members would change, read directly from the system.
struct SideEffects {
  bool textFile = false;
  bool iniFile = false;
  bool registryValue = false;
  bool createdKey = false;
  bool keptKey = false;  // made by PrepareSideEffects, the target of DeleteRegPath
  bool printer = false;
  std::string defaultPrinter;
  friend bool operator==(const SideEffects&, const SideEffects&) = default;
};
void PrepareSideEffects();
SideEffects ReadSideEffects();
void CleanSideEffects();

// A member reached its own code: the gate passed it and the dispatcher found it.
::testing::AssertionResult MemberRan(HRESULT hr);

}  // namespace calvix::test
