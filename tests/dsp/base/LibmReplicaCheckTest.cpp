#include "dsp/base/LibmReplicaCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace libm_replica;
} // namespace

// Away from glibc 2.36 the replicas are held to a distance from the library, not to its bits: the distance
// must count units in the last place across zero and through the subnormals, and never let a NaN pass for
// a number.
TEST (LibmReplicaCheck, CountsUnitsInTheLastPlace)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min(), most = std::numeric_limits<float>::max();
    const struct
    {
        float a, b;
        std::uint32_t ulps;
    } cases[] = {
        { 1.0f, 1.0f, 0 },
        { 1.0f, std::nextafter (1.0f, 2.0f), 1 },
        { 1.0f, std::nextafter (1.0f, 0.0f), 1 },
        { 0.0f, -0.0f, 0 },
        { tiny, -tiny, 2 },
        { -1.0f, floatOf (bitsOf (-1.0f) + 3), 3 },
        { most, inf, 1 },
        { nan, -nan, 0 },
        { nan, 1.0f, std::numeric_limits<std::uint32_t>::max() },
        { inf, nan, std::numeric_limits<std::uint32_t>::max() },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (ulpsApart (c.a, c.b), c.ulps) << c.a << " " << c.b;
        EXPECT_EQ (ulpsApart (c.b, c.a), c.ulps) << c.b << " " << c.a;
    }
}
