// A dictionary program measured from outside, the same way for any program:
// start to the screen settled (the first page painted), resident memory of
// the program and its descendants, and look-ups typed into its search line,
// from the Enter key to the screen settled. The screen has settled when the X
// server reports no drawing (XDamage) for QUIET_MS; strips at most 3 pixels
// wide (a blinking text cursor) do not count as drawing.
//   peer_screen_bench TITLE WORDS_FILE TIMED LOOKUPS CLICK_X CLICK_Y SKIP_MS -- PROGRAM [ARGS...]
// TITLE: a text the main window's title holds; WORDS_FILE: one word a line;
// TIMED: how many look-ups are timed (the first ones); LOOKUPS: how many are
// made in all (memory is read after 1000 and after the last); CLICK_X/Y: a
// point of the search line in the main window (negative: no click, the line
// has the focus); SKIP_MS: time after the start before the first key (a
// splash window that a key would close). Prints "key value..." lines, among
// them the CPU time of the process tree over the look-ups and over the timed
// ones from Enter to the screen settled. PEER_BENCH_TRACE=1 puts every
// drawing and each Enter on stderr, in milliseconds from the monotonic
// reading it prints first.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/bench/app_rss.h"
#include "tests/bench/app_x11.h"
#include "tests/bench/tree_pages.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelmar::bench::windowTitle;

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// User and system time of the process tree so far, in milliseconds (of the
// processes alive now).
double treeCpuMs(pid_t root) {
    double ticks = 0;
    for (pid_t pid : kelmar::bench::processTree(root)) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), {});
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Past the name: state is field 3, utime and stime fields 14 and 15.
        std::istringstream fields(stat.substr(close + 2));
        std::string field;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14) ticks += std::atof(field.c_str());
    }
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Key {
    KeyCode code;
    bool shift;
};

struct XScreenState {
    Display* dpy = nullptr;
    Window root = 0;
    int damageEvent = 0;
    std::map<char32_t, Key> keys;
    bool trace = std::getenv("PEER_BENCH_TRACE") != nullptr;  // every drawing on stderr
    Clock::time_point epoch = Clock::now();
    std::set<Window> watched;
    Clock::time_point lastWalk;
};

std::u32string fromUtf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int k = 1; k < n && i + k < s.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

// The keys of the server's keyboard map (group 1, with and without Shift) by
// the character they type. The screen runs the Ukrainian layout, so every
// program reads an ordinary keyboard map that does not change under it.
void readKeyboardMap(XScreenState& s) {
    int low = 0, high = 0, perCode = 0;
    XDisplayKeycodes(s.dpy, &low, &high);
    KeySym* map = XGetKeyboardMapping(s.dpy, low, high - low + 1, &perCode);
    for (int code = high; code >= low; --code)
        for (int level = 0; level < std::min(perCode, 2); ++level) {
            const char32_t c =
                xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(map[(code - low) * perCode + level]));
            if (c >= 0x20) s.keys[c] = {static_cast<KeyCode>(code), level == 1};
        }
    XFree(map);
}

bool typeable(const XScreenState& s, const std::u32string& word) {
    return std::all_of(word.begin(), word.end(), [&](char32_t c) { return s.keys.count(c); });
}

void key(XScreenState& s, KeyCode code) {
    XTestFakeKeyEvent(s.dpy, code, True, 0);
    XTestFakeKeyEvent(s.dpy, code, False, 0);
    XSync(s.dpy, False);
    // A typist's pace, not a burst the program may take as one event.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void typeCharacter(XScreenState& s, char32_t c) {
    const Key k = s.keys.at(c);
    const KeyCode shift = XKeysymToKeycode(s.dpy, XK_Shift_L);
    if (k.shift) XTestFakeKeyEvent(s.dpy, shift, True, 0);
    key(s, k.code);
    if (k.shift) XTestFakeKeyEvent(s.dpy, shift, False, 0);
}

