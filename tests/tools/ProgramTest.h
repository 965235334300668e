// The fixture of the tests that run the orvex program on files of their own:
// a folder of the test's own (removed after it) and a run of the program.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "RenderRun.h"

namespace programtest {

namespace fs = std::filesystem;
using render_run::Outcome;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orvex_program_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // `orvex ARGS`, its status and what it wrote to stdout and stderr.
    Outcome Run(const std::string& args) { return render_run::RunOrvex(dir_, args); }
    fs::path dir_;
};

}  // namespace programtest
