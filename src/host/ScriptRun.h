#pragma once
// One script run in-process by the platform's engine (IActiveScript) on this
// single-threaded apartment thread, with the WScript object and the events it connects.
#include <windows.h>
#include <activscp.h>

#include <string>
#include <string_view>
#include <vector>

#include "host/EventSinks.h"
#include "host/ScriptErrorMessage.h"
#include "host/ScriptFile.h"
#include "host/ScriptTimeLimit.h"
#include "host/WScriptObject.h"
#include "platform/ComPtr.h"

namespace calvix::host {

class ScriptOutput {
 public:
  virtual void WriteLine(std::wstring_view text) = 0;
  virtual void WriteError(std::wstring_view text) = 0;

 protected:
  ~ScriptOutput() = default;
};

struct NamedItem {
  std::wstring name;
  ComPtr<IDispatch> object;
};

struct ScriptRequest {
  ScriptLanguage language = ScriptLanguage::VBScript;
  std::wstring text;
  ScriptIdentity identity;
  unsigned timeLimitSeconds = 0;  // 0 for none
  // Offered besides WScript (test programs give the script their own objects).
  std::vector<NamedItem> items;
};

// The exit code of a script that failed: an error the script did not handle, in its body or in
// an event procedure, or an engine that could not run it.
inline constexpr int kScriptFailedExitCode = 1;

// How a script ends before its last line: at WScript.Quit, and at an error in an event
// procedure (the body that waits for events would otherwise go on). The platform's engines
// cannot stop a running script from the inside, so calvixhost ends the process once it has
// disconnected every sink; a test program records the end and lets the script go on.
enum class EarlyEnd { EndProcess, ReturnToScript };

class ScriptRun final : public ScriptHostServices, public EventProcedures {
 public:
  ScriptRun(ScriptOutput& output, EarlyEnd earlyEnd) : output_(output), earlyEnd_(earlyEnd) {}
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;
  ~ScriptRun();

  // Runs the script to its end and gives the exit code: the code given to WScript.Quit, else 0,
  // or kScriptFailedExitCode after an error.
  int Run(const ScriptRequest& request);

  // The site's.
  HRESULT FindItem(std::wstring_view name, IDispatch** object) const;
  void ReportScriptError(IActiveScriptError* error);

  // ScriptHostServices.
  void WriteLine(std::wstring_view text) override { output_.WriteLine(text); }
  void Quit(int exitCode) override;
  HRESULT ConnectObject(IUnknown* object, std::wstring_view prefix) override;
  HRESULT DisconnectObject(IUnknown* object) override { return events_.Disconnect(object); }
  unsigned TimeLimit() const override { return timeLimit_.Seconds(); }
  HRESULT SetTimeLimit(unsigned seconds) override { return timeLimit_.Change(seconds); }

  // EventProcedures.
  void CallProcedure(std::wstring_view name, DISPPARAMS* args) override;

  std::size_t ConnectionCount() const { return events_.Count(); }

 private:
  HRESULT Start(const ScriptRequest& request);
  void End();
  int ExitCode() const;
  void ReportEngineFailure(const wchar_t* step, HRESULT status);
  // An error without a description of its own gets the engine's standard text for its number.
  void WriteScriptError(ScriptErrorFacts facts);
  void EndEarly();

  ScriptOutput& output_;
  EarlyEnd earlyEnd_;
  std::wstring scriptPath_;
  ScriptLanguage language_ = ScriptLanguage::VBScript;
  std::vector<NamedItem> items_;
  ComPtr<IActiveScript> engine_;
  ComPtr<IActiveScriptSite> site_;
  ComPtr<HostObject<WScriptObject>> wscript_;
  EventConnections events_;
  ScriptTimeLimit timeLimit_;
  bool failed_ = false;
  bool quit_ = false;
  int quitCode_ = 0;
  unsigned reportedErrors_ = 0;
};

}  // namespace calvix::host
