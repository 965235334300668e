// A test fixture that runs the engine for one test and checks, at the end,
// that the test released every object it made.
#pragma once

#include <gtest/gtest.h>

#include "Q3Engine.h"

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Q3Initialize(), kQ3Success);
        Q3Error_Get(nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(Q3Exit(), kQ3Success);
        EXPECT_FALSE(Q3IsInitialized());
        EXPECT_EQ(Q3Object_GetExitDisposedCount(), 0u) << "objects left alive at exit";
        EXPECT_EQ(Q3Object_GetLiveCount(), 0u);
        Q3Error_Get(nullptr);
    }
    // The latest error, cleared.
    static TQ3Error LastError() { return Q3Error_Get(nullptr); }
};
