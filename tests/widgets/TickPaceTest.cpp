#include "widgets/TickPace.h"

#include <gtest/gtest.h>

// Fast while ticks change something, resting after three quiet ones, fast again from the first
// tick that changes something.
TEST (TickPace, RestsAfterQuietTicksAndWakesOnTheFirstChange)
{
    QEL::TickPace pace { 33, 200, 3 };
    EXPECT_EQ (pace.first(), 33);
    const struct
    {
        bool changed;
        int interval;
    } ticks[] = { { false, 33 }, { false, 33 }, { false, 200 }, { false, 200 }, { true, 33 },  { false, 33 },
                  { false, 33 }, { true, 33 },  { false, 33 },  { false, 33 },  { false, 200 } };
    for (size_t i = 0; i < std::size (ticks); ++i)
        EXPECT_EQ (pace.next (ticks[i].changed), ticks[i].interval) << "tick " << i;
}
