#include "tests/support/TestDisplay.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <string>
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

    bool fileExists (const std::string& path)
    {
        struct stat info
        {};
        return stat (path.c_str(), &info) == 0;
    }

    bool runQuietly (const std::string& command) { return std::system ((command + " >/dev/null 2>&1").c_str()) == 0; }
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

void ensureDisplay()
{
    const char* existing = std::getenv ("DISPLAY");
    if (existing == nullptr || *existing == 0)
    {
        for (int number = 90 + (int) (getpid() % 400); number < 1000; ++number)
        {
            const auto lockFile = "/tmp/.X" + std::to_string (number) + "-lock";
            const auto socket = "/tmp/.X11-unix/X" + std::to_string (number);
            if (fileExists (lockFile) || fileExists (socket))
                continue;

            const auto display = ":" + std::to_string (number);
            const pid_t child = fork();
            if (child == 0)
            {
                const int devNull = open ("/dev/null", O_WRONLY);
                dup2 (devNull, 1);
                dup2 (devNull, 2);
                execlp ("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", "-noreset",
                        (char*) nullptr);
                _exit (127);
            }

            xvfbPid = child;
            bool serverExited = false;
            for (int attempt = 0; attempt < 100 && ! fileExists (socket); ++attempt)
            {
                if (waitpid (child, nullptr, WNOHANG) == child)
                {
                    serverExited = true;
                    break;
                }
                usleep (50000);
            }

            // Another process may have taken the same number a moment earlier: its socket would
            // appear while our server exits. Only a display whose server we started is ours, since
            // the other process stops its server when it ends.
            if (! serverExited && waitpid (child, nullptr, WNOHANG) == child)
                serverExited = true;

            if (serverExited)
            {
                xvfbPid = -1;
                continue;
            }

            if (! fileExists (socket))
            {
                stopXvfb();
                continue;
            }

            std::atexit (stopXvfb);
            setenv ("DISPLAY", display.c_str(), 1);
            break;
        }
    }

    // JUCE dies with BadAtom on a server without a window manager unless these atoms exist.
    runQuietly ("xprop -root -f WM_STATE 32c -set WM_STATE 0");
    runQuietly ("xprop -root -f WM_PROTOCOLS 32a -set WM_PROTOCOLS WM_DELETE_WINDOW");
}
} // namespace halvex::test
