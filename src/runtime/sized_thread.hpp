// Runs one piece of work on a fresh thread with a stack of a chosen size and waits for it.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace launcher::runtime {

inline constexpr std::size_t contextThreadStackSize = 8 * 1024 * 1024;

// Returns the system's error text when the thread cannot be created.
std::expected<void, std::string> runOnThreadWithStack(std::size_t stackSize,
                                                      const std::function<void()>& work);

// The stack size of the calling thread, as the system reports it (0 when unknown).
std::size_t currentThreadStackSize();

} // namespace launcher::runtime
