#include "tests/support/TestDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halvex::test
{
namespace
{
    pid_t xvfbPid = -1;
    std::string temporaryHome;

    void removeTemporaryHome()
    {
        std::error_code ignored;
        if (! temporaryHome.empty())
            std::filesystem::remove_all (temporaryHome, ignored);
    }

    void stopXvfb()
    {
        if (xvfbPid > 0)
        {
            kill (xvfbPid, SIGTERM);
            waitpid (xvfbPid, nullptr, 0);
            xvfbPid = -1;
        }
    }

    bool runQuietly (const std::string& command) { return std::system ((command + " >/dev/null 2>&1").c_str()) == 0; }

    // JUCE opens the X libraries at run time and closes them when it shuts down, before
    // LeakSanitizer looks. What Xlib keeps for the whole process is referenced from its own
    // globals; with the library unloaded those references vanish and the memory is reported as
    // leaked "from an unknown module". Kept loaded (at no cost), the references stay visible.
    void keepXLibrariesLoaded()
    {
        for (const char* library : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
                                     "libXrender.so.1", "libXrandr.so.2" })
            dlopen (library, RTLD_NOW | RTLD_NODELETE);
    }
} // namespace

void useTemporaryHome()
{
    char pattern[] = "/tmp/halvex-test-home-XXXXXX";
    if (const char* folder = mkdtemp (pattern))
    {
        const std::string home (folder);
        temporaryHome = home;
        std::atexit (removeTemporaryHome);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        unsetenv ("XDG_DOCUMENTS_DIR");
        mkdir ((home + "/Documents").c_str(), 0700);
    }
}

PrivateDisplay startPrivateDisplay()
{
    int ready[2];
    if (pipe2 (ready, O_CLOEXEC) != 0)
        return {};

    // Prepared before the fork: the child only makes system calls.
    const auto readyFd = std::to_string (ready[1]);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0)
    {
        close (ready[0]);
        close (ready[1]);
        return {};
    }

    if (child == 0)
    {
        // The kernel sends the server SIGTERM when the thread that started it ends, whether the
        // process exits, aborts or is killed. A parent gone before this line already orphaned us.
        prctl (PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit (1);

        sigset_t none;
        sigemptyset (&none);
        sigprocmask (SIG_SETMASK, &none, nullptr);
        signal (SIGTERM, SIG_DFL);

        const int devNull = open ("/dev/null", O_WRONLY);
        dup2 (devNull, 1);
        dup2 (devNull, 2);
        fcntl (ready[1], F_SETFD, 0); // kept across exec: the server writes its number there
        execlp ("Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                "-noreset", (char*) nullptr);
        _exit (127);
    }

    // Xvfb picks a free display number itself (so parallel test processes never race for one)
    // and writes it, newline-terminated, once it accepts connections. End of file without it:
    // the server has exited.
    close (ready[1]);
    std::string number;
    bool complete = false;
    for (;;)
    {
        char c = 0;
        const auto got = read (ready[0], &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            break;
        if (c == '\n')
        {
            complete = true;
            break;
        }
        number += c;
    }
    close (ready[0]);

    if (! complete || number.empty())
    {
        kill (child, SIGTERM);
        waitpid (child, nullptr, 0);
        return {};
    }

    return { child, ":" + number };
}

void ensureDisplay()
{
    keepXLibrariesLoaded();

    const char* existing = std::getenv ("DISPLAY");
    if (existing == nullptr || *existing == 0)
    {
        const auto server = startPrivateDisplay();
        if (server.serverPid > 0)
        {
            xvfbPid = server.serverPid;
            std::atexit (stopXvfb);
            setenv ("DISPLAY", server.name.c_str(), 1);
        }
        else
        {
            std::fprintf (stderr, "No private X server could be started (is Xvfb installed?)\n");
        }
    }

    // JUCE dies with BadAtom on a server without a window manager unless these atoms exist.
    runQuietly ("xprop -root -f WM_STATE 32c -set WM_STATE 0");
    runQuietly ("xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW");
}

bool usesPrivateDisplay() { return xvfbPid > 0; }
} // namespace halvex::test
