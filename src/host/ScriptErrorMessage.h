#pragma once
// The text calvixhost prints for a script error the engine reports. Portable.
#include <cstdint>
#include <string>

namespace calvix::host {

struct ScriptErrorFacts {
  std::wstring scriptPath;
  bool hasPosition = false;
  std::uint32_t line = 0;    // from 0, as the engine counts
  std::int32_t column = 0;   // from 0
  std::uint32_t number = 0;  // the status, shown in hexadecimal
  std::wstring source;       // e.g. "Microsoft VBScript runtime error"
  std::wstring description;
  std::wstring lineText;  // the source line, when the engine has it
};

// One line "path(line, column) source: description (0x800A000D)", positions counted from 1,
// leaving out what is not known, and the source line indented below it when there is one.
std::wstring ScriptErrorMessage(const ScriptErrorFacts& facts);

// "0x" and eight upper-case hexadecimal digits.
std::wstring HexStatus(std::uint32_t status);

}  // namespace calvix::host
