#pragma once
// The sample termbase opened in the main window, as a user opens it:
// settings in memory, the English texts, every IO type, the controller and
// no user interaction; everything is undone by the destructor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/filefn.h>
#include <wx/window.h>

#include "fendcore/io/IORegistry.h"
#include "app/Controller.h"
#include "app/main/IORegistration.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/settings/Config.h"
#include "frame/SampleTermbase.h"
#include "frame/ui/FrameWindow.h"
#include "editing/ui/AttrPanes.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "support/TestContext.h"
#include "support/TestSupport.h"

// The first window of type T at or below w, depth first.
template <class T>
T* tFindWindowOfType(wxWindow* w) {
  if (T* found = dynamic_cast<T*>(w)) return found;
  for (wxWindow* child : w->GetChildren())
    if (T* found = tFindWindowOfType<T>(child)) return found;
  return nullptr;
}

// The F1 pane's row of a node's attribute (attribute 0: the node's own
// row), a member of a row of several too; null where it shows none.
inline const tsAttrControl* tF1FieldOf(CAttributes1* f1, const tcNode* node, uint32_t attr) {
  for (const tsAttrControl& r : f1->GetRows()) {
    for (const tsAttrControl& m : r.members)
      if (m.pNode == node && m.idAttr == attr) return &m;
    if (r.pNode == node && r.idAttr == attr) return &r;
  }
  return nullptr;
}

struct tsSampleInMainWindow {
  testsupport::TempDir dir;
  tcTestContext context;
  tcConfig& cfg = context.UseSettings();
  tcController* controller = nullptr;
  CFrameWindow* frame = nullptr;
  CSection* window = nullptr;  // the first section window

  // settings: what the test stores in the settings before the window is made.
  explicit tsSampleInMainWindow(const std::function<void(tcConfig&)>& settings = nullptr) {
    if (settings) settings(cfg);
    // What the program keeps beside itself by default (backups, error
    // reports, projects) goes into the test's folder.
    context.UseAppFolder(dir.wpath() + L"/");
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    tRegisterAllIOTypes();
    controller = tStartController(tOptions());
    tApp()->SetNoUserInteraction(true);
    const std::wstring sample = dir.wpath() + L"/Sample.nomyra";
    EXPECT_TRUE(
        wxCopyFile(wxString(tSampleTermbasePath(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra"))), wxString(sample)));
    frame = new CFrameWindow(*g_pIORegistry, "Nomyra", wxDefaultPosition, wxSize(1200, 800));
    frame->Show();
    frame->Documents().OpenDocument(sample, true, true);
    wxYield();
    window = tGetNumZVWindows() > 0 ? dynamic_cast<CSection*>(tGetZVWindow(0)) : nullptr;
  }
  // The main window's selected section window.
  CSection* SelectedSection() const { return dynamic_cast<CSection*>(frame->SectionWindows().GetSelectedSectionWindow()); }
  // Selects the entry of the second row of the selected section window.
  void SelectAnEntry() {
    CSection* s = SelectedSection();
    ASSERT_NE(nullptr, s);
    ASSERT_GT(s->Model().List().NumRows(), 2);
    s->Model().Selection().SelectRow(1, true);
    ASSERT_NE(nullptr, s->Model().Selection().SelectedEntry());
  }
  ~tsSampleInMainWindow() {
    delete frame;
    tStopController(controller);
    tUnregisterAllIOTypes();
    tApp()->SetNoUserInteraction(false);
  }
};
