/*
 * Turns progress reports into JSON text and compares it with the expected objects, covering a
 * known and an unknown total.
 */
#include "app/update_progress_event.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace launcher::app {
namespace {

using update::UpdatePhase;
using update::UpdateProgress;

// The shape the page reads (page/src/lib/update/updateProgress.svelte.ts).
TEST(UpdateProgressEvent, EachReportIsTheWholeState) {
    // An absent total must appear as null, not be left out: a report with no total still carries
    // all three keys.
    const struct {
        UpdateProgress progress;
        const char* detail;
    } cases[] = {
        {{UpdatePhase::Downloading, 0, std::nullopt}, R"({"phase":"downloading","received":0,"total":null})"},
        {{UpdatePhase::Downloading, 16384, 1048576},
         R"({"phase":"downloading","received":16384,"total":1048576})"},
        {{UpdatePhase::Installing, 1048576, 1048576},
         R"({"phase":"installing","received":1048576,"total":1048576})"},
        {{UpdatePhase::Failed, 300, std::nullopt}, R"({"phase":"failed","received":300,"total":null})"},
    };
    for (const auto& c : cases) {
        // Both sides are parsed first, so key order and spacing do not count.
        EXPECT_EQ(nlohmann::json::parse(updateProgressDetail(c.progress)), nlohmann::json::parse(c.detail))
            << c.detail;
    }
}

} // namespace
} // namespace launcher::app
