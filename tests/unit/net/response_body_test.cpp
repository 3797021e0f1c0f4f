/*
 * Exercises the buffer between a transfer that pushes pieces and a page that reads them one answer
 * at a time. A read is answered at once from the buffer or waits for the next piece, the end or a
 * release. The push result and the resume callback control the flow, and release cancels a
 * transfer that is still running.
 */
#include "net/response_body.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace launcher::net {
namespace {

using Answer = std::expected<Bytes, std::string>;

Bytes bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A data answer is the bytes followed by a 0, so "ab" arrives as 61 62 00.
Bytes framed(std::string_view text) {
    Bytes out = bytes(text);
    out.push_back(0);
    return out;
}

// The end is a lone 1, so the last byte of an answer tells data from the end.
const Bytes end{1};

// Reads once and returns the answer if it came at once.
std::optional<Answer> readNow(ResponseBody& body) {
    std::optional<Answer> answer;
    // The callback refers to the local above, so use this helper only where an answer is due at
    // once.
    body.read([&](Answer a) { answer = std::move(a); });
    return answer;
}

TEST(ResponseBody, BufferedPiecesAreReadInOrderThenTheEnd) {
    ResponseBody body;
    EXPECT_EQ(body.push(bytes("ab")), BodyFlow::Proceed);
    EXPECT_EQ(body.push(bytes("cd")), BodyFlow::Proceed);
    body.finish({});
    EXPECT_EQ(readNow(body), Answer(framed("abcd"))); // small pieces are read together
    EXPECT_EQ(readNow(body), Answer(end));
}

TEST(ResponseBody, AWaitingReadIsAnsweredByTheNextPieceOrTheEnd) {
    ResponseBody body;
    std::vector<Answer> answers;
    body.read([&](Answer a) { answers.push_back(std::move(a)); });
    EXPECT_TRUE(answers.empty());
    body.push(bytes("x"));
    body.read([&](Answer a) { answers.push_back(std::move(a)); });
    body.finish({});
    EXPECT_EQ(answers, (std::vector<Answer>{framed("x"), end}));
}

TEST(ResponseBody, AnErrorComesAfterTheDataThatArrivedBeforeIt) {
    ResponseBody body;
    body.push(bytes("partial"));
    body.finish(std::unexpected("connection reset"));
    EXPECT_EQ(readNow(body), Answer(framed("partial")));
    EXPECT_EQ(readNow(body), Answer(std::unexpected("connection reset")));
}

TEST(ResponseBody, PausesAboveTheHighWaterMarkAndResumesBelowTheLowOne) {
    int resumes = 0;
    ResponseBody body({[&] { ++resumes; }, nullptr});
    const Bytes piece(ResponseBody::maxReadSize, 'p');
    std::size_t pushed = 0;
    BodyFlow flow = BodyFlow::Proceed;
    while (flow == BodyFlow::Proceed) {
        flow = body.push(piece);
        pushed += piece.size();
    }
    // Exact only because highWater is a multiple of the piece size: the push that reaches the mark
    // is the one that asks for a pause.
    EXPECT_EQ(pushed, ResponseBody::highWater);

    std::size_t read = 0;
    while (resumes == 0) {
        const auto answer = readNow(body);
        // Also ends the loop if the buffer runs dry before a resume.
        ASSERT_TRUE(answer && *answer);
        // The marker byte is not part of the data.
        read += (*answer)->size() - 1;
    }
    EXPECT_EQ(resumes, 1);
    EXPECT_LT(pushed - read, ResponseBody::lowWater);
    // One piece earlier the buffer was not yet below the mark, so the resume came at the first
    // read that crossed it.
    EXPECT_GE(pushed - read + piece.size(), ResponseBody::lowWater);
}

TEST(ResponseBody, ReleaseCancelsARunningTransferAndFailsAWaitingRead) {
    int cancels = 0;
    ResponseBody body({nullptr, [&] { ++cancels; }});
    std::optional<Answer> waiting;
    body.read([&](Answer a) { waiting = std::move(a); });
    body.release();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(waiting, Answer(std::unexpected("the response body was released")));
    // Late data is dropped without asking for a pause, and the next read still gets the release
    // error.
    EXPECT_EQ(body.push(bytes("late")), BodyFlow::Proceed);
    EXPECT_EQ(readNow(body), Answer(std::unexpected("the response body was released")));
}

TEST(ResponseBody, ReleaseAfterTheEndCancelsNothing) {
    int cancels = 0;
    ResponseBody body({nullptr, [&] { ++cancels; }});
    body.finish({});
    body.release();
    EXPECT_EQ(cancels, 0);
}

TEST(ResponseBody, OnlyOneReadMayWait) {
    ResponseBody body;
    std::optional<Answer> first;
    body.read([&](Answer a) { first = std::move(a); });
    // The second read is refused at once, and the first keeps waiting for its piece.
    EXPECT_EQ(readNow(body), Answer(std::unexpected("a read of this response body is already waiting")));
    body.push(bytes("y"));
    EXPECT_EQ(first, Answer(framed("y")));
}

} // namespace
} // namespace launcher::net
