// An X server of the test's own (Xvfb on a display number it picks free),
// so that tests of shown windows need nothing from the machine's
// environment; and the tools that act on its windows from outside.
#pragma once

#include <string>

namespace orvex::testing {

class XServer {
public:
    XServer() = default;
    ~XServer();  // stops the server
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts the server (once: a running one stays); false with the reason
    // when it cannot. It stops with the process that started it.
    bool Start(std::string* error);
    // ":N", the value for DISPLAY.
    const std::string& Display() const { return display_; }
    // Runs a shell command with DISPLAY set to this server; its exit status.
    int Run(const std::string& command) const;
    // What the command printed on stdout (its last newline dropped).
    std::string Output(const std::string& command) const;

private:
    int pid_ = -1;
    std::string display_;
};

// The helper that asks a window to close as a window manager would
// (WM_DELETE_WINDOW): "wm_close WINDOW_ID".
inline constexpr const char* kWmClose = ORVEX_WM_CLOSE;

}  // namespace orvex::testing
