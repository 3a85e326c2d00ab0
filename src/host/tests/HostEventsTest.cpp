// calvixhost's event sinking and script calls, white box: a fake connectable object that
// describes its events with the SpoolerEnum coclass, recorded procedures, and scripts run by
// the platform's engines.
#include "testkit/ComTestKit.h"

#include <string>
#include <vector>

#include "host/EventSinks.h"
#include "host/MessagePump.h"
#include "host/NamedDispatch.h"
#include "host/ScriptRun.h"
#include "host/tests/FakeEventSource.h"

namespace calvix::test {
using namespace calvix::host;
namespace {

// Holds copies, because the DISPPARAMS of a call can't be relied on once the call has returned.
struct ProcedureCall {
  std::wstring name;
  std::vector<std::wstring> args;  // as text, in the script's order
  DWORD thread = 0;
};

// Takes the place of the script engine: it records each call that a sink makes, so that tests can
// compare names, arguments and the thread.
class RecordedProcedures : public EventProcedures {
 public:
  void CallProcedure(std::wstring_view name, DISPPARAMS* args) override {
    ProcedureCall call{std::wstring(name), {}, ::GetCurrentThreadId()};
    const DispatchArguments view(args);
    for (std::size_t i = 0; i < view.Count(); ++i) {
      const VARIANT* value = view.At(i);
      // Objects get a fixed marker, as they have no text of their own to compare.
      call.args.push_back(V_VT(value) == VT_DISPATCH ? L"<object>" : ToText(*value));
    }
    // Recorded before the hook runs, so a call counts even if onCall disconnects the sink that is
    // making it.
    calls.push_back(std::move(call));
    if (onCall) onCall();
  }
  std::vector<ProcedureCall> calls;
  // Optional; runs inside the event call, while the source is still in Raise.
  std::function<void()> onCall;
};

ComPtr<HostObject<FakeEventSource>> MakeSource(ClassInfoKind kind = ClassInfoKind::Version2) {
  return MakeHostObject<FakeEventSource>(kind);
}

// Goes through IDispatch because the class has several COM bases, which makes a direct conversion
// to IUnknown ambiguous. The result is borrowed: no reference is added.
IUnknown* UnknownOf(HostObject<FakeEventSource>* source) { return static_cast<IDispatch*>(source); }

// The value borrows the object without AddRef, so it must not be cleared and the object must
// outlive it.
VARIANT ObjectArgument(IDispatch* object) {
  VARIANT value;
  V_VT(&value) = VT_DISPATCH;
  V_DISPATCH(&value) = object;
  return value;
}

class HostEventsTest : public ComTest {};

// Version1Only refuses IProvideClassInfo2, so GetGUID can't be reached and the default source has
// to be found from the coclass description alone. Both ways must give the same interface.
TEST_F(HostEventsTest, DefaultSourceComesFromEitherClassInformation) {
  for (ClassInfoKind kind : {ClassInfoKind::Version2, ClassInfoKind::Version1Only}) {
    auto object = MakeSource(kind);
    EventSource source;
    ASSERT_HRESULT_SUCCEEDED(FindDefaultEventSource(UnknownOf(object.Get()), &source));
    EXPECT_EQ(source.iid, DIID__IOrvSpoolerEnumEvents);
    ASSERT_TRUE(source.typeInfo);
    // Looking up names by identifier shows that the type information describes the event interface
    // itself and not the coclass.
    for (auto [id, name] : {std::pair{1, L"oncomplete"}, std::pair{2, L"onprogress"}}) {
      Bstr found;
      UINT count = 0;
      ASSERT_HRESULT_SUCCEEDED(source.typeInfo->GetNames(id, found.Put(), 1, &count));
      EXPECT_EQ(found.View(), name);
    }
  }
}

// The silent source still has working connection points but gives no class information, so the
// refusal must come from the search for the default source, before any Advise.
TEST_F(HostEventsTest, ObjectsWithoutEventsCannotBeConnected) {
  RecordedProcedures procedures;
  EventConnections connections;
  auto silent = MakeSource(ClassInfoKind::None);
  EventSource source;
  EXPECT_EQ(FindDefaultEventSource(UnknownOf(silent.Get()), &source), E_NOINTERFACE);
  EXPECT_EQ(connections.Connect(UnknownOf(silent.Get()), L"S_", &procedures), E_NOINTERFACE);
  // A registered class whose coclass names no source.
  ComPtr<IDispatch> registry = CreateByProgId(L"Vandrel.OrvRegUtil");
  ASSERT_TRUE(registry);
  EXPECT_EQ(connections.Connect(registry.Get(), L"R_", &procedures), E_NOINTERFACE);
  // A refused Connect leaves no entry in the list, and the source was never asked to advise.
  EXPECT_EQ(connections.Count(), 0u);
  EXPECT_EQ(silent->AdviseCount(), 0u);
}

TEST_F(HostEventsTest, EventsCallThePrefixedProcedureWithTheirArguments) {
  auto object = MakeSource();
  RecordedProcedures procedures;
  EventConnections connections;
  ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"Spooler_", &procedures));
  EXPECT_EQ(object->SinkCount(), 1u);

