// What the update task tells the window about its download, each report complete in itself so
// that a window which missed earlier ones still shows the whole state.
#pragma once

#include <cstdint>
#include <optional>

namespace launcher::update {

enum class UpdatePhase {
    Downloading, // `received` of `total` bytes (the total unknown when the response gave no length)
    Installing,  // the package is verified; the hand-over to its installer comes next
    Failed,      // the download or the installation failed; the launcher goes on as before
};

struct UpdateProgress {
    UpdatePhase phase = UpdatePhase::Downloading;
    std::uint64_t received = 0;
    std::optional<std::uint64_t> total;

    bool operator==(const UpdateProgress&) const = default;
};

} // namespace launcher::update
