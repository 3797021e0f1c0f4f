// The Windows update goes through an installer: the launcher keeps no previous version and
// writes nothing beside its program.
#include "update/leftovers.hpp"

namespace launcher::update {

void releasePreviousVersion(const std::filesystem::path& /*executable*/) {}

void removeAbandonedReplacementsOf(const std::filesystem::path& /*executable*/) {}

} // namespace launcher::update
