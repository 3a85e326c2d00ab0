#pragma once
// What calvixhost reads from a script's path and bytes before any engine is involved.
// Portable: no Windows headers.
#include <cstddef>
#include <optional>
#include <string_view>

namespace calvix::host {

enum class ScriptLanguage { VBScript, JScript };

// By the file's extension, in any case: .vbs is VBScript, .js is JScript.
std::optional<ScriptLanguage> LanguageOfScript(std::wstring_view path);

// The ProgID of the platform's engine for the language.
const wchar_t* EngineProgId(ScriptLanguage language);

// The part of path after its last '\', '/' or drive colon.
std::wstring_view ScriptFileName(std::wstring_view path);

// The folder part of a full path, without its trailing '\' (but "C:\" for a file at the root
// of a drive, since "C:" alone names the drive's current folder).
std::wstring_view ScriptFolderName(std::wstring_view path);

// How a script file's bytes are to be read: a byte-order mark says UTF-16 (little-endian)
// or UTF-8; without one the text is in the ANSI code page, as Windows script hosts read it.
enum class ScriptEncoding { Ansi, Utf8, Utf16 };
struct ScriptTextLayout {
  ScriptEncoding encoding = ScriptEncoding::Ansi;
  std::size_t textOffset = 0;  // the length of the byte-order mark
};
ScriptTextLayout LayoutOfScriptText(std::string_view bytes);

}  // namespace calvix::host
