#pragma once
// The text calvixhost prints for a script error the engine reports. Portable.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/ScriptFile.h"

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

// The script runtime's own numbers: 0x800A0000 and the language's error number.
inline constexpr std::uint32_t kScriptRuntimeFacility = 0x800A0000u;

struct StandardScriptError {
  std::wstring_view source;  // "Microsoft VBScript runtime error" and the like
  std::wstring_view description;
};

// The engine's standard texts for one of the language's error numbers (0x800Annnn), or for an
// automation status that stands for one (DISP_E_DIVBYZERO for 11), as cscript.exe shows an
// error the engine describes; nullopt for any other status or a number the language does not
// define.
std::optional<StandardScriptError> StandardScriptErrorOf(ScriptLanguage language, std::uint32_t status);

// Fills what the engine left out (the description, and the source with it when that is
// missing too) from the standard texts of the error's number.
void FillStandardTexts(ScriptLanguage language, ScriptErrorFacts& facts);

// "0x" and eight upper-case hexadecimal digits.
std::wstring HexStatus(std::uint32_t status);

}  // namespace calvix::host
