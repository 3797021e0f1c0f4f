// Writing a package to its file as it arrives. The receiving thread only copies pieces into
// blocks; each full block is hashed on one worker and then written on another, in order, so that
// receiving, hashing and writing all overlap and the package is never whole in memory.
#pragma once

#include "runtime/worker_pool.hpp"
#include "update/updater_error.hpp"

#include <cstdint>
#include <deque>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace launcher::update {

enum class WriterFlow { Proceed, Pause };

class PackageWriter : public std::enable_shared_from_this<PackageWriter> {
public:
    using Hash = std::function<void(std::span<const std::uint8_t> block)>;
    using Closed = std::function<void(std::expected<void, UpdaterError>)>;

    // Bytes gathered before a block goes to the worker, and blocks that may be under way at once:
    // large enough that a write is rarely a small system call, small enough to stay out of sight
    // next to the package.
    static constexpr std::size_t blockSize = std::size_t{1} << 20;
    static constexpr std::size_t blocksInFlight = 4;

    // Creates `file` (replacing a file of that name). `hash` sees every block, in order, on a
    // worker, before it is written; `resume` is called (on a worker) when a paused sender may
    // send again.
    static std::expected<std::shared_ptr<PackageWriter>, UpdaterError>
    create(runtime::WorkerPool& pool, std::filesystem::path file, Hash hash, std::function<void()> resume);

    // On the receiving thread: keeps a copy of the piece. Pause: the blocks are all taken; send
    // nothing more until `resume` is called.
    WriterFlow take(std::span<const std::uint8_t> piece);

    // On the receiving thread, once: writes what is left and closes the file, then calls `closed` on
    // the worker. A `failure` (or a write that failed) removes the file instead, and `closed` gets
    // that error.
    void close(std::optional<UpdaterError> failure, Closed closed);

    // From any thread: closes and removes the file at once, and the writer writes nothing more; for
    // the application's exit, which does not wait for the download to end. `closed` still comes,
    // with an error, if the process lives on.
    void abandon();

    const std::filesystem::path& file() const { return m_file; }

    PackageWriter(runtime::WorkerPool& pool, std::filesystem::path file, Hash hash,
                  std::function<void()> resume);

private:
    struct Step {
        std::vector<std::uint8_t> block;
        Closed closed; // set on the last step
        std::optional<UpdaterError> failure;
    };

    // A stage takes its steps in order on one worker at a time, and lets the worker go as soon as
    // none is waiting, so a slow sender holds no worker.
    struct Stage {
        std::deque<Step> steps;
        bool draining = false;
    };

    void submit(Step step);
    bool queue(Stage& stage, Step step); // under m_mutex; true: a worker must start the stage
    std::optional<Step> next(Stage& stage);
    void drainHashing();
    void drainWriting();
    void write(std::vector<std::uint8_t>& block);
    void finish(Step& step);
    std::vector<std::uint8_t> freshBlock();

    runtime::WorkerPool& m_pool;
    const std::filesystem::path m_file;
    Hash m_hash;
    std::function<void()> m_resume;
    std::optional<UpdaterError> m_broken; // the worker's: the first write that failed
    std::vector<std::uint8_t> m_filling;  // the receiving thread's

    std::mutex m_fileMutex; // guards the file between the worker and abandon()
    std::ofstream m_out;
    bool m_abandoned = false;

    std::mutex m_mutex; // guards the members below
    Stage m_hashing;
    Stage m_writing;
    std::vector<std::vector<std::uint8_t>> m_spare;
    std::size_t m_blocksOut = 0; // handed to the stages and not yet back
    bool m_paused = false;
};

} // namespace launcher::update
