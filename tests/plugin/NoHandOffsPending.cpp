#include "Waiting.h"

namespace test_support
{
// This process hosts the bundle and never links the product: the bundle's hand-offs are its own.
bool handOffsPending()
{
    return false;
}
} // namespace test_support