// The window manager's list of managed windows: the first titled with title.
Window findWindow(XScreenState& s, const std::string& title) {
    static const Atom clients = XInternAtom(s.dpy, "_NET_CLIENT_LIST", False);
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(s.dpy, s.root, clients, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        const auto* list = reinterpret_cast<Window*>(data);
        for (unsigned long i = 0; i < count && !found; ++i)
            if (windowTitle(s.dpy, list[i]).find(title) != std::string::npos) found = list[i];
        XFree(data);
    }
    return found;
}

// Drawing into a window is reported only by a damage object on that window
// itself, not on its ancestors: every window of the screen gets one.
void watchWindows(XScreenState& s, Window w) {
    if (s.watched.insert(w).second) XDamageCreate(s.dpy, w, XDamageReportRawRectangles);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(s.dpy, w, &rootReturn, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) watchWindows(s, children[i]);
    if (children) XFree(children);
}

// Reads the events that have come; returns the time of the last drawing
// among them, or nothing.
std::optional<Clock::time_point> drain(XScreenState& s) {
    if (msBetween(s.lastWalk, Clock::now()) >= 20) {
        // Windows come and go; an error for one that has just gone is harmless.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        watchWindows(s, s.root);
        s.lastWalk = Clock::now();
    }
    std::optional<Clock::time_point> last;
    while (XPending(s.dpy)) {
        XEvent ev;
        XNextEvent(s.dpy, &ev);
        if (ev.type == s.damageEvent + XDamageNotify) {
            const auto& d = *reinterpret_cast<XDamageNotifyEvent*>(&ev);
            if (d.area.width > 3 && d.area.height > 3) last = Clock::now();
            if (s.trace)
                std::fprintf(stderr, "damage %.1f %dx%d+%d+%d\n", msBetween(s.epoch, Clock::now()),
                             d.area.width, d.area.height, d.area.x, d.area.y);
        }
    }
    return last;
}

// Waits until nothing has been drawn for quietMs (at most timeoutMs from
// now); returns the time of the last drawing, or `since` when there was none.
Clock::time_point settle(XScreenState& s, Clock::time_point since, int quietMs, int timeoutMs) {
    Clock::time_point last = since;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool drawn = false;
    for (;;) {
        if (auto t = drain(s)) {
            last = *t;
            drawn = true;
        }
        const auto now = Clock::now();
        const Clock::time_point quietFrom = drawn ? last : since;
        if (msBetween(quietFrom, now) >= quietMs || now > deadline) return last;
        pollfd fd{ConnectionNumber(s.dpy), POLLIN, 0};
        poll(&fd, 1, 2);
    }
}

// The main window's picture as hashes of 16 x 16 tiles; tiles that another
// top-level window covers at that moment (a splash window) are unknown.
constexpr int kTile = 16;
struct Picture {
    Clock::time_point at;
    int columns = 0, rows = 0;
    std::vector<std::uint64_t> tiles;
    std::vector<bool> covered;
};

Window topLevelOf(XScreenState& s, Window w) {
    for (;;) {
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(s.dpy, w, &rootReturn, &parent, &children, &count)) return w;
        if (children) XFree(children);
        if (parent == rootReturn || parent == 0) return w;
        w = parent;
    }
}

