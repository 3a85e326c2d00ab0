/*
 * Looks up a folder name in one constant array and hands back the row that tells the caller how to
 * find that folder; nothing here asks the system for a path. The lookup goes through the array
 * from the top and compares names after folding ASCII letters. The count and the indexed accessor
 * read the same array, so a loop over them meets the rows a lookup can find.
 */
#include "files/FolderTable.h"

#include <iterator>

namespace calvix::files {

namespace {
// Rows may stand in any order, as the search is linear, but of two rows with the same name only
// the first would be found.
constexpr SpecialFolder kFolders[] = {
    {"ADMINTOOLS", FolderSource::Shell, 0x30},
    {"ALTSTARTUP", FolderSource::Shell, 0x1D},
    {"APPDATA", FolderSource::Shell, 0x1A},
    {"BITBUCKET", FolderSource::Shell, 0x0A},
    {"COMMON_ADMINTOOLS", FolderSource::Shell, 0x2F},
    {"COMMON_ALTSTARTUP", FolderSource::Shell, 0x1E},
    {"COMMON_APPDATA", FolderSource::Shell, 0x23},
    {"COMMON_DESKTOPDIRECTORY", FolderSource::Shell, 0x19},
    {"COMMON_DOCUMENTS", FolderSource::Shell, 0x2E},
    {"COMMON_FAVORITES", FolderSource::Shell, 0x1F},
    {"COMMON_PROGRAMS", FolderSource::Shell, 0x17},
    {"COMMON_STARTMENU", FolderSource::Shell, 0x16},
    {"COMMON_STARTUP", FolderSource::Shell, 0x18},
    {"COMMON_TEMPLATES", FolderSource::Shell, 0x2D},
    {"CONTROLS", FolderSource::Shell, 3},
    {"COOKIES", FolderSource::Shell, 0x21},
    // The shell's desktop is a virtual folder with no path; scripts asking for it want the
    // folder that holds the user's desktop files.
    {"DESKTOP", FolderSource::Shell, 0x10},
    {"DESKTOPDIRECTORY", FolderSource::Shell, 0x10},
    {"DRIVES", FolderSource::Shell, 0x11},
    {"FAVORITES", FolderSource::Shell, 6},
    {"FONTS", FolderSource::Shell, 0x14},
    {"HISTORY", FolderSource::Shell, 0x22},
    {"INTERNET", FolderSource::Shell, 1},
    {"INTERNET_CACHE", FolderSource::Shell, 0x20},
    {"LOCAL_APPDATA", FolderSource::Shell, 0x1C},
    {"MYMUSIC", FolderSource::Shell, 0x0D},
    {"MYPICTURES", FolderSource::Shell, 0x27},
    {"NETHOOD", FolderSource::Shell, 0x13},
    {"NETWORK", FolderSource::Shell, 0x12},
    {"PERSONAL", FolderSource::Shell, 5},
    {"PRINTERS", FolderSource::Shell, 4},
    {"PRINTHOOD", FolderSource::Shell, 0x1B},
    {"PROFILE", FolderSource::Shell, 0x28},
    {"PROGRAM_FILES", FolderSource::ProgramFiles, 0x26},
    {"PROGRAM_FILESX86", FolderSource::Shell, 0x2A},
    {"PROGRAM_FILES_COMMON", FolderSource::ProgramFilesCommon, 0x2B},
    {"PROGRAM_FILES_COMMONX86", FolderSource::Shell, 0x2C},
    {"PROGRAMS", FolderSource::Shell, 2},
    {"RECENT", FolderSource::Shell, 8},
    {"SENDTO", FolderSource::Shell, 9},
    {"STARTMENU", FolderSource::Shell, 0x0B},
    {"STARTUP", FolderSource::Shell, 7},
    {"SYSTEM", FolderSource::SystemDirectory, 0},
    {"SYSTEMX86", FolderSource::SystemWow64Directory, 0},
    {"TEMPLATES", FolderSource::Shell, 0x15},
    {"WINDOWS", FolderSource::WindowsDirectory, 0},
    {"TEMP", FolderSource::TempPath, 0},
};

// Independent of the locale: 'a' (97) becomes 65, and bytes outside a to z pass unchanged.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameName(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below and tell TEMP from TEMPLATES.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}
}  // namespace

// The pointer leads into the constant array, so it stays valid for the whole run and is not the
// caller's to free.
const SpecialFolder* FindSpecialFolder(std::string_view name) {
  for (const SpecialFolder& folder : kFolders)
    if (SameName(folder.name, name)) return &folder;
  return nullptr;
}

std::size_t SpecialFolderCount() { return std::size(kFolders); }
// The index must be below SpecialFolderCount().
const SpecialFolder& SpecialFolderAt(std::size_t index) { return kFolders[index]; }

}  // namespace calvix::files
