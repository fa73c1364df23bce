// The web engine's module and the libraries under it come into the process
// with the first web view: windows without one (the main window, a
// wxHtmlWindow view) leave them out. This program makes no web view before
// its first test's first check, and links no web view code of its own, so
// the libraries are not in it until the module brings them.
#include <wx/frame.h>
#include <wx/html/htmlwin.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/main/WebEngineModule.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/WebEngine.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "support/Sanitizers.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

const auto* const g_envWebEngineLoadTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// The engine's libraries as the process maps them (file name prefixes).
const char* const kEngineLibraries[] = {
    "libnomyra_webengine.so",      // the module
    "libwx_gtk3u_webview-",        // wxWidgets' web view
    "libwebkit2gtk-",              // WebKitGTK
    "libjavascriptcoregtk-",       // its script engine
    "libgstreamer-",               // its media
};

// The file names of the libraries mapped into this process.
std::vector<std::string> MappedFiles() {
  std::vector<std::string> files;
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t slash = line.rfind('/');
    if (slash != std::string::npos) files.push_back(line.substr(slash + 1));
  }
  return files;
}

// A sanitizer build loads the engine's libraries with the program (the
// leak checker can't read the thread-local storage of libraries loaded
// later: CMakeLists.txt).
constexpr bool kEngineLoadedAtStart = testsupport::kAddressSanitizer || testsupport::kThreadSanitizer;

// The path and load address of the first loaded library whose file name
// starts with prefix.
struct tsLoaded {
  std::string path;
  uintptr_t base = 0;
  std::string prefix;
};
tsLoaded FindLoaded(const std::string& prefix) {
  tsLoaded found;
  found.prefix = prefix;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        tsLoaded& f = *static_cast<tsLoaded*>(data);
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        const size_t slash = name.rfind('/');
        if (!f.path.empty() || slash == std::string::npos || name.compare(slash + 1, f.prefix.size(), f.prefix) != 0)
          return 0;
        f.path = name;
        f.base = (uintptr_t)info->dlpi_addr;
        return 1;
      },
      &found);
  return found;
}

bool IsMapped(const std::vector<std::string>& files, const std::string& prefix) {
  for (const std::string& f : files)
    if (f.compare(0, prefix.size(), prefix) == 0) return true;
  return false;
}

class WebEngineLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { frame = new wxFrame(nullptr, wxID_ANY, "engine", wxDefaultPosition, wxSize(400, 300)); }
  void TearDown() override {
    frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    tApp()->Switches().nWebLayoutEngine = 2;
  }
  wxFrame* frame = nullptr;
};

TEST_F(WebEngineLoadTest, TheEngineComesWithTheFirstWebView) {
  // The engine comes once in a process and stays: a later run of this test
  // (repeated, or after a test that made a web view) finds it there.
  if (tService<tiWebEngine>().IsLoaded()) GTEST_SKIP() << "the web engine came into this process before this test";
  frame->Show();
  tApp()->Switches().nWebLayoutEngine = 0;
  CHtmlProvider* html = CreateHTMLWindow(frame, nullptr, nullptr, nullptr);
  html->SetPage8("<p>page</p>");
  std::vector<std::string> files = MappedFiles();
  ASSERT_FALSE(files.empty()) << "/proc/self/maps could not be read";
  ASSERT_TRUE(IsMapped(files, "libwx_gtk3u_core-")) << "the toolkit's own library is there";
  for (const char* lib : kEngineLibraries)
    if (!kEngineLoadedAtStart) EXPECT_FALSE(IsMapped(files, lib)) << lib << " is in the process before any web view";
  EXPECT_FALSE(tService<tiWebEngine>().IsLoaded());

  CHtmlProvider* web = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
  ASSERT_NE(nullptr, dynamic_cast<CHtmlProviderWXWebkit*>(web));
  ASSERT_NE(nullptr, static_cast<CHtmlProviderWXWebkit*>(web)->GetWebWindow()->GetWebView())
      << "the module made no web view";
  EXPECT_TRUE(tService<tiWebEngine>().IsLoaded());
  files = MappedFiles();
  for (const char* lib : kEngineLibraries) EXPECT_TRUE(IsMapped(files, lib)) << lib << " came with the web view";
  // Once loaded and bound, the engine's relocation tables are let go.
  const tsLoaded webkit = FindLoaded("libwebkit2gtk-");
  const testsupport::tsSectionPages table = testsupport::LoadedSectionPages(webkit.path, webkit.base, ".rela.dyn");
  EXPECT_GT(table.pages, 0u) << "no relocation table found in " << webkit.path;
  EXPECT_EQ(table.present, 0u) << "pages of the engine's relocation table are still in the process";

  // The view made through the module shows pages and runs scripts.
  web->SetPage8("<html><head><title>T</title></head><body><p id=\"p\">through the module</p></body></html>");
  EXPECT_TRUE(uitest::PumpUntil([&] { return web->RunScriptWithResult(L"document.title") == L"T"; }))
      << "the page did not load";
  EXPECT_EQ(web->RunScriptWithResult(L"document.getElementById('p').textContent"), L"through the module");
  DeleteHTMLWindow(web);
  DeleteHTMLWindow(html);
}

