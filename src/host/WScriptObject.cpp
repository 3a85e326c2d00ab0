/*
 * Implements the object model a script sees under the name WScript, with its arguments, their
 * named and unnamed views and their enumerators. Calls come in by member id at an InvokeMember,
 * which converts the arguments and answers through the Return helpers. What concerns the run
 * itself, such as output, quitting, events and the time limit, is passed to host_. The arguments,
 * views and streams are created at first use and then kept, so a script gets the same object each
 * time.
 */
#include "host/WScriptObject.h"

#include <algorithm>

#include "host/HostCommandLine.h"
#include "host/MessagePump.h"
#include "host/ScriptStreams.h"
#include "platform/Bstr.h"
#include "host/ScriptFile.h"
#include "platform/Status.h"

namespace calvix::host {

namespace {

enum WScriptId : DISPID {
  // DISPID_VALUE makes Name the default member, so WScript used as a plain value gives the host's
  // name.
  kName = DISPID_VALUE,
  kEcho = 1,
  kQuit,
  kArguments,
  kScriptName,
  kScriptFullName,
  kSleep,
  kCreateObject,
  kConnectObject,
  kDisconnectObject,
  kFullName,
  kPath,
  kVersion,
  kStdOut,
  kStdErr,
  kStdIn,
  kInteractive,
  kBuildVersion,
  kTimeout,
};

constexpr DispatchMember kWScriptMembers[] = {
    {L"Name", kName},
    {L"Echo", kEcho},
    {L"Quit", kQuit},
    {L"Arguments", kArguments},
    {L"ScriptName", kScriptName},
    {L"ScriptFullName", kScriptFullName},
    {L"Sleep", kSleep},
    {L"CreateObject", kCreateObject},
    {L"ConnectObject", kConnectObject},
    {L"DisconnectObject", kDisconnectObject},
    {L"FullName", kFullName},
    {L"Path", kPath},
    {L"Version", kVersion},
    {L"StdOut", kStdOut},
    {L"StdErr", kStdErr},
    {L"StdIn", kStdIn},
    {L"Interactive", kInteractive},
    {L"BuildVersion", kBuildVersion},
    {L"Timeout", kTimeout},
};

// One set of ids serves all three tables below; a table decides which names a given object offers.
// Item is DISPID_VALUE, which is what makes Arguments(0) work without naming Item.
enum ArgumentsId : DISPID {
  kItem = DISPID_VALUE,
  kCount = 1,
  kLength,
  kNamed,
  kUnnamed,
  kExists,
  kShowUsage,
  kNewEnum = DISPID_NEWENUM
};

constexpr DispatchMember kArgumentsMembers[] = {
    {L"Item", kItem},       {L"Count", kCount},         {L"length", kLength},    {L"Named", kNamed},
    {L"Unnamed", kUnnamed}, {L"ShowUsage", kShowUsage}, {L"_NewEnum", kNewEnum},
};

// The unnamed view offers no Named, Unnamed or ShowUsage; InvokeMember refuses those ids as well
// when withViews_ is false.
constexpr DispatchMember kUnnamedMembers[] = {
    {L"Item", kItem},
    {L"Count", kCount},
    {L"length", kLength},
    {L"_NewEnum", kNewEnum},
};

constexpr DispatchMember kNamedMembers[] = {
    {L"Item", kItem}, {L"Exists", kExists}, {L"Count", kCount}, {L"length", kLength}, {L"_NewEnum", kNewEnum},
};

constexpr wchar_t kHostName[] = L"Calvix Script Host";
// The version of the Windows script host whose object model this host follows (what
// WScript.Version gives under cscript.exe, Wine's included).
constexpr wchar_t kObjectModelVersion[] = L"5.8";
// WScript.BuildVersion: a build number to go with that version. The Windows script host gives
// the build of its own program; this is the one cscript.exe gives on the platform the tests run
// on, so that a script that prints it prints the same under both.
constexpr LONG kObjectModelBuild = 16535;

// For Each over the arguments: a copy of the texts, so the enumerator outlives nothing.
class ArgumentEnumerator : public com::ObjectRoot<com::MultiThreadedCount>, public IEnumVARIANT {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IEnumVARIANT>>;
  // Starts at next rather than at 0, so that Clone can pass on the current position.
  ArgumentEnumerator(std::vector<std::wstring> texts, std::size_t next) : texts_(std::move(texts)), next_(next) {}

