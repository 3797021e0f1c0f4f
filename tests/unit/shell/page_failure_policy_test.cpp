/*
 * Replays lists of failures against a PageFailurePolicy and compares its answers, one for each
 * failure and in the same order. Times are offsets from a fixed start, so a case that spans ten
 * minutes runs without waiting. Once the player has been told, later failures of either kind are
 * answered with Nothing.
 */
#include "shell/page_failure_policy.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace launcher::shell {
namespace {

using std::chrono::seconds;
using Answer = PageFailureAnswer;

// One failure: the page's process died (a reload could help) or the whole view is gone.
struct Failure {
    enum class Kind : std::uint8_t { Page, View } kind;
    seconds at;
};

constexpr Failure page(seconds at) {
    return {Failure::Kind::Page, at};
}
constexpr Failure view(seconds at) {
    return {Failure::Kind::View, at};
}

// The policy remembers earlier failures, so each list gets a new one; a shared policy would carry
// a reload or a told player into the next case.
std::vector<Answer> answers(const std::vector<Failure>& failures) {
    PageFailurePolicy policy;
    // The clock's own zero: an instant like any other, not "never".
    const PageFailurePolicy::Clock::time_point start{};
    std::vector<Answer> out;
    for (const Failure& failure : failures) {
        // Only a page failure hands over its time. The seconds of a view failure just show where
        // it falls in the story and cannot change the answer.
        out.push_back(failure.kind == Failure::Kind::Page ? policy.pageFailed(start + failure.at)
                                                          : policy.viewLost());
    }
    return out;
}

TEST(PageFailurePolicy, ReloadsOnceAMinuteAndTellsThePlayerOnceWhenThatDoesNotHelp) {
    struct Case {
        std::string what;
        std::vector<Failure> failures;
        std::vector<Answer> expected;
    };
    // The limit itself counts as a full minute: 59 seconds after a reload tells the player, 60
    // reloads again. With failures at 0, 61 and 100 the last gap is 39 seconds, counted from the
    // reload at 61; counted from 0 it would have earned another reload.
    const std::vector<Case> cases = {
        {"the first failure reloads, at the clock's zero too", {page(seconds(0))}, {Answer::Reload}},
        {"again within the minute",
         {page(seconds(0)), page(seconds(59))},
         {Answer::Reload, Answer::TellPlayer}},
        {"again at once", {page(seconds(5)), page(seconds(5))}, {Answer::Reload, Answer::TellPlayer}},
        {"a full minute later reloads again",
         {page(seconds(0)), page(seconds(60))},
         {Answer::Reload, Answer::Reload}},
        {"the minute runs from the last reload",
         {page(seconds(0)), page(seconds(61)), page(seconds(100))},
         {Answer::Reload, Answer::Reload, Answer::TellPlayer}},
        {"told once, whatever comes after",
         {page(seconds(0)), page(seconds(1)), page(seconds(2)), page(seconds(600)), view(seconds(601))},
         {Answer::Reload, Answer::TellPlayer, Answer::Nothing, Answer::Nothing, Answer::Nothing}},
        {"a lost view tells at once",
         {view(seconds(0)), page(seconds(120))},
         {Answer::TellPlayer, Answer::Nothing}},
        {"a lost view after a reload",
         {page(seconds(0)), view(seconds(300))},
         {Answer::Reload, Answer::TellPlayer}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answers(c.failures), c.expected) << c.what;
    }
}

} // namespace
} // namespace launcher::shell
