/*
 * Carries one script from request to exit code. Run calls Start, which creates the engine, gives
 * it a site and its named items, and then parses the text, which also executes it. While that goes
 * on, the engine calls back through the site for objects and errors, the WScript object calls the
 * host services, and event sinks call CallProcedure. These paths meet in failed_, quit_ and
 * reportedErrors_, from which the exit code is worked out. End then takes everything apart in a
 * fixed order.
 */
#include "host/ScriptRun.h"

#include "host/ScriptErrorMessage.h"
#include "host/MessagePump.h"
#include "platform/Bstr.h"
#include "platform/ErrorReport.h"
#include "platform/NoThrow.h"
#include "platform/Status.h"

namespace calvix::host {

namespace {

// The engine's way back to the run. Others may hold references to the site after the run is over,
// so its plain pointer to the run is cleared by Detach, and the methods that use the pointer test
// it first.
class ScriptSite : public com::ObjectRoot<com::MultiThreadedCount>, public IActiveScriptSite {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IActiveScriptSite>>;
  explicit ScriptSite(ScriptRun* run) : run_(run) {}
  void Detach() { run_ = nullptr; }

  STDMETHODIMP GetLCID(LCID*) override { return E_NOTIMPL; }  // the user's default
  STDMETHODIMP GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** object, ITypeInfo** typeInfo) override {
    // The out pointers asked for are set to null before any lookup, so a failure further down
    // leaves the caller nothing stale to release.
    if (mask & SCRIPTINFO_ITYPEINFO) {
      CALVIX_RETURN_IF_NULL(typeInfo);
      *typeInfo = nullptr;
    }
    if (mask & SCRIPTINFO_IUNKNOWN) {
      CALVIX_RETURN_IF_NULL(object);
      *object = nullptr;
    }
    if (!run_ || !name) return TYPE_E_ELEMENTNOTFOUND;
    ComPtr<IDispatch> found;
    CALVIX_RETURN_IF_FAILED(run_->FindItem(name, found.Put()));
    if (mask & SCRIPTINFO_ITYPEINFO) {
      // The WScript object has no type information; an item that has it may give it.
      if (FAILED(found->GetTypeInfo(0, LOCALE_USER_DEFAULT, typeInfo)) || !*typeInfo) {
        *typeInfo = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
      }
    }
    // Done last, once nothing can fail any more; Detach hands the reference held by found to the
    // caller.
    if (mask & SCRIPTINFO_IUNKNOWN) *object = found.Detach();
    return S_OK;
  }
  STDMETHODIMP GetDocVersionString(BSTR* version) override {
    if (version) *version = nullptr;
    return E_NOTIMPL;
  }
  STDMETHODIMP OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
  STDMETHODIMP OnStateChange(SCRIPTSTATE) override { return S_OK; }
  STDMETHODIMP OnScriptError(IActiveScriptError* error) override {
    if (run_ && error) run_->ReportScriptError(error);
    return S_OK;
  }
  STDMETHODIMP OnEnterScript() override { return S_OK; }
  STDMETHODIMP OnLeaveScript() override { return S_OK; }

 protected:
  virtual ~ScriptSite() = default;

 private:
  ScriptRun* run_;  // not owned; cleared by Detach when the run ends
};

// Takes the strings out of an exception, filling it in first when the engine deferred that.
struct ExceptionTexts {
  // Takes ownership of the three strings and clears the fields they came from, so each is freed
  // once, by its Bstr. Building the object is therefore also how a caller discards an exception it
  // does not want to show.
  explicit ExceptionTexts(EXCEPINFO& exception) {
    // Has to come before the strings and codes are read, since a deferring engine has not set them
    // yet.
    if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
    source = Bstr::Attach(exception.bstrSource);
    description = Bstr::Attach(exception.bstrDescription);
    helpFile = Bstr::Attach(exception.bstrHelpFile);
    exception.bstrSource = exception.bstrDescription = exception.bstrHelpFile = nullptr;
    // A bare error code is the language's own number, as the engines show it.
    if (exception.scode != 0)
      number = static_cast<std::uint32_t>(exception.scode);
    else if (exception.wCode != 0)
      number = 0x800A0000u | exception.wCode;
  }
  Bstr source, description, helpFile;
  // Stays 0 when the exception carries no code; callers then fall back on the HRESULT. A wCode of
  // 1001 (0x3E9) becomes 0x800A03E9.
  std::uint32_t number = 0;
};

// An event procedure that failed without the engine reporting it to the site.
ScriptErrorFacts ProcedureFailureFacts(const std::wstring& path, std::wstring_view name, HRESULT hr,
                                       const ExceptionTexts& texts) {
  ScriptErrorFacts facts;
  facts.scriptPath = path;
  // DISP_E_EXCEPTION only says that there is an exception, so the number inside it is preferred;
  // any other failure is its own number.
  facts.number = hr == DISP_E_EXCEPTION && texts.number != 0 ? texts.number : static_cast<std::uint32_t>(hr);
  facts.source = texts.source.View();
  facts.description = L"in " + std::wstring(name) + L": " + std::wstring(texts.description.View());
  return facts;
}

}  // namespace

