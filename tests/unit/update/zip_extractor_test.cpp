// ZIP packages built here with libarchive's writer and unpacked by the updater.
#include "encoding/utf8.hpp"
#include "package_on_disk.hpp"
#include "temp_folder.hpp"
#include "update/archive_names.hpp"
#include "update/installer_preparation.hpp"
#include "update/zip_extractor.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

namespace launcher::update {
namespace {

// For a symlink, content holds the link's target. For a folder it is not used.
struct Entry {
    std::string name;
    std::string content;
    enum class Type { File, Folder, Symlink } type = Type::File;
};

// Writes the entries in the given order, which matters to tests that depend on which installer
// comes first or on a link preceding a file below it. The archive must fit the 1 MiB buffer, since
// libarchive writes into that memory and cannot grow it.
std::vector<std::uint8_t> makeZip(const std::vector<Entry>& entries) {
    std::vector<std::uint8_t> buffer(1 << 20);
    std::size_t used = 0;
    const ArchiveNameScope names;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    // Stores names as UTF-8, which the Cyrillic names in these tests need.
    archive_write_set_options(writer, "hdrcharset=UTF-8");
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const Entry& e : entries) {
        archive_entry* entry = archive_entry_new();
        // In the system's own form, which libarchive's writer on Windows needs for names outside ASCII.
        setEntryTarget(entry, encoding::pathFromUtf8(e.name));
        if (e.type == Entry::Type::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else if (e.type == Entry::Type::Symlink) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.content.c_str());
            archive_entry_set_perm(entry, 0777);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // The size must be known before the header is written, because the header describes
            // the data that follows.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
        }
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << archive_error_string(writer);
        if (e.type == Entry::Type::File) {
            archive_write_data(writer, e.content.data(), e.content.size());
        }
        archive_entry_free(entry);
    }
    // Closing writes the ZIP's central directory, so the number of bytes used is final only after
    // this call and the buffer is trimmed afterwards.
    archive_write_close(writer);
    archive_write_free(writer);
    buffer.resize(used);
    return buffer;
}

// Gives each test its own root with two sibling folders: tmp, where the updater works, and
// outside, which must stay untouched. Tests build a package in memory, put it on disk in tmp and
// run it through the real preparation code with a real extractor.
class ZipPackage : public testing::Test {
protected:
    // Members are initialised before this body runs, so the root is ready although m_root is
    // declared last in the class.
    ZipPackage() {
        std::filesystem::create_directory(tempDir());
        std::filesystem::create_directory(outside());
    }

    std::filesystem::path tempDir() const { return m_root.path() / "tmp"; }
    // The name and version given here are repeated when a test asks packageFile for the archive's
    // path, so the two places must change together.
    static InstallRequest request() {
        return {"Tarvel-Launcher", "1.0.2", InstallMode::Passive, {}, {"launcher"}, std::nullopt};
    }
    std::filesystem::path outside() const { return m_root.path() / "outside"; }

    std::expected<PreparedInstaller, UpdaterError> prepare(const std::vector<Entry>& entries) {
        return prepareInstaller(test::packageOnDisk(tempDir(), makeZip(entries)), request(), m_extractor);
    }

    // Every file below the test's root that is not inside the updater's temporary directory.
    std::vector<std::filesystem::path> strayFiles() const {
        std::vector<std::filesystem::path> stray;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root.path())) {
            // The comparison is purely lexical: a file in tmp/a yields a/..., while outside/x
            // yields ../outside/x and counts as stray. The two folders the fixture creates are
            // left out, so an untouched root gives an empty list.
            const auto relative = entry.path().lexically_relative(tempDir());
            if (relative.empty() || *relative.begin() == "..") {
                if (entry.path() != tempDir() && entry.path() != outside()) {
                    stray.push_back(entry.path());
                }
            }
        }
        return stray;
    }

    test::TempFolder m_root;
    ZipExtractor m_extractor;
};

// docs/guide.exe comes before setup.exe in the archive, so picking setup.exe proves that files in
// subfolders are passed over. Both executables hold 8 bytes, which the size checks use to confirm
// that their contents were written.
TEST_F(ZipPackage, TakesTheFirstTopLevelInstallerAndExtractsEverything) {
    const auto prepared = prepare({{"readme.txt", "hello"},
                                   {"docs/", "", Entry::Type::Folder},
                                   {"docs/guide.exe", "MZ-guide"},
                                   {"setup.exe", "MZ-setup"}});
    ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
    EXPECT_EQ(prepared->kind, InstallerKind::Nsis);
    EXPECT_EQ(prepared->installer, prepared->folder / "setup.exe");
    EXPECT_EQ(prepared->folder.parent_path(), tempDir());
    EXPECT_TRUE(std::filesystem::is_regular_file(prepared->folder / "readme.txt"));
    EXPECT_EQ(std::filesystem::file_size(prepared->folder / "docs" / "guide.exe"), 8U);
    EXPECT_EQ(std::filesystem::file_size(prepared->installer), 8U);
    // The archive itself is gone once its entries are out.
    EXPECT_FALSE(std::filesystem::exists(packageFile(prepared->folder, "Tarvel-Launcher", "1.0.2")));

    const auto msi = prepare({{"Tarvel.msi", "msi"}});
    ASSERT_TRUE(msi.has_value()) << msi.error().message;
    EXPECT_EQ(msi->kind, InstallerKind::Msi);
}

