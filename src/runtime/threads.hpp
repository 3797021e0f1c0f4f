// Threads of the program's own: their names, and one piece of work on a fresh thread with a stack
// of a chosen size.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace launcher::runtime {

// Names the calling thread, so that process monitors and profilers tell the program's threads
// apart. At most 15 bytes are kept on Linux.
void nameCurrentThread(const char* name);

inline constexpr std::size_t contextThreadStackSize = 8 * 1024 * 1024;

// Runs `work` on a fresh thread with a stack of `stackSize` bytes and waits for it. Returns the
// system's error text when the thread cannot be created.
std::expected<void, std::string> runOnThreadWithStack(std::size_t stackSize,
                                                      const std::function<void()>& work);

// The stack size of the calling thread, as the system reports it (0 when unknown).
std::size_t currentThreadStackSize();

} // namespace launcher::runtime