  // Raise returns the sink's own status, so these checks cover what the sink answers as well as
  // what it calls.
  EXPECT_EQ(object->Raise(2, I4(15)), S_OK);
  EXPECT_EQ(object->Raise(1, ObjectArgument(object.Get())), S_OK);
  // An identifier that the source interface does not name calls nothing.
  EXPECT_EQ(object->Raise(99, I4(1)), DISP_E_MEMBERNOTFOUND);
  // Two and not three: the raise of 99 left no record.
  ASSERT_EQ(procedures.calls.size(), 2u);
  EXPECT_EQ(procedures.calls[0].name, L"Spooler_onprogress");
  EXPECT_EQ(procedures.calls[0].args, std::vector<std::wstring>{L"15"});
  EXPECT_EQ(procedures.calls[1].name, L"Spooler_oncomplete");
  EXPECT_EQ(procedures.calls[1].args, std::vector<std::wstring>{L"<object>"});
}

// Connects one object twice under different prefixes. Each connection has its own sink, so a
// single raise gives two calls, in the order of Advise.
TEST_F(HostEventsTest, DisconnectingUnadvisesAndDropsCallsStillOnTheirWay) {
  auto object = MakeSource();
  RecordedProcedures procedures;
  {
    EventConnections connections;
    ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"A_", &procedures));
    ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"B_", &procedures));
    object->Raise(2, I4(1));
    ASSERT_EQ(procedures.calls.size(), 2u);
    EXPECT_EQ(procedures.calls[0].name, L"A_onprogress");
    EXPECT_EQ(procedures.calls[1].name, L"B_onprogress");

    // By identity: another interface of the same object finds both connections.
    ComPtr<IConnectionPointContainer> container;
    // COM identity is decided by the IUnknown an object answers, not by the pointer value, which
    // differs between the interfaces of this class.
    ASSERT_HRESULT_SUCCEEDED(
        UnknownOf(object.Get())->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()));
    EXPECT_EQ(connections.Disconnect(container.Get()), S_OK);
    EXPECT_EQ(object->SinkCount(), 0u);
    EXPECT_EQ(connections.Count(), 0u);
    // With nothing left to disconnect the answer is S_FALSE, which still counts as success for
    // FAILED.
    EXPECT_EQ(connections.Disconnect(container.Get()), S_FALSE);
    // Index 0 is the sink made for A_, kept alive by the source's list of former sinks. It must
    // accept the late call with S_OK yet call no procedure, so the count stays at 2.
    EXPECT_EQ(object->RaiseToFormerSink(0, 2, I4(2)), S_OK);
    EXPECT_EQ(procedures.calls.size(), 2u);

    // The list unadvises what is left when it goes.
    ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"C_", &procedures));
    EXPECT_EQ(object->SinkCount(), 1u);
  }
  // The C_ connection was never disconnected by hand; the end of the scope did it.
  EXPECT_EQ(object->SinkCount(), 0u);
  // Counts Advise calls, not live sinks: A_, B_ and C_ make 3, and Unadvise does not lower it.
  EXPECT_EQ(object->AdviseCount(), 3u);
}

TEST_F(HostEventsTest, AHandlerMayDisconnectItsOwnObject) {
  auto object = MakeSource();
  RecordedProcedures procedures;
  EventConnections connections;
  ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"S_", &procedures));
  // Removes the connection while its sink is still on the call stack, so the sink must survive
  // until its Invoke returns.
  procedures.onCall = [&] { connections.Disconnect(UnknownOf(object.Get())); };
  EXPECT_EQ(object->Raise(2, I4(1)), S_OK);
  // No sink is left by now, so this raise reaches nobody and the count stays at 1.
  object->Raise(2, I4(2));
  EXPECT_EQ(procedures.calls.size(), 1u);
  EXPECT_EQ(object->SinkCount(), 0u);
}

