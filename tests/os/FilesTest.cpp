/*
 * Runs the Windows-style file calls against real files on a POSIX system. Tests that need contents
 * write a temporary file, open it through one shared set of read flags and remove it at the end.
 * Refusals are expected as INVALID_HANDLE_VALUE, INVALID_FILE_SIZE or false.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "OsWindows.h"
#include "NonRegularFiles.h"

namespace {

std::string TempFile(const std::string& contents) {
    char name[] = "/tmp/orvex_os_test_XXXXXX";
    // mkstemp writes the chosen name over the X characters, so the array must be writable; it also
    // creates and opens the file, hence the close below.
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        EXPECT_EQ(write(fd, contents.data(), contents.size()), ssize_t(contents.size()));
        close(fd);
    }
    return name;
}

HANDLE OpenForReading(const std::string& path) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(Files, ReadsAWholeFileWithTheModulesFlags) {
    std::string path = TempFile("3DMetafile ( 1 6 Normal tableofcontents0> )\n");
    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // Starts at 99 so that the 0 expected for a small file must really have been written.
    DWORD high = 99;
    DWORD size = GetFileSize(file, &high);
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(high, 0u);
    std::vector<char> buffer(size);
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer.data(), size, &read, nullptr));
    EXPECT_EQ(read, size);
    EXPECT_EQ(std::string(buffer.data(), 10), "3DMetafile");
    EXPECT_TRUE(CloseHandle(file));
    std::remove(path.c_str());
}

TEST(Files, AShortReadReportsWhatItDelivered) {
    std::string path = TempFile("abc");
    HANDLE file = OpenForReading(path);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    DWORD read = 1234;
    // Asking for 16 bytes of a 3-byte file still succeeds; the count alone tells how much of the
    // buffer is filled.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(CloseHandle(file));
    std::remove(path.c_str());
}

TEST(Files, MissingFilesFoldersAndWriteAccessAreRefused) {
    EXPECT_EQ(OpenForReading("/nonexistent/orvex/file.3dmf"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(OpenForReading("/tmp"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    std::string path = TempFile("x");
    // The file exists, so this refusal turns on the access requested and not on the path.
    EXPECT_EQ(CreateFileA(path.c_str(), 0x40000000u, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    std::remove(path.c_str());
}

TEST(Files, GarbageAndClosedHandlesAreRefused) {
    int local = 0;
    char buffer[4];
    DWORD read = 7;
    // The address of a local is neither null nor the invalid value, so handles must be recognised
    // as ones handed out. The count starts at 7 to show that a failed read resets it to 0.
    for (HANDLE bad : {HANDLE(nullptr), INVALID_HANDLE_VALUE, HANDLE(&local)}) {
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(ReadFile(bad, buffer, sizeof buffer, &read, nullptr));
        EXPECT_EQ(read, 0u);
        EXPECT_FALSE(CloseHandle(bad));
    }
    std::string path = TempFile("x");
    HANDLE file = OpenForReading(path);
    ASSERT_TRUE(CloseHandle(file));
    // The first close ends the handle's validity, so a second one must report failure.
    EXPECT_FALSE(CloseHandle(file));
    std::remove(path.c_str());
}

// A pipe would wait for a writer and a device is no file: each is refused at
// once, without being read.
TEST(Files, OnlyRegularFilesAreOpened) {
    orvex::test_files::NonRegularFiles files;
    for (const std::string& path : {files.Fifo(), files.LinkToFifo(), files.Socket(), std::string("/dev/null"),
                                    std::string("/dev/zero"), std::string("/dev/tty")}) {
        // Set up before the open, with a fresh one per path, so an open that waits on the pipe is
        // reported as blocked.
        orvex::test_files::PipeWatchdog watchdog(files.Fifo());
        HANDLE file = OpenForReading(path);
        EXPECT_FALSE(watchdog.Finish()) << path << " blocked the open";
        EXPECT_EQ(file, INVALID_HANDLE_VALUE) << path;
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
}

}  // namespace
