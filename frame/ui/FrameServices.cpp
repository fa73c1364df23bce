/*
 * Implements the frame's dialog and preview-toolbar services with real windows, and hands them out
 * through two factories as shared pointers to their interfaces. Each dialog is modal and lives on
 * the stack for one call; the caller gets the answer as a bool and, where there is data, through
 * reference arguments.
 */
#include "frame/ui/FrameServices.h"

#include <wx/sizer.h>

#include "app/ui/OptionsDialog.h"
#include "common/ui/PanelLangSelector.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/ViewSourceDialog.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/loc/Localisation.h"
#include "frame/Termbase.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/Toolbar.h"
#include "section/ui/Section.h"
#include "frame/ui/TermbaseDialogs.h"
#include "tools/ui/ToolForm.h"

namespace {

class tcFrameDialogs : public tiFrameDialogs {
 public:
  const char* ImplementationName() const override { return "window"; }
  void Options(wxWindow* parent, tcDocument* open) override { tRunOptionsDialog(parent, open); }
  bool NewTermbase(wxWindow* parent, tsTermbaseProperties& props) override {
    // The stress tester fills the dialog itself.
    if (tNoUserInteraction() && !tIsStressTestRunning()) return true;
    // Reached with a user present or while the stress tester runs; otherwise the check above has
    // accepted the properties as they came in, unchanged.
    return tRunTermbasePropertiesDialog(parent, props);
  }
  bool ChooseLanguage(wxWindow* parent, std::wstring& name, std::wstring& code) override {
    // The chooser belongs to the window that asks (a dialog's page asks
    // for its dialog): centred on it, not on the page.
    wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr;
    // Falls back to the given parent when no top-level window is found above it; with a null
    // parent the dialog has no owner.
    CWidgetDialog dialog(owner ? owner : parent, wxID_ANY, "Select language", wxDefaultPosition, wxSize(590, 440),
                         wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    auto* selector = new CPanelLangSelector(&dialog);
    // The widget dialog has its OK and Cancel row already: the picker goes above it.
    dialog.GetSizer()->Insert(0, selector, 1, wxEXPAND | wxALL, 3);
    // The selector joined the sizer after the dialog was built, so the sizes are worked out again
    // before centring.
    dialog.Layout();
    dialog.CentreOnParent();
    const bool chosen = dialog.ShowModal() == wxID_OK;
    // The selector is a child of the dialog and goes with it on return, so both strings are copied
    // out here. That happens on Cancel too: only the result tells whether the user chose.
    name = selector->m_sName.ToStdWstring();
    code = selector->m_sCode.ToStdWstring();
    return chosen;
  }
  bool ChooseAddedLanguages(wxWindow* parent, tsTermbaseProperties& props) override {
    CDlgGeneric dialog(parent ? wxGetTopLevelParent(parent) : nullptr, wxString(loc::Tr("LANGUAGES_ADD_TITLE")));
    dialog.Init(new CPanelLanguages(props, &dialog));
    return dialog.ShowModal() == wxID_OK;
  }
  bool ToolForm(tsToolForm& form) override { return tAskToolFormDialog(form); }
};

class tcPreviewToolbars : public tiPreviewToolbars {
 public:
  const char* ImplementationName() const override { return "window"; }
  wxWindow* Make(wxWindow* parent, tiCommandTarget* target) override {
    // Without a main window no toolbar is made, so callers must be ready for null.
    if (!tFrameWindow()) return nullptr;
    return tCreatePreviewToolbar(parent, target);
  }
};

}  // namespace

std::shared_ptr<tiFrameDialogs> tMakeFrameDialogs() { return std::make_shared<tcFrameDialogs>(); }
std::shared_ptr<tiPreviewToolbars> tMakePreviewToolbars() { return std::make_shared<tcPreviewToolbars>(); }
