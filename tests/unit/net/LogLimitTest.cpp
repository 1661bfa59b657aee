// The log limit for what strangers send: the first lines of each sender per
// minute whole, the rest counted and said once the minute is over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/base/LogLimit.h"

namespace {

TEST(LogLimit, FirstLinesOfASenderWholeTheRestCountedPerMinute) {
    std::vector<std::string> said;
    LogLimit limit([&said](const std::string& sender, int count) {
        said.push_back((sender.empty() ? std::string("others") : sender) + " " + std::to_string(count));
    });
    int whole = 0;
    for (int i = 0; i < 10; ++i) whole += limit.allow("10.0.0.5", 1000 + static_cast<std::uint32_t>(i));
    EXPECT_EQ(whole, LogLimit::kWholePerSender);
    EXPECT_TRUE(limit.allow("10.0.0.6", 2000));  // another sender has its own few
    limit.tick(1000 + LogLimit::kWindowMs - 1);
    EXPECT_TRUE(said.empty());  // the minute is not over
    limit.tick(1000 + LogLimit::kWindowMs);
    EXPECT_EQ(said, std::vector<std::string>{"10.0.0.5 7"});
    // A new minute: whole lines again, and a quiet one says nothing.
    EXPECT_TRUE(limit.allow("10.0.0.5", 70000));
    limit.tick(200000);
    EXPECT_EQ(said.size(), 1u);
}

TEST(LogLimit, ManySendersShareTheMinutesWholeLinesAndOneCount) {
    std::vector<std::string> said;
    LogLimit limit([&said](const std::string& sender, int count) {
        said.push_back((sender.empty() ? std::string("others") : sender) + " " + std::to_string(count));
    });
    int whole = 0;
    for (int i = 0; i < 100; ++i) whole += limit.allow("192.168.1." + std::to_string(i), 5);
    EXPECT_EQ(whole, LogLimit::kWholePerMinute);
    limit.tick(5 + LogLimit::kWindowMs);
    // The senders in the table beyond the minute's whole lines, then the rest as one.
    ASSERT_EQ(said.size(), static_cast<std::size_t>(LogLimit::kSenders - LogLimit::kWholePerMinute + 1));
    EXPECT_EQ(said.front(), "192.168.1.20 1");
    EXPECT_EQ(said.back(), "others " + std::to_string(100 - LogLimit::kSenders));
}

TEST(LogLimit, TheClockMayWrap) {
    int summaries = 0;
    LogLimit limit([&summaries](const std::string&, int) { ++summaries; });
    for (int i = 0; i < 5; ++i) limit.allow("a", 0xFFFFFF00u);
    limit.tick(0xFFFFFF00u + LogLimit::kWindowMs);  // wraps past zero
    EXPECT_EQ(summaries, 1);
}

}  // namespace
