#pragma once
// The context a test hands to the code under test: settings stores in memory
// (or stores the test made) given to the application context, and the
// program's folders. Everything it changed comes back when it goes, so a
// test program run whole sees each test start from the same state.
//
//   tcTestContext context;
//   tcConfig& settings = context.UseSettings();   // fresh, in memory
//   context.UseDataFolder(tSourceDataFolder());   // the shipped Data/
#include <memory>
#include <string>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Text.h"
#include "fendcore/settings/Config.h"

// The source tree's "Data/" folder (ends with "/") and the product data
// below it ("Data/Nomyra/").
inline std::wstring tSourceDataFolder() { return tFromUTF8(NOMYRA_SOURCE_DIR "/Data/"); }
inline std::wstring tSourceAppDataFolder() { return tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/"); }

class tcTestContext {
 public:
  tcTestContext()
      : m_pOldSettings(tApp()->Settings()),
        m_pOldCommonSettings(tApp()->CommonSettings()),
        m_OldFolders(g_AppFolders) {}
  ~tcTestContext() {
    tApp()->SetSettings(m_pOldSettings);
    tApp()->SetCommonSettings(m_pOldCommonSettings);
    g_AppFolders = m_OldFolders;
  }
  tcTestContext(const tcTestContext&) = delete;
  tcTestContext& operator=(const tcTestContext&) = delete;

  // A fresh user's settings store in memory (defaults from text in the file
  // form), handed to the context; it lives as long as this object.
  tcConfig& UseSettings(const std::wstring& defaultsText = std::wstring()) {
    m_pSettings = tcConfig::CreateInMemory(defaultsText);
    tApp()->SetSettings(m_pSettings.get());
    return *m_pSettings;
  }
  // A store the test made and keeps (a file-backed one), or none (null).
  void UseSettings(tcConfig* settings) { tApp()->SetSettings(settings); }
  // The same for the vendor-wide "Common" store.
  tcConfig& UseCommonSettings(const std::wstring& defaultsText = std::wstring()) {
    m_pCommonSettings = tcConfig::CreateInMemory(defaultsText);
    tApp()->SetCommonSettings(m_pCommonSettings.get());
    return *m_pCommonSettings;
  }

  // The program's folders (each ends with "/") and name.
  void UseAppFolder(const std::wstring& folder) { g_AppFolders.sAppPath = folder; }
  void UseDataFolder(const std::wstring& folder) { g_AppFolders.sDataPath = folder; }
  void UseAppDataFolder(const std::wstring& folder) { g_AppFolders.sAppDataPath = folder; }
  void UseAppName(const std::wstring& name) { g_AppFolders.sAppName = name; }

 private:
  tcConfig* m_pOldSettings;
  tcConfig* m_pOldCommonSettings;
  tsAppFolders m_OldFolders;
  std::unique_ptr<tcConfig> m_pSettings;
  std::unique_ptr<tcConfig> m_pCommonSettings;
};
