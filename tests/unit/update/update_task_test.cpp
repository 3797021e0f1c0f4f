#include "update/update_task.hpp"

#include <gtest/gtest.h>

namespace launcher::update {
namespace {

TEST(UpdateTask, TheReportNamesThePlaceAndTheError) {
    EXPECT_EQ(
        failureReport({"check", UpdaterError::noRelease()}),
        "update task failed at check: NoRelease(\"Could not fetch a valid release JSON from the remote\")");
    EXPECT_EQ(failureReport({"download", {UpdaterErrorKind::Http, "a \"b\""}}),
              "update task failed at download: Http(\"a \\\"b\\\"\")");
}

} // namespace
} // namespace launcher::update
