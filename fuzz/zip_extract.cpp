// ZIP packages extracted into a fresh folder: nothing is ever written outside it, and what is
// written inside is only regular files and folders.
#include "fuzz_check.hpp"
#include "scratch_folder.hpp"
#include "update/zip_extractor.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch area: `target` is the extraction folder; beside it nothing may appear, and the folder
// `outside` must stay empty (an entry climbing out by name would most likely land there). The
// archive is read from its own file, as the updater reads it, kept in `input`.
struct Scratch {
    ScratchFolder folder{"fuzz-zip"};
    fs::path root = folder.path();
    fs::path target = root / "target";
    fs::path outside = root / "outside";
    fs::path input = root / "input";

    Scratch() {
        fs::create_directory(target);
        fs::create_directory(outside);
        fs::create_directory(input);
    }

    // Checks that the folder holds only files and folders and nothing came beside it, then empties it.
    void checkAndClear() const {
        std::size_t rootEntries = 0;
        for (const auto& entry : fs::directory_iterator(root)) {
            FUZZ_CHECK(entry.path() == target || entry.path() == outside || entry.path() == input);
            ++rootEntries;
        }
        FUZZ_CHECK(rootEntries == 3);
        FUZZ_CHECK(fs::is_empty(outside));
        for (const auto& entry : fs::directory_iterator(target)) {
            checkAndRemove(entry.path());
        }
    }

private:
    // Archives may carry folders without write or search permission; they are opened up first.
    static void checkAndRemove(const fs::path& path) {
        const fs::file_status status = fs::symlink_status(path);
        FUZZ_CHECK(fs::is_regular_file(status) || fs::is_directory(status));
        if (fs::is_directory(status)) {
            fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
            for (const auto& entry : fs::directory_iterator(path)) {
                checkAndRemove(entry.path());
            }
        }
        fs::remove(path);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch scratch;
    const fs::path archive = scratch.input / "package.zip";
    std::ofstream(archive, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    launcher::update::ZipExtractor extractor;
    (void)extractor.extractAll(archive, scratch.target);
    scratch.checkAndClear();
    return 0;
}
