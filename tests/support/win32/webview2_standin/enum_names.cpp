/*
 * Translates SDK enumerators to names and back through one table per enumeration. The public
 * functions only choose the table and cast; nameOf and valueOf do the lookup. A table's order is
 * therefore its meaning: an entry moved or left out renames every value after it in both
 * directions.
 */
#include "support/win32/webview2_standin/enum_names.hpp"

#include <array>

namespace launcher::test::standin {
namespace {

// Each table is indexed by the enumerator's value: the SDK numbers them from 0 without gaps.
constexpr std::array<std::string_view, 17> kResourceContexts = {
    "All",      "Document",       "Stylesheet",  "Image",
    "Media",    "Font",           "Script",      "XmlHttpRequest",
    "Fetch",    "TextTrack",      "EventSource", "Websocket",
    "Manifest", "SignedExchange", "Ping",        "CspViolationReport",
    "Other"};

// Position gives the value: "RenderProcessExited" is 1 and "UnknownProcessExited" is 9.
constexpr std::array<std::string_view, 10> kProcessFailedKinds = {
    "BrowserProcessExited",     "RenderProcessExited",      "RenderProcessUnresponsive",
    "FrameRenderProcessExited", "UtilityProcessExited",     "SandboxHelperProcessExited",
    "GpuProcessExited",         "PpapiPluginProcessExited", "PpapiBrokerProcessExited",
    "UnknownProcessExited"};

constexpr std::array<std::string_view, 3> kMoveFocusReasons = {"Programmatic", "Next", "Previous"};

// A value outside the table becomes its decimal text, so the log still tells it apart: resource
// context 17 gives "17", one past "Other" at 16.
template <std::size_t size> std::string nameOf(const std::array<std::string_view, size>& names, int value) {
    if (value < 0 || static_cast<std::size_t>(value) >= size) {
        return std::to_string(value);
    }
    return std::string(names[static_cast<std::size_t>(value)]);
}

// The match is exact, case included: "Script" gives 6 among the resource contexts, "script" gives
// nothing. The decimal text that nameOf falls back to is not read back either.
template <std::size_t size>
std::optional<int> valueOf(const std::array<std::string_view, size>& names, std::string_view name) {
    for (std::size_t i = 0; i < size; ++i) {
        if (names[i] == name) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

} // namespace

std::string resourceContextName(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    return nameOf(kResourceContexts, context);
}

std::optional<COREWEBVIEW2_WEB_RESOURCE_CONTEXT> resourceContextFromName(std::string_view name) {
    const auto value = valueOf(kResourceContexts, name);
    // An unknown name stays an empty optional; it is not turned into value 0, which would be
    // "All".
    return value ? std::optional(static_cast<COREWEBVIEW2_WEB_RESOURCE_CONTEXT>(*value)) : std::nullopt;
}

std::string processFailedKindName(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
    return nameOf(kProcessFailedKinds, kind);
}

std::optional<COREWEBVIEW2_PROCESS_FAILED_KIND> processFailedKindFromName(std::string_view name) {
    const auto value = valueOf(kProcessFailedKinds, name);
    return value ? std::optional(static_cast<COREWEBVIEW2_PROCESS_FAILED_KIND>(*value)) : std::nullopt;
}

std::string moveFocusReasonName(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
    return nameOf(kMoveFocusReasons, reason);
}

} // namespace launcher::test::standin
