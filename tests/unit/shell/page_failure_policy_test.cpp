/*
 * Plays timed lists of failures through a fresh PageFailurePolicy and compares what it answers
 * with tables of expected answers. The builders `page`, `view`, `hang` and `joined` make the
 * lists, `answers` feeds them to one policy in order, and `actions` keeps the answers that are not
 * Nothing together with their times. The first test checks crashes and lost views answer by
 * answer; the second checks repeated hang reports, where a long run of Nothing would hide the
 * point. Earlier failures decide later answers, so a list has to be in time order.
 */
#include "shell/page_failure_policy.hpp"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace launcher::shell {
namespace {

using std::chrono::seconds;
using Answer = PageFailureAnswer;

// One failure: the page's process died (a reload could help), was reported unresponsive, or the
// whole view is gone.
struct Failure {
    // Selects the policy method that `answers` calls for this failure.
    enum class Kind : std::uint8_t { Page, Hang, View } kind;
    // Offset from the clock's zero. The policy is not given it for a View failure, since viewLost
    // takes no time.
    seconds at;
};

constexpr Failure page(seconds at) {
    return {Failure::Kind::Page, at};
}
constexpr Failure view(seconds at) {
    return {Failure::Kind::View, at};
}

// Unresponsive reports every `every` seconds from `from` to `to`, both included, as the runtime
// repeats them while the page stays hung.
std::vector<Failure> hang(int from, int to, int every = 5) {
    std::vector<Failure> reports;
    // `to` is reported only when whole steps reach it: hang(0, 25) ends at 25, but hang(2, 100)
    // ends at 97.
    for (int at = from; at <= to; at += every) {
        reports.push_back({Failure::Kind::Hang, seconds(at)});
    }
    return reports;
}

std::vector<Failure> joined(std::initializer_list<std::vector<Failure>> parts) {
    std::vector<Failure> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// Gives one answer per failure at the same index, which `actions` relies on to find the time. The
// policy is local, so no state passes from one case to the next.
std::vector<Answer> answers(const std::vector<Failure>& failures) {
    PageFailurePolicy policy;
    // The clock's own zero: an instant like any other, not "never".
    const PageFailurePolicy::Clock::time_point start{};
    std::vector<Answer> out;
    for (const Failure& failure : failures) {
        switch (failure.kind) {
        case Failure::Kind::Page:
            out.push_back(policy.pageFailed(start + failure.at));
            break;
        case Failure::Kind::Hang:
            out.push_back(policy.pageUnresponsive(start + failure.at, unresponsivePatience));
            break;
        case Failure::Kind::View:
            out.push_back(policy.viewLost());
            break;
        }
    }
    return out;
}

// The answers that are not Nothing, with the time of the report each answered.
std::vector<std::pair<int, PageFailureAnswer>> actions(const std::vector<Failure>& failures) {
    const std::vector<Answer> all = answers(failures);
    std::vector<std::pair<int, PageFailureAnswer>> taken;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] != Answer::Nothing) {
            taken.emplace_back(static_cast<int>(failures[i].at.count()), all[i]);
        }
    }
    return taken;
}

TEST(PageFailurePolicy, ReloadsOnceAMinuteAndTellsThePlayerOnceWhenThatDoesNotHelp) {
    struct Case {
        std::string what;
        std::vector<Failure> failures;
        std::vector<Answer> expected;
    };
    // The minute is half open: 59 s after a reload the player is told, at 60 s the page is
    // reloaded again. With failures at 0, 61 and 100 the last one counts from the reload at 61, so
    // 39 s have passed and the player is told. Once told, even a failure at 600 s gets Nothing.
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

TEST(PageFailurePolicy, AnUnresponsivePageIsGivenTimeThenReloadedThenGivenUpOn) {
    using Actions = std::vector<std::pair<int, Answer>>;
    struct Case {
        std::string what;
        std::vector<Failure> failures;
        Actions expected;
    };
    // The patience shows as 30 s: hang(0, 90) reloads at 30 and tells at 60. Pauses of 20 s, or
    // reports 16 s apart, exceed half of it and start a new hang, so neither case adds up to an
    // action. In the crash case the hang's reload at 30 does not use up the crash minute: the
    // crash at 40 still reloads, and the one at 50 tells.
    const std::vector<Case> cases = {
        {"a hang shorter than the patience", hang(0, 25), {}},
        {"short hangs with pauses between them, over minutes",
         joined({hang(0, 20), hang(40, 60), hang(80, 105)}),
         {}},
        {"one long hang: a reload at 30 s, the player told 30 s later",
         hang(0, 90),
         {{30, Answer::Reload}, {60, Answer::TellPlayer}}},
        {"the reload helped: a later hang is given its own time",
         joined({hang(0, 40), hang(100, 135)}),
         {{30, Answer::Reload}, {130, Answer::Reload}}},
        {"reports further apart than half the patience are separate hangs", hang(0, 160, 16), {}},
        {"a crash after a hang follows the crash rule",
         joined({hang(0, 30), {page(seconds(40)), page(seconds(50))}}),
         {{30, Answer::Reload}, {40, Answer::Reload}, {50, Answer::TellPlayer}}},
        {"told once: no hang afterwards tells again",
         joined({{page(seconds(0)), page(seconds(1))}, hang(2, 100)}),
         {{0, Answer::Reload}, {1, Answer::TellPlayer}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(actions(c.failures), c.expected) << c.what;
    }
}

} // namespace
} // namespace launcher::shell
