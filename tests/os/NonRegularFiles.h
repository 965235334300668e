// Files that are not regular files, made in a temporary folder of their own:
// a named pipe, a socket and a link to the pipe; and a watchdog for a call
// that must not block on the pipe. Header only: the shim's tests and the
// module's file-loading tests both use it.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvex::test_files {

class NonRegularFiles {
public:
    NonRegularFiles() {
        char name[] = "/tmp/orvex-files-XXXXXX";
        if (mkdtemp(name) != nullptr) folder_ = name;
        EXPECT_FALSE(folder_.empty()) << "no temporary folder";
        if (folder_.empty()) return;
        fifo_ = Add("pipe");
        EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0) << std::strerror(errno);
        socket_ = Add("socket");
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
        ::close(fd);
        link_ = Add("link-to-pipe");
        EXPECT_EQ(::symlink(fifo_.c_str(), link_.c_str()), 0) << std::strerror(errno);
    }
    ~NonRegularFiles() {
        for (const std::string& path : made_) ::unlink(path.c_str());
        if (!folder_.empty()) ::rmdir(folder_.c_str());
    }
    NonRegularFiles(const NonRegularFiles&) = delete;
    NonRegularFiles& operator=(const NonRegularFiles&) = delete;

    const std::string& Fifo() const { return fifo_; }
    const std::string& Socket() const { return socket_; }
    const std::string& LinkToFifo() const { return link_; }

private:
    std::string Add(const char* name) {
        made_.push_back(folder_ + "/" + name);
        return made_.back();
    }

    std::string folder_, fifo_, socket_, link_;
    std::vector<std::string> made_;
};

// Watches a call that must return at once. Should it still run after the
// grace period, the watchdog opens the pipe for writing, which releases a
// reader blocked in open, so that a regression fails the test instead of
// hanging it.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::string fifo, std::chrono::seconds grace = std::chrono::seconds(5))
        : fifo_(std::move(fifo)), thread_([this, grace] { Watch(grace); }) {}
    ~PipeWatchdog() { Finish(); }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // The call returned; true when the watchdog had to release it.
    bool Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    void Watch(std::chrono::seconds grace) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return done_; })) return;
        fired_ = true;
        // A writer that does not wait: it opens only once a reader is there.
        while (!done_) {
            lock.unlock();
            int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

}  // namespace orvex::test_files
