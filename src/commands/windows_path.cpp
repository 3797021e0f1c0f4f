#include "commands/windows_path.hpp"

namespace launcher::commands {
namespace {

bool isSeparator(char16_t unit) {
    return unit == u'\\' || unit == u'/';
}

bool isBareDrive(std::u16string_view path) {
    return path.size() == 2 && path[1] == u':' &&
           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

// "C:" in front of the path, when there is one.
std::size_t driveLength(std::u16string_view path) {
    return path.size() >= 2 && isBareDrive(path.substr(0, 2)) ? 2 : 0;
}

} // namespace

std::u16string joinWindowsPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    if (!folder.empty() && !isSeparator(folder.back()) && !isBareDrive(folder)) {
        path += u'\\';
    }
    path += name;
    return path;
}

std::u16string windowsParentFolder(std::u16string_view path) {
    const std::size_t drive = driveLength(path);
    std::size_t end = path.size();
    while (end > drive && !isSeparator(path[end - 1])) {
        --end; // the last component
    }
    while (end > drive && isSeparator(path[end - 1])) {
        --end; // the separators in front of it
    }
    if (end == drive && drive < path.size() && isSeparator(path[drive])) {
        ++end; // a root keeps its separator
    }
    return std::u16string(path.substr(0, end));
}

} // namespace launcher::commands
