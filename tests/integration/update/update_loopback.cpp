/*
 * Builds the inputs of an update test and collects what came of them. A package builder's bytes go
 * to SigningKey::sign, the signature goes into manifest, and bytesRoute wraps the package for the
 * test server. useServer then passes the server's address and CA file through environment
 * variables, so it has to run before the HTTP client under test is created. makeUpdater joins the
 * settings and the identity into a SelfUpdater, while RecordingStarter turns start requests into
 * text that a Recorder can gather across threads.
 */
#include "update_loopback.hpp"

#include "encoding/utf16.hpp"
#include "encoding/utf8.hpp"
#include "support/environment.hpp"
#include "support/free_port.hpp"
#include "update/updater_settings.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <sodium.h>
#include <stdexcept>

namespace launcher::update::testing {

namespace {

std::string base64(std::string_view bytes) {
    // The encoded length counts a terminating NUL, which the resize below drops: 3 bytes give a
    // length of 5 and a string of 4 characters.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);
    return out;
}

} // namespace

SigningKey::SigningKey(std::string_view name) : m_name(name), m_publicKey(test::minisignPublicKey(name)) {}

std::string SigningKey::sign(const Bytes& package, SignatureForm form,
                             std::string_view trustedComment) const {
    return test::minisignSignature(m_name, package, form, trustedComment);
}

std::string alteredSignature(const std::string& signature) {
    // Base64 decodes to fewer bytes than it has characters, so the signature's own size is room
    // enough. The resize to the decoded length matters, or the unused zeros would be encoded
    // again.
    std::string text(signature.size(), '\0');
    std::size_t length = 0;
    sodium_base642bin(reinterpret_cast<unsigned char*>(text.data()), text.size(), signature.c_str(),
                      signature.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL);
    text.resize(length);
    // The middle of the second line lies in the Ed25519 signature bytes.
    const std::size_t lineStart = text.find('\n') + 1;
    // The line encodes 2 algorithm bytes, 8 key id bytes and 64 signature bytes. Character 50
    // holds bits 300 to 305, in bytes 37 and 38, so the key id stays intact and the check fails on
    // the signature, not on a different key.
    char& changed = text[lineStart + 50];
    changed = changed == 'A' ? 'B' : 'A';
    return base64(text);
}

// The key is made on the first call and shared for the rest of the process, so signatures and the
// default public key in updaterSettings match.
const SigningKey& trustedKey() {
    static const SigningKey key("trusted");
    return key;
}

const SigningKey& otherKey() {
    static const SigningKey key("other");
    return key;
}

void useServer(const test::TestServer& server, const std::vector<std::string>& extra) {
    std::string joined = server.connectTo();
    for (const std::string& entry : extra) {
        joined += "," + entry;
    }
    test::setEnvironmentVariable("LAUNCHER_TEST_CONNECT_TO", joined);
    test::setEnvironmentVariable("LAUNCHER_TEST_CA_FILE",
                                 encoding::pathToUtf8(test::testCertificates().caFile));
}

std::string refusedConnectTo(unsigned urlPort) {
    return "launcher.tarvel.invalid:" + std::to_string(urlPort) +
           ":127.0.0.1:" + std::to_string(test::unusedLoopbackPort());
}

nlohmann::json updaterSettings(const std::vector<std::string>& endpoints, const std::string& pubkey) {
    // The inner double braces make "windows" an object; with single braces it would become an
    // array of two strings.
    return {{"endpoints", endpoints}, {"pubkey", pubkey}, {"windows", {{"installMode", "passive"}}}};
}

ApplicationIdentity launcherIdentity(std::vector<std::string> arguments, std::function<void()> beforeExit) {
    return {"Tarvel-Launcher",
            "1.0.1",
            std::move(arguments),
            std::filesystem::path("/opt/tarvel/tarvel-launcher"),
            std::move(beforeExit),
            BundleType::Nsis,
            "windows",
            "x86_64"};
}

// Either error becomes an exception carrying its message, so a test with unusable settings stops
// here.
SelfUpdater makeUpdater(const nlohmann::json& settings, ApplicationIdentity identity) {
    auto parsed = parseUpdaterSettings(settings);
    if (!parsed) {
        throw std::runtime_error(parsed.error().message);
    }
    auto updater = makeSelfUpdater(*parsed, std::move(identity));
    if (!updater) {
        throw std::runtime_error(updater.error().message);
    }
    return std::move(*updater);
}

// Nothing is checked, so a test may pass a signature that is not one.
nlohmann::json manifest(std::string_view version, std::string_view url, std::string_view signature) {
    return {{"version", version},
            {"notes", "fixes"},
            {"pub_date", "2024-05-01T10:00:00Z"},
            {"url", url},
            {"signature", signature}};
}

// The body travels as Base64 because package bytes are rarely valid UTF-8, which JSON text
// requires.
nlohmann::json bytesRoute(std::string_view path, const Bytes& body) {
    return {
        {"path", path},
        {"bodyBase64", base64(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()))}};
}