ScriptRun::~ScriptRun() { End(); }

// Nothing resets failed_, quit_ or reportedErrors_, so a second Run on the same object would start
// with the first one's results.
int ScriptRun::Run(const ScriptRequest& request) {
  const HRESULT hr = NoThrow([&] { return Start(request); });
  // Start has already reported some of its failures; the counter keeps those from being shown
  // twice.
  if (FAILED(hr) && reportedErrors_ == 0) ReportEngineFailure(L"the script could not run", hr);
  End();
  return ExitCode();
}

HRESULT ScriptRun::Start(const ScriptRequest& request) {
  // Set before the first step that can fail, because ReportEngineFailure puts the path in its
  // message.
  scriptPath_ = request.identity.fullName;
  language_ = request.language;
  items_ = request.items;
  CLSID engineClass;
  HRESULT hr = ::CLSIDFromProgID(EngineProgId(request.language), &engineClass);
  if (SUCCEEDED(hr))
    hr = ::CoCreateInstance(engineClass, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript, engine_.PutVoid());
  if (FAILED(hr)) {
    ReportEngineFailure(L"no script engine", hr);
    return hr;
  }
  ComPtr<IActiveScriptParse> parser;
  CALVIX_RETURN_IF_FAILED(engine_.As(parser));
  // Both objects get a plain pointer to this run, which End must detach before the run goes away.
  wscript_ = MakeHostObject<WScriptObject>(request.identity, this);
  auto site = MakeHostObject<ScriptSite>(this);
  if (!wscript_ || !site) return E_OUTOFMEMORY;
  site_ = ComPtr<IActiveScriptSite>(site.Get());
  // Placed first, so that FindItem, which returns the first match, gives this object even when a
  // request offers another item named WScript.
  items_.insert(items_.begin(), NamedItem{L"WScript", ComPtr<IDispatch>(static_cast<IDispatch*>(wscript_.Get()))});

  CALVIX_RETURN_IF_FAILED(parser->InitNew());
  CALVIX_RETURN_IF_FAILED(engine_->SetScriptSite(site_.Get()));
  // The engine is told only the names. It fetches the objects later through the site's
  // GetItemInfo, so items_ must stay filled until the engine is closed.
  for (const NamedItem& item : items_)
    CALVIX_RETURN_IF_FAILED(engine_->AddNamedItem(item.name.c_str(), SCRIPTITEM_ISVISIBLE));
  CALVIX_RETURN_IF_FAILED(engine_->SetScriptState(SCRIPTSTATE_STARTED));
  // The clock starts only now, so loading the engine does not count against the script's limit.
  hr = timeLimit_.Start(request.timeLimitSeconds, scriptPath_);
  if (FAILED(hr)) {
    ReportEngineFailure(L"the time limit cannot be watched", hr);
    return hr;
  }

  EXCEPINFO exception{};
  // The engine is already started, so this call runs the script's body and returns when the body
  // ends.
  hr = parser->ParseScriptText(request.text.c_str(), nullptr, nullptr, nullptr, 0, 0, SCRIPTTEXT_ISVISIBLE, nullptr,
                               &exception);
  if (FAILED(hr)) {
    failed_ = true;
    if (reportedErrors_ == 0) {
      // The engine failed without telling the site: show what it returned.
      ExceptionTexts texts(exception);
      ScriptErrorFacts facts;
      facts.scriptPath = scriptPath_;
      facts.number = texts.number != 0 ? texts.number : static_cast<std::uint32_t>(hr);
      facts.source = texts.source.View();
      facts.description = texts.description.View();
      WriteScriptError(std::move(facts));
      ++reportedErrors_;
    } else {
      ExceptionTexts discarded(exception);
    }
  }
  // A script error is not a failure of Start: it has been shown, and failed_ carries it to the
  // exit code.
  return S_OK;
}

