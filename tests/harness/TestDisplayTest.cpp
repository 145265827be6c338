// The private X server that a test process starts ends with that process, however it ends: a
// process killed by ctest's timeout, aborted by a failed check or ended by a sanitizer's report
// (which exits without running the exit handlers that stop the server) leaves no Xvfb behind.

#include "tests/support/TestDisplay.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
enum class Ending
{
    killed,
    aborted,
    exitedWithoutCleanup
};

struct EndingRow
{
    Ending ending;
    const char* name;
};

constexpr int sanitizerExitCode = 23; // as LeakSanitizer exits

// Only a guard against hanging: a server that ends takes milliseconds.
constexpr int hangGuardMs = 60000;

int processHandle (pid_t pid) { return (int) syscall (SYS_pidfd_open, pid, 0); }

void signalThroughHandle (int handle, int signal) { syscall (SYS_pidfd_send_signal, handle, signal, nullptr, 0); }

/** In a forked child: starts a private server, reports its pid, waits for the go and ends as told. */
[[noreturn]] void runVictim (Ending ending, int reportFd, int goFd)
{
    const auto server = halvex::test::startPrivateDisplay();
    [[maybe_unused]] const auto written = write (reportFd, &server.serverPid, sizeof (server.serverPid));

    char go = 0;
    [[maybe_unused]] const auto got = read (goFd, &go, 1);

    switch (ending)
    {
        case Ending::killed:
            for (;;)
                pause();
        case Ending::aborted:
        {
            const rlimit noCore {};
            setrlimit (RLIMIT_CORE, &noCore);
            std::abort();
        }
        case Ending::exitedWithoutCleanup: _exit (sanitizerExitCode);
    }
    _exit (0);
}
} // namespace

TEST (TestDisplay, APrivateServerEndsWithItsProcessHoweverTheProcessEnds)
{
    const EndingRow rows[] = { { Ending::killed, "killed" },
                               { Ending::aborted, "aborted" },
                               { Ending::exitedWithoutCleanup, "exited without its exit handlers" } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        int report[2], go[2];
        ASSERT_EQ (pipe (report), 0);
        ASSERT_EQ (pipe (go), 0);

        const pid_t victim = fork();
        ASSERT_GE (victim, 0);
        if (victim == 0)
        {
            close (report[0]);
            close (go[1]);
            runVictim (row.ending, report[1], go[0]);
        }
        close (report[1]);
        close (go[0]);

        // The victim waits for the go, so its server is alive while the handle is opened.
        pid_t serverPid = -1;
        const auto got = read (report[0], &serverPid, sizeof (serverPid));
        close (report[0]);
        ASSERT_EQ (got, (ssize_t) sizeof (serverPid));
        ASSERT_GT (serverPid, 0) << "no private server started";
        const int server = processHandle (serverPid);
        ASSERT_GE (server, 0);

        if (row.ending == Ending::killed)
            kill (victim, SIGKILL);
        else [[maybe_unused]]
            const auto sent = write (go[1], "x", 1);
        close (go[1]);

        int status = 0;
        ASSERT_EQ (waitpid (victim, &status, 0), victim);
        switch (row.ending)
        {
            case Ending::killed: EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL); break;
            case Ending::aborted: EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGABRT); break;
            case Ending::exitedWithoutCleanup:
                EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == sanitizerExitCode);
                break;
        }

        pollfd ended { server, POLLIN, 0 };
        const auto serverEnded = poll (&ended, 1, hangGuardMs) == 1;
        EXPECT_TRUE (serverEnded) << "the private X server outlived the process that started it";
        if (! serverEnded)
            signalThroughHandle (server, SIGKILL);
        close (server);
    }
}