std::optional<Picture> takePicture(XScreenState& s, Window main, Clock::time_point at) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s.dpy, main, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    XImage* image = XGetImage(s.dpy, main, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return std::nullopt;
    Picture p;
    p.at = at;
    p.columns = (attributes.width + kTile - 1) / kTile;
    p.rows = (attributes.height + kTile - 1) / kTile;
    p.tiles.assign(static_cast<std::size_t>(p.columns * p.rows), 1469598103934665603ull);
    p.covered.assign(p.tiles.size(), false);
    const int bytesPerPixel = image->bits_per_pixel / 8;
    for (int y = 0; y < attributes.height; ++y) {
        const auto* line = reinterpret_cast<const unsigned char*>(image->data) +
                           static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
        for (int tx = 0; tx < p.columns; ++tx) {
            std::uint64_t& h = p.tiles[static_cast<std::size_t>((y / kTile) * p.columns + tx)];
            const int x1 = std::min(attributes.width, (tx + 1) * kTile);
            for (int b = tx * kTile * bytesPerPixel; b < x1 * bytesPerPixel; ++b)
                h = (h ^ line[b]) * 1099511628211ull;
        }
    }
    XDestroyImage(image);
    // Windows stacked above the main window's frame hide part of it.
    int originX = 0, originY = 0;
    Window unused;
    XTranslateCoordinates(s.dpy, main, s.root, 0, 0, &originX, &originY, &unused);
    const Window frame = topLevelOf(s, main);
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(s.dpy, s.root, &rootReturn, &parent, &children, &count)) {
        bool above = false;
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == frame) {
                above = true;
                continue;
            }
            XWindowAttributes a;
            if (!above || !XGetWindowAttributes(s.dpy, children[i], &a) ||
                a.map_state != IsViewable || a.c_class == InputOnly)
                continue;
            const int x0 = std::max(0, (a.x - originX) / kTile);
            const int y0 = std::max(0, (a.y - originY) / kTile);
            const int x1 = std::min(p.columns - 1, (a.x + a.width - originX) / kTile);
            const int y1 = std::min(p.rows - 1, (a.y + a.height - originY) / kTile);
            for (int ty = y0; ty <= y1; ++ty)
                for (int tx = x0; tx <= x1; ++tx)
                    p.covered[static_cast<std::size_t>(ty * p.columns + tx)] = true;
        }
        if (children) XFree(children);
    }
    return p;
}

// Whether the picture shows what the final one shows, where both are
// known; two tiles may differ (a blinking text cursor).
bool showsTheSame(const Picture& p, const Picture& final) {
    if (p.columns != final.columns || p.rows != final.rows) return false;
    int differing = 0;
    for (std::size_t i = 0; i < p.tiles.size(); ++i)
        if (!p.covered[i] && !final.covered[i] && p.tiles[i] != final.tiles[i]) ++differing;
    return differing <= 2;
}

// From `since`, the main window's picture after every drawing, until at
// least minMs have passed and then nothing was drawn for quietMs; returns the
// moment from which the window showed its final picture without a change.
Clock::time_point settledPicture(XScreenState& s, Window main, Clock::time_point since, int minMs,
                                 int quietMs, int timeoutMs) {
    std::vector<Picture> pictures;
    if (auto p = takePicture(s, main, since)) pictures.push_back(std::move(*p));
    const auto deadline = since + std::chrono::milliseconds(timeoutMs);
    const auto earliestEnd = since + std::chrono::milliseconds(minMs);
    Clock::time_point lastDrawing = since;
    bool pending = false;
    for (;;) {
        if (auto t = drain(s)) {
            lastDrawing = *t;
            pending = true;
        }
        const auto now = Clock::now();
        if (pending && (pictures.empty() || msBetween(pictures.back().at, now) >= 8)) {
            if (auto p = takePicture(s, main, lastDrawing)) pictures.push_back(std::move(*p));
            pending = false;
        }
        if ((now >= earliestEnd && msBetween(lastDrawing, now) >= quietMs) || now > deadline) break;
        pollfd fd{ConnectionNumber(s.dpy), POLLIN, 0};
        poll(&fd, 1, 2);
    }
    const auto final = takePicture(s, main, Clock::now());
    if (!final) return lastDrawing;
    Clock::time_point from = since;
    for (std::size_t i = pictures.size(); i-- > 0;) {
        if (!showsTheSame(pictures[i], *final)) break;
        from = pictures[i].at;
    }
    if (s.trace) {
        std::fprintf(stderr, "pictures from %.1f:", msBetween(s.epoch, since));
        for (const Picture& p : pictures)
            std::fprintf(stderr, " %.1f%s", msBetween(s.epoch, p.at),
                         showsTheSame(p, *final) ? "=" : "");
        std::fprintf(stderr, " -> %.1f\n", msBetween(s.epoch, from));
    }
    return from;
}

}  // namespace