  // Fills up to wanted values and gives S_FALSE when there were fewer: with three texts left, a
  // request for five gives three. A null fetched is accepted.
  STDMETHODIMP Next(ULONG wanted, VARIANT* values, ULONG* fetched) override {
    if (!values && wanted > 0) return E_POINTER;
    ULONG count = 0;
    for (; count < wanted && next_ < texts_.size(); ++count, ++next_) {
      ::VariantInit(&values[count]);
      if (FAILED(ReturnText(texts_[next_], &values[count]))) {
        // On failure the caller gets no values at all, so the strings already made are freed here.
        for (ULONG i = 0; i < count; ++i) ::VariantClear(&values[i]);
        if (fetched) *fetched = 0;
        return E_OUTOFMEMORY;
      }
    }
    if (fetched) *fetched = count;
    return count == wanted ? S_OK : S_FALSE;
  }
  STDMETHODIMP Skip(ULONG count) override {
    const std::size_t left = texts_.size() - next_;
    // Limited to what is left, so next_ never passes the end. With three texts and next_ at 1,
    // Skip(5) moves it to 3 and returns S_FALSE.
    next_ += std::min<std::size_t>(count, left);
    return count <= left ? S_OK : S_FALSE;
  }
  STDMETHODIMP Reset() override {
    next_ = 0;
    return S_OK;
  }
  STDMETHODIMP Clone(IEnumVARIANT** out) override {
    CALVIX_RETURN_IF_NULL(out);
    *out = nullptr;
    auto copy = MakeHostObject<ArgumentEnumerator>(texts_, next_);
    if (!copy) return E_OUTOFMEMORY;
    *out = copy.Detach();
    return S_OK;
  }

 protected:
  virtual ~ArgumentEnumerator() = default;

