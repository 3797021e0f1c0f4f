// `connect` as an entry of the bridge's command table.
#pragma once

#include "bridge/command_table.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"

#include <memory>

namespace launcher::commands {

// Reads the call's arguments and runs `connect` on this thread with the registry and starter given.
// The answer is null on success; an argument error or the command's failure text otherwise, and
// after an argument error the registry is not touched.
bridge::Command connectCommand(std::shared_ptr<platform::Registry> registry,
                               std::shared_ptr<platform::ProcessStarter> starter);

} // namespace launcher::commands