// Gives the same 70002 bytes on each call. The largest product, 69999 * 7919 = 554322081, fits a
// 32-bit int; i = 1 gives 7919 >> 3 = 989, stored as 221.
Bytes nsisPackage() {
    Bytes package{'M', 'Z'};
    for (int i = 0; i < 70000; ++i) {
        package.push_back(static_cast<std::uint8_t>((i * 7919) >> 3));
    }
    return package;
}

// The size must be at least 2, since the first two bytes are overwritten after the fill.
Bytes randomPackage(std::size_t size, std::uint32_t seed) {
    Bytes package(size);
    std::uint32_t state = seed;
    for (auto& byte : package) {
        // Unsigned arithmetic wraps modulo 2^32 by definition, so a seed gives the same package on
        // every system. The top byte is taken because the low bits of such a generator repeat
        // after short periods.
        state = state * 1664525U + 1013904223U;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    package[0] = 'M';
    package[1] = 'Z';
    return package;
}

Bytes msiPackage() {
    Bytes package{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    package.resize(4096, 0x42);
    return package;
}

Bytes zipPackage(const std::vector<ZipEntry>& entries) {
    // The writer keeps a pointer into this buffer, so it must not be resized before the close. The
    // whole archive has to fit in its 1048576 bytes.
    Bytes zip(1 << 20);
    size_t used = 0;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_open_memory(writer, zip.data(), zip.size(), &used);
    for (const auto& [name, content, type] : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, name.c_str());
        // A link carries its target in the header and has no data of its own.
        if (type == ZipEntry::Type::Link) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, content.c_str());
            archive_entry_set_perm(entry, 0777);
            archive_write_header(writer, entry);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
            archive_write_header(writer, entry);
            archive_write_data(writer, content.data(), content.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, so only afterwards is the used size final and
    // the buffer ready to be cut to it.
    archive_write_close(writer);
    archive_write_free(writer);
    zip.resize(used);
    return zip;
}

std::expected<void, platform::StartError>
RecordingStarter::shellExecute(const platform::ShellExecuteRequest& request) {
    // Recorded before the failure is considered, so a refused start leaves its line too.
    m_record(describe(request));
    if (m_failure) {
        return std::unexpected(*m_failure);
    }
    return {};
}

std::string RecordingStarter::describe(const platform::ShellExecuteRequest& request) {
    // Text that cannot be converted shows as a single "?" for the whole field.
    const auto text = [](const std::u16string& value) { return encoding::utf16ToUtf8(value).value_or("?"); };
    return text(request.verb) + " " + text(request.file) + " | " + text(request.parameters) +
           " | dir=" + text(request.directory) + " show=" + std::to_string(static_cast<int>(request.show));
}

// The function from sink() calls this through a plain pointer, so the Recorder must outlive each
// copy of it.
void Recorder::add(std::string line) {
    const std::scoped_lock lock(m_mutex);
    m_lines.push_back(std::move(line));
}

// Returns a copy made under the lock, so a test can poll it while other threads still add lines.
std::vector<std::string> Recorder::lines() const {
    const std::scoped_lock lock(m_mutex);
    return m_lines;
}

// Folders count as entries too: a lone a/b.txt gives "a" and "a/b.txt". Iteration order is
// unspecified, so sorting is what lets tests compare with a fixed list. A missing folder throws.
std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        entries.push_back(std::filesystem::relative(entry.path(), folder).generic_string());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace launcher::update::testing
