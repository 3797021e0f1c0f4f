// `connect` on Wine's real registry and shell. The command's key is fixed, so every test clears
// HKCU\Software\RAGE-MP before and after it; the client's updater is the recording stand-in.
#include "commands/connect.hpp"
#include "support/win32/test_folder.hpp"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <windows.h>

namespace launcher::commands {
namespace {

using platform::Registry;
using platform::RegistryKey;
using test::TestFolder;

// The path is relative to HKEY_CURRENT_USER. The fixture clears, fills and reads this key with
// plain Win32 calls, so the expectations do not depend on the Registry class that connect itself
// goes through.
constexpr const wchar_t* settingsKey = L"Software\\RAGE-MP";

// The real registry, counting the openings and the keys that are open, so that a test sees one
// opening per connect and every key closed.
class CountingRegistry final : public Registry {
public:
    std::expected<RegistryKey, platform::RegistryError> createKey(std::u16string_view subKey,
                                                                  std::uint32_t access) override {
        // Counted before the call, so a refused opening counts too: connectNow expects exactly one
        // opening even in the test whose key denies access.
        ++openings;
        auto key = m_system->createKey(subKey, access);
        // A failed createKey hands out no key, so there is nothing to close and the balance has to
        // stay as it was.
        if (key) {
            ++openKeys;
        }
        return key;
    }
    std::expected<platform::RegistryValueInfo, platform::RegistryError>
    queryValueInfo(RegistryKey key, std::u16string_view name) override {
        return m_system->queryValueInfo(key, name);
    }
    std::expected<platform::RegistryValueInfo, platform::RegistryError>
    queryValue(RegistryKey key, std::u16string_view name, std::span<std::byte> buffer) override {
        return m_system->queryValue(key, name, buffer);
    }
    std::expected<void, platform::RegistryError> setStringValue(RegistryKey key, std::u16string_view name,
                                                                std::u16string_view text) override {
        return m_system->setStringValue(key, name, text);
    }
    void closeKey(RegistryKey key) override {
        // A key that is leaked leaves the counter at 1 and one closed twice takes it to -1;
        // connectNow's comparison with 0 catches both.
        --openKeys;
        m_system->closeKey(key);
    }

    int openings = 0;
    int openKeys = 0;

private:
    std::unique_ptr<Registry> m_system = platform::makeSystemRegistry();
};

// The real shell start, counting the requests.
class CountingStarter final : public platform::ProcessStarter {
public:
    std::expected<void, platform::StartError>
    shellExecute(const platform::ShellExecuteRequest& request) override {
        // Counted before the shell answers, so a start that fails still shows as one request, as
        // the test with the missing updater expects.
        ++starts;
        return m_system->shellExecute(request);
    }

    int starts = 0;

private:
    std::unique_ptr<platform::ProcessStarter> m_system = platform::makeSystemProcessStarter();
};

// A registry value as type and raw bytes. Equality covers both, so a missing terminator or a
// different type with the same bytes makes two values unequal.
struct RawValue {
    DWORD type;
    std::vector<BYTE> data;
    bool operator==(const RawValue&) const = default;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// RawValue; without it a failed comparison would not show type and bytes in this form.
void PrintTo(const RawValue& value, std::ostream* out) {
    *out << "type " << value.type << ", bytes " << ::testing::PrintToString(value.data);
}

// Builds REG_SZ data by hand, low byte first, without using the code under test. For example u"7"
// gives 37 00 00 00 in hex, and 37 00 when withNul is false.
RawValue text(std::u16string_view value, bool withNul = true) {
    RawValue raw{REG_SZ, {}};
    for (const char16_t unit : value) {
        raw.data.push_back(static_cast<BYTE>(unit & 0xFF));
        raw.data.push_back(static_cast<BYTE>(unit >> 8));
    }
    // The terminator is one UTF-16 unit, hence two zero bytes. An empty text therefore yields {0,
    // 0} and not an empty vector.
    if (withNul) {
        raw.data.insert(raw.data.end(), {0, 0});
    }
    return raw;
}

RawValue folderText(const std::filesystem::path& folder) {
    return text(folder.u16string());
}

class ConnectOnWindows : public ::testing::Test {
protected:
    // Clearing before the test as well covers a run that was broken off before its TearDown. The
    // result is ignored because a key that does not exist is a normal state here.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey); }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey); }