 private:
  std::vector<std::wstring> texts_;
  std::size_t next_;
};

// Adds a reference for the caller, so the local pointer a caller of this function holds may be
// released afterwards. For VT_DISPATCH the pointer passed must really be the object's IDispatch,
// because the variant keeps both kinds in the same place.
HRESULT ReturnObject(IUnknown* object, VARTYPE type, VARIANT* result) {
  // A null result means that the caller wants no value, which is no error; the Return helpers
  // below treat it the same way.
  if (!result) return S_OK;
  ::VariantInit(result);
  V_VT(result) = type;
  V_UNKNOWN(result) = object;
  object->AddRef();
  return S_OK;
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  return a.size() == b.size() && ::CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

HRESULT ReturnCount(std::size_t count, VARIANT* result) { return ReturnLong(static_cast<LONG>(count), result); }

// A property that takes no arguments, called with some (WScript.Arguments(0),
// Arguments.Named("out")): the arguments go on to the default member of the object it gives, as
// automation does for such a property.
HRESULT InvokeDefaultMember(IDispatch* object, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  // Without arguments the property gives the object itself.
  if (args.Count() == 0) return ReturnObject(object, VT_DISPATCH, result);
  // Passes on every argument by position: the list of named arguments is left empty. The
  // const_cast is needed because DISPPARAMS has no const form.
  DISPPARAMS params{const_cast<VARIANT*>(args.Raw()->rgvarg), nullptr, args.Raw()->cArgs, 0};
  UINT argumentError = 0;
  return object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &params,
                        result, exception, &argumentError);
}

}  // namespace

HRESULT ReturnLong(LONG value, VARIANT* result) {
  if (!result) return S_OK;
  ::VariantInit(result);
  V_VT(result) = VT_I4;
  V_I4(result) = value;
  return S_OK;
}

HRESULT ReturnBool(bool value, VARIANT* result) {
  if (!result) return S_OK;
  ::VariantInit(result);
  V_VT(result) = VT_BOOL;
  // Automation's true is -1, not 1, so a bool cannot be stored directly.
  V_BOOL(result) = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// Turns one value into the text that Echo prints. Empty gives no text, Null gives "null" and a
// Boolean gives -1 or 0; the rest is left to ArgumentAsText.
HRESULT EchoText(const VARIANT& value, std::wstring* text) {
  text->clear();
  Variant plain;
  // Follows a by-reference variant to its value, so the switch sees the plain type. Without it a
  // variable passed by reference would miss the special cases.
  CALVIX_RETURN_IF_FAILED(::VariantCopyInd(plain.Put(), const_cast<VARIANT*>(&value)));
  switch (V_VT(plain.Get())) {
    case VT_EMPTY:
      return S_OK;
    case VT_NULL:
      *text = L"null";
      return S_OK;
    case VT_BOOL:
      *text = V_BOOL(plain.Get()) ? L"-1" : L"0";
      return S_OK;
    default: {
      Bstr converted;
      CALVIX_RETURN_IF_FAILED(ArgumentAsText(*plain.Get(), &converted));
      *text = converted.View();
      return S_OK;
    }
  }
}

// Copies the text by its length, so it need not end in a null character and may contain one.
HRESULT ReturnText(std::wstring_view text, VARIANT* result) {
  if (!result) return S_OK;
  ::VariantInit(result);
  BSTR copy = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  if (!copy) return E_OUTOFMEMORY;
  // The type is set only once the string exists; when memory runs out, the result stays Empty
  // instead of a string variant without a valid pointer.
  V_VT(result) = VT_BSTR;
  V_BSTR(result) = copy;
  return S_OK;
}

std::span<const DispatchMember> ScriptArguments::Members() const {
  // True for the full argument list that WScript.Arguments gives, false for the unnamed view,
  // which is an object of this same class.
  if (withViews_) return kArgumentsMembers;
  return kUnnamedMembers;
}

HRESULT ScriptArguments::InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  switch (id) {
    case kItem:
      return Item(args, result, exception);
    case kCount:
    case kLength:
      return ReturnCount(arguments_.size(), result);
    case kNamed:
    case kUnnamed: {
      if (!withViews_) return DISP_E_MEMBERNOTFOUND;
      IDispatch* view = nullptr;
      // The view is borrowed: named_ or unnamed_ keeps the reference, so there is nothing to
      // release here.
      CALVIX_RETURN_IF_FAILED(id == kNamed ? Named(&view) : Unnamed(&view));
      // Arguments.Named("out") arrives here with one argument, which goes on to the view's Item.
      return InvokeDefaultMember(view, args, result, exception);
    }
    case kShowUsage:
      // The usage text is a .wsf file's <runtime> element; a .vbs or .js has none, and
      // calvixhost runs no .wsf: there is nothing to print.
      return withViews_ ? S_OK : DISP_E_MEMBERNOTFOUND;
    case kNewEnum: {
      // The enumerator gets its own copy of the texts and may outlive this object.
      auto enumerator = MakeHostObject<ArgumentEnumerator>(arguments_, 0);
      if (!enumerator) return E_OUTOFMEMORY;
      return ReturnObject(static_cast<IEnumVARIANT*>(enumerator.Get()), VT_UNKNOWN, result);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT ScriptArguments::Item(const DispatchArguments& args, VARIANT* result, EXCEPINFO*) const {
  if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
  LONG index = 0;
  CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &index));
  // The sign is tested first, since a negative index cast to size_t would become a large number.
  // Valid indexes run from 0 to the count less one.
  if (index < 0 || static_cast<std::size_t>(index) >= arguments_.size()) return DISP_E_BADINDEX;
  return ReturnText(arguments_[static_cast<std::size_t>(index)], result);
}

// The view is built at the first call and kept in named_; the pointer given out carries no
// reference of its own.
HRESULT ScriptArguments::Named(IDispatch** view) {
  if (!named_) {
    auto named = MakeHostObject<NamedScriptArguments>(arguments_);
    if (!named) return E_OUTOFMEMORY;
    named_ = ComPtr<IDispatch>(static_cast<IDispatch*>(named.Get()));
  }
  *view = named_.Get();
  return S_OK;
}

// The view holds only the arguments that NamedArgumentOf does not recognise, renumbered from 0:
// after "a.txt /v b.txt", b.txt has index 1 here and 2 in the full list.
HRESULT ScriptArguments::Unnamed(IDispatch** view) {
  if (!unnamed_) {
    std::vector<std::wstring> plain;
    for (const std::wstring& argument : arguments_)
      if (!NamedArgumentOf(argument)) plain.push_back(argument);
    // False marks the new object as a view, so it offers no views of its own.
    auto unnamed = MakeHostObject<ScriptArguments>(std::move(plain), false);
    if (!unnamed) return E_OUTOFMEMORY;
    unnamed_ = ComPtr<IDispatch>(static_cast<IDispatch*>(unnamed.Get()));
  }
  *view = unnamed_.Get();
  return S_OK;
}

// Keeps one entry per name, compared without regard to case. When a name is given again, the entry
// keeps its place and first spelling and takes the later value: "out" with a, then "OUT" with b,
// leaves "out" with b.
NamedScriptArguments::NamedScriptArguments(const std::vector<std::wstring>& arguments) {
  for (const std::wstring& argument : arguments) {
    std::optional<NamedArgument> named = NamedArgumentOf(argument);
    if (!named) continue;
    auto same = std::find_if(entries_.begin(), entries_.end(),
                             [&](const Entry& entry) { return SameName(entry.name, named->name); });
    if (same != entries_.end())
      same->value = std::move(named->value);
    else
      entries_.push_back({std::move(named->name), std::move(named->value)});
  }
}

std::span<const DispatchMember> NamedScriptArguments::Members() const { return kNamedMembers; }

// Null has two meanings that only status tells apart: a failure means the name could not be
// converted to text, success means there is no such name. A pointer returned leads into entries_
// and is good only while that vector is unchanged.
const NamedScriptArguments::Entry* NamedScriptArguments::Find(const VARIANT& name, HRESULT* status) const {
  Bstr text;
  *status = ArgumentAsText(name, &text);
  if (FAILED(*status)) return nullptr;
  for (const Entry& entry : entries_)
    if (SameName(entry.name, text.View())) return &entry;
  return nullptr;
}

HRESULT NamedScriptArguments::InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO*) {
  switch (id) {
    case kCount:
    case kLength:
      return ReturnCount(entries_.size(), result);
    case kNewEnum: {
      std::vector<std::wstring> names;
      // For Each goes over the names; the script looks up each value through Item.
      for (const Entry& entry : entries_) names.push_back(entry.name);
      auto enumerator = MakeHostObject<ArgumentEnumerator>(std::move(names), 0);
      if (!enumerator) return E_OUTOFMEMORY;
      return ReturnObject(static_cast<IEnumVARIANT*>(enumerator.Get()), VT_UNKNOWN, result);
    }
    case kItem:
    case kExists: {
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
      HRESULT status = S_OK;
      const Entry* entry = Find(*args.At(0), &status);
      if (FAILED(status)) return status;
      // Exists is how a script can tell /name without a value from a name that was not given,
      // since Item answers Empty for both.
      if (id == kExists) return ReturnBool(entry != nullptr, result);
      // A name that was not given, and /name without a value, both give Empty.
      if (!entry || !entry->value) {
        if (result) ::VariantInit(result);
        return S_OK;
      }
      return ReturnText(*entry->value, result);
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

std::span<const DispatchMember> WScriptObject::Members() const { return kWScriptMembers; }

HRESULT WScriptObject::InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  // Once the run has detached this object there is no host, though a reference may still be held
  // somewhere. Testing here lets the methods below use host_ without a test of their own.
  if (!host_) return E_UNEXPECTED;
  switch (id) {
    case kName:
      return ReturnText(kHostName, result);
    case kEcho:
      return Echo(args, exception);
    case kQuit:
      return Quit(args);
    case kArguments:
      return Arguments(args, result, exception);
    case kScriptName:
      return ReturnText(ScriptFileName(identity_.fullName), result);
    case kScriptFullName:
      return ReturnText(identity_.fullName, result);
    case kSleep:
      return Sleep(args);
    case kCreateObject:
      return CreateObject(args, result, exception);
    case kConnectObject:
      return ConnectObject(args, exception);
    case kDisconnectObject:
      return DisconnectObject(args);
    case kFullName:
      return ReturnText(identity_.hostFullName, result);
    case kVersion:
      return ReturnText(kObjectModelVersion, result);
    case kStdOut:
    case kStdErr:
    case kStdIn:
      return Stream(id, result);
    case kInteractive:
      return ReturnBool(identity_.interactive, result);
    case kPath:
      return ReturnText(ScriptFolderName(identity_.hostFullName), result);
    case kBuildVersion:
      return ReturnLong(kObjectModelBuild, result);
    case kTimeout:
      return ReturnLong(static_cast<LONG>(host_->TimeLimit()), result);
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

HRESULT WScriptObject::PutMember(DISPID id, const VARIANT& value, EXCEPINFO* exception) {
  if (!host_) return E_UNEXPECTED;
  // Timeout is the one member that can be assigned.
  if (id != kTimeout) return DISP_E_MEMBERNOTFOUND;
  LONG seconds = 0;
  CALVIX_RETURN_IF_FAILED(ArgumentAsLong(value, &seconds));
  // Has to precede the cast to unsigned, where -1 would become an enormous limit. Zero is allowed
  // and switches the limit off.
  if (seconds < 0) return E_INVALIDARG;
  const HRESULT hr = host_->SetTimeLimit(static_cast<unsigned>(seconds));
  if (FAILED(hr)) return RaiseScriptException(exception, hr, L"The script's time limit cannot be watched");
  return S_OK;
}

HRESULT WScriptObject::Stream(DISPID id, VARIANT* result) {
  // A reference to the member itself, so the assignment below fills the right one of the three.
  ComPtr<IDispatch>& stream = id == kStdOut ? stdOut_ : id == kStdErr ? stdErr_ : stdIn_;
  if (!stream) {
    ComPtr<HostObject<ScriptStream>> made =
        id == kStdIn
            ? MakeHostObject<ScriptStream>(std::make_shared<ConsoleInput>())
            : MakeHostObject<ScriptStream>(static_cast<DWORD>(id == kStdOut ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
    if (!made) return E_OUTOFMEMORY;
    // Keeping the object matters most for StdIn: its reader and position live in it, so a later
    // WScript.StdIn goes on where the last one stopped.
    stream = ComPtr<IDispatch>(static_cast<IDispatch*>(made.Get()));
  }
  return ReturnObject(stream.Get(), VT_DISPATCH, result);
}

// Joins the texts with single spaces, so Echo "a", True, Null prints "a -1 null". With no
// arguments it prints an empty line.
HRESULT WScriptObject::Echo(const DispatchArguments& args, EXCEPINFO* exception) {
  std::wstring line;
  for (std::size_t i = 0; i < args.Count(); ++i) {
    std::wstring text;
    const HRESULT status = EchoText(*args.At(i), &text);
    // Nothing is written until every value has been converted, so a bad one leaves no partial line
    // behind.
    if (FAILED(status)) return RaiseScriptException(exception, status, L"WScript.Echo cannot print this value");
    if (i > 0) line += L' ';
    line += text;
  }
  host_->WriteLine(line);
  return S_OK;
}

HRESULT WScriptObject::Quit(const DispatchArguments& args) {
  // The code used when the script gives none.
  LONG code = 0;
  if (!args.IsMissing(0)) CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &code));
  host_->Quit(static_cast<int>(code));
  // Reached only when the host's Quit returns, as it does for a run set to
  // EarlyEnd::ReturnToScript; the script then goes on after the call.
  return S_OK;
}

HRESULT WScriptObject::Arguments(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  if (!arguments_) {
    auto arguments = MakeHostObject<ScriptArguments>(identity_.arguments, true);
    if (!arguments) return E_OUTOFMEMORY;
    arguments_ = ComPtr<IDispatch>(static_cast<IDispatch*>(arguments.Get()));
  }
  // Handles both WScript.Arguments, which gives the object, and WScript.Arguments(0), which gives
  // its first item.
  return InvokeDefaultMember(arguments_.Get(), args, result, exception);
}

HRESULT WScriptObject::Sleep(const DispatchArguments& args) {
  if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
  LONG milliseconds = 0;
  CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &milliseconds));
  if (milliseconds < 0) return E_INVALIDARG;
  // Waits by pumping messages instead of blocking, because events for this apartment thread arrive
  // as messages. Event procedures can therefore run before Sleep returns.
  PumpMessagesFor(static_cast<DWORD>(milliseconds));
  return S_OK;
}

// Takes a ProgID and, optionally, a prefix for event procedures. A failure to find the class and a
// failure to create the object are reported alike, with the ProgID in the message and the original
// status as the number.
HRESULT WScriptObject::CreateObject(const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  if (args.Count() < 1 || args.Count() > 2) return DISP_E_BADPARAMCOUNT;
  Bstr progId;
  CALVIX_RETURN_IF_FAILED(ArgumentAsText(*args.At(0), &progId));
  CLSID clsid;
  HRESULT hr = ::CLSIDFromProgID(progId.Get(), &clsid);
  ComPtr<IDispatch> object;
  // Asks for IDispatch at once, so an object that a script could not call fails here.
  if (SUCCEEDED(hr)) hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_SERVER, IID_IDispatch, object.PutVoid());
  if (FAILED(hr)) {
    const std::wstring message = L"WScript.CreateObject could not create \"" + std::wstring(progId.View()) + L"\"";
    return RaiseScriptException(exception, hr, message);
  }
  // If the events cannot be connected, the script gets the error and no object; the local pointer
  // releases the one just made.
  if (!args.IsMissing(1)) CALVIX_RETURN_IF_FAILED(Connect(object.Get(), args.At(1), exception));
  return ReturnObject(object.Get(), VT_DISPATCH, result);
}

HRESULT WScriptObject::ConnectObject(const DispatchArguments& args, EXCEPINFO* exception) {
  if (args.Count() != 2) return DISP_E_BADPARAMCOUNT;
  ComPtr<IUnknown> object;
  CALVIX_RETURN_IF_FAILED(ArgumentAsObject(*args.At(0), object.Put()));
  return Connect(object.Get(), args.At(1), exception);
}

HRESULT WScriptObject::DisconnectObject(const DispatchArguments& args) {
  if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
  ComPtr<IUnknown> object;
  CALVIX_RETURN_IF_FAILED(ArgumentAsObject(*args.At(0), object.Put()));
  // The status is not passed on, so the script sees success whether or not a connection was found.
  host_->DisconnectObject(object.Get());
  return S_OK;
}

// Shared by CreateObject and ConnectObject, so a prefix is handled the same way in both. The host
// does the connecting and later calls the script's procedures by name.
HRESULT WScriptObject::Connect(IUnknown* object, const VARIANT* prefix, EXCEPINFO* exception) {
  Bstr text;
  CALVIX_RETURN_IF_FAILED(ArgumentAsText(*prefix, &text));
  if (text.View().empty()) return S_OK;  // an empty prefix asks for no events
  const HRESULT hr = host_->ConnectObject(object, text.View());
  if (FAILED(hr)) return RaiseScriptException(exception, hr, L"The object's events cannot be connected");
  return S_OK;
}

}  // namespace calvix::host
