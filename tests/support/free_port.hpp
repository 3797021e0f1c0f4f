#pragma once

#include <cstdint>

namespace launcher::test {

// A loopback port that was free a moment ago (bound, read back and released): one where nothing
// listens, so that a connection to it is refused.
std::uint16_t unusedLoopbackPort();

} // namespace launcher::test
