// Temporary Wine prefixes holding a user hive in Wine's own format, and a recording stand-in for
// `wine`, for tests of the registry and of process start. No Wine is needed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace launcher::testing {

// A user hive as Wine 8 writes it, with room for the RAGE-MP key in between. The keys around it
// carry the line shapes Wine uses, so that a test can see them kept byte for byte.
inline constexpr std::string_view hiveHead = R"(WINE REGISTRY Version 2
;; All keys relative to REGISTRY\\User\\S-1-5-21-0-0-0-1000

#arch=win64

[Control Panel\\Desktop\\WindowMetrics] 1797431349
#time=1dd8d69d0600bc0
"CaptionFont"=hex:f5,ff,ff,ff,00,00,00,00,00,00,00,00,00,00,00,00,bc,02,00,00,\
  00,00,00,00,00,00,00,22,4d,00,53,00,20,00,53,00,68,00,65,00,6c,00,6c,00,20,\
  00,44,00,6c,00,67,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,\
  00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00
"CaptionHeight"="18"

[Control Panel\\International\\\xd83c\xdf0e\xd83c\xdf0f\xd83c\xdf0d] 1797431337
#time=1dd8d69c9463472

[Environment] 1797431337
#time=1dd8d69c945f958
"TEMP"=str(2):"%USERPROFILE%\\AppData\\Local\\Temp"
)";

inline constexpr std::string_view hiveTail = R"(
[Software\\Test-Key] 1797428383
#time=1dd8d62e870e34e
"cyr"="\x41f\x440\x438\x432\x435\x442, \x43c\x438\x440 \"q\" C:\\Games\\x"
"dw"=dword:12345678
"empty"=""
"empty0"=hex(1):
"exp"=str(2):"%TEMP%\\x"
"trail"="abc\0\0\0"
"nonul2"=hex(1):78,00,79,00,7a,00
"esc"="\x04161b\tq\n\xf600 \xd83d\xde00"
"multi"=str(7):"one\0two\0"
"qw"=hex(b):88,77,66,55,44,33,22,11
"bin"=hex:01,ff
@="default"
"na\"me\\=x"=dword:55667788

[Software\\Wine\\Debug] 1797431348
#time=1dd8d69cf707880
"RelayExclude"="ntdll.RtlEnterCriticalSection;kernel32.48"
)";

// The whole hive with `rageKey` (key header and lines, or nothing) in its place.
inline std::string hiveWith(std::string_view rageKey) {
    return std::string(hiveHead) + std::string(rageKey) + std::string(hiveTail);
}

// The RAGE-MP key (after its blank line) holding the one line `valueLine` (plus an unrelated value that must
// survive).
inline std::string rageKeyWith(std::string_view valueLine) {
    return "\n[Software\\\\RAGE-MP] 1797428383\n#time=1dd8d62e870e34e\n\"other\"=dword:00000007\n" +
           std::string(valueLine) + "\n";
}

// The hive without the RAGE-MP key, which must then be byte for byte what it was.
inline std::string withoutRageKey(const std::string& hiveText) {
    const std::size_t start = hiveText.find("\n[Software\\\\RAGE-MP]");
    if (start == std::string::npos) {
        return hiveText;
    }
    const std::size_t end = hiveText.find("\n[", start + 1);
    return hiveText.substr(0, start) + (end == std::string::npos ? "" : hiveText.substr(end));
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

inline void writeFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

// A fresh folder under the system's temporary directory, removed with its content.
class TempFolder {
public:
    explicit TempFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "tarvel-test-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A prefix folder with `user.reg`, under `base`.
class TempPrefix {
public:
    explicit TempPrefix(std::string_view hive,
                        const std::filesystem::path& base = std::filesystem::temp_directory_path())
        : m_root(base) {
        std::filesystem::create_directory(folder());
        writeFile(hivePath(), hive);
    }
    std::filesystem::path folder() const { return m_root.path() / "prefix"; }
    std::filesystem::path hivePath() const { return folder() / "user.reg"; }
    std::string hive() const { return readFile(hivePath()); }

private:
    TempFolder m_root;
};

// A `wine` first on PATH that appends what it was asked to do to a record file and exits with a
// chosen status. Restores PATH when destroyed.
class StandInWine {
public:
    explicit StandInWine(int exitStatus = 0) : m_oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
        const auto script = m_folder.path() / "wine";
        writeFile(script,
                  "#!/bin/sh\n{ printf 'cwd=%s\\n' \"$(pwd)\"; printf 'WINEPREFIX=%s\\n' \"$WINEPREFIX\";"
                  " printf 'LC_ALL=%s\\n' \"$LC_ALL\"; for a in \"$@\"; do printf 'arg=%s\\n' \"$a\"; done;"
                  " echo end; } >> '" +
                      record().string() + "'\nexit " + std::to_string(exitStatus) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("PATH", (m_folder.path().string() + ":" + m_oldPath).c_str(), 1);
    }
    StandInWine(const StandInWine&) = delete;
    StandInWine& operator=(const StandInWine&) = delete;
    ~StandInWine() { ::setenv("PATH", m_oldPath.c_str(), 1); }

    std::filesystem::path record() const { return m_folder.path() / "record"; }

    // One entry per run: its lines ("cwd=...", "WINEPREFIX=...", "LC_ALL=...", "arg=...").
    std::vector<std::vector<std::string>> runs() const {
        std::vector<std::vector<std::string>> runs;
        std::istringstream in(readFile(record()));
        std::vector<std::string> current;
        for (std::string line; std::getline(in, line);) {
            if (line == "end") {
                runs.push_back(std::move(current));
                current.clear();
            } else {
                current.push_back(line);
            }
        }
        return runs;
    }

    // The arguments of each run.
    std::vector<std::vector<std::string>> arguments() const {
        std::vector<std::vector<std::string>> result;
        for (const auto& run : runs()) {
            std::vector<std::string> arguments;
            for (const auto& line : run) {
                if (line.starts_with("arg=")) {
                    arguments.push_back(line.substr(4));
                }
            }
            result.push_back(std::move(arguments));
        }
        return result;
    }

private:
    TempFolder m_folder;
    std::string m_oldPath;
};

} // namespace launcher::testing
