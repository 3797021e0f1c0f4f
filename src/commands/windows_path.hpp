// Windows path rules for joining a folder and a file name and for taking a path's folder.
#pragma once

#include <string>
#include <string_view>

namespace launcher::commands {

// `folder` and `name` joined by a backslash, unless `folder` is empty, already ends with "\" or
// "/", or is a bare drive ("C:"), when they are simply put together.
std::u16string joinWindowsPath(std::u16string_view folder, std::u16string_view name);

// The path without its last component and the separators in front of it. A root keeps its
// separator ("C:\x" gives "C:\", "\x" gives "\"), a drive-relative name keeps its drive ("C:x"
// gives "C:"), and a bare file name gives the empty text.
std::u16string windowsParentFolder(std::u16string_view path);

} // namespace launcher::commands