// The code the process ran before the engine's load is let go before the
// loader reads the engine: the loader's reading of the engine's tables and
// the code of the program's work so far are not held at once. A library's
// functions run, then the engine's load is tried with a module that looks,
// as the loader loads it, whether a page of that code is still there.
TEST_F(WebEngineLoadTest, CodeRunBeforeTheLoadIsLetGoBeforeTheLoaderReadsTheModule) {
  const std::string library = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  const std::string probe = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_load_probe.so";
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  long sum = 0;
  const void* watched = nullptr;
  for (long n = 0; n < 4096; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "NomyraSymbol_%03lx", n);
    auto f = reinterpret_cast<long (*)()>(dlsym(handle, name));
    ASSERT_NE(f, nullptr) << name;
    sum += f();
    if (n == 2048) watched = reinterpret_cast<const void*>(f);
  }
  ASSERT_EQ(sum, 4096L * 4095L / 2);
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
  const testsupport::tsSectionPages ran = testsupport::LoadedSectionPages(library, map->l_addr, ".text");
  ASSERT_GT(ran.pages, 0u);
  ASSERT_EQ(ran.present, ran.pages) << "the functions just ran";

  char address[32];
  std::snprintf(address, sizeof address, "%zx", (size_t)(uintptr_t)watched);
  setenv("NOMYRA_TEST_LOAD_PROBE_PAGE", address, 1);
  unsetenv("NOMYRA_TEST_LOAD_PROBE_SEEN");
  std::shared_ptr<tiWebEngine> engine = tMakeWebEngine({tFromUTF8(probe)});
  std::wstring error;
  EXPECT_EQ(nullptr, engine->Factory(error)) << "the probe has no engine's entry";
  unsetenv("NOMYRA_TEST_LOAD_PROBE_PAGE");
  const char* seen = getenv("NOMYRA_TEST_LOAD_PROBE_SEEN");
  ASSERT_NE(seen, nullptr) << "the probe was not loaded: " << tToUTF8(error);
  EXPECT_STREQ(seen, "gone") << "the code that ran before the load was still held while the loader loaded the module";
  EXPECT_NE(error.find(L": no NomyraWebEngineFactory"), std::wstring::npos) << tToUTF8(error);
  dlclose(handle);
}

// A library of 4,096 functions, run on demand, and how many pages of its
// code the process holds.
struct tsRunLibrary {
  const std::string path = std::string(NOMYRA_BINARY_DIR) + "/tests/libnomyra_test_symbol_table.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ~tsRunLibrary() {
    if (handle) dlclose(handle);
  }
  // Runs every function; false when one is missing or answers wrong.
  bool Run() const {
    long sum = 0;
    for (long n = 0; n < 4096; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "NomyraSymbol_%03lx", n);
      auto f = reinterpret_cast<long (*)()>(dlsym(handle, name));
      if (!f) return false;
      sum += f();
    }
    return sum == 4096L * 4095L / 2;
  }
  testsupport::tsSectionPages Code() const {
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0) return {};
    return testsupport::LoadedSectionPages(path, map->l_addr, ".text");
  }
};

// The first view an engine makes runs much of the engine's code once (its
// set-up, its processes started), and its page and the window's drawing
// after it run more: the code held until then is let go when the view is
// made, and again once the events waiting then have been handled, so that
// the two are not held at once. A later view lets nothing go.
TEST_F(WebEngineLoadTest, TheCodeHeldIsLetGoWhenTheFirstViewIsMadeAndAgainAfterItsPage) {
  tsRunLibrary library;
  ASSERT_NE(library.handle, nullptr) << dlerror();
  std::shared_ptr<tiWebEngine> engine = tMakeWebEngine(tWebEngineModulePaths());
  std::wstring error;
  // The module loaded first: its own let-go around the load is done.
  ASSERT_NE(nullptr, engine->Factory(error)) << tToUTF8(error);
  tcScopedService<tiWebEngine> installed(engine);
  frame->Show();
  const auto held = [&] {
    const testsupport::tsSectionPages code = library.Code();
    EXPECT_GT(code.pages, 0u);
    return code.present;
  };

  ASSERT_TRUE(library.Run());
  ASSERT_EQ(held(), library.Code().pages) << "the functions just ran";
  CHtmlProvider* web = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
  ASSERT_NE(nullptr, static_cast<CHtmlProviderWXWebkit*>(web)->GetWebWindow()->GetWebView());
  EXPECT_EQ(held(), 0u) << "the code run before the first view was still held once it was made";

  web->SetPage8("<p>first page</p>");
  ASSERT_TRUE(library.Run());
  ASSERT_EQ(held(), library.Code().pages);
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(held(), 0u) << "the code run after the first view was made was still held after the events waiting then";

  ASSERT_TRUE(library.Run());
  CHtmlProvider* second = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
  ASSERT_NE(nullptr, static_cast<CHtmlProviderWXWebkit*>(second)->GetWebWindow()->GetWebView());
  second->SetPage8("<p>second page</p>");
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(held(), library.Code().pages) << "a later view let go of code";
  DeleteHTMLWindow(second);
  DeleteHTMLWindow(web);
}

