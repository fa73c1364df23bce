#include "app/main/WindowGraphics.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

constexpr char kGdkGL[] = "GDK_GL";
constexpr char kEglVendorFiles[] = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr char kEglVendorDirs[] = "__EGL_VENDOR_LIBRARY_DIRS";
// No file can be there (/dev/null is no folder): the dispatcher finds no
// vendor in the list.
constexpr char kNoVendor[] = "/dev/null/none.json";

// True process state: the environment is the process's.
struct tsGraphicsState {
  bool bGdkSet = false;  // GDK_GL was set here, to be taken out again
  bool bKeptOut = false;
  bool bMarksFromPictures = false;  // the marks' style sheet is on the screen
  void* pMarks = nullptr;            // that style sheet, once made
};
tsGraphicsState& State() {
  static tsGraphicsState state;
  return state;
}

bool IsSet(const char* name) { return std::getenv(name) != nullptr; }

// The dispatcher reads its vendor list the first time a program asks it
// anything, and keeps it: a query of the client extensions is such a first
// time. True if it found no vendor: the client extensions of EGL without a
// driver are none (another EGL than the dispatcher names its own). The
// library stays loaded, as the web engine will load it anyway.
bool FindEglVendorsNow() {
  void* egl = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!egl) return false;
  using tQueryString = const char* (*)(void*, int);
  auto query = reinterpret_cast<tQueryString>(dlsym(egl, "eglQueryString"));
  if (!query) return false;
  constexpr int kEglExtensions = 0x3055;  // EGL_EXTENSIONS
  const char* extensions = query(nullptr, kEglExtensions);  // EGL_NO_DISPLAY: the client's
  return !extensions || !*extensions;
}

// A function of the toolkit's found by its name in the process (the
// toolkit's libraries are loaded with the program), called as itself.
template <typename F>
struct tsFound {
  F f;
  explicit tsFound(const char* name) : f(reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name))) {}
  explicit operator bool() const { return f != nullptr; }
  template <typename... A>
  auto operator()(A... a) const {
    return f(a...);
  }
};

// The toolkit's functions the marks need; none if one is missing.
struct tsStyleFunctions {
  tsFound<void* (*)()> newProvider{"gtk_css_provider_new"};
  tsFound<int (*)(void*, const char*, long, void**)> loadFromData{"gtk_css_provider_load_from_data"};
  tsFound<void* (*)()> defaultScreen{"gdk_screen_get_default"};
  tsFound<void (*)(void*, void*, unsigned)> addForScreen{"gtk_style_context_add_provider_for_screen"};
  tsFound<void* (*)()> defaultSettings{"gtk_settings_get_default"};
  tsFound<void (*)(void*, const char*, ...)> getProperties{"g_object_get"};
  tsFound<void (*)(void*)> unref{"g_object_unref"};
  tsFound<void (*)(void*)> freeText{"g_free"};
  tsFound<void (*)(void*)> freeError{"g_error_free"};
  tsFound<void* (*)()> defaultDisplay{"gdk_display_get_default"};
  tsFound<int (*)(void*)> monitorCount{"gdk_display_get_n_monitors"};
  tsFound<void* (*)(void*, int)> monitor{"gdk_display_get_monitor"};
  tsFound<int (*)(void*)> monitorScale{"gdk_monitor_get_scale_factor"};
  tsFound<void (*)(void*, void*)> removeForScreen{"gtk_style_context_remove_provider_for_screen"};
  tsFound<unsigned long (*)(void*, const char*, void (*)(), void*, void*, int)> connect{"g_signal_connect_data"};
  bool Found() const {
    return newProvider && loadFromData && defaultScreen && addForScreen && defaultSettings && getProperties &&
           unref && freeText && freeError && defaultDisplay && monitorCount && monitor && monitorScale &&
           removeForScreen && connect;
  }
};

// The theme GTK draws with: GTK_THEME's name (before a ":variant"), else
// the desktop's setting.
std::string ThemeName(const tsStyleFunctions& f) {
  if (const char* forced = std::getenv("GTK_THEME"); forced && *forced) {
    const std::string name = forced;
    return name.substr(0, name.find(':'));
  }
  void* settings = f.defaultSettings();
  if (!settings) return std::string();
  char* name = nullptr;
  f.getProperties(settings, "gtk-theme-name", &name, static_cast<void*>(nullptr));
  const std::string theme = name ? name : "";
  f.freeText(name);
  return theme;
}

// Adwaita's rules for the three marks with its 16-pixel pictures (GTK's
// own resources), at the application's priority (600), under the user's
// style sheet (800).
constexpr char kMarksFolder[] = "resource:///org/gtk/libgtk/theme/Adwaita/assets/";
constexpr unsigned kApplicationPriority = 600;

