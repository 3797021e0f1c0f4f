/*
 * Keeps commands in an ordered map under their exact names, where the first registration of a name
 * wins.
 */
#include "bridge/command_table.hpp"

namespace launcher::bridge {

bool CommandTable::add(std::string name, Command command) {
    return command != nullptr && m_commands.emplace(std::move(name), std::move(command)).second;
}

// The pointer refers into a map node, so later additions leave it valid.
const Command* CommandTable::find(std::string_view name) const {
    const auto found = m_commands.find(name);
    return found == m_commands.end() ? nullptr : &found->second;
}

} // namespace launcher::bridge
