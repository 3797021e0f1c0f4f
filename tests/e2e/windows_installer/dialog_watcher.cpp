// Watches the desktop's top-level windows for a test and presses buttons in them on request, as a
// player would, so that a test sees exactly what a program showed and answers it on the real path.
//
//   dialog_watcher.exe LOG_FILE
//
// Every window that becomes visible after the start is written to LOG_FILE as one JSON line when first seen:
//   {"event":"shown","window":N,"class":"#32770","title":"...","program":"C:\\...\\x.exe",
//    "controls":[{"class":"Static","id":65535,"text":"..."}, ...]}
// (the controls are all of its descendants), and {"event":"closed","window":N} once it is gone.
// Standard input takes commands, one a line: "press N ID" clicks the button of control id ID in
// window N. The watcher ends when its standard input ends.
#include "support/win32/utf8_text.hpp"

#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using launcher::test::utf8;

std::string jsonString(const std::wstring& text) {
    std::string out = "\"";
    for (const char c : utf8(text)) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + '"';
}

std::wstring windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring className(HWND window) {
    wchar_t name[256];
    return std::wstring(name, static_cast<std::size_t>(GetClassNameW(window, name, 256)));
}

std::wstring programOf(HWND window) {
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr) {
        return {};
    }
    wchar_t path[MAX_PATH * 2];
    DWORD length = MAX_PATH * 2;
    const bool found = QueryFullProcessImageNameW(process, 0, path, &length) != 0;
    CloseHandle(process);
    return found ? std::wstring(path, length) : std::wstring();
}

BOOL CALLBACK addControl(HWND control, LPARAM into) {
    auto& controls = *reinterpret_cast<std::string*>(into);
    controls += controls.empty() ? "" : ",";
    controls += "{\"class\":" + jsonString(className(control)) +
                ",\"id\":" + std::to_string(GetDlgCtrlID(control)) +
                ",\"text\":" + jsonString(windowText(control)) + "}";
    return TRUE;
}

std::string shownLine(HWND window) {
    std::string controls;
    EnumChildWindows(window, addControl, reinterpret_cast<LPARAM>(&controls));
    return "{\"event\":\"shown\",\"window\":" + std::to_string(reinterpret_cast<std::uintptr_t>(window)) +
           ",\"class\":" + jsonString(className(window)) + ",\"title\":" + jsonString(windowText(window)) +
           ",\"program\":" + jsonString(programOf(window)) + ",\"controls\":[" + controls + "]}";
}

BOOL CALLBACK addVisible(HWND window, LPARAM into) {
    if (IsWindowVisible(window)) {
        reinterpret_cast<std::set<HWND>*>(into)->insert(window);
    }
    return TRUE;
}

// Clicks as the button itself tells its dialog: a command with the button's id.
void press(HWND window, int id) {
    if (const HWND button = GetDlgItem(window, id)) {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: dialog_watcher.exe LOG_FILE\n", stderr);
        return 2;
    }
    // The windows already there are not the test's; the log appears once they are known.
    std::set<HWND> seen;
    EnumWindows(addVisible, reinterpret_cast<LPARAM>(&seen));
    FILE* log = _wfopen(argv[1], L"wb");
    if (log == nullptr) {
        return 1;
    }
    std::mutex commandsLock;
    std::vector<std::string> commands;
    std::atomic<bool> inputEnded = false;
    std::thread reader([&] {
        for (std::string line; std::getline(std::cin, line);) {
            const std::lock_guard lock(commandsLock);
            commands.push_back(line);
        }
        inputEnded = true;
    });

    while (!inputEnded) {
        std::set<HWND> visible;
        EnumWindows(addVisible, reinterpret_cast<LPARAM>(&visible));
        for (const HWND window : visible) {
            if (seen.insert(window).second) {
                std::fprintf(log, "%s\n", shownLine(window).c_str());
            }
        }
        for (auto it = seen.begin(); it != seen.end();) {
            if (visible.contains(*it)) {
                ++it;
                continue;
            }
            std::fprintf(log, "{\"event\":\"closed\",\"window\":%llu}\n",
                         static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(*it)));
            it = seen.erase(it);
        }
        std::fflush(log);
        std::vector<std::string> pending;
        {
            const std::lock_guard lock(commandsLock);
            pending.swap(commands);
        }
        for (const std::string& command : pending) {
            std::istringstream words(command);
            std::string verb;
            unsigned long long window = 0;
            int id = 0;
            if (words >> verb >> window >> id && verb == "press") {
                press(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), id);
            }
        }
        Sleep(50);
    }
    reader.join();
    std::fclose(log);
    return 0;
}
