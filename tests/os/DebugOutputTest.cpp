/*
 * Sends debug text before, during and after a sink is installed, collecting lines through the
 * context pointer. Only text sent while the sink is in place arrives, and a null string adds no
 * line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OsWindows.h"

namespace {

void Collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

TEST(DebugOutput, GoesToTheInstalledSinkOnly) {
    OutputDebugStringA("dropped: no sink yet\n");
    std::vector<std::string> lines;
    OsSetDebugSink(Collect, &lines);
    OutputDebugStringA("first\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringA("second\n");
    OsSetDebugSink(nullptr, nullptr);
    OutputDebugStringA("dropped again\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"first\n", "second\n"}));
}

}  // namespace
