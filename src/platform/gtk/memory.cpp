#include "platform/gtk/memory.hpp"

#include <EGL/egl.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <optional>
#include <string>

namespace kelvo::platform::gtk {
namespace {

// Sets an environment variable for a scope and then puts back what was there: the web and network
// processes, started later, inherit this process's environment and must not see it.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = g_getenv(name)) old_ = old;
    g_setenv(name, value, TRUE);
  }
  ~ScopedVariable() {
    if (old_) {
      g_setenv(name_, old_->c_str(), TRUE);
    } else {
      g_unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

bool open_display(bool gpu) {
  // The UI thread does nearly all the allocating; WebKit's and GLib's worker threads would each get an
  // arena of their own, pages that stay with the process.
  mallopt(M_ARENA_MAX, 2);
  if (gpu) return gtk_init_check(nullptr, nullptr);
  // Without a GPU, GL here would be Mesa's software renderer (with LLVM), ~25 MB, and WebKit hands pages
  // to this process in shared memory without it. GDK reads GDK_GL once, at display open; libglvnd reads its
  // list of EGL vendors once, at the first EGL call, made here with an empty list. Called before any
  // thread starts. The web process keeps GL: WebKit needs an EGL display there.
  ScopedVariable no_gdk_gl("GDK_GL", "disable");
  ScopedVariable no_egl_vendor("__EGL_VENDOR_LIBRARY_FILENAMES", "");
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  return gtk_init_check(nullptr, nullptr);
}

void trim_heap_when_quiet(std::function<void()> then) {
  static guint timer = 0;
  static std::function<void()> after;
  after = std::move(then);
  if (timer) g_source_remove(timer);
  timer = g_timeout_add(1000, +[](gpointer) -> gboolean {
    timer = 0;
    malloc_trim(0);
    if (after) after();
    return G_SOURCE_REMOVE;
  }, nullptr);
}

}  // namespace kelvo::platform::gtk
