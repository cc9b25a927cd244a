// What only a whole process shows, asked of a host in a few lines that links the product (tessaro_process_lifetime):
// a sanitizer build of it reports any use of freed memory and ends with a non-zero code.
#include "plugin/HelperProgram.h"

#include <gtest/gtest.h>

namespace tessaro::test
{
// A host that deletes an instance while the process exits (from an exit handler, or a static object's destructor),
// after the product's own static objects have gone: the reverb's builder thread and the message thread's waker are
// still whole, and the exit ends cleanly.
TEST (ProcessLifetime, AnInstanceDeletedWhileTheProcessExitsFindsTheProcessWideObjectsWhole)
{
    for (const char* mode : { "delete-at-exit", "delete-in-static" })
    {
        SCOPED_TRACE (mode);
        EXPECT_TRUE (HelperProgram::run ({ TESSARO_PROCESS_LIFETIME_PROGRAM, mode }).has_value());
    }
}

// JUCE shut down (the last instance of a bundle gone) while a delivery to the message thread is queued, then started
// again: the queued call is lost with the old message loop, and a new instance's hand-offs are still delivered.
TEST (ProcessLifetime, HandOffsAreDeliveredAfterJuceWasShutDownWithACallQueued)
{
    EXPECT_TRUE (HelperProgram::run ({ TESSARO_PROCESS_LIFETIME_PROGRAM, "waker-restart" }).has_value());
}
} // namespace tessaro::test
