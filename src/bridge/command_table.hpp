// The program's own commands: every name that does not begin with "plugin:". The bridge knows none
// of them by name; the application fills the table at start-up.
#pragma once

#include "bridge/answer.hpp"
#include "bridge/responder.hpp"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace launcher::bridge {

// Runs on the main thread and answers through the responder exactly once, now or later; an
// exception escaping it becomes the call's error.
using Command = std::function<void(const Payload& payload, const Responder& responder)>;

class CommandTable {
public:
    // Adds `command` under `name`; false when the name is taken or there is no command.
    [[nodiscard]] bool add(std::string name, Command command) {
        return command != nullptr && m_commands.emplace(std::move(name), std::move(command)).second;
    }

    // The command called exactly `name` (case included), or nothing.
    const Command* find(std::string_view name) const {
        const auto found = m_commands.find(name);
        return found == m_commands.end() ? nullptr : &found->second;
    }

private:
    std::map<std::string, Command, std::less<>> m_commands;
};

} // namespace launcher::bridge
