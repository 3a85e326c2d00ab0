#pragma once
// The WScript object calvixhost offers every script: output, exit code, arguments, waits
// that let events in, object creation with event sinking.
#include <windows.h>
#include <oleauto.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostObject.h"
#include "host/NamedDispatch.h"

namespace calvix::host {

// What the WScript object asks of the host that runs the script.
class ScriptHostServices {
 public:
  virtual void WriteLine(std::wstring_view text) = 0;
  // Ends the script with that exit code; may not return.
  virtual void Quit(int exitCode) = 0;
  virtual HRESULT ConnectObject(IUnknown* object, std::wstring_view prefix) = 0;
  virtual HRESULT DisconnectObject(IUnknown* object) = 0;

 protected:
  ~ScriptHostServices() = default;
};

struct ScriptIdentity {
  std::wstring fullName;  // the script's full path
  std::wstring hostFullName;
  std::vector<std::wstring> arguments;
};

// WScript.Arguments: Count, length, Item(i) as the default member, For Each.
class ScriptArguments : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  explicit ScriptArguments(std::vector<std::wstring> arguments) : arguments_(std::move(arguments)) {}

 protected:
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  HRESULT Item(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) const;
  std::vector<std::wstring> arguments_;
};

class WScriptObject : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  WScriptObject(ScriptIdentity identity, ScriptHostServices* host) : identity_(std::move(identity)), host_(host) {}

  // After the script: every member fails from now on.
  void Detach() { host_ = nullptr; }

 protected:
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  HRESULT Echo(const DispatchArguments& args, EXCEPINFO* exception);
  HRESULT Quit(const DispatchArguments& args);
  HRESULT Arguments(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception);
  HRESULT Sleep(const DispatchArguments& args);
  HRESULT CreateObject(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception);
  HRESULT ConnectObject(const DispatchArguments& args, EXCEPINFO* exception);
  HRESULT DisconnectObject(const DispatchArguments& args);
  HRESULT Connect(IUnknown* object, const VARIANT* prefix, EXCEPINFO* exception);

  ScriptIdentity identity_;
  ScriptHostServices* host_;  // not owned; cleared by Detach
  ComPtr<IDispatch> arguments_;
};

// Puts text into result as a new automation string.
HRESULT ReturnText(std::wstring_view text, VARIANT* result);

}  // namespace calvix::host
