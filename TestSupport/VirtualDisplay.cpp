/*
 * Starts Xvfb as a child process and learns its display number through a pipe whose write end the
 * server inherits. The destructor stops the child and waits for it, so no zombie stays behind.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace tavtest {

VirtualDisplay::VirtualDisplay(const char* screen, std::initializer_list<const char*> extra)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    // Made before the fork: the child only executes.
    const std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        close(fds[0]);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) {
            dup2(quiet, 1);
            dup2(quiet, 2);
        }
        execvp("Xvfb", const_cast<char* const*>(argv.data()));
        // Reached only if execvp fails; _exit skips the exit handlers and buffers copied from the
        // parent.
        _exit(127);
    }
    // With the parent's write end closed, a server that dies shows up as end of file.
    close(fds[1]);
    if (m_pid < 0) {
        close(fds[0]);
        return;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Waits up to 30 seconds for each byte; "3" and a newline give ":3".
    while (poll(&p, 1, 30000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
}

} // namespace tavtest