    // RegSetKeyValueW creates the key when it is missing, so tests can call this straight after
    // SetUp. The return type must stay void for ASSERT_EQ to compile.
    static void setValue(const wchar_t* name, const RawValue& value) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, settingsKey, name, value.type, value.data.data(),
                                  static_cast<DWORD>(value.data.size())),
                  ERROR_SUCCESS);
    }

    // Every value of the key by name; nullopt when the key does not exist.
    static std::optional<std::map<std::wstring, RawValue>> settings() {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        std::map<std::wstring, RawValue> values;
        // Indices count up from 0 until RegEnumValueW reports anything but success, normally that
        // no value is left. Values used in these tests must fit the buffers: 255 characters for a
        // name, 1024 bytes for the data.
        for (DWORD index = 0;; ++index) {
            wchar_t name[256];
            // The call overwrites nameLength and size with the lengths it found, so both have to
            // be set back to the full buffer size on each pass.
            DWORD nameLength = 256;
            DWORD type = 0;
            BYTE data[1024];
            DWORD size = sizeof(data);
            if (RegEnumValueW(key, index, name, &nameLength, nullptr, &type, data, &size) != ERROR_SUCCESS) {
                break;
            }
            values[std::wstring(name, nameLength)] = RawValue{type, std::vector<BYTE>(data, data + size)};
        }
        RegCloseKey(key);
        return values;
    }

    // A folder holding the stand-in updater.
    std::filesystem::path clientFolder(const std::filesystem::path& name) const {
        const auto folder = m_root.path() / name;
        std::filesystem::create_directories(folder);
        // copy_file throws when the target already exists, so a test has to use a new folder name
        // for each call.
        std::filesystem::copy_file(test::recordingProgram(), folder / "updater.exe");
        return folder;
    }

    std::expected<void, std::string> connectNow(std::string_view ip, std::optional<std::uint16_t> port) {
        // The registry object lives as long as the test, which may connect several times, so only
        // the difference counts.
        const int openings = m_registry.openings;
        auto result = connect(ip, port, m_registry, m_starter);
        // The read of rage_path and the writes share one opening of the key.
        EXPECT_EQ(m_registry.openings - openings, 1);
        // Checked for failed connects as well: the error paths must close the key they opened.
        EXPECT_EQ(m_registry.openKeys, 0);
        return result;
    }

    TestFolder m_root;
    CountingRegistry m_registry;
    CountingStarter m_starter;
};

TEST_F(ConnectOnWindows, WritesTheThreeValuesAndStartsTheUpdaterInItsFolder) {
    struct Case {
        std::string ip;
        std::optional<std::uint16_t> port;
        std::u16string ipText;
        std::u16string portText;
    };
    const std::vector<Case> cases = {
        {"cr.tarvel.example", std::nullopt, u"cr.tarvel.example", u"22005"},
        {"10.0.0.1", 0, u"10.0.0.1", u"0"},
        {"10.0.0.1:22006", 65535, u"10.0.0.1:22006", u"65535"},
        {"", std::nullopt, u"", u"22005"},
        {" сервер.рф \"q\" \\ ", 7, u" сервер.рф \"q\" \\ ", u"7"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.ip);
        // A folder per case keeps the recording of one start from being taken for that of the
        // next.
        const auto folder = clientFolder(L"Игры " + std::to_wstring(i));
        setValue(L"rage_path", folderText(folder));

        ASSERT_EQ(connectNow(c.ip, c.port), (std::expected<void, std::string>()));

        // The whole map is compared, so an additional value or a changed rage_path would fail as
        // well.
        EXPECT_EQ(settings(), (std::map<std::wstring, RawValue>{{L"launch2.ip", text(c.ipText)},
                                                                {L"launch2.params", text(u"Tarvel Launcher")},
                                                                {L"launch2.port", text(c.portText)},
                                                                {L"rage_path", folderText(folder)}}));
        const auto recording = test::awaitRecording(folder / "updater.exe");
        ASSERT_TRUE(recording.has_value());
        EXPECT_EQ(recording->tail, "");
        EXPECT_EQ(recording->cwd, test::utf8(folder));
        EXPECT_EQ(recording->show, "1");
    }
    // One start for each of the five cases, since the starter is shared by the loop.
    EXPECT_EQ(m_starter.starts, 5);
}

