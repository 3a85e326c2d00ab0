/*
 * Splits a path into root, key and value name purely by the position of its backslashes, copying
 * each piece unchanged. The text before the first backslash is looked up in a table of root names,
 * and a miss makes the result empty. ParseSearchStart deals with a bare root itself and passes
 * every other text to ParseRegistryPath.
 */
#include "registry/RegistryPath.h"

#include <array>
#include <utility>

namespace calvix::registry {

namespace {

// The array size must equal the number of rows: a spare entry would have an empty spelling and
// match an empty root name, as in "\Software\x".
constexpr std::array<std::pair<std::string_view, RegistryRoot>, 8> kRootNames{{
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKCR", RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKCU", RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKLM", RegistryRoot::LocalMachine},
    {"HKEY_USERS", RegistryRoot::Users},
    {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
}};

}  // namespace

std::optional<RegistryRoot> RootFromName(std::string_view name) {
  for (const auto& [spelling, root] : kRootNames)
    if (spelling == name) return root;
  return std::nullopt;
}

std::optional<RegistryPath> ParseRegistryPath(std::string_view text) {
  const bool keyForm = !text.empty() && text.back() == '\\';
  const std::string_view body = keyForm ? text.substr(0, text.size() - 1) : text;

  // For "HKLM\" the body is "HKLM", so no separator is left and the root alone is refused.
  const size_t firstSeparator = body.find('\\');
  if (firstSeparator == std::string_view::npos) return std::nullopt;
  const std::string_view rootName = body.substr(0, firstSeparator);
  const std::optional<RegistryRoot> root = RootFromName(rootName);
  if (!root) return std::nullopt;

  RegistryPath path;
  path.root = *root;
  path.form = keyForm ? RegistryPathForm::Key : RegistryPathForm::Value;
  path.rootName = rootName;
  path.pathText = body;
  if (keyForm) {
    path.keyPath = body.substr(firstSeparator + 1);
  } else {
    // In "HKLM\Bar" both separators are at 4, so the key path stays empty. Without the test below,
    // the length 4 - 4 - 1 would wrap around and "Bar" would become the key path too.
    const size_t lastSeparator = body.rfind('\\');
    if (lastSeparator > firstSeparator)
      path.keyPath = body.substr(firstSeparator + 1, lastSeparator - firstSeparator - 1);
    path.valueName = body.substr(lastSeparator + 1);
  }
  return path;
}

std::optional<RegistryPath> ParseSearchStart(std::string_view text) {
  if (text.empty() || text.back() != '\\') return ParseRegistryPath(text);
  const std::string_view rootName = text.substr(0, text.size() - 1);
  const std::optional<RegistryRoot> root = RootFromName(rootName);
  if (!root) return ParseRegistryPath(text);
  RegistryPath path;
  path.root = *root;
  path.form = RegistryPathForm::Key;
  path.rootName = rootName;
  path.pathText = rootName;
  return path;
}

}  // namespace calvix::registry
