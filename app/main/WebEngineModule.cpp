#include "app/main/WebEngineModule.h"

#include <dlfcn.h>

#include <wx/app.h>
#include <wx/dynlib.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include "fendcore/base/System.h"
#include "fendcore/log/Log.h"

const char kWebEngineModuleName[] = "libnomyra_webengine.so";

namespace {

class tcWebEngineModule : public tiWebEngine {
 public:
  explicit tcWebEngineModule(std::vector<std::wstring> paths) : m_Paths(std::move(paths)) {}
  const char* ImplementationName() const override { return "window"; }

  tiWebEngineFactory* Factory(std::wstring& error) override {
    if (!m_bTried) Load();
    error = m_sError;
    return m_pFactory;
  }
  bool IsLoaded() const override { return m_pFactory != nullptr; }

  // Making the first view runs much of the engine's code once (its set-up,
  // its processes started), and the page that follows and what the window
  // does after it (the first drawing of the view and of the window's other
  // parts) run more: let go when the view is made and once more after the
  // events waiting then, so that the pages of the one are not held beside
  // those of the next. What runs again comes back from the files. Later
  // views run what the first brought.
  void ViewMade() override {
    if (m_bViewMade) return;
    m_bViewMade = true;
    kwLog(L"WebEngine: the first view made, %zu KiB of code let go", tLetGoOfStartUpCode() / 1024);
    if (wxTheApp)
      wxTheApp->CallAfter(
          [] { kwLog(L"WebEngine: after the first view's page, %zu KiB of code let go", tLetGoOfStartUpCode() / 1024); });
  }

 private:
  void Load() {
    m_bTried = true;
    std::wstring tried;
    struct {
      bool bLetGo = false;
      size_t relocations = 0, symbols = 0, code = 0, dataFiles = 0;
    } before;
    for (const std::wstring& path : m_Paths) {
      if (!wxFileName::FileExists(path)) {
        tried += L"\n" + path + L": no such file";
        continue;
      }
      // The loader's message goes into the error, not into a box. Symbols
      // are bound as they are first called, as for the libraries the
      // program starts with.
      wxString loaderMessage;
      // The loader reads the engine's relocation and symbol tables, some
      // 25 MiB, and runs its libraries' set-up before the pages are let go
      // below: the code the program ran until now (a document's import,
      // its window) and the tables of libraries loaded since the window
      // showed are let go first, so that the two do not add up.
      if (!before.bLetGo) {
        before.bLetGo = true;
        before.relocations = tLetGoOfRelocationTables();
        before.symbols = tLetGoOfSymbolTables();
        before.code = tLetGoOfStartUpCode();
        // And the pages of the fonts the window's texts were measured and
        // drawn with (a termbase of a hundred languages: a font of each of
        // its scripts, some 8 MiB), most of them not read again while the
        // engine loads and makes its first view; a later drawing brings
        // back what it reads.
        before.dataFiles = tLetGoOfMappedDataFiles();
      }
      m_Library.Load(path, wxDL_LAZY | wxDL_VERBATIM | wxDL_QUIET);
      if (!m_Library.IsLoaded())
        if (const char* why = dlerror()) loaderMessage = wxString::FromUTF8(why);
      if (!m_Library.IsLoaded()) {
        tried += L"\n" + path + L": " + loaderMessage.ToStdWstring();
        continue;
      }
      auto entry = reinterpret_cast<tWebEngineEntry>(m_Library.RawGetSymbol(NOMYRA_WEBENGINE_ENTRY));
      tiWebEngineFactory* factory = entry ? entry() : nullptr;
      if (factory) {
        // The engine's libraries have been bound: their relocation tables
        // are read no more, their symbol tables now and then.
        const size_t released = tLetGoOfRelocationTables();
        const size_t symbols = tLetGoOfSymbolTables();
        const size_t code = tLetGoOfStartUpCode();
        kwLog(L"WebEngine: loaded %ls (%zu KiB of relocation tables, %zu KiB of symbol tables and %zu KiB of "
              L"start-up code let go; before it, %zu, %zu and %zu KiB)",
              path.c_str(), released / 1024, symbols / 1024, code / 1024, before.relocations / 1024,
              before.symbols / 1024, before.code / 1024);
        kwLog(L"WebEngine: before its load, %zu KiB of data files' pages let go", before.dataFiles / 1024);
        MakeEngineContext();
        m_sError.clear();
        m_pFactory = factory;
        // Never unloaded: the views and the toolkit's tables hold its code
        // until the process ends.
        m_Library.Detach();
        return;
      }
      tried += L"\n" + path + L": no " + wxString(NOMYRA_WEBENGINE_ENTRY).ToStdWstring();
      m_Library.Unload();
    }
    m_sError = L"the web engine's module " + wxString(kWebEngineModuleName).ToStdWstring() +
               L" could not be loaded" + tried;
    kwLog(L"WebEngine: %ls", m_sError.c_str());
  }

  // WebKit's shared context (its settings, its process pool, what it
  // starts its web and network processes with), which the first view
  // would make: made here, between the let-go after the load and the
  // view, so that the pages its making runs go before those of the view's
  // own making come in. Looked up by name in the module's libraries; an
  // engine without it leaves it to the view.
  void MakeEngineContext() {
    using tfDefaultContext = void* (*)();
    auto context = reinterpret_cast<tfDefaultContext>(dlsym(m_Library.GetLibHandle(), "webkit_web_context_get_default"));
    if (!context || !context()) return;
    kwLog(L"WebEngine: its context made, %zu KiB of code let go", tLetGoOfStartUpCode() / 1024);
  }

  std::vector<std::wstring> m_Paths;
  wxDynamicLibrary m_Library;  // a library being tried; the module, once loaded, is let go and stays
  tiWebEngineFactory* m_pFactory = nullptr;
  bool m_bTried = false;
  bool m_bViewMade = false;
  std::wstring m_sError;
};

}  // namespace

std::shared_ptr<tiWebEngine> tMakeWebEngine(std::vector<std::wstring> paths) {
  return std::make_shared<tcWebEngineModule>(std::move(paths));
}

std::vector<std::wstring> tWebEngineModulePaths() {
  std::vector<std::wstring> paths;
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  paths.push_back(wxFileName(exe.GetPath(), kWebEngineModuleName).GetFullPath().ToStdWstring());
#ifdef NOMYRA_WEBENGINE_BUILD_PATH
  const std::wstring built = wxString(NOMYRA_WEBENGINE_BUILD_PATH).ToStdWstring();
  if (built != paths.front()) paths.push_back(built);
#endif
  return paths;
}