// A module that can't be loaded leaves the view empty and says why: every
// path tried and what the loader said of it.
TEST_F(WebEngineLoadTest, AModuleThatCannotBeLoadedIsAClearError) {
  testsupport::TempDir dir;
  const std::wstring missing = dir.wpath() + L"/missing/libnomyra_webengine.so";
  const std::wstring notALibrary = dir.wpath() + L"/libnomyra_webengine.so";
  { std::ofstream(tToUTF8(notALibrary)) << "not a library"; }
  // A library, but without the module's entry.
  const std::wstring notTheModule = L"/lib/x86_64-linux-gnu/libz.so.1";

  struct Case {
    const char* what;
    std::vector<std::wstring> paths;
    std::vector<std::wstring> said;  // parts of the error
  } cases[] = {
      {"no paths", {}, {L"could not be loaded"}},
      {"a missing file", {missing}, {L"could not be loaded", missing + L": no such file"}},
      {"a file that is no library", {notALibrary}, {notALibrary + L": "}},
      {"a library without the entry", {notTheModule}, {notTheModule + L": no NomyraWebEngineFactory"}},
      {"each path tried in turn", {missing, notALibrary}, {missing + L": no such file", notALibrary + L": "}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<tiWebEngine> engine = tMakeWebEngine(c.paths);
    std::wstring error;
    EXPECT_EQ(nullptr, engine->Factory(error)) << c.what;
    EXPECT_FALSE(engine->IsLoaded()) << c.what;
    for (const std::wstring& part : c.said)
      EXPECT_NE(error.find(part), std::wstring::npos) << c.what << ": " << tToUTF8(error);
    std::wstring again;
    EXPECT_EQ(nullptr, engine->Factory(again)) << c.what;
    EXPECT_EQ(again, error) << c.what << ": the same answer without loading again";
  }

  // The view of such an engine is an empty window with a visible warning,
  // and the user is told once through the windows' reporter, however many
  // views stay blank.
  tcServiceDoubles doubles;
  {
    tcScopedService<tiWebEngine> broken(tMakeWebEngine({missing}));
    const size_t before = kwVisibleWarningCount();
    CHtmlProvider* web = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
    ASSERT_NE(nullptr, dynamic_cast<CHtmlProviderWXWebkit*>(web));
    EXPECT_EQ(nullptr, static_cast<CHtmlProviderWXWebkit*>(web)->GetWebWindow()->GetWebView());
    const std::vector<std::wstring> warnings = kwVisibleWarnings(before);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(L"could not be loaded"), std::wstring::npos) << tToUTF8(warnings[0]);
    EXPECT_NE(warnings[0].find(missing), std::wstring::npos) << tToUTF8(warnings[0]);
    web->SetPage8("<p>x</p>");  // nothing, no failure
    EXPECT_EQ(web->RunScriptWithResult(L"1+2"), L"");
    EXPECT_FALSE(web->FindInPage(L"x", true));
    CHtmlProvider* second = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(nullptr, static_cast<CHtmlProviderWXWebkit*>(second)->GetWebWindow()->GetWebView());
    ASSERT_TRUE(uitest::PumpUntil([&] { return !doubles.messages->shown.empty(); }, 5000))
        << "the user was not told that the pages can't be shown";
    wxTheApp->ProcessPendingEvents();  // what the two views left to be done after their making
    const std::vector<std::wstring> told = doubles.messages->Texts();
    ASSERT_EQ(told.size(), 1u) << "one message for the two views";
    EXPECT_NE(told[0].find(L"HTML pages can't be shown"), std::wstring::npos) << tToUTF8(told[0]);
    EXPECT_NE(told[0].find(missing), std::wstring::npos) << tToUTF8(told[0]);
    DeleteHTMLWindow(second);
    DeleteHTMLWindow(web);
  }
  // The service's own bodies (no engine installed, as in the tests of the
  // windows): nobody is asked to choose another engine.
  {
    tcScopedService<tiWebEngine> none(std::make_shared<tiWebEngine>());
    CHtmlProvider* web = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(nullptr, static_cast<CHtmlProviderWXWebkit*>(web)->GetWebWindow()->GetWebView());
    wxTheApp->ProcessPendingEvents();
    DeleteHTMLWindow(web);
    EXPECT_EQ(doubles.messages->shown.size(), 1u);
  }
}

}  // namespace

