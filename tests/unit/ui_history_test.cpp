// Back and Forward over the run's history of pages.
#include <gtest/gtest.h>

#include "ui/history.h"

namespace kelmar::testing {
namespace {

using render::DictionaryMode;
using ui::History;
using ui::HistoryStep;

HistoryStep at(int row, DictionaryMode mode = DictionaryMode::Paradigm) { return {row, mode}; }

TEST(History, BackAtTheStartIsNothing) {
    History h;
    EXPECT_FALSE(h.back());
    EXPECT_FALSE(h.forward());
    EXPECT_FALSE(h.current());
    h.record(at(5));
    EXPECT_FALSE(h.canGoBack());
    EXPECT_FALSE(h.back());
    // The refused back() has not moved the position off the only step.
    EXPECT_EQ(h.current(), at(5));
}

TEST(History, BackAndForwardRetraceTheSteps) {
    History h;
    for (int row : {1, 2, 3}) h.record(at(row));
    EXPECT_EQ(h.back(), at(2));
    EXPECT_EQ(h.back(), at(1));
    // Being refused at the first step must not move the position: the next forward() gives 2, not
    // 1.
    EXPECT_FALSE(h.back());
    EXPECT_EQ(h.forward(), at(2));
    EXPECT_EQ(h.forward(), at(3));
    EXPECT_FALSE(h.forward());
}

TEST(History, BackAfterADictionarySwitch) {
    History h;
    h.record(at(7, DictionaryMode::Paradigm));
    // Row and mode together make a step, so the same row in another dictionary is recorded as a
    // new one.
    h.record(at(7, DictionaryMode::Phraseology));
    EXPECT_EQ(h.back(), at(7, DictionaryMode::Paradigm));
    EXPECT_EQ(h.forward(), at(7, DictionaryMode::Phraseology));
}

TEST(History, ANewStepDropsTheStepsAhead) {
    History h;
    for (int row : {1, 2, 3}) h.record(at(row));
    h.back();
    h.back();
    // Two steps back from 3 stand on 1; recording 9 there drops 2 and 3, which leaves 1 and 9.
    h.record(at(9));
    EXPECT_FALSE(h.canGoForward());
    EXPECT_EQ(h.size(), 2u);
    EXPECT_EQ(h.back(), at(1));
}

TEST(History, TheSamePageTwiceIsOneStep) {
    History h;
    h.record(at(4));
    h.record(at(4));
    EXPECT_EQ(h.size(), 1u);
    // Going back and being shown the same step again changes nothing ahead.
    h.record(at(5));
    h.back();
    // The position is on 4 with 5 ahead. Recording the current step again must not cut off 5.
    h.record(at(4));
    EXPECT_TRUE(h.canGoForward());
}

TEST(History, AtMostTwoHundredSteps) {
    History h;
    // Rows 0 to 249 are recorded and the oldest 50 fall out, leaving 50 to 249. From 249 that is
    // 199 steps back, the last one to row 50.
    for (int row = 0; row < 250; ++row) h.record(at(row));
    EXPECT_EQ(h.size(), History::kMaxSteps);
    int backs = 0;
    std::optional<HistoryStep> last;
    while (auto s = h.back()) {
        last = s;
        ++backs;
    }
    EXPECT_EQ(backs, 199);
    EXPECT_EQ(last, at(50));
}

}  // namespace
}  // namespace kelmar::testing
