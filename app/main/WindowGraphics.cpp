#include "app/main/WindowGraphics.h"

#include <dlfcn.h>

#include <cstdlib>

namespace {

constexpr char kGdkGL[] = "GDK_GL";
constexpr char kEglVendorFiles[] = "__EGL_VENDOR_LIBRARY_FILENAMES";
constexpr char kEglVendorDirs[] = "__EGL_VENDOR_LIBRARY_DIRS";
// No file can be there (/dev/null is no folder): the dispatcher finds no
// vendor in the list.
constexpr char kNoVendor[] = "/dev/null/none.json";

// True process state: the environment is the process's.
struct tsGLState {
  bool bGdkSet = false;  // GDK_GL was set here, to be taken out again
  bool bKeptOut = false;
};
tsGLState& State() {
  static tsGLState state;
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

}  // namespace

void tKeepGLOutOfTheWindowProcess() {
  // A user who set any of them chose how this process uses GL.
  if (IsSet(kGdkGL) || IsSet(kEglVendorFiles) || IsSet(kEglVendorDirs)) return;
  tsGLState& state = State();
  setenv(kGdkGL, "disable", 1);
  state.bGdkSet = true;
  setenv(kEglVendorFiles, kNoVendor, 1);
  state.bKeptOut = FindEglVendorsNow();
  unsetenv(kEglVendorFiles);
}

void tRestoreGLEnvironment() {
  tsGLState& state = State();
  if (state.bGdkSet) unsetenv(kGdkGL);
  state.bGdkSet = false;
}

bool tWindowProcessKeptGLOut() { return State().bKeptOut; }
