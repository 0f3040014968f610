/*
 * Runs Reconnect on a fake clock: PortLost starts a round of attempts one second apart, each
 * calling the first callback, and an attempt that returns true ends the round and calls the
 * second. Stop, being switched off, or a loss too soon after the port came back keeps further
 * attempts from happening.
 */
#include "link/Reconnect.h"
#include "support/FakeClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// A port that comes back at the attempt numbered `backAt` (1 = the first).
struct Fixture {
    FakeClock clock;
    int backAt = 3;
    std::vector<std::int64_t> attempts, backs;
    // Declared last, because its callbacks use the members above. The time is stored before the
    // comparison, so the size already counts the current attempt.
    Reconnect r{clock,
                [this] {
                    attempts.push_back(clock.NowMs());
                    return static_cast<int>(attempts.size()) >= backAt;
                },
                [this] { backs.push_back(clock.NowMs()); }};
};

TEST(Reconnect, TriesOnceASecondUntilThePortIsBackThenStops) {
    Fixture f;
    f.r.PortLost();
    f.clock.RunUntil(10000);
    EXPECT_EQ(f.attempts, (std::vector<std::int64_t>{1000, 2000, 3000}));
    EXPECT_EQ(f.backs, (std::vector<std::int64_t>{3000}));
    EXPECT_FALSE(f.r.Trying());

    // Lost again later: a new round from then on.
    f.backAt = 4;
    // Three attempts are already stored, so with backAt at 4 the first one of the new round
    // succeeds, at 10000 + 1000 = 11000.
    f.r.PortLost();
    f.clock.RunUntil(20000);
    EXPECT_EQ(f.attempts.back(), 11000);
    EXPECT_EQ(f.backs.size(), 2u);
}

TEST(Reconnect, TheUserTakingOverOrTheSwitchOffEndsTheAttempts) {
    struct Case {
        const char* name;
        void (*takeOver)(Reconnect&);
    };
    const Case cases[] = {
        {"another port or connect pressed", [](Reconnect& r) { r.Stop(); }},
        {"switched off", [](Reconnect& r) { r.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.backAt = 100;
        f.r.PortLost();
        // Long enough for the attempts at 1000 and 2000 but not for one at 3000.
        f.clock.RunUntil(2500);
        c.takeOver(f.r);
        f.clock.RunUntil(60000);
        EXPECT_EQ(f.attempts.size(), 2u) << c.name;
        EXPECT_TRUE(f.backs.empty()) << c.name;
    }
}

TEST(Reconnect, APortThatGoesAwayAgainAsSoonAsItIsBackIsNotBroughtBackAgain) {
    struct Case {
        std::int64_t lostAfterBack; // ms
        bool userTookOver;          // connect pressed or a port chosen in between
        bool tries;
    } cases[] = {
        {0, false, false},
        {Reconnect::SettleMs - 1, false, false},
        {Reconnect::SettleMs, false, true},
        {0, true, true},
    };
    // A loss less than SettleMs after the return is refused, one at exactly SettleMs starts a new
    // round, and Stop in between lifts the refusal even at 0 ms. With backAt at 1 an attempt
    // cannot fail, so a second return is missing only if no attempt was made.
    for (const Case& c : cases) {
        Fixture f;
        f.backAt = 1;
        f.r.PortLost();
        f.clock.RunUntil(1000);
        ASSERT_EQ(f.backs.size(), 1u);
        f.clock.RunUntil(1000 + c.lostAfterBack);
        if (c.userTookOver) f.r.Stop();
        EXPECT_EQ(f.r.PortLost(), c.tries) << c.lostAfterBack;
        EXPECT_EQ(f.r.GaveUp(), !c.tries) << c.lostAfterBack;
        f.clock.RunUntil(60000);
        EXPECT_EQ(f.backs.size(), c.tries ? 2u : 1u) << c.lostAfterBack;
    }
}

TEST(Reconnect, SwitchedOffALostPortStaysClosed) {
    Fixture f;
    f.r.SetEnabled(false);
    f.r.PortLost();
    f.clock.RunUntil(60000);
    EXPECT_TRUE(f.attempts.empty());
    EXPECT_FALSE(f.r.Trying());
}

} // namespace
