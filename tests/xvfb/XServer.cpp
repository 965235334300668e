/*
 * Starts an Xvfb as a child process, learns its display number through a pipe, and runs shell
 * commands against it. Start() has to succeed before Run() or Output(), because both put the
 * display it stored in front of the command. The destructor ends the child and waits for it, so no
 * zombie remains.
 */
#include "XServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace orvex::testing {

bool XServer::Start(std::string* error) {
    if (pid_ > 0) return true;
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        // The server ends with the test, however the test ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        // The pipe is made without close-on-exec, so its write end stays open in Xvfb under this
        // same number.
        const std::string fd = std::to_string(fds[1]);
        // -displayfd: the server takes the first free display and writes its number.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                 "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid_ < 0) {
        ::close(fds[0]);
        *error = "cannot fork";
        return false;
    }
    // Reads up to the newline, so "99\n" becomes display ":99". Each byte may take 20 seconds. If
    // the exec fails, the child's exit closes the last write end and the read ends at once, which
    // works only because the parent closed its own copy.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 20000) == 1 && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) {
        *error = "Xvfb did not start (is it installed? scripts/setup.sh installs it)";
        return false;
    }
    display_ = ":" + number;
    return true;
}

XServer::~XServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// The shell applies the DISPLAY prefix to the first simple command only, not to others after a ;
// or a pipe. The result is -1 when the shell did not exit normally.
int XServer::Run(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_ + " " + command;
    int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string XServer::Output(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_ + " " + command;
    std::string out;
    if (FILE* pipe = ::popen(line.c_str(), "r")) {
        char buffer[256];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

}  // namespace orvex::testing
