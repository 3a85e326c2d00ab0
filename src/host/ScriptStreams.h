#pragma once
// WScript.StdIn, StdOut and StdErr: text streams over the process's standard handles, with the
// members of the Windows script host's TextStream (Line and Column: where StdIn's reader
// stands; the output streams keep no position). Reading an output stream or writing the
// input stream fails with "Bad file mode", reading past the end with "Input past end of file",
// as the Windows script host documents.
#include <windows.h>

#include <memory>
#include <span>

#include "host/ConsoleOutput.h"
#include "host/HostObject.h"
#include "host/NamedDispatch.h"

namespace calvix::host {

class ScriptStream : public com::ObjectRoot<com::MultiThreadedCount>, public NamedDispatch {
 public:
  using Interfaces = com::InterfaceMap<com::Also<IDispatch>>;
  // An output stream on STD_OUTPUT_HANDLE or STD_ERROR_HANDLE.
  explicit ScriptStream(DWORD standardHandle) : output_(standardHandle) {}
  // The input stream.
  explicit ScriptStream(std::shared_ptr<ConsoleInput> input) : output_(STD_OUTPUT_HANDLE), input_(std::move(input)) {}

 protected:
  std::span<const DispatchMember> Members() const override;
  HRESULT InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) override;

 private:
  HRESULT Write(DISPID id, const DispatchArguments& args, EXCEPINFO* exception);
  HRESULT Read(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception);
  ConsoleStream output_;
  std::shared_ptr<ConsoleInput> input_;  // null for an output stream
};

}  // namespace calvix::host