TEST_F(ZipPackage, ExtractsNamesOutsideAscii) {
    const auto prepared = prepare(
        {{"Тарвель/", "", Entry::Type::Folder}, {"Тарвель/readme.txt", "x"}, {"установка.exe", "MZ"}});
    ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
    EXPECT_EQ(prepared->installer, prepared->folder / encoding::pathFromUtf8("установка.exe"));
    EXPECT_TRUE(
        std::filesystem::is_regular_file(prepared->folder / encoding::pathFromUtf8("Тарвель/readme.txt")));
}

// Four ways to have no usable installer: an extension in capitals, a file below a folder, a folder
// whose own name ends in .exe, and no executable at all.
TEST_F(ZipPackage, FindsNoInstallerUnderAnUpperCaseExtensionOrInASubFolder) {
    for (const auto& entries : std::vector<std::vector<Entry>>{
             {{"setup.EXE", "MZ"}},
             {{"bin/", "", Entry::Type::Folder}, {"bin/setup.exe", "MZ"}},
             {{"setup.exe/", "", Entry::Type::Folder}, {"setup.exe/inner.txt", "x"}},
             {{"notes.txt", "x"}}}) {
        const auto prepared = prepare(entries);
        ASSERT_FALSE(prepared.has_value()) << entries.front().name;
        EXPECT_EQ(prepared.error().message, "binary for the current target not found in the archive");
    }
}

TEST_F(ZipPackage, RefusesEntriesThatWouldLeaveTheFolder) {
    // ZIP names separate with forward slashes: libarchive's writer turns a Windows path's into them.
    std::string absolute = encoding::pathToUtf8(outside() / "absolute.exe");
    // The error must contain the name as stored in the archive, so the expected text needs the
    // same forward slashes.
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    for (const std::string& name :
         {std::string("../escape.exe"), std::string("a/../../escape.exe"), absolute}) {
        // A valid installer comes first, so the failure shows that one escaping entry rejects the
        // whole package even after a usable file has been seen.
        const auto prepared = prepare({{"setup.exe", "MZ"}, {name, "MZ-evil"}});
        ASSERT_FALSE(prepared.has_value()) << name;
        EXPECT_EQ(prepared.error().kind, UpdaterErrorKind::Archive) << name;
        EXPECT_NE(prepared.error().message.find(name), std::string::npos) << prepared.error().message;
    }
    EXPECT_EQ(strayFiles(), std::vector<std::filesystem::path>{});
}

// A file named "." resolves to the destination folder itself, so writing it could replace that
// folder. The extractor is called directly here, which lets the test create the folder and inspect
// it after the failure.
TEST_F(ZipPackage, AFileNamedForTheFolderItselfLeavesTheFolderAlone) {
    const DownloadedPackage package = test::packageOnDisk(tempDir(), makeZip({{".", "MZ-evil"}}));
    const std::filesystem::path folder = tempDir() / "package";
    std::filesystem::create_directory(folder);
    const auto extracted = m_extractor.extractAll(package.file, folder);
    ASSERT_FALSE(extracted.has_value());
    EXPECT_EQ(extracted.error().kind, UpdaterErrorKind::Archive);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// With both links skipped, out/planted.exe lands in a real folder named out inside the package
// folder. The setup.exe link is no candidate either, so install.exe is chosen although it comes
// later.
TEST_F(ZipPackage, SkipsLinksSoNothingIsWrittenThroughThem) {
    const auto prepared = prepare({{"out", outside().string(), Entry::Type::Symlink},
                                   {"out/planted.exe", "MZ-evil"},
                                   {"setup.exe", "MZ", Entry::Type::Symlink},
                                   {"install.exe", "MZ"}});
    ASSERT_TRUE(prepared.has_value()) << prepared.error().message;
    EXPECT_EQ(prepared->installer.filename(), "install.exe");
    EXPECT_TRUE(std::filesystem::is_empty(outside()));
    EXPECT_FALSE(std::filesystem::is_symlink(prepared->folder / "out"));
    // symlink_status looks at the link itself. A plain exists() would follow it to its missing
    // target and report false even if the link had been created.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(prepared->folder / "setup.exe")));
    EXPECT_TRUE(std::filesystem::is_regular_file(prepared->folder / "out" / "planted.exe"));
    EXPECT_EQ(strayFiles(), std::vector<std::filesystem::path>{});
}

TEST_F(ZipPackage, ADamagedArchiveIsAnArchiveError) {
    std::vector<std::uint8_t> zip = makeZip({{"setup.exe", std::string(4000, 'M')}});
    // Sixty bytes keep the start of the first entry but lose the central directory at the end.
    zip.resize(60);
    const auto prepared = prepareInstaller(test::packageOnDisk(tempDir(), zip), request(), m_extractor);
    ASSERT_FALSE(prepared.has_value());
    EXPECT_EQ(prepared.error().kind, UpdaterErrorKind::Archive);
}

// Only a whole segment of two dots counts as a parent step, so ..a/b.. is accepted, while a/.. is
// refused even though it would end at the folder. Backslashes separate segments as well, and names
// that resolve to the folder itself, such as ./., are refused.
TEST(ZipEntryNames, OnlyRelativeNamesBelowTheFolderWithoutParentStepsStayInside) {
    const struct {
        const char* name;
        bool contained;
    } cases[] = {
        {"setup.exe", true},     {"a/b/c.exe", true},  {"a/./b", true}, {"..a/b..", true},
        {"../x", false},         {"a/../../x", false}, {"a/..", false}, {"..\\x", false},
        {"a\\..\\..\\x", false}, {"/etc/x", false},    {"\\x", false},  {"C:/x", false},
        {"c:x", false},          {"", false},          {".", false},    {"./.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isContainedEntryName(c.name), c.contained) << c.name;
    }
}

} // namespace
} // namespace launcher::update
