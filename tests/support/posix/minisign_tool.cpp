/*
 * Runs the minisign command through the shell in one temporary folder and returns the files it
 * writes as Base64. Both public functions take the folder's lock, make the key pair if it is new,
 * and read the result before they let go of the lock.
 */
#include "support/minisign_tool.hpp"

#include "encoding/base64.hpp"
#include "support/temp_dir.hpp"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace launcher::test {
namespace {

// One folder of keys per test program. Its signing runs one at a time: they share a scratch file.
struct KeyFolder {
    TempDir folder;
    std::set<std::string, std::less<>> keys;
    std::mutex mutex;
};

KeyFolder& keyFolder() {
    static KeyFolder keys;
    return keys;
}

void runMinisign(const std::filesystem::path& folder, const std::string& arguments) {
    const std::string line =
        "cd '" + folder.string() + "' && minisign " + arguments + " </dev/null >/dev/null 2>&1";
    // With /dev/null as its input the tool cannot wait for an answer at a prompt. A non-zero
    // status, also from a failed cd, throws.
    if (std::system(line.c_str()) != 0) {
        throw std::runtime_error("failed: " + line);
    }
}

std::string base64OfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    return encoding::encodeBase64(bytes);
}

// Makes the pair on first use; the caller holds the folder's lock.
void ensureKey(KeyFolder& keys, std::string_view name) {
    // The name goes unquoted into a shell command and into file names, so "" and "a-b" are
    // refused.
    if (name.empty() ||
        name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") !=
            std::string_view::npos) {
        throw std::invalid_argument("not a key name: " + std::string(name));
    }
    if (!keys.keys.contains(name)) {
        const std::string key(name);
        runMinisign(keys.folder.path(), "-G -W -p " + key + ".pub -s " + key + ".key");
        // Recorded only after the tool succeeded, so a failed attempt is made again at the next
        // call.
        keys.keys.insert(key);
    }
}

} // namespace

std::string minisignPublicKey(std::string_view name) {
    KeyFolder& keys = keyFolder();
    const std::scoped_lock lock(keys.mutex);
    ensureKey(keys, name);
    return base64OfFile(keys.folder.path() / (std::string(name) + ".pub"));
}

std::string minisignSignature(std::string_view name, std::span<const std::uint8_t> data, SignatureForm form,
                              std::string_view trustedComment) {
    KeyFolder& keys = keyFolder();
    const std::scoped_lock lock(keys.mutex);
    ensureKey(keys, name);
    const auto file = keys.folder.path() / "data";
    // The temporary stream closes at the end of this statement, so the data is on file before
    // minisign reads it.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // For key "k1" in the legacy form the arguments begin "-S -l -s k1.key -m data".
    runMinisign(keys.folder.path(), std::string(form == SignatureForm::Legacy ? "-S -l" : "-S") + " -s " +
                                        std::string(name) + ".key -m data -x data.minisig -t '" +
                                        std::string(trustedComment) + "'");
    return base64OfFile(keys.folder.path() / "data.minisig");
}

} // namespace launcher::test
