// Something a part tells reaches every part that follows it: one that fails keeps no other from hearing it.
#include "shell/event.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace tv {
namespace {

using ::testing::ElementsAre;

TEST(Event, EveryFollowerHearsItInTurnAndOneThatFailsIsReported)
{
    std::vector<std::string> heard;
    std::vector<std::string> reported;
    Event<int, std::string> told([&](const std::exception& failure) { reported.push_back(failure.what()); });
    told.follow([&](int run, const std::string& text) { heard.push_back("first " + std::to_string(run) + text); });
    told.follow([](int, const std::string&) { throw std::runtime_error("a follower failed"); });
    told.follow([&](int run, const std::string& text) { heard.push_back("last " + std::to_string(run) + text); });

    told.tell(7, " Nora Vale");

    EXPECT_THAT(heard, ElementsAre("first 7 Nora Vale", "last 7 Nora Vale"));
    EXPECT_THAT(reported, ElementsAre("a follower failed"));
}

} // namespace
} // namespace tv