// Events raised in the multithreaded apartment reach the sink on this thread, while it pumps.
TEST_F(HostEventsTest, EventsFromAnotherApartmentArriveWhileThisThreadPumps) {
  auto object = MakeSource();
  RecordedProcedures procedures;
  EventConnections connections;
  ASSERT_HRESULT_SUCCEEDED(connections.Connect(UnknownOf(object.Get()), L"S_", &procedures));
  const HANDLE done = object->RaiseFromWorker(2, 58);
  // The worker sets the event after its call has returned, and the call needs this thread to take
  // it. A plain wait here would therefore never end; once the pump returns, the record is
  // complete.
  ASSERT_TRUE(PumpMessagesUntil(done, INFINITE));
  ASSERT_EQ(procedures.calls.size(), 1u);
  EXPECT_EQ(procedures.calls[0].name, L"S_onprogress");
  EXPECT_EQ(procedures.calls[0].args, std::vector<std::wstring>{L"58"});
  // Shows that the procedure ran on the connecting thread and not on the worker.
  EXPECT_EQ(procedures.calls[0].thread, ::GetCurrentThreadId());
}

// A script dispatch object that records what is invoked on it.
class FakeScript : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  std::vector<std::pair<DISPID, std::size_t>> invoked;  // id, argument count

 protected:
  std::span<const DispatchMember> Members() const override {
    // The identifier 5 differs from the event identifiers 1 and 2, so a call that arrives with 5
    // was looked up by name.
    static constexpr DispatchMember members[] = {{L"S_onprogress", 5}};
    return members;
  }
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT*, EXCEPINFO*) override {
    invoked.emplace_back(id, args.Count());
    return S_OK;
  }
};

TEST_F(HostEventsTest, ScriptProceduresAreCalledByNameAndMissingOnesAreSkipped) {
  auto script = MakeHostObject<FakeScript>();
  VARIANT args[1] = {I4(7)};
  DISPPARAMS params{args, nullptr, 1, 0};
  // The case differs from the member's S_onprogress on purpose: the lookup must ignore it.
  EXPECT_EQ(CallScriptProcedure(script.Get(), L"s_OnProgress", &params, nullptr), S_OK);
  // A script need not handle every event, so a missing procedure gives S_FALSE and no error.
  EXPECT_EQ(CallScriptProcedure(script.Get(), L"S_oncomplete", &params, nullptr), S_FALSE);
  ASSERT_EQ(script->invoked.size(), 1u);
  // One invocation with identifier 5 and one argument: the argument was passed through, and the
  // skipped name invoked nothing.
  EXPECT_EQ(script->invoked[0], (std::pair<DISPID, std::size_t>{5, 1}));
}

class RecordedOutput : public ScriptOutput {
 public:
  void WriteLine(std::wstring_view text) override { lines.emplace_back(text); }
  void WriteError(std::wstring_view text) override { errors.emplace_back(text); }
  std::vector<std::wstring> lines, errors;
};

struct ScriptOutcome {
  // Replaced by the result of Run.
  int exitCode = -1;
  RecordedOutput output;
};

// Runs a script to its end with the source visible to it as the global name Source. The run object
// is gone when this returns, so callers see the state after its cleanup.
ScriptOutcome RunScript(ScriptLanguage language, const wchar_t* text, HostObject<FakeEventSource>* source) {
  ScriptOutcome outcome;
  ScriptRequest request;
  request.language = language;
  request.text = text;
  // The file name matters to the error test, which looks for events.vbs in the message.
  request.identity.fullName = language == ScriptLanguage::VBScript ? L"C:\\test\\events.vbs" : L"C:\\test\\events.js";
  request.items.push_back(NamedItem{L"Source", ComPtr<IDispatch>(static_cast<IDispatch*>(source))});
  // The run writes into outcome.output, which is declared first and so outlives it.
  ScriptRun run(outcome.output, EarlyEnd::ReturnToScript);
  outcome.exitCode = run.Run(request);
  return outcome;
}

