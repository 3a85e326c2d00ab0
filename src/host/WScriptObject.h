#pragma once
// The WScript object calvixhost offers every script: output, exit code, arguments, waits
// that let events in, object creation with event sinking.
#include <windows.h>
#include <oleauto.h>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/HostObject.h"
#include "host/NamedDispatch.h"
#include "platform/ComPtr.h"

namespace calvix::host {

// What the WScript object asks of the host that runs the script.
class ScriptHostServices {
 public:
  virtual void WriteLine(std::wstring_view text) = 0;
  // Ends the script with that exit code; may not return.
  virtual void Quit(int exitCode) = 0;
  virtual HRESULT ConnectObject(IUnknown* object, std::wstring_view prefix) = 0;
  virtual HRESULT DisconnectObject(IUnknown* object) = 0;
  // WScript.Timeout: the script's time limit in seconds from its start, 0 for none.
  virtual unsigned TimeLimit() const = 0;
  virtual HRESULT SetTimeLimit(unsigned seconds) = 0;

 protected:
  ~ScriptHostServices() = default;
};

struct ScriptIdentity {
  std::wstring fullName;  // the script's full path
  std::wstring hostFullName;
  std::vector<std::wstring> arguments;
  bool interactive = true;  // false under //B
};

// WScript.Arguments: Count, length, Item(i) as the default member, For Each, ShowUsage, and the
// views Named and Unnamed (Named("out") and Unnamed(0) reach the view's Item). WScript.Arguments.Unnamed is the same
// kind of collection over the arguments that are not named, without views of its own.
class ScriptArguments : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  ScriptArguments(std::vector<std::wstring> arguments, bool withViews)
      : arguments_(std::move(arguments)), withViews_(withViews) {}

 protected:
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  HRESULT Item(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) const;
  // The views, made on first use; the collection keeps the reference.
  HRESULT Named(IDispatch** view);
  HRESULT Unnamed(IDispatch** view);
  std::vector<std::wstring> arguments_;
  bool withViews_;
  ComPtr<IDispatch> named_, unnamed_;
};

// WScript.Arguments.Named: the arguments /name:value and /name by name (in any case):
// Item(name) as the default member (Empty for /name), Exists(name), Count, length, and For Each
// over the names.
class NamedScriptArguments : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  explicit NamedScriptArguments(const std::vector<std::wstring>& arguments);

 protected:
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  struct Entry {
    std::wstring name;
    std::optional<std::wstring> value;
  };
  const Entry* Find(const VARIANT& name, HRESULT* status) const;
  std::vector<Entry> entries_;  // the last of equal names counts, as in the Windows script host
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
  // WScript.Timeout = seconds.
  HRESULT PutMember(DISPID id, const VARIANT& value, EXCEPINFO* exception) override;

 private:
  HRESULT Echo(const DispatchArguments& args, EXCEPINFO* exception);
  HRESULT Quit(const DispatchArguments& args);
  HRESULT Arguments(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception);
  HRESULT Sleep(const DispatchArguments& args);
  HRESULT CreateObject(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception);
  HRESULT ConnectObject(const DispatchArguments& args, EXCEPINFO* exception);
  HRESULT DisconnectObject(const DispatchArguments& args);
  HRESULT Connect(IUnknown* object, const VARIANT* prefix, EXCEPINFO* exception);
  HRESULT Stream(DISPID id, VARIANT* result);

  ScriptIdentity identity_;
  ScriptHostServices* host_;  // not owned; cleared by Detach
  ComPtr<IDispatch> arguments_;
  ComPtr<IDispatch> stdOut_, stdErr_, stdIn_;
};

// WScript.Echo's text of one value, as cscript.exe prints it: Empty as nothing, Null as "null",
// a Boolean as -1 or 0 (the automation conversion without words), everything else as the
// automation conversion to text gives it in the user's locale.
HRESULT EchoText(const VARIANT& value, std::wstring* text);

// Puts text into result as a new automation string.
HRESULT ReturnText(std::wstring_view text, VARIANT* result);
// Puts a Boolean, or a whole number, into result.
HRESULT ReturnBool(bool value, VARIANT* result);
HRESULT ReturnLong(LONG value, VARIANT* result);

}  // namespace calvix::host