int main(int argc, char** argv) {
    int sep = 1;
    while (sep < argc && std::strcmp(argv[sep], "--") != 0) ++sep;
    if (sep != 8 || sep + 1 >= argc) {
        std::fprintf(stderr,
                     "usage: %s TITLE WORDS_FILE TIMED LOOKUPS CLICK_X CLICK_Y SKIP_MS -- PROGRAM "
                     "[ARGS...]\n",
                     argv[0]);
        return 2;
    }
    const std::string title = argv[1];
    const int timed = std::atoi(argv[3]), lookups = std::atoi(argv[4]);
    const int clickX = std::atoi(argv[5]), clickY = std::atoi(argv[6]);
    const int skipMs = std::atoi(argv[7]);
    std::vector<std::u32string> words;
    {
        std::ifstream in(argv[2]);
        for (std::string line; std::getline(in, line) && static_cast<int>(words.size()) < lookups;)
            if (!line.empty()) words.push_back(fromUtf8(line));
    }
    if (words.empty() && lookups > 0) {
        std::fprintf(stderr, "no words in %s\n", argv[2]);
        return 2;
    }

    XScreenState s;
    s.dpy = XOpenDisplay(nullptr);
    if (!s.dpy) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    s.root = DefaultRootWindow(s.dpy);
    int damageError = 0, xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XDamageQueryExtension(s.dpy, &s.damageEvent, &damageError) ||
        !XTestQueryExtension(s.dpy, &xtestEvent, &xtestError, &major, &minor)) {
        std::fprintf(stderr, "the X server lacks DAMAGE or XTEST\n");
        return 2;
    }
    readKeyboardMap(s);
    std::erase_if(words, [&](const std::u32string& w) { return !typeable(s, w); });
    if (words.empty() && lookups > 0) {
        std::fprintf(stderr, "no word of %s can be typed on this keyboard map\n", argv[2]);
        return 2;
    }
    XSync(s.dpy, False);
    drain(s);

    const auto start = Clock::now();
    s.epoch = start;
    // The trace's times are from here; the monotonic clock's reading lets a
    // program's own trace be laid beside them.
    if (s.trace)
        std::fprintf(stderr, "epoch_monotonic_ms %.2f\n",
                     std::chrono::duration<double, std::milli>(start.time_since_epoch()).count());
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[sep + 1], argv + sep + 1);
        _exit(127);
    }
    // The main window first; then the screen settles.
    Window main = 0;
    while (!main) {
        drain(s);
        main = findWindow(s, title);
        int status;
        if (waitpid(child, &status, WNOHANG) == child) return 3;
        if (msBetween(start, Clock::now()) > 60000) return 4;
        if (!main) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The final picture only once a splash window would be gone and the
    // screen has been quiet for a while.
    const auto painted = settledPicture(s, main, start, std::max(skipMs, 1000) + 1500, 500, 30000);
    std::printf("start_ms %.1f\n", msBetween(start, painted));
    std::printf("rss_start_kb %ld\n", kelmar::bench::treeRssKb(child));
    std::printf("pss_start_kb %ld\n", kelmar::bench::treePssKb(child));
    std::printf("pages_start_kb %ld\n", kelmar::bench::treeUniquePagesKb(child));
    // Which kind of process holds what: the web engine's helpers by their
    // type (a renderer forked by the zygote keeps the zygote's command line).
    std::map<std::string, std::pair<long, long>> kinds;
    for (pid_t pid : kelmar::bench::processTree(child)) {
        std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
        const std::string all((std::istreambuf_iterator<char>(cmdline)), {});
        std::string name = all.substr(0, all.find('\0'));
        name = name.substr(name.rfind('/') + 1);
        if (const auto at = all.find("--type="); at != std::string::npos)
            name += ":" + all.substr(at + 7, all.find('\0', at) - at - 7);
        kinds[name].first += kelmar::bench::procKb(pid, "status", "VmRSS:");
        kinds[name].second += kelmar::bench::procKb(pid, "smaps_rollup", "Pss:");
    }
    for (const auto& [name, kb] : kinds)
        std::printf("process_start %s %ld %ld\n", name.c_str(), kb.first, kb.second);
    std::fflush(stdout);

    // A program may move the focus to its list after a search: the search
    // line is clicked before every look-up.
    bool focused = false;
    const auto clickSearchLine = [&] {
        if (clickX < 0) return;
        int x = 0, y = 0;
        Window unused;
        XTranslateCoordinates(s.dpy, main, s.root, clickX, clickY, &x, &y, &unused);
        if (s.trace) std::fprintf(stderr, "click %d,%d\n", x, y);
        XTestFakeMotionEvent(s.dpy, -1, x, y, 0);
        XTestFakeButtonEvent(s.dpy, 1, True, 0);
        XTestFakeButtonEvent(s.dpy, 1, False, 0);
        XSync(s.dpy, False);
        // The window manager gives the window the input focus in its own time.
        if (!focused) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        focused = true;
    };
    const KeyCode shift = XKeysymToKeycode(s.dpy, XK_Shift_L);
    const KeyCode end = XKeysymToKeycode(s.dpy, XK_End);
    const KeyCode home = XKeysymToKeycode(s.dpy, XK_Home);
    const KeyCode enter = XKeysymToKeycode(s.dpy, XK_Return);
    std::vector<double> times;
    const double cpuBefore = treeCpuMs(child);
    double cpuTimed = 0;  // from each timed Enter to its screen settled
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        // Select what the line holds, type over it, let the screen settle.
        clickSearchLine();
        key(s, end);
        XTestFakeKeyEvent(s.dpy, shift, True, 0);
        key(s, home);
        XTestFakeKeyEvent(s.dpy, shift, False, 0);
        for (char32_t c : words[i]) typeCharacter(s, c);
        XSync(s.dpy, False);
        const bool isTimed = i < timed;
        // Untimed look-ups (for the memory) go at a typist's pace: Enter
        // follows the word at once, the next word when the screen is still.
        if (isTimed) settle(s, Clock::now(), 300, 5000);
        drain(s);
        if (const char* shots = std::getenv("PEER_BENCH_SHOTS"); shots && isTimed) {
            const std::string command = "import -window root " + std::string(shots) + "-" +
                                        std::to_string(i) + "-typed.png";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot\n");
            drain(s);
        }
        const double cpuAtEnter = isTimed ? treeCpuMs(child) : 0;
        key(s, enter);
        XSync(s.dpy, False);
        const auto pressed = Clock::now();
        if (s.trace) std::fprintf(stderr, "enter %.1f\n", msBetween(s.epoch, pressed));
        const auto shown = isTimed ? settledPicture(s, main, pressed, 1000, 400, 10000)
                                   : settle(s, pressed, 50, 10000);
        if (isTimed) times.push_back(msBetween(pressed, shown));
        if (isTimed) cpuTimed += treeCpuMs(child) - cpuAtEnter;
        if (const char* shots = std::getenv("PEER_BENCH_SHOTS"); shots && isTimed) {
            const std::string command =
                "import -window root " + std::string(shots) + "-" + std::to_string(i) + ".png";
            if (std::system(command.c_str()) != 0) std::fprintf(stderr, "no screenshot\n");
        }
        if (i + 1 == 1000)
            std::printf("rss_1000_kb %ld\npss_1000_kb %ld\npages_1000_kb %ld\n",
                        kelmar::bench::treeRssKb(child), kelmar::bench::treePssKb(child),
                        kelmar::bench::treeUniquePagesKb(child));
        int status;
        if (waitpid(child, &status, WNOHANG) == child) return 3;
    }
    if (!words.empty())
        std::printf("cpu_lookups_ms %.0f lookups %zu timed_from_enter %.0f\n",
                    treeCpuMs(child) - cpuBefore, words.size(), cpuTimed);
    if (!times.empty()) {
        std::printf("lookup_ms");
        for (double t : times) std::printf(" %.1f", t);
        std::printf("\n");
    }
    if (static_cast<int>(words.size()) > timed)
        std::printf("rss_end_kb %ld lookups %zu pss_end_kb %ld\npages_end_kb %ld\n",
                    kelmar::bench::treeRssKb(child), words.size(), kelmar::bench::treePssKb(child),
                    kelmar::bench::treeUniquePagesKb(child));
    std::fflush(stdout);
    kill(child, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        int status;
        if (waitpid(child, &status, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(s.dpy);
    return 0;
}
