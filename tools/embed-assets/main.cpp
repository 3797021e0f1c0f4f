// embed-assets: compresses every file of a folder into a C++ table the program links.
//
//   embed-assets --name <function> [--depfile <file>] <folder> <output.cpp> <output.hpp>

#include "asset_files.hpp"
#include "brotli_compress.hpp"
#include "generated_source.hpp"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using namespace launcher::embed;

namespace {

struct Options {
    std::string function;
    std::optional<fs::path> depfile;
    fs::path folder;
    fs::path source;
    fs::path header;
};

// The ranges are spelled out in ASCII, so the answer does not depend on the locale. An empty name
// is refused, which is also how a missing --name is caught.
bool isIdentifier(std::string_view name) {
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.empty() || !letter(name.front())) {
        return false;
    }
    for (const char c : name) {
        if (!letter(c) && !digit(c)) {
            return false;
        }
    }
    return true;
}

Options parseOptions(int argc, char** argv) {
    Options options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option given last, without a value, fails this test and the next one, and so ends up
        // reported as an unknown option.
        if (arg == "--name" && i + 1 < argc) {
            options.function = argv[++i];
        } else if (arg == "--depfile" && i + 1 < argc) {
            options.depfile = argv[++i];
        } else if (arg.starts_with("--")) {
            throw std::invalid_argument("unknown option " + std::string{arg});
        } else {
            positional.emplace_back(arg);
        }
    }
    // Options may stand before, between or after the three paths, because only the remaining
    // arguments are counted here.
    if (positional.size() != 3) {
        throw std::invalid_argument(
            "usage: embed-assets --name <function> [--depfile <file>] <folder> <output.cpp> <output.hpp>");
    }
    if (!isIdentifier(options.function)) {
        throw std::invalid_argument("--name needs a C++ identifier, got \"" + options.function + "\"");
    }
    options.folder = positional[0];
    options.source = positional[1];
    options.header = positional[2];
    return options;
}

// All files are read and compressed before anything is written, so a failure up to that point
// leaves earlier outputs as they were.
void run(const Options& options) {
    const FolderContents contents = listAssetFiles(options.folder);
    std::vector<CompressedFile> files;
    files.reserve(contents.files.size());
    for (const AssetFile& file : contents.files) {
        const std::string plain = readFile(file.path);
        // The plain size is recorded here because the uncompressed bytes are dropped at the end of
        // each pass.
        files.push_back({file.key, brotliCompress(plain), plain.size()});
    }
    writeIfChanged(options.header, tableHeader(options.function));
    // Passing only the header's file name keeps its directory out of the generated source.
    writeIfChanged(options.source, tableSource(files, options.function, options.header.filename().string()));
    if (options.depfile) {
        // The generated source is the target, so a change to a listed file or folder makes the
        // build run this tool again.
        writeIfChanged(*options.depfile, dependencyFile(options.source, contents));
    }
}

} // namespace

// Every standard exception, from a bad argument to a failed read, becomes one line on stderr and
// exit code 1, which tells the build that the step failed.
int main(int argc, char** argv) {
    try {
        run(parseOptions(argc, argv));
        return 0;
    } catch (const std::exception& error) {
        (void)std::fprintf(stderr, "embed-assets: %s\n", error.what());
        return 1;
    }
}
