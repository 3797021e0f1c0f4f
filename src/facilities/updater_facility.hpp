// "plugin:updater|...": registered so the page's grants have a facility behind them. The update runs
// in the background task at every start, so the page is offered no updater operation of its own
// ("check", "download", "install" and "download_and_install" are answered "not found").
#pragma once

#include "bridge/facility.hpp"

namespace launcher::facilities {

class UpdaterFacility final : public bridge::Facility {
public:
    bool offers(std::string_view /*operation*/) const override { return false; }
    void invoke(std::string_view /*operation*/, bridge::Invocation /*call*/) override {}
};

} // namespace launcher::facilities