// Runs at the end of Run and again from the destructor. The null tests let it work after a Start
// that stopped halfway and make a second call harmless.
void ScriptRun::End() {
  // Sinks first: the script's objects may raise events until they are released.
  events_.DisconnectAll();
  PumpPendingMessages();
  if (wscript_) wscript_->Detach();
  // The downcast holds because Start fills site_ only with a HostObject<ScriptSite>.
  if (site_) static_cast<HostObject<ScriptSite>*>(site_.Get())->Detach();
  if (engine_) engine_->Close();
  engine_.Reset();
  site_.Reset();
  wscript_.Reset();
  items_.clear();
}

// A nonzero code from Quit wins over a failure, but Quit with 0 does not hide one: an error
// followed by Quit 0 still gives kScriptFailedExitCode.
int ScriptRun::ExitCode() const {
  if (quit_ && quitCode_ != 0) return quitCode_;
  return failed_ ? kScriptFailedExitCode : 0;
}

HRESULT ScriptRun::FindItem(std::wstring_view name, IDispatch** object) const {
  for (const NamedItem& item : items_) {
    if (item.name.size() == name.size() &&
        ::CompareStringOrdinal(item.name.data(), static_cast<int>(item.name.size()), name.data(),
                               static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      return item.object.CopyTo(object);
  }
  return TYPE_E_ELEMENTNOTFOUND;
}

void ScriptRun::WriteScriptError(ScriptErrorFacts facts) {
  // The engine's standard text is tried first; the system's message is used only if there is still
  // no description and the number is not one of the script runtime's.
  FillStandardTexts(language_, facts);
  if (facts.description.empty() && (facts.number & 0xFFFF0000u) != kScriptRuntimeFacility)
    facts.description = SystemMessageText(static_cast<HRESULT>(facts.number));
  output_.WriteError(ScriptErrorMessage(facts));
}

void ScriptRun::ReportScriptError(IActiveScriptError* error) {
  // Recorded before the details are gathered, so the run counts as failed even if the message
  // cannot be built or written.
  failed_ = true;
  ++reportedErrors_;
  NoThrow([&] {
    EXCEPINFO exception{};
    error->GetExceptionInfo(&exception);
    ExceptionTexts texts(exception);
    ScriptErrorFacts facts;
    facts.scriptPath = scriptPath_;
    DWORD context = 0;
    ULONG line = 0;
    LONG column = 0;
    facts.hasPosition = SUCCEEDED(error->GetSourcePosition(&context, &line, &column));
    facts.line = line;
    facts.column = column;
    facts.number = texts.number;
    facts.source = texts.source.View();
    facts.description = texts.description.View();
    Bstr lineText;
    if (SUCCEEDED(error->GetSourceLineText(lineText.Put()))) facts.lineText = lineText.View();
    WriteScriptError(std::move(facts));
    return S_OK;
  });
}

void ScriptRun::ReportEngineFailure(const wchar_t* step, HRESULT status) {
  failed_ = true;
  ++reportedErrors_;
  NoThrow([&] {
    output_.WriteError(scriptPath_ + L": " + step + L" (" + HexStatus(static_cast<std::uint32_t>(status)) + L")");
    return S_OK;
  });
}

void ScriptRun::Quit(int exitCode) {
  quit_ = true;
  quitCode_ = exitCode;
  EndEarly();
}

void ScriptRun::EndEarly() {
  if (earlyEnd_ == EarlyEnd::ReturnToScript) return;
  // Output is written unbuffered: nothing is lost.
  events_.DisconnectAll();
  ::ExitProcess(static_cast<UINT>(ExitCode()));
}

HRESULT ScriptRun::ConnectObject(IUnknown* object, std::wstring_view prefix) {
  return events_.Connect(object, prefix, this);
}

void ScriptRun::CallProcedure(std::wstring_view name, DISPPARAMS* args) {
  if (!engine_) return;
  ComPtr<IDispatch> script;
  if (FAILED(engine_->GetScriptDispatch(nullptr, script.Put())) || !script) return;
  // If the counter has grown after the call, the site has already reported this failure.
  const unsigned reportedBefore = reportedErrors_;
  EXCEPINFO exception{};
  const HRESULT hr = CallScriptProcedure(script.Get(), name, args, &exception);
  // Built on success too, so that strings left in the exception are freed.
  ExceptionTexts texts(exception);
  if (SUCCEEDED(hr)) return;
  failed_ = true;
  if (reportedErrors_ == reportedBefore) {  // else the site has shown it
    ++reportedErrors_;
    NoThrow([&] {
      WriteScriptError(ProcedureFailureFacts(scriptPath_, name, hr, texts));
      return S_OK;
    });
  }
  EndEarly();
}

}  // namespace calvix::host
