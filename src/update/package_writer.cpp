/*
 * Moves a download from the receiving thread through two queued stages on the worker pool. Pieces
 * gather in m_filling until take() submits the block; drainHashing() passes each step on to
 * m_writing, and drainWriting() puts it in the file and returns the buffer through m_spare. The
 * step from close() travels the same queues, so it arrives after every block submitted before it.
 * m_mutex covers the queues, spare blocks and counters, m_fileMutex the stream and m_abandoned; no
 * function here holds both at once.
 */
#include "update/package_writer.hpp"

#include "encoding/utf8.hpp"
#include "update/file_removal.hpp"

#include <utility>

namespace launcher::update {

namespace {

UpdaterError packageWriteError(const std::filesystem::path& file) {
    return {UpdaterErrorKind::Io, "failed to write " + encoding::pathToUtf8(file)};
}

UpdaterError abandonedError() {
    return {UpdaterErrorKind::Io, "the download was abandoned"};
}

} // namespace

PackageWriter::PackageWriter(runtime::WorkerPool& pool, std::filesystem::path file, Hash hash,
                             std::function<void()> resume)
    : m_pool(pool), m_file(std::move(file)), m_hash(std::move(hash)), m_resume(std::move(resume)) {}

std::expected<std::shared_ptr<PackageWriter>, UpdaterError>
PackageWriter::create(runtime::WorkerPool& pool, std::filesystem::path file, Hash hash,
                      std::function<void()> resume) {
    // Must be owned by a shared_ptr: the worker tasks use shared_from_this() to keep the writer
    // alive while they drain.
    auto writer = std::make_shared<PackageWriter>(pool, std::move(file), std::move(hash), std::move(resume));
    // Blocks are written whole: the stream's own buffer would only add a copy.
    writer->m_out.rdbuf()->pubsetbuf(nullptr, 0);
    writer->m_out.open(writer->m_file, std::ios::binary | std::ios::trunc);
    if (!writer->m_out) {
        return std::unexpected(
            UpdaterError{UpdaterErrorKind::Io, "failed to create " + encoding::pathToUtf8(writer->m_file)});
    }
    writer->m_filling = writer->freshBlock();
    return writer;
}

std::vector<std::uint8_t> PackageWriter::freshBlock() {
    std::vector<std::uint8_t> block;
    {
        const std::lock_guard lock(m_mutex);
        if (!m_spare.empty()) {
            block = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    block.clear();
    // Room for one more piece past the block's size, so a piece is never split.
    block.reserve(blockSize + blockSize / 2);
    return block;
}

// A block goes out whole once it reaches blockSize (1,048,576 bytes): with 1,000,000 held, a piece
// of 100,000 sends 1,100,000.
WriterFlow PackageWriter::take(std::span<const std::uint8_t> piece) {
    m_filling.insert(m_filling.end(), piece.begin(), piece.end());
    if (m_filling.size() < blockSize) {
        return WriterFlow::Proceed;
    }
    submit({std::move(m_filling), {}, std::nullopt});
    m_filling = freshBlock();
    // Count and flag share the lock with drainWriting(). With four blocks out the flag is set and
    // the next block written resumes the sender; if one has already come back, the count is 3 and
    // there is no pause.
    const std::lock_guard lock(m_mutex);
    if (m_blocksOut >= blocksInFlight) {
        m_paused = true;
        return WriterFlow::Pause;
    }
    return WriterFlow::Proceed;
}

// Takes m_filling away, so no piece may follow. `closed` must hold a function, since that alone
// marks the last step.
void PackageWriter::close(std::optional<UpdaterError> failure, Closed closed) {
    submit({std::move(m_filling), std::move(closed), std::move(failure)});
}

void PackageWriter::submit(Step step) {
    bool start = false;
    {
        const std::lock_guard lock(m_mutex);
        if (!step.closed) {
            ++m_blocksOut;
        }
        start = queue(m_hashing, std::move(step));
    }
    if (start) {
        m_pool.spawn([self = shared_from_this()] { self->drainHashing(); });
    }
}

// The exchange yields the old flag, so only the step that finds the stage idle asks for a worker.
bool PackageWriter::queue(Stage& stage, Step step) {
    stage.steps.push_back(std::move(step));
    return !std::exchange(stage.draining, true);
}

std::optional<PackageWriter::Step> PackageWriter::next(Stage& stage) {
    const std::lock_guard lock(m_mutex);
    if (stage.steps.empty()) {
        // Cleared under the lock that found the queue empty; otherwise a step queued in between
        // would start no worker and be stranded.
        stage.draining = false;
        return std::nullopt;
    }
    Step step = std::move(stage.steps.front());
    stage.steps.pop_front();
    return step;
}

// The hash sees every block in order, the last one too unless the download failed; what it
// computed is complete by the time the last step reaches the writing stage.
void PackageWriter::drainHashing() {
    while (std::optional<Step> step = next(m_hashing)) {
        if (m_hash && !step->failure && !step->block.empty()) {
            m_hash(step->block);
        }
        bool start = false;
        {
            const std::lock_guard lock(m_mutex);
            start = queue(m_writing, std::move(*step));
        }
        if (start) {
            m_pool.spawn([self = shared_from_this()] { self->drainWriting(); });
        }
    }
}

void PackageWriter::drainWriting() {
    while (std::optional<Step> step = next(m_writing)) {
        if (step->closed) {
            finish(*step);
            continue;
        }
        // After a failed write the blocks still pass through here and are counted back, so a
        // paused sender is resumed and can reach close().
        write(step->block);
        bool resume = false;
        {
            const std::lock_guard lock(m_mutex);
            --m_blocksOut;
            m_spare.push_back(std::move(step->block));
            resume = std::exchange(m_paused, false);
        }
        // Called with m_mutex released, because take() locks it and may be called from within the
        // callback.
        if (resume && m_resume) {
            m_resume();
        }
    }
}

// The first error sticks in m_broken and later blocks are skipped, so nothing is written after a
// gap.
void PackageWriter::write(std::vector<std::uint8_t>& block) {
    if (m_broken || block.empty()) {
        return;
    }
    const std::lock_guard lock(m_fileMutex);
    if (m_abandoned) {
        m_broken = abandonedError();
        return;
    }
    m_out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    if (!m_out) {
        m_broken = packageWriteError(m_file);
    }
}

void PackageWriter::finish(Step& step) {
    if (!step.failure) {
        write(step.block);
    }
    {
        const std::lock_guard lock(m_fileMutex);
        if (m_abandoned && !m_broken) {
            m_broken = abandonedError();
        }
        if (m_out.is_open()) {
            m_out.close();
            // Closing can itself report a failed write; an earlier error is kept in preference.
            if (!m_out && !m_broken) {
                m_broken = packageWriteError(m_file);
            }
        }
    }
    // The sender's failure outranks a write error.
    std::optional<UpdaterError> failure = step.failure ? std::move(step.failure) : std::move(m_broken);
    if (failure) {
        discardFile(m_file);
        step.closed(std::unexpected(std::move(*failure)));
        return;
    }
    step.closed({});
}

// Waits at most for the write in progress; the worker then finds m_abandoned set under the same
// lock.
void PackageWriter::abandon() {
    const std::lock_guard lock(m_fileMutex);
    m_abandoned = true;
    // Closed first: Windows removes no file that is still open.
    if (m_out.is_open()) {
        m_out.close();
    }
    discardFile(m_file);
}

} // namespace launcher::update
