#pragma once

#include "Waiting.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support
{
/** Waits until `condition` holds (see waitFor); fails naming `what` when the deadline passes first. */
inline ::testing::AssertionResult waitUntil (const std::function<bool()>& condition,
                                             const std::string& what = "the awaited state",
                                             int deadlineMs = waitDeadlineMs)
{
    if (waitFor (condition, deadlineMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << deadlineMs / 1000 << " s for " << what << ", in vain";
}

/** Delivers everything posted to the message loop so far (see postedCallsDelivered); a test failure when that
    takes longer than the deadline. */
inline void deliverPostedCalls()
{
    EXPECT_TRUE (postedCallsDelivered()) << "the message loop still had calls to deliver after "
                                         << waitDeadlineMs / 1000 << " s";
}
} // namespace test_support
