// Every engine test, fixture or not, must end with the engine stopped and no
// object alive: a listener notes each test that does not, and the run fails
// at its end naming them (a listener cannot fail the test it watches).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Q3Engine.h"

namespace {

std::vector<std::string>& Offenders() {
    static std::vector<std::string> offenders;
    return offenders;
}

class LeakListener : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override {
        const TQ3Uns32 live = Q3Object_GetLiveCount();
        const bool running = Q3IsInitialized();
        if (live == 0 && !running) return;
        Offenders().push_back(std::string(test.test_suite_name()) + "." + test.name() + ": " +
                              std::to_string(live) + " objects alive" + (running ? ", engine left running" : ""));
    }
};

class LeakEnvironment : public ::testing::Environment {
    void TearDown() override {
        for (const std::string& offender : Offenders()) ADD_FAILURE() << offender;
    }
};

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeakListener);
    ::testing::AddGlobalTestEnvironment(new LeakEnvironment);
    return true;
}();

}  // namespace