std::string MarkRule(const char* selector, const char* mark) {
  return std::string(selector) + " { -gtk-icon-source: -gtk-recolor(url(\"" + kMarksFolder + mark +
         "-symbolic.symbolic.png\")); }\n";
}

// Whether every monitor draws a pixel a pixel: the pictures are of 16
// pixels, and at a larger scale the SVG draws the marks sharp.
bool EveryMonitorAtScaleOne(const tsStyleFunctions& f) {
  void* display = f.defaultDisplay();
  if (!display) return false;
  const int monitors = f.monitorCount(display);
  for (int i = 0; i < monitors; ++i) {
    void* monitor = f.monitor(display, i);
    if (!monitor || f.monitorScale(monitor) != 1) return false;
  }
  return true;
}

// The marks' style sheet on the screen while the theme is Adwaita and every
// monitor draws at a scale of 1, off it otherwise.
void FollowTheScreen(const tsStyleFunctions& f) {
  tsGraphicsState& state = State();
  const std::string theme = ThemeName(f);
  const bool pictures = (theme == "Adwaita" || theme == "Adwaita-dark") && EveryMonitorAtScaleOne(f);
  if (pictures == state.bMarksFromPictures) return;
  if (pictures)
    f.addForScreen(f.defaultScreen(), state.pMarks, kApplicationPriority);
  else
    f.removeForScreen(f.defaultScreen(), state.pMarks);
  state.bMarksFromPictures = pictures;
}

// The theme's name or a monitor's scale changed, or a monitor was unplugged
// (it may have been the only one at a larger scale).
void OnScreenChanged(void*, void*, void*) { FollowTheScreen(tsStyleFunctions()); }

// A monitor's scale followed from now on: one that goes to 2 (or back to 1)
// while the program runs.
void FollowTheMonitor(const tsStyleFunctions& f, void* monitor) {
  if (monitor)
    f.connect(monitor, "notify::scale-factor", reinterpret_cast<void (*)()>(&OnScreenChanged), nullptr, nullptr, 0);
}

// A monitor plugged in is followed as those there at start.
void OnMonitorAdded(void*, void* monitor, void*) {
  const tsStyleFunctions f;
  FollowTheMonitor(f, monitor);
  FollowTheScreen(f);
}

}  // namespace

bool tDrawThemeMarksFromPictures() {
  tsGraphicsState& state = State();
  if (state.pMarks) return state.bMarksFromPictures;
  const tsStyleFunctions f;
  void* display = f.Found() ? f.defaultDisplay() : nullptr;
  if (!display || !f.defaultScreen() || !f.defaultSettings()) return false;
  const std::string rules = MarkRule("check:checked", "check") + MarkRule("check:indeterminate", "dash") +
                            MarkRule("radio:checked", "bullet") + MarkRule("radio:indeterminate", "dash");
  void* provider = f.newProvider();
  if (!provider) return false;
  void* error = nullptr;
  const bool loaded = f.loadFromData(provider, rules.data(), (long)rules.size(), &error) != 0;
  if (error) f.freeError(error);
  if (!loaded) {
    f.unref(provider);
    return false;
  }
  // Held for the process, for a theme chosen or a monitor's scale changed
  // while it runs.
  state.pMarks = provider;
  FollowTheScreen(f);
  f.connect(f.defaultSettings(), "notify::gtk-theme-name", reinterpret_cast<void (*)()>(&OnScreenChanged),
            nullptr, nullptr, 0);
  for (int i = 0, monitors = f.monitorCount(display); i < monitors; ++i) FollowTheMonitor(f, f.monitor(display, i));
  f.connect(display, "monitor-added", reinterpret_cast<void (*)()>(&OnMonitorAdded), nullptr, nullptr, 0);
  f.connect(display, "monitor-removed", reinterpret_cast<void (*)()>(&OnScreenChanged), nullptr, nullptr, 0);
  return state.bMarksFromPictures;
}

bool tThemeMarksFromPictures() { return State().bMarksFromPictures; }

void tKeepGLOutOfTheWindowProcess() {
  // A user who set any of them chose how this process uses GL.
  if (IsSet(kGdkGL) || IsSet(kEglVendorFiles) || IsSet(kEglVendorDirs)) return;
  tsGraphicsState& state = State();
  setenv(kGdkGL, "disable", 1);
  state.bGdkSet = true;
  setenv(kEglVendorFiles, kNoVendor, 1);
  state.bKeptOut = FindEglVendorsNow();
  unsetenv(kEglVendorFiles);
}

void tRestoreGLEnvironment() {
  tsGraphicsState& state = State();
  if (state.bGdkSet) unsetenv(kGdkGL);
  state.bGdkSet = false;
}

bool tWindowProcessKeptGLOut() { return State().bKeptOut; }
