/*
 * Tells test waits whether message-thread hand-offs remain undelivered.
 */
#include "Waiting.h"

#include "core/MessageThreadWaker.h"

namespace test_support
{
bool handOffsPending()
{
    return QEL::MessageThreadWaker::hasPendingDeliveries();
}
} // namespace test_support