TEST_F(ConnectOnWindows, TheUpdaterPathFollowsRagePathAsStored) {
    const auto folder = clientFolder(L"RAGE MP");
    // A REG_EXPAND_SZ value is passed on as stored. (The shell itself expands variables it knows,
    // so the reference names one that is not set.)
    const auto literal = clientFolder(L"RAGE MP\\%TARVEL_NOT_SET%");
    // Two NULs here and the one that text() appends make three at the end of the stored value.
    std::u16string withNuls = folder.u16string();
    withNuls.append(2, u'\0');
    // The first four rows store the same folder in different ways: plain, with a trailing
    // backslash, with extra NULs and without a terminator. The last one puts string bytes under
    // REG_EXPAND_SZ.
    const std::vector<std::pair<RawValue, std::filesystem::path>> cases = {
        {folderText(folder), folder},
        {text(folder.u16string() + u"\\"), folder},
        {text(withNuls), folder},
        {text(folder.u16string(), false), folder},
        {RawValue{REG_EXPAND_SZ, folderText(literal).data}, literal},
    };
    for (const auto& [ragePath, expected] : cases) {
        SCOPED_TRACE(expected.string());
        // Four cases share one folder, so an old recording has to go first, or awaitRecording
        // could be satisfied by the previous start.
        ASSERT_TRUE(test::removeRecording(expected / "updater.exe"));
        setValue(L"rage_path", ragePath);
        ASSERT_EQ(connectNow("host", 1), (std::expected<void, std::string>()));
        const auto recording = test::awaitRecording(expected / "updater.exe");
        ASSERT_TRUE(recording.has_value());
        EXPECT_EQ(recording->cwd, test::utf8(expected));
    }
}

TEST_F(ConnectOnWindows, AnEmptyRagePathStartsTheBareNameFromTheWorkingFolder) {
    const auto folder = clientFolder(L"текущая");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setValue(L"rage_path", text(u""));
    const auto result = connectNow("host", std::nullopt);
    // The working folder belongs to the whole process. It is put back before the first ASSERT,
    // which could otherwise leave the test and let later ones run inside this folder.
    std::filesystem::current_path(previous);

    ASSERT_EQ(result, (std::expected<void, std::string>()));
    const auto recording = test::awaitRecording(folder / "updater.exe");
    ASSERT_TRUE(recording.has_value());
    EXPECT_EQ(recording->cwd, test::utf8(folder));
}

