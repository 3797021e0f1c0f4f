// The launcher's engine choices one by one, so that the benchmarks can measure each of them. Only
// test builds let a run leave a choice at the engine's default (LAUNCHER_TEST_ENGINE_DEFAULTS, a
// comma-separated list of the names below); a release build links the variant that reads nothing.
#pragma once

namespace launcher::shell::gtk {

enum class EngineChoice {
    NoDmabufRenderer,  // "dmabuf-renderer"
    NamedRenderDevice, // "render-device"
    NoScriptJit,       // "script-jit"
};

// Whether this run makes `choice` (false: it leaves the engine's default).
bool engineChoiceMade(EngineChoice choice);

} // namespace launcher::shell::gtk
