// Starts a command and waits until the screen shows a painted page: more than 16 distinct colours on
// the (bare, black) X screen, as text and pictures give and an empty window does not. Prints
// "<pid> <milliseconds from start to painted>" and leaves the command running.
//   painted TIMEOUT_MS COMMAND [ARGS...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: painted TIMEOUT_MS COMMAND [ARGS...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "painted: no display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  XWindowAttributes screen;
  XGetWindowAttributes(display, root, &screen);
  const long timeout_ms = std::atol(argv[1]);

  const auto start = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child == 0) {
    setsid();
    // The caller reads this program's output to its end: the command must not hold it open. Its
    // diagnostics (Chromium's are many) would only bury the figures.
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  auto elapsed_ms = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  };
  while (elapsed_ms() < timeout_ms) {
    XImage* image = XGetImage(display, root, 0, 0, screen.width, screen.height, AllPlanes, ZPixmap);
    std::unordered_set<unsigned long> colours;
    for (int y = 0; image && y < screen.height && colours.size() <= 16; y += 2) {
      for (int x = 0; x < screen.width; x += 2) colours.insert(XGetPixel(image, x, y));
    }
    if (image) XDestroyImage(image);
    if (colours.size() > 16) {
      std::printf("%d %.0f\n", child, elapsed_ms());
      return 0;
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "painted: %s ended before painting\n", argv[2]);
      return 1;
    }
    usleep(5000);
  }
  std::fprintf(stderr, "painted: nothing painted after %ld ms\n", timeout_ms);
  return 1;
}
