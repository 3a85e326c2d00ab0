/*
 * Gives scripts their standard streams as automation objects, one class serving both directions. A
 * call arrives at InvokeMember as a member id, and whether input_ is set decides if it may go on
 * to Write or to Read. Both convert the arguments first and then use the console stream or reader;
 * reading past the end comes back as a script exception.
 */
#include "host/ScriptStreams.h"

#include <string>

#include "host/WScriptObject.h"
#include "platform/Status.h"

namespace calvix::host {

namespace {

// Numbering starts at 1 because 0 is DISPID_VALUE, so a stream has no default member.
enum StreamId : DISPID {
  kWrite = 1,
  kWriteLine,
  kWriteBlankLines,
  kClose,
  kReadLine,
  kReadAll,
  kRead,
  kSkipLine,
  kAtEndOfStream,
  kAtEndOfLine,
  kLine,
  kColumn,
};

constexpr DispatchMember kStreamMembers[] = {
    {L"Write", kWrite},
    {L"WriteLine", kWriteLine},
    {L"WriteBlankLines", kWriteBlankLines},
    {L"Close", kClose},
    {L"ReadLine", kReadLine},
    {L"ReadAll", kReadAll},
    {L"Read", kRead},
    {L"SkipLine", kSkipLine},
    {L"AtEndOfStream", kAtEndOfStream},
    {L"AtEndOfLine", kAtEndOfLine},
    {L"Line", kLine},
    {L"Column", kColumn},
};

// The script runtime's own numbers, as VBScript and the Windows script host raise them.
constexpr HRESULT kBadFileMode = static_cast<HRESULT>(0x800A0036);         // 54
constexpr HRESULT kInputPastEndOfFile = static_cast<HRESULT>(0x800A003E);  // 62

}  // namespace

std::span<const DispatchMember> ScriptStream::Members() const { return kStreamMembers; }

HRESULT ScriptStream::InvokeMember(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  switch (id) {
    case kWrite:
    case kWriteLine:
    case kWriteBlankLines:
      if (input_) return RaiseScriptException(exception, kBadFileMode, L"Bad file mode");
      return Write(id, args, exception);
    case kClose:
      return S_OK;  // the standard handles stay open for the host
    // Every id that is neither a write nor Close lands here, so a reading member added to the enum
    // gets the direction check without further work.
    default:
      if (!input_) return RaiseScriptException(exception, kBadFileMode, L"Bad file mode");
      return Read(id, args, result, exception);
  }
}

HRESULT ScriptStream::Write(DISPID id, const DispatchArguments& args, EXCEPINFO* exception) {
  if (id == kWriteBlankLines) {
    if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
    LONG lines = 0;
    CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &lines));
    // Zero or a negative count writes nothing and still succeeds.
    for (LONG i = 0; i < lines; ++i) output_.WriteLine(L"");
    return S_OK;
  }
  // Write needs exactly one argument, while WriteLine may have none and then ends an empty line.
  if (args.Count() > 1 || (id == kWrite && args.Count() != 1)) return DISP_E_BADPARAMCOUNT;
  Bstr text;
  if (args.Count() == 1) {
    const HRESULT hr = ArgumentAsText(*args.At(0), &text);
    // The conversion's own status is kept as the error number; only the description is added.
    if (FAILED(hr)) return RaiseScriptException(exception, hr, L"This value cannot be written as text");
  }
  if (id == kWrite)
    output_.WriteText(text.View());
  else
    output_.WriteLine(text.View());
  return S_OK;
}

HRESULT ScriptStream::Read(DISPID id, const DispatchArguments& args, VARIANT* result, EXCEPINFO* exception) {
  switch (id) {
    case kAtEndOfStream:
      return ReturnBool(input_->AtEnd(), result);
    case kAtEndOfLine:
      return ReturnBool(input_->AtEndOfLine(), result);
    case kLine:
    case kColumn:
      return ReturnLong(id == kLine ? input_->Position().Line() : input_->Position().Column(), result);
    case kRead: {
      if (args.Count() != 1) return DISP_E_BADPARAMCOUNT;
      LONG count = 0;
      CALVIX_RETURN_IF_FAILED(ArgumentAsLong(*args.At(0), &count));
      // Tested before the cast to size_t, which would turn -1 into a huge count.
      if (count < 0) return E_INVALIDARG;
      // The end is tested before the count is used, so even Read(0) raises the exception there.
      if (input_->AtEnd()) return RaiseScriptException(exception, kInputPastEndOfFile, L"Input past end of file");
      return ReturnText(input_->Read(static_cast<std::size_t>(count)), result);
    }
    case kReadAll:
      if (input_->AtEnd()) return RaiseScriptException(exception, kInputPastEndOfFile, L"Input past end of file");
      return ReturnText(input_->ReadAll(), result);
    case kReadLine:
    // SkipLine reads the line exactly as ReadLine does and drops the text, so both move the
    // position alike and fail alike at the end.
    case kSkipLine: {
      std::wstring line;
      if (!input_->ReadLine(line))
        return RaiseScriptException(exception, kInputPastEndOfFile, L"Input past end of file");
      return id == kReadLine ? ReturnText(line, result) : S_OK;
    }
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

}  // namespace calvix::host