TEST_F(ConnectOnWindows, AnUnreadableRagePathWritesNothingAndStartsNothing) {
    const auto folder = clientFolder(L"RAGE MP");
    // The REG_BINARY row carries the bytes of a valid path, so its type alone must cause the
    // refusal. In the fifth row the bytes 00 D8 form the unit 0xD800.
    const std::vector<std::pair<const wchar_t*, RawValue>> cases = {
        {L"not_rage_path", folderText(folder)},
        {L"rage_path", RawValue{REG_DWORD, {1, 0, 0, 0}}},
        {L"rage_path", RawValue{REG_BINARY, folderText(folder).data}},
        {L"rage_path", RawValue{REG_MULTI_SZ, text(folder.u16string() + u'\0').data}},
        {L"rage_path", RawValue{REG_SZ, {'C', 0, ':', 0, 0x00, 0xD8}}}, // an unpaired surrogate
        {L"rage_path", RawValue{REG_SZ, {'C', 0, ':'}}},                // half a unit
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(testing::PrintToString(value.data));
        // Each case starts from a key that holds just its own value; a rage_path left from an
        // earlier row would blur which one was refused.
        RegDeleteTreeW(HKEY_CURRENT_USER, settingsKey);
        setValue(name, value);
        const auto before = settings();
        EXPECT_EQ(connectNow("host", 1), std::unexpected(std::string(connectPathError)));
        EXPECT_EQ(settings(), before);
    }
    EXPECT_EQ(m_starter.starts, 0);
}

TEST_F(ConnectOnWindows, AMissingKeyIsCreatedEmptyAndStays) {
    EXPECT_EQ(connectNow("host", 1), std::unexpected(std::string(connectPathError)));
    // Opening goes through createKey, so the key exists afterwards without values: an empty map,
    // where settings() would give nullopt for a key that is absent.
    EXPECT_EQ(settings(), (std::map<std::wstring, RawValue>{}));
    EXPECT_EQ(m_starter.starts, 0);
}

TEST_F(ConnectOnWindows, AKeyThatRefusesAccessFailsTheFirstStep) {
    // A valid path and an existing updater leave the denied access as the sole reason for the
    // error.
    setValue(L"rage_path", folderText(clientFolder(L"RAGE MP")));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, settingsKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    SECURITY_DESCRIPTOR descriptor;
    ACL emptyAcl;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    InitializeAcl(&emptyAcl, sizeof(emptyAcl), ACL_REVISION);
    // A DACL that is present but has no entries grants access to nobody. Passing a null ACL
    // instead would grant it to everyone.
    SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyAcl, FALSE);
    ASSERT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, &descriptor), ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_EQ(connectNow("host", 1), std::unexpected(std::string(connectPathError)));
    EXPECT_EQ(m_starter.starts, 0);
    // The result is checked here because TearDown ignores its own, and a locked key left behind
    // would disturb the tests that follow.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, settingsKey), ERROR_SUCCESS);
}

TEST_F(ConnectOnWindows, AMissingUpdaterIsReportedAndTheValuesStay) {
    // The folder is only named and never created, so the path is readable but the start fails. The
    // values are written before the start and are not rolled back.
    const auto folder = m_root.path() / L"нет клиента";
    setValue(L"rage_path", folderText(folder));
    EXPECT_EQ(connectNow("host", 1), std::unexpected(std::string(connectStartError)));
    EXPECT_EQ(settings()->at(L"launch2.ip"), text(u"host"));
    EXPECT_EQ(m_starter.starts, 1);
}

TEST_F(ConnectOnWindows, ASecondCallOverwritesAndStartsAgain) {
    const auto folder = clientFolder(L"RAGE MP");
    setValue(L"rage_path", folderText(folder));
    ASSERT_EQ(connectNow("first.example", 1), (std::expected<void, std::string>()));
    ASSERT_TRUE(test::awaitRecording(folder / "updater.exe").has_value());
    // With the first recording removed, the next awaitRecording can succeed only through the
    // second start.
    ASSERT_TRUE(test::removeRecording(folder / "updater.exe"));
    ASSERT_EQ(connectNow("second.example", std::nullopt), (std::expected<void, std::string>()));
    ASSERT_TRUE(test::awaitRecording(folder / "updater.exe").has_value());
    EXPECT_EQ(settings()->at(L"launch2.ip"), text(u"second.example"));
    // Leaving out the port writes the default over the earlier 1; the old value is not kept.
    EXPECT_EQ(settings()->at(L"launch2.port"), text(u"22005"));
    EXPECT_EQ(m_starter.starts, 2);
}

} // namespace
} // namespace launcher::commands
