// Starts a program and reports, on stdout, the milliseconds from its start
// until a top-level window titled with the given suffix is mapped and
// titled, then the resident memory of the program and its child processes
// (the web engine's) a moment later. Ends the program with SIGTERM.
//   app_launch_timer TITLE_SUFFIX SETTLE_MS PROGRAM [ARGS...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "tests/bench/app_rss.h"
#include "tests/bench/app_x11.h"

namespace {

using kelmar::bench::windowTitle;

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s TITLE_SUFFIX SETTLE_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const std::string suffix = argv[1];
    const int settleMs = std::atoi(argv[2]);
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return 2;
    const Window root = DefaultRootWindow(dpy);
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[3], argv + 3);
        _exit(127);
    }
    std::set<Window> mapped;
    double ms = -1;
    while (ms < 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        Window w = 0;
        if (ev.type == MapNotify) {
            w = ev.xmap.window;
            mapped.insert(w);
            XSelectInput(dpy, w, PropertyChangeMask);
        } else if (ev.type == PropertyNotify && mapped.count(ev.xproperty.window)) {
            w = ev.xproperty.window;
        }
        if (w && endsWith(windowTitle(dpy, w), suffix))
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        int status;
        if (waitpid(child, &status, WNOHANG) == child) return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
    const long kb = kelmar::bench::treeRssKb(child);
    std::printf("shown_ms %.1f rss_kb %ld\n", ms, kb);
    kill(child, SIGTERM);
    int status;
    waitpid(child, &status, 0);
    XCloseDisplay(dpy);
    return 0;
}
