#pragma once
// calvixhost's command line, read the way cscript.exe reads its own: every argument that starts
// with "//" is an option of the host, wherever it stands; the first other argument names the
// script and the rest are the script's. Portable: no Windows headers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace calvix::host {

struct HostCommandLine {
  bool logo = false;              // //logo (the default is //nologo: Wine's cscript prints no banner either)
  bool batch = false;             // //B: script errors are not shown (the exit code still tells)
  unsigned timeLimitSeconds = 0;  // //T:nn, 0 for none
  std::wstring script;
  std::vector<std::wstring> arguments;
};

// The longest script-time limit //T accepts, as cscript.exe does (32767 seconds).
inline constexpr unsigned kMaxTimeLimitSeconds = 32767;

// The command line without the program name. An unknown or malformed option, or no script,
// gives nullopt with what is wrong in error.
std::optional<HostCommandLine> ParseHostCommandLine(const std::vector<std::wstring>& arguments, std::wstring& error);

// A script argument as WScript.Arguments.Named sees it: "/name:value" or "/name" (no value).
struct NamedArgument {
  std::wstring name;
  std::optional<std::wstring> value;
};
// nullopt for an argument that is not named (it goes to WScript.Arguments.Unnamed).
std::optional<NamedArgument> NamedArgumentOf(std::wstring_view argument);

}  // namespace calvix::host
