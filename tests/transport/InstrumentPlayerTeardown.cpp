#include <gtest/gtest.h>

#include "transport/InstrumentPlayer.h"

// The player singleton runs its engine's read-ahead thread. It is deleted before the test
// process exits: a thread still running while the statics go would race with them.
namespace
{
struct InstrumentPlayerTeardown : testing::Environment
{
    void TearDown() override { InstrumentPlayer::deleteInstance(); }
};

[[maybe_unused]] const auto* const teardown = testing::AddGlobalTestEnvironment (new InstrumentPlayerTeardown);
} // namespace
