/*
 * Checks the diagnostic texts sent to the debug sink and the use count that starts the Quesa
 * engine for its first user and stops it after its last. Both groups of tests share one fixture,
 * which collects the sink's lines in a vector. The count, the engine and the shared engine objects
 * outlive a single test, so the fixture winds them down after each one.
 */
#include "plugin/Diagnostics.h"
#include "plugin/EngineUse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsWindows.h"

namespace orvex {
namespace {

class DiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override { OsSetDebugSink(&Capture, &lines_); }
    // The sink goes first, so nothing said while winding down reaches lines_. Releasing down to 0
    // covers a test that stopped halfway; Q3Exit then covers an engine started by Q3Initialize
    // directly, which no use count stands for.
    void TearDown() override {
        OsSetDebugSink(nullptr, nullptr);
        while (EngineUseCount() != 0) ReleaseEngine();
        if (Q3IsInitialized()) Q3Exit();
    }

    static void Capture(const char* text, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(text);
    }

    std::vector<std::string> lines_;
};

TEST_F(DiagnosticsTest, SuccessSaysNothing) {
    CheckEngineStatus(kQ3Success, "View3D", 419);
    EXPECT_TRUE(lines_.empty());
}

// The caller passes only the status, unit and number. The error code in the text is the engine's
// own latest error, so the check belongs right after the failed call.
TEST_F(DiagnosticsTest, AFailedEngineCallIsOneLineWithTheLatestError) {
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    TQ3Status status = Q3Object_Dispose(0x7777);  // no such object
    ASSERT_EQ(status, kQ3Failure);
    CheckEngineStatus(status, "View3D", 662);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "Quesa Error: " + std::to_string(kQ3ErrorInvalidObject) + " in View3D:662\n");
}

TEST_F(DiagnosticsTest, AssertionText) {
    ReportAssertion("SimpleVector", 186);
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "ORVEX Assertion Failure in SimpleVector:186\n");
}

// A 3000-character unit name overruns the buffer in both reports. Each still arrives as one text,
// one byte short of the buffer size to leave room for the terminating null, with its beginning
// intact.
TEST_F(DiagnosticsTest, LongTextsAreCutToTheBuffer) {
    std::string unit(3000, 'u');
    ReportAssertion(unit.c_str(), 1);
    CheckEngineStatus(kQ3Failure, unit.c_str(), 2);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0].size(), kDiagnosticBufferSize - 1);
    EXPECT_EQ(lines_[0].rfind("ORVEX Assertion Failure in uuu", 0), 0u);
    EXPECT_EQ(lines_[1].size(), kDiagnosticBufferSize - 1);
}

using EngineUseCountTest = DiagnosticsTest;

// The count runs 1, 2, 1, 0, and the engine stops only at 0. A further acquire must start it
// again.
TEST_F(EngineUseCountTest, FirstUserStartsLastUserStops) {
    ASSERT_FALSE(Q3IsInitialized());
    AcquireEngine();
    EXPECT_TRUE(Q3IsInitialized());
    AcquireEngine();
    EXPECT_EQ(EngineUseCount(), 2u);
    ReleaseEngine();
    EXPECT_TRUE(Q3IsInitialized());
    ReleaseEngine();
    EXPECT_EQ(EngineUseCount(), 0u);
    EXPECT_FALSE(Q3IsInitialized());
    AcquireEngine();
    EXPECT_TRUE(Q3IsInitialized());
    ReleaseEngine();
    EXPECT_TRUE(lines_.empty());
}

TEST_F(EngineUseCountTest, LastReleaseDisposesTheSharedObjects) {
    AcquireEngine();
    NullIlluminationShader = Q3NULLIllumination_New();
    BoundsView = Q3View_New();
    ASSERT_NE(NullIlluminationShader, 0u);
    ASSERT_NE(BoundsView, 0u);
    // Copied beforehand, because the last release sets the shared variable to 0.
    TQ3Object shader = NullIlluminationShader;
    ReleaseEngine();
    EXPECT_EQ(NullIlluminationShader, 0u);
    EXPECT_EQ(BoundsView, 0u);
    // Started afresh, the engine knows nothing of the old objects.
    AcquireEngine();
    EXPECT_EQ(Q3Object_IsValid(shader), kQ3False);
    ReleaseEngine();
}

// At a count of 0 a release must not wrap the unsigned count or stop an engine that someone else
// started.
TEST_F(EngineUseCountTest, ReleaseWithoutUsersChangesNothing) {
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    ReleaseEngine();
    EXPECT_EQ(EngineUseCount(), 0u);
    EXPECT_TRUE(Q3IsInitialized());
}

// The count does not remember who started the engine: going from 1 to 0 stops it even though
// Q3Initialize ran first.
TEST_F(EngineUseCountTest, AnEngineRunningBeforeTheFirstUserStopsWithTheLast) {
    ASSERT_EQ(Q3Initialize(), kQ3Success);
    AcquireEngine();
    ReleaseEngine();
    EXPECT_FALSE(Q3IsInitialized());
}

}  // namespace
}  // namespace orvex