namespace {

// The GL driver's libraries (Mesa's and LLVM's file name prefixes).
const char* const kGLDriverLibraries[] = {"libLLVM", "swrast_dri", "libgallium", "libGLX_mesa", "libEGL_mesa"};

// The colour of the middle of a window as the toolkit draws it, into a
// picture of its own: other test programs' windows may cover it on the
// shared display. The toolkit and Cairo are in the process with wxWidgets;
// their functions are found there (the tests build without their headers).
bool DrawnMiddle(wxWindow* window, unsigned char rgb[3]) {
  using tNew = void* (*)(int, int, int);
  using tCreate = void* (*)(void*);
  using tFree = void (*)(void*);
  using tDraw = void (*)(void*, void*);
  using tData = unsigned char* (*)(void*);
  using tStride = int (*)(void*);
  auto newSurface = reinterpret_cast<tNew>(dlsym(RTLD_DEFAULT, "cairo_image_surface_create"));
  auto create = reinterpret_cast<tCreate>(dlsym(RTLD_DEFAULT, "cairo_create"));
  auto destroy = reinterpret_cast<tFree>(dlsym(RTLD_DEFAULT, "cairo_destroy"));
  auto flush = reinterpret_cast<tFree>(dlsym(RTLD_DEFAULT, "cairo_surface_flush"));
  auto freeSurface = reinterpret_cast<tFree>(dlsym(RTLD_DEFAULT, "cairo_surface_destroy"));
  auto data = reinterpret_cast<tData>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_data"));
  auto stride = reinterpret_cast<tStride>(dlsym(RTLD_DEFAULT, "cairo_image_surface_get_stride"));
  auto draw = reinterpret_cast<tDraw>(dlsym(RTLD_DEFAULT, "gtk_widget_draw"));
  if (!newSurface || !create || !destroy || !flush || !freeSurface || !data || !stride || !draw) return false;
  const wxSize size = window->GetSize();
  if (size.x <= 0 || size.y <= 0) return false;
  constexpr int kArgb32 = 0;  // CAIRO_FORMAT_ARGB32: a pixel is 0xAARRGGBB
  void* surface = newSurface(kArgb32, size.x, size.y);
  void* cr = create(surface);
  draw(window->GetHandle(), cr);
  destroy(cr);
  flush(surface);
  uint32_t pixel = 0;
  memcpy(&pixel, data(surface) + (size.y / 2) * stride(surface) + (size.x / 2) * 4, sizeof pixel);
  freeSurface(surface);
  rgb[0] = (pixel >> 16) & 0xff;
  rgb[1] = (pixel >> 8) & 0xff;
  rgb[2] = pixel & 0xff;
  return true;
}

// Pages show although this process loads no GL driver: the program starts
// the toolkit as the tests do (WindowGraphics.h), the web process draws, and
// the environment the web process and other programs get is the user's.
TEST_F(WebEngineLoadTest, PagesShowWithoutAGLDriverInThisProcess) {
  EXPECT_EQ(nullptr, std::getenv("GDK_GL")) << "the toolkit's setting was put back";
  EXPECT_EQ(nullptr, std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES")) << "the EGL setting was put back";
  frame->Show();
  CHtmlProvider* web = CreateHTMLWindow(frame, nullptr, nullptr, nullptr, 2);
  wxWindow* window = web->GetWindow();
  ASSERT_NE(nullptr, window);
  window->SetSize(frame->GetClientSize());
  web->SetPage8("<html><body style=\"margin:0;background:#1a7f3c\"><p>green</p></body></html>");
  // The page's colour once the web process has drawn it and the window has
  // taken the drawing.
  unsigned char rgb[3] = {0, 0, 0};
  const bool shown = uitest::PumpUntil(
      [&] { return DrawnMiddle(window, rgb) && rgb[0] == 0x1a && rgb[1] == 0x7f && rgb[2] == 0x3c; });
  EXPECT_TRUE(shown) << "the window does not show the page: its middle is " << int(rgb[0]) << "," << int(rgb[1])
                     << "," << int(rgb[2]);
  const std::vector<std::string> files = MappedFiles();
  for (const char* lib : kGLDriverLibraries) EXPECT_FALSE(IsMapped(files, lib)) << lib << " is in the window's process";
  DeleteHTMLWindow(web);
}

}  // namespace
