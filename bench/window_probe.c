/* An outside look at a window under X, for the window benchmarks.
 *   window_probe start TITLE CMD...   runs CMD, prints the milliseconds until a
 *                                     window of that title is viewable, until it
 *                                     shows a picture that is not all black, and
 *                                     the process's peak resident memory (VmHWM,
 *                                     KB) two seconds later; then ends it
 *   window_probe keys WINDOW N ROW0 ROWS   presses Left and Right N times through XTest and
 *                                     prints, for each, the milliseconds until
 *                                     rows ROW0.. of the window change
 *   window_probe minimal W H          a minimal SDL2 program on the software
 *                                     renderer (built with -DMINIMAL_SDL)
 * XTest is looked up at run time, so only Xlib's headers are needed. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#ifdef MINIMAL_SDL
#include <SDL.h>
int main(int argc, char** argv) {
    const int w = argc > 2 ? atoi(argv[2]) : 960, h = argc > 3 ? atoi(argv[3]) : 720;
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* win = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_SetRenderDrawColor(r, 40, 80, 160, 255);
        SDL_RenderClear(r);
        SDL_RenderPresent(r);
        SDL_Delay(14);
    }
}
#else

// Windows come and go while they are looked at: their errors are no failure.
static int Ignore(Display* d, XErrorEvent* e) {
    (void)d, (void)e;
    return 0;
}

static double Ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static Window Find(Display* d, Window w, const char* title) {
    char* name = NULL;
    if (XFetchName(d, w, &name) && name) {
        const int same = strcmp(name, title) == 0;
        XFree(name);
        XWindowAttributes a;
        if (same && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return w;
    }
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n && !found; ++i) found = Find(d, kids[i], title);
        if (kids) XFree(kids);
    }
    return found;
}

static int Painted(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return 0;
    int any = 0;
    for (int y = 0; y < a.height && !any; y += 4)
        for (int x = 0; x < a.width && !any; x += 4) any = (XGetPixel(img, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(img);
    return any;
}

static long PeakKb(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    long kb = -1;
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0) kb = atol(line + 6);
    fclose(f);
    return kb;
}

static int Start(const char* title, char** cmd) {
    Display* d = XOpenDisplay(NULL);
    if (!d) return 2;
    const double t0 = Ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(cmd[0], cmd);
        _exit(127);
    }
    double mapped = -1, shown = -1;
    while (Ms() - t0 < 10000) {
        const Window w = Find(d, DefaultRootWindow(d), title);
        if (w && mapped < 0) mapped = Ms() - t0;
        if (w && Painted(d, w)) {
            shown = Ms() - t0;
            break;
        }
        usleep(500);
    }
    usleep(2000000);
    printf("%.1f %.1f %ld\n", mapped, shown, PeakKb(pid));
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    XCloseDisplay(d);
    return shown < 0;
}

static unsigned long Rows(Display* d, Window w, int row0, int rows) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    XImage* img = XGetImage(d, w, 0, row0, a.width, rows, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long h = 1469598103934665603UL;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < a.width; ++x) h = (h ^ XGetPixel(img, x, y)) * 1099511628211UL;
    XDestroyImage(img);
    return h;
}

static int Keys(Window w, int n, int row0, int rows) {
    Display* d = XOpenDisplay(NULL);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    int (*fake)(Display*, unsigned, Bool, unsigned long) =
        xtst ? (int (*)(Display*, unsigned, Bool, unsigned long))dlsym(xtst, "XTestFakeKeyEvent") : NULL;
    if (!d || !fake) return 2;
    const unsigned left = XKeysymToKeycode(d, XK_Left), right = XKeysymToKeycode(d, XK_Right);
    for (int i = 0; i < n; ++i) {
        // Left and Right in turn, so that the archer never stands at a wall.
        const unsigned key = i % 2 ? right : left;
        // The picture is still before each press: the archer stands.
        const unsigned long before = Rows(d, w, row0, rows);
        fake(d, key, True, CurrentTime);
        XFlush(d);
        const double t0 = Ms();
        double seen = -1;
        while (Ms() - t0 < 500)
            if (Rows(d, w, row0, rows) != before) {
                seen = Ms() - t0;
                break;
            }
        usleep(150000);
        fake(d, key, False, CurrentTime);
        XFlush(d);
        printf("%.2f\n", seen);
        fflush(stdout);
        usleep(400000);
    }
    XCloseDisplay(d);
    return 0;
}

int main(int argc, char** argv) {
    XSetErrorHandler(Ignore);
    if (argc >= 4 && strcmp(argv[1], "start") == 0) return Start(argv[2], argv + 3);
    if (argc == 6 && strcmp(argv[1], "keys") == 0)
        return Keys((Window)strtoul(argv[2], NULL, 0), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    fprintf(stderr, "usage: window_probe start TITLE CMD... | keys WINDOW N ROW0 ROWS\n");
    return 2;
}
#endif
