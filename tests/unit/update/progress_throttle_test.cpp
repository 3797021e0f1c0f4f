#include "update/progress_throttle.hpp"

#include <gtest/gtest.h>
#include <vector>

namespace launcher::update {
namespace {

using std::chrono::milliseconds;

struct Piece {
    std::uint64_t received;
    milliseconds at;
};

// Which of the pieces (by running total) the window sees.
std::vector<std::uint64_t> shown(const std::vector<Piece>& pieces, std::optional<std::uint64_t> total) {
    ProgressThrottle throttle;
    // Times are offsets from the clock's epoch, which makes runs repeatable.
    const ProgressThrottle::Clock::time_point start{};
    std::vector<std::uint64_t> out;
    for (const Piece& piece : pieces) {
        if (throttle.admit(piece.received, total, start + piece.at)) {
            out.push_back(piece.received);
        }
    }
    return out;
}

TEST(ProgressThrottle, AKnownTotalIsShownOncePerWholePercentAndAlwaysAtTheEnd) {
    // 1000 bytes in pieces of 3: 334 pieces, one report per percent, the complete package last.
    std::vector<Piece> pieces;
    for (std::uint64_t received = 3; received < 1000; received += 3) {
        pieces.push_back({received, milliseconds(0)});
    }
    pieces.push_back({1000, milliseconds(0)});
    const auto reports = shown(pieces, 1000);
    ASSERT_EQ(reports.size(), 101U); // 0 % (the first 3 bytes) to 100 %
    EXPECT_EQ(reports.front(), 3U);
    // 9 of 1000 bytes is still 0 %, 12 rounds down to 1 %.
    EXPECT_EQ(reports[1], 12U); // the first piece that makes 1 %
    EXPECT_EQ(reports.back(), 1000U);
}

TEST(ProgressThrottle, TimeDoesNotMatterWithAKnownTotal) {
    EXPECT_EQ(shown({{1, milliseconds(0)}, {2, milliseconds(5000)}, {50, milliseconds(5001)}}, 100),
              (std::vector<std::uint64_t>{1, 2, 50}));
    // 2 of 1000 bytes is still 0 %, so it is not shown even five seconds later.
    EXPECT_EQ(shown({{1, milliseconds(0)}, {2, milliseconds(5000)}}, 1000), (std::vector<std::uint64_t>{1}));
}

TEST(ProgressThrottle, AnUnknownTotalIsShownAtMostTenTimesASecond) {
    // The 100 ms count from the last shown piece: 99 is too early, 100 is shown, 150 is 50 after
    // that, 350 is 250 after it.
    EXPECT_EQ(shown({{10, milliseconds(0)},
                     {20, milliseconds(40)},
                     {30, milliseconds(99)},
                     {40, milliseconds(100)},
                     {50, milliseconds(150)},
                     {60, milliseconds(350)}},
                    std::nullopt),
              (std::vector<std::uint64_t>{10, 40, 60}));
}

TEST(ProgressThrottle, WholePercentRoundsDownAndStopsAtAHundred) {
    EXPECT_EQ(wholePercent(0, 1000), 0U);
    EXPECT_EQ(wholePercent(999, 1000), 99U);
    EXPECT_EQ(wholePercent(1000, 1000), 100U);
    EXPECT_EQ(wholePercent(1500, 1000), 100U);
    EXPECT_EQ(wholePercent(0, 0), 100U);
    EXPECT_EQ(wholePercent(1073741824, 1073741825), 99U); // the largest package
}

TEST(ProgressMilestones, TheFirstEachTenthAndTheLastOfAKnownTotalOnlyTheFirstWithout) {
    const auto kept = [](std::uint64_t step, std::uint64_t end, std::optional<std::uint64_t> total) {
        ProgressMilestones milestones;
        std::vector<std::uint64_t> out;
        for (std::uint64_t received = step; received <= end; received += step) {
            if (milestones.admit(received, total)) {
                out.push_back(received);
            }
        }
        return out;
    };
    EXPECT_EQ(kept(7, 994, 1000),
              (std::vector<std::uint64_t>{7, 105, 203, 301, 406, 504, 602, 700, 805, 903}));
    EXPECT_EQ(kept(250, 1000, 1000), (std::vector<std::uint64_t>{250, 500, 750, 1000}));
    EXPECT_EQ(kept(100, 1000, 1000).back(), 1000U);
    EXPECT_EQ(kept(64, 100000, std::nullopt), (std::vector<std::uint64_t>{64}));
}

} // namespace
} // namespace launcher::update