// The whole road: ConnectObject, events on this thread and from a worker, Sleep pumping,
// DisconnectObject, and the sinks the script left connected unadvised at its end.
TEST_F(HostEventsTest, ScriptsReceiveEventsThroughConnectObject) {
  // The loop sleeps instead of spinning, because the worker's event arrives only while this thread
  // pumps. The raise of 44 falls between disconnecting and reconnecting and must print nothing.
  // The script ends while still connected, which leaves the last sink to the host.
  const wchar_t* vbscript =
      L"Sub Src_onprogress(value) : WScript.Echo \"progress \" & value : End Sub\n"
      L"Sub Src_oncomplete(value) : WScript.Echo \"complete \" & TypeName(value) : End Sub\n"
      L"WScript.ConnectObject Source, \"Src_\"\n"
      L"Source.Raise 2, 15\n"
      L"Source.RaiseFromWorker 2, 29\n"
      L"Do While Not Source.WorkerDone : WScript.Sleep 5 : Loop\n"
      L"WScript.DisconnectObject Source\n"
      L"Source.Raise 2, 44\n"
      L"WScript.ConnectObject Source, \"Src_\"\n"
      L"Source.Raise 1, 100\n";
  // The same steps as the VBScript text, so both engines are held to the same output except for
  // the type name.
  const wchar_t* jscript =
      L"function Src_onprogress(value) { WScript.Echo(\"progress \" + value); }\n"
      L"function Src_oncomplete(value) { WScript.Echo(\"complete \" + typeof(value)); }\n"
      L"WScript.ConnectObject(Source, \"Src_\");\n"
      L"Source.Raise(2, 15);\n"
      L"Source.RaiseFromWorker(2, 29);\n"
      L"while (!Source.WorkerDone) WScript.Sleep(5);\n"
      L"WScript.DisconnectObject(Source);\n"
      L"Source.Raise(2, 44);\n"
      L"WScript.ConnectObject(Source, \"Src_\");\n"
      L"Source.Raise(1, 100);\n";
  struct Case {
    ScriptLanguage language;
    const wchar_t* text;
    const wchar_t* completeLine;
  };
  // The event value is a VT_I4, which VBScript's TypeName calls Long and JScript's typeof calls
  // number.
  for (const Case& c : {Case{ScriptLanguage::VBScript, vbscript, L"complete Long"},
                        Case{ScriptLanguage::JScript, jscript, L"complete number"}}) {
    auto source = MakeSource();
    ScriptOutcome outcome = RunScript(c.language, c.text, source.Get());
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output.errors, std::vector<std::wstring>{});
    // 15 comes from the direct raise and 29 from the worker; 44 is absent, and the 100 shows up
    // just as a type name.
    EXPECT_EQ(outcome.output.lines, (std::vector<std::wstring>{L"progress 15", L"progress 29", c.completeLine}));
    // Two ConnectObject calls gave two Advise calls. The script disconnected the first, and the
    // end of the run removed the second.
    EXPECT_EQ(source->SinkCount(), 0u);
    EXPECT_EQ(source->AdviseCount(), 2u);
  }
}

// calvixhost itself ends the process at such an error; a test run goes on to the script's end.
TEST_F(HostEventsTest, AnErrorInAnEventProcedureFailsTheScript) {
  auto source = MakeSource();
  // Adding a number to text that isn't numeric is a type mismatch, VBScript error 13, which
  // appears as 0x800A000D. The procedure is on the first line of the script.
  ScriptOutcome outcome = RunScript(ScriptLanguage::VBScript,
                                    L"Sub Src_onprogress(value) : Dim x : x = 1 + \"text\" : End Sub\n"
                                    L"WScript.ConnectObject Source, \"Src_\"\n"
                                    L"Source.Raise 2, 15\n",
                                    source.Get());
  // The error happens in the handler, not in the script's main code, and must still decide the
  // exit code.
  EXPECT_EQ(outcome.exitCode, kScriptFailedExitCode);
  ASSERT_EQ(outcome.output.errors.size(), 1u);
  // Checks the file and line but leaves the column open.
  EXPECT_NE(outcome.output.errors[0].find(L"events.vbs(1, "), std::wstring::npos);
  EXPECT_NE(outcome.output.errors[0].find(L"(0x800A000D)"), std::wstring::npos);
}

TEST_F(HostEventsTest, ConnectingAnObjectWithoutEventsIsAScriptError) {
  auto source = MakeSource(ClassInfoKind::None);
  // Resume Next lets the script go on and report each error itself. Err keeps its number until
  // cleared, so without Err.Clear a later line could show an earlier failure.
  ScriptOutcome outcome = RunScript(ScriptLanguage::VBScript,
                                    L"On Error Resume Next\n"
                                    L"WScript.ConnectObject Source, \"Src_\"\n"
                                    L"WScript.Echo Hex(Err.Number) & \" \" & Err.Description\n"
                                    L"Err.Clear\n"
                                    L"Set r = WScript.CreateObject(\"Vandrel.OrvRegUtil\", \"R_\")\n"
                                    L"WScript.Echo Hex(Err.Number) & \" \" & TypeName(r)\n"
                                    L"Err.Clear\n"
                                    L"Set r = WScript.CreateObject(\"Vandrel.OrvRegUtil\", \"\")\n"
                                    L"WScript.Echo Hex(Err.Number) & \" \" & TypeName(r)\n",
                                    source.Get());
  // Errors that the script handles itself don't fail the run.
  EXPECT_EQ(outcome.exitCode, 0);
  // 80004002 is E_NOINTERFACE, the status that connecting an object without events gives. In the
  // second line r is still Empty: when the connection fails, CreateObject hands out no object. The
  // third line shows that the same class can be created without an error.
  EXPECT_EQ(outcome.output.lines, (std::vector<std::wstring>{L"80004002 The object's events cannot be connected",
                                                             L"80004002 Empty", L"0 IOrvRegUtil"}));
}

}  // namespace
}  // namespace calvix::test
