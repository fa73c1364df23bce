#include "frame/ui/DlgSearchAndReplace.h"

#include "common/CommandRegistry.h"
#include "common/DialogCommands.h"

#include "common/ui/StressTestDialogs.h"

#include <functional>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/tipwin.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>

#include "app/ControllerCommands.h"
#include "app/ControllerInterface.h"
#include "app/Preferences.h"
#include "app/ZVWindowList.h"
#include "app/ui/CommandMenus.h"
#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/settings/Config.h"
#include "fendcore/work/Locks.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/WindowPosition.h"
#include "search/ui/FieldList.h"
#include "search/ui/OperandCompareConfig.h"
#include "fendcore/filter/CoreFilters.h"
#include "section/ui/SearchPane.h"
#include "section/ui/Section.h"

namespace {

const wchar_t* const kGroup = L"/Find";

using loc::Tr;

bool GetOption(const wchar_t* key, bool def) {
  tcProperties* store = tOptions();
  return store ? store->GetBool(kGroup, key, def) : def;
}
int GetIntOption(const wchar_t* key, int def) {
  tcProperties* store = tOptions();
  return store ? static_cast<int>(store->GetInt(kGroup, key, static_cast<uint32_t>(def))) : def;
}
void SetOption(const wchar_t* key, bool value) {
  if (tcProperties* store = tOptions()) store->SetBool(kGroup, key, value);
}
void SetIntOption(const wchar_t* key, int value) {
  if (tcProperties* store = tOptions()) store->SetInt(kGroup, key, static_cast<uint32_t>(value));
}

// The main window that holds the dialog's document: the dialog acts on its
// windows only, whichever main window was made last.
CFrameWindow* FrameOf(const tcDocument* doc) { return doc ? tFrameWindowHolding(doc) : nullptr; }

// The window of the document's section (its index among the document's
// sections) in that main window, or null.
CSection* SectionWindow(const tcDocument* doc, int section) {
  CFrameWindow* frame = FrameOf(doc);
  return frame ? dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(section)) : nullptr;
}

// The check box (its ID_FIND_* offset), option member and setting of each
// option box.
struct tsOptionBox {
  int offset;
  const wchar_t* key;
  bool tcFindReplace::*member;
};
const tsOptionBox kOptionBoxes[] = {
    {ID_FIND_WHOLEWORD, L"WholeWordOnly", &tcFindReplace::bWholeWord},
    {ID_FIND_CASE, L"CaseSensitive", &tcFindReplace::bCaseSensitive},
    {ID_FIND_REGEX, L"RegularExpression", &tcFindReplace::bRegEx},
    {ID_FIND_USEFILTERS, L"UseFilters", &tcFindReplace::bUseFilters},
    {ID_FIND_USEMASKS, L"UseMasks", &tcFindReplace::bUseMasks},
    {ID_FIND_TIMESTAMPS, L"UpdateTimestamps", &tcFindReplace::bUpdateTimestamps},
    {ID_FIND_MODIFIEDBY, L"UpdateModifiedBy", &tcFindReplace::bUpdateModifiedBy},
};

// The commands of the dialog's buttons (Find next, which Enter in the find
// text runs too, List all matching values, and the actions on the document:
// Replace, Replace all, Tag all, Untag all, Filter + and Filter -): each runs
// on the dialog that chose it (its button, a script's or the stress tester's
// run in its scope). A command with a catalogue key takes its label and help
// from there, the others their label from the catalogue text named.
struct tsFindCommand {
  const char* name;
  int action;
  const wchar_t* label;
  const char* labelKey;
};
const tsFindCommand kFindCommands[] = {
    {"find.next", ID_FIND_NEXT, nullptr, "SEARCHANDREPLACE_FIND_NEXT"},
    {"find.matches", ID_FIND_MATCHES, nullptr, "SEARCHANDREPLACE_MATCHES"},
    {"find.replace", ID_FIND_REPLACE, L"SEARCHANDREPLACE_COMMAND_REPLACE", nullptr},
    {"find.replace_all", ID_FIND_REPLACEALL, L"SEARCHANDREPLACE_COMMAND_REPLACE_ALL", nullptr},
    {"find.tag_all", ID_FIND_TAG, L"SEARCHANDREPLACE_TAG_ALL", nullptr},
    {"find.untag_all", ID_FIND_UNTAG, L"SEARCHANDREPLACE_UNTAG_ALL", nullptr},
    {"find.filter_reveal", ID_FIND_FILTER_REVEAL, L"SEARCHANDREPLACE_FILTER_REVEAL", nullptr},
    {"find.filter_hide", ID_FIND_FILTER_HIDE, L"SEARCHANDREPLACE_FILTER_HIDE", nullptr},
};

void DeclareFindCommands(tcCommandDeclarations& d) {
  for (const tsFindCommand& c : kFindCommands) {
    const int action = c.action;
    d.Add(c.name);
    if (c.labelKey)
      d.Label(c.labelKey);
    else
      d.LookedUp(c.label);
    d.When([action](const tsCommandState& s) {
          const CDlgSearchAndReplace* dialog = dynamic_cast<const CDlgSearchAndReplace*>(s.target);
          return dialog && dialog->ActionEnabled(action);
        })
        .Run([action](const tsCommandContext& c, int) {
          if (CDlgSearchAndReplace* dialog = dynamic_cast<CDlgSearchAndReplace*>(c.target)) dialog->RunAction(action);
        });
  }
}

// The commands come with the first dialog and go with the last.
tcDialogCommands& FindCommands() {
  static tcDialogCommands commands(&DeclareFindCommands);
  return commands;
}

}  // namespace

CDlgSearchAndReplace::CDlgSearchAndReplace(wxWindow* parent, tcDocument* doc, bool replace, const wxPoint& pos,
                                           const wxSize& size)
    : wxDialog(parent, wxID_ANY, wxString(), pos, size,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER),
      m_Engine(doc),
      m_pDoc(doc) {
  m_Engine.bReplaceMode = replace && tCanEditEntries(doc);
  SetTitle(Tr(m_Engine.bReplaceMode ? "SEARCHANDREPLACE_TITLE" : "GENERIC_FIND"));
  m_pDebugContext = std::make_unique<tcDebugContext>("DlgReplace");
  m_pLock = std::make_unique<tcBackgroundProcessingLocker>();
  m_Engine.pSender = this;
  FindCommands().Made();

  m_Engine.bCaseSensitive = true;
  for (const tsOptionBox& o : kOptionBoxes) m_Engine.*o.member = GetOption(o.key, m_Engine.*o.member);
  m_Engine.nFilterMode = GetIntOption(L"FilterMode", 0);
  if (m_Engine.nFilterMode < 0 || m_Engine.nFilterMode > 3) m_Engine.nFilterMode = 0;
  m_Engine.nSearchMode = GetIntOption(L"SearchMode", 0);
  if (m_Engine.nSearchMode < 0 || m_Engine.nSearchMode > 3) m_Engine.nSearchMode = 0;
  if (tApp()->Settings()) {
    for (int i = 0; i < static_cast<int>(kFindRecentTexts); ++i) {
      wxString text;
      tApp()->Settings()->Read(wxString::Format("/Find/Recent%d", i), &text, wxString());
      if (!text.empty()) m_Engine.aRecent.push_back(text.ToStdWstring());
    }
  }
  m_Engine.fillFields = [this](tsSearchContext& ctx) {
    if (!m_pFieldList) return;
    std::vector<const tcAttribute*> excluded;
    std::vector<const tcElement*> textElements;
    bool allText = true;
    m_pFieldList->FillInExcludesFromFieldListUI(excluded, allText, nullptr, &textElements);
    ctx.aExcludedAttributes.clear();
    for (const tcAttribute* a : excluded) ctx.aExcludedAttributes.push_back(const_cast<tcAttribute*>(a));
    ctx.bSearchAllText = allText;
    ctx.aTextElements.clear();
    for (const tcElement* e : textElements) ctx.aTextElements.push_back(const_cast<tcElement*>(e));
  };
  m_Engine.beforeLoad = [doc] {
    if (CFrameWindow* frame = FrameOf(doc)) frame->SectionWindows().EnsureNotInExpandedView();
  };

  BuildControls();
  UpdateSearchModeChoice();
  m_pFind->SetFocus();
  OnSearchModeChanged();
  if (m_Engine.nSearchMode == FINDMODE_COMPARE) m_pNotebook->ChangeSelection(m_nComparePage);
  UpdateSearchModeChoice();

  Evt_EntryChanged.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
  Evt_EntryPreDelete.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
  Evt_NodeDeleteFromDoc.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
  Evt_NodePostRemove.AddHandler(this, &CDlgSearchAndReplace::OnEvent);
}

CDlgSearchAndReplace::~CDlgSearchAndReplace() {
  DetachStressTest();
  FindCommands().Destroyed();
  m_pLock.reset();
  Evt_EntryChanged.RemoveHandler(this);
  Evt_EntryPreDelete.RemoveHandler(this);
  Evt_NodeDeleteFromDoc.RemoveHandler(this);
  Evt_NodePostRemove.RemoveHandler(this);
  m_pDebugContext.reset();
}

void CDlgSearchAndReplace::BuildControls() {
  wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
  m_pNotebook = new wxNotebook(this, FindDialogId(ID_FIND_NOTEBOOK));
  tKeepTabPicturesBesideLabels(m_pNotebook);
  wxImageList* images = new wxImageList(16, 16);
  images->Add(wxArtProvider::GetBitmap(wxART_FIND, wxART_MENU, wxSize(16, 16)));
  m_pNotebook->AssignImageList(images);
  wxPanel* findPanel = FindPanel();
  m_pFindPage = findPanel;
  m_pNotebook->AddPage(findPanel, GetTitle(), true, 0);
  m_pFieldList = new CFieldList(m_pDoc, true, false, m_pNotebook, FindDialogId(ID_FIND_FIELDS), true);
  m_pNotebook->AddPage(m_pFieldList, Tr("GENERIC_FIELDS"));
  m_pCompare = new COperandCompareConfig(m_pNotebook);
  m_pCompare->Init(m_pDoc, &m_Engine.compare);
  m_pCompare->AddChangeListener([this] { m_Engine.bCompareChanged = true; });
  m_pNotebook->AddPage(m_pCompare, Tr("SEARCHANDREPLACE_MODE_COMPARE"));
  m_nComparePage = 2;
  top->Add(m_pNotebook, 1, wxEXPAND | wxALL, 5);
  AddModeChoice(top);
  AddButtons(top);
  SetSizer(top);
  // Never smaller than the controls need (a stored size may be), measured
  // again once shown: the toolkit's fonts can make them taller than first
  // measured, and the last option box of the find page was cut.
  FitToShownControls();
  Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
    e.Skip();
    if (e.IsShown()) CallAfter([this] { FitToShownControls(); });
  });
  // Laid out in no less room than the controls need: the window is first
  // placed at its whole size before the window manager tells its frame's
  // height, and for that moment its client area is the frame's height
  // short; the find page, till the notebook's tabs are measured as drawn
  // (FitToShownControls), is shorter than its controls.
  tLayOutInNoLessThanNeeded(this);
  tLayOutInNoLessThanNeeded(m_pFindPage);
  // The page placed shorter than it needs below the tabs as drawn: the
  // dialog is fitted again to that measure.
  m_pFindPage->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    if (!m_pNotebook->IsShownOnScreen()) return;
    const int need = m_pFindPage->GetBestSize().y + m_pNotebook->GetSize().y - e.GetSize().y;
    if (e.GetSize().y > 0 && m_pNotebook->GetMinSize().y < need) CallAfter([this] { FitToShownControls(); });
  });
  tApplyButtonImages(g_AppFolders.sDataPath + L"Images/Menu/",
                     std::map<int, std::wstring>{{FindDialogId(ID_FIND_TAG), L"Tag.png"},
                                                 {FindDialogId(ID_FIND_UNTAG), L"ClearTags.png"},
                                                 {FindDialogId(ID_FIND_FILTER_REVEAL), L"Filter.png"},
                                                 {FindDialogId(ID_FIND_FILTER_HIDE), L"Filter.png"},
                                                 {FindDialogId(ID_FIND_NEXT), L"FindNext.png"}},
                     m_Buttons);
  m_ControlMap.AddControl(L"find", m_pFind, FindDialogId(ID_FIND_TEXT));
  if (m_pReplace) m_ControlMap.AddControl(L"replace", m_pReplace, FindDialogId(ID_FIND_REPLACE_TEXT));
  BindControls();
}

void CDlgSearchAndReplace::FitToShownControls() {
  std::function<void(wxWindow*)> remeasure = [&](wxWindow* w) {
    w->InvalidateBestSize();
    for (wxWindow* c : w->GetChildren()) remeasure(c);
  };
  remeasure(this);
  // The find page's least size, set as it was made, is what its controls
  // need now: once shown the toolkit measured its fields taller, and the
  // page of find and replace, held at its first measure, scrolled with its
  // last option cut where the screen had room for it whole.
  if (m_pFindPage && m_pFindPage->GetSizer()) m_pFindPage->SetMinSize(m_pFindPage->GetSizer()->GetMinSize());
  // The notebook holds the find page whole, below its tabs as tall as the
  // toolkit draws them: the notebook's own estimate of its tabs falls short
  // of GTK's theme, so once the page has been placed the room the tabs and
  // frame really take is measured.
  if (m_pNotebook && m_pFindPage) {
    const wxSize page = m_pFindPage->GetBestSize();
    wxSize need = m_pNotebook->CalcSizeFromPage(page);
    const wxSize book = m_pNotebook->GetSize(), placed = m_pFindPage->GetSize();
    if (m_pNotebook->IsShownOnScreen() && placed.x > 0 && placed.y > 0 && book.y > placed.y)
      need.IncTo(page + (book - placed));
    m_pNotebook->SetMinSize(need);
  }
  // No taller than the screen: on a small one the find page scrolls below
  // the tabs, the mode and the buttons staying in sight.
  if (m_pNotebook) tFitHeightToScreen(this, m_pNotebook);
  const wxSize best = GetBestSize();
  SetMinSize(best);
  if (GetSize().x < best.x || GetSize().y < best.y)
    SetSize(wxSize(std::max(GetSize().x, best.x), std::max(GetSize().y, best.y)));
  Layout();
  // Grown after it was placed: kept on the screen.
  if (m_pNotebook) tFitHeightToScreen(this, m_pNotebook);
}

wxPanel* CDlgSearchAndReplace::FindPanel() {
  wxScrolledWindow* panel =
      new wxScrolledWindow(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxHSCROLL | wxTAB_TRAVERSAL);
  wxBoxSizer* s = new wxBoxSizer(wxVERTICAL);
  s->Add(new wxStaticText(panel, wxID_ANY, Tr("SEARCHANDREPLACE_FIND")), 0, wxLEFT | wxRIGHT | wxTOP, 5);
  m_pFind = new CTextCtrl(panel, FindDialogId(ID_FIND_TEXT), false, wxString(), tGUID(), wxDefaultPosition, wxDefaultSize, false,
                          false, nullptr, wxTE_PROCESS_ENTER);
  m_pFind->SetDropdownValues(&m_Engine.aRecent);
  if (!m_Engine.aRecent.empty()) {
    m_Engine.sLiveFind = m_Engine.aRecent.front();
    m_pFind->ChangeValue(m_Engine.sLiveFind);
    m_pFind->SelectAll();
  }
  s->Add(m_pFind, 0, wxEXPAND | wxALL, 5);
  if (m_Engine.bReplaceMode) {
    s->Add(new wxStaticText(panel, wxID_ANY, Tr("SEARCHANDREPLACE_REPLACE_WITH")), 0, wxLEFT | wxRIGHT, 5);
    m_pReplace = new CTextCtrl(panel, FindDialogId(ID_FIND_REPLACE_TEXT), false, wxString(), tGUID(), wxDefaultPosition,
                               wxDefaultSize, false, false, nullptr, 0);
    s->Add(m_pReplace, 0, wxEXPAND | wxALL, 5);
  }
  AddOptionBoxes(panel, s);
  panel->SetSizer(s);
  tScrollWhereSmaller(panel, true);
  return panel;
}

void CDlgSearchAndReplace::AddOptionBoxes(wxPanel* panel, wxBoxSizer* s) {
  // An option box, named in the control map by its setting.
  auto box = [&](int offset, const wchar_t* name, const wxString& label, bool value, int indent = 0) {
    const int id = FindDialogId(offset);
    wxCheckBox* c = new wxCheckBox(panel, id, label);
    c->SetValue(value);
    if (indent) {
      s->AddSpacer(5);
      s->Add(c, 0, wxLEFT, 5 + indent);
    } else {
      s->Add(c, 0, wxLEFT | wxRIGHT | wxTOP, 5);
    }
    m_ControlMap.AddControl(name, c, id);
    return c;
  };
  auto line = [&] { s->Add(new wxStaticLine(panel), 0, wxEXPAND | wxALL, 5); };
  box(ID_FIND_WHOLEWORD, L"WholeWordOnly", Tr("SEARCH_WHOLE_WORD_ONLY"), m_Engine.bWholeWord);
  box(ID_FIND_CASE, L"CaseSensitive", Tr("SEARCH_CASE_SENSITIVE"), m_Engine.bCaseSensitive);
  box(ID_FIND_REGEX, L"RegularExpression", Tr("SEARCH_REGULAR_EXPRESSION"), m_Engine.bRegEx);
  line();
  box(ID_FIND_USEFILTERS, L"UseFilters", Tr("GENERIC_USE_FILTERS"), m_Engine.bUseFilters);
  box(ID_FIND_FILTERMODE, L"FilterMode", Tr("SEARCHANDREPLACE_FILTER_MODE_ELEMENTS"),
      m_Engine.nFilterMode == 2, 20);
  box(ID_FIND_USEMASKS, L"UseMasks", Tr("SEARCHANDREPLACE_USE_MASKS"),
      m_Engine.bUseMasks);
  line();
  wxCheckBox* showAll = new wxCheckBox(panel, wxID_ANY, Tr("SEARCHANDREPLACE_SHOW_HIDDEN_FIELDS"));
  showAll->SetValue(tApp()->Switches().bPreviewShowAllFieldsDuringFind);
  s->Add(showAll, 0, wxLEFT | wxRIGHT | wxTOP, 5);
  m_ControlMap.AddControl(L"OptionShowAllFieldsDuringFind", showAll, showAll->GetId());
  // The switch is the controller's command, which scripts set by name too;
  // the box then shows the switch, also where the command did not run.
  Bind(wxEVT_CHECKBOX, [showAll](wxCommandEvent& e) {
    tCommands().Run("preview.show_all_fields_during_find", tsCommandArguments({e.IsChecked() ? L"1" : L"0"}), true);
    showAll->SetValue(tApp()->Switches().bPreviewShowAllFieldsDuringFind);
  }, showAll->GetId());
  if (m_Engine.bReplaceMode) {
    line();
    box(ID_FIND_TIMESTAMPS, L"UpdateTimestamps", Tr("SEARCHANDREPLACE_UPDATE_TIMESTAMPS"), m_Engine.bUpdateTimestamps);
    box(ID_FIND_MODIFIEDBY, L"UpdateModifiedBy", Tr("SEARCHANDREPLACE_UPDATE_MODIFIED_BY"), m_Engine.bUpdateModifiedBy);
    line();
    box(ID_FIND_BULK, L"Bulk", Tr("SEARCHANDREPLACE_BULK"), false);
  }
}

void CDlgSearchAndReplace::AddModeChoice(wxBoxSizer* top) {
  wxStaticText* modeLabel = new wxStaticText(this, wxID_ANY, Tr("SEARCHANDREPLACE_SEARCH_MODE") + L" ");
  m_pMode = new wxChoice(this, FindDialogId(ID_FIND_MODE));
  for (const char* mode : {"SEARCHANDREPLACE_MODE_FIELDS", "SEARCHANDREPLACE_MODE_XML", "SEARCHANDREPLACE_MODE_TEXT",
                           "SEARCHANDREPLACE_MODE_COMPARE"})
    m_pMode->Append(Tr(mode));
  tTryAdjustFont(modeLabel, true, 1);
  tTryAdjustFont(m_pMode, true, 1);
  top->Add(modeLabel, 0, wxLEFT | wxRIGHT, 5);
  top->Add(m_pMode, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
}

void CDlgSearchAndReplace::AddButtons(wxBoxSizer* top) {
  auto button = [&](wxSizer* row, int id, const wxString& label, int width = -1) {
    wxButton* b = new wxButton(this, id, label, wxDefaultPosition, wxSize(width, -1));
    row->Add(b, 0, wxALL, 3);
    m_Buttons[id] = b;
    return b;
  };
  wxBoxSizer* actions = new wxBoxSizer(wxHORIZONTAL);
  button(actions, FindDialogId(ID_FIND_TAG), Tr("SEARCHANDREPLACE_TAG_ALL"));
  button(actions, FindDialogId(ID_FIND_UNTAG), Tr("SEARCHANDREPLACE_UNTAG_ALL"));
  button(actions, FindDialogId(ID_FIND_FILTER_REVEAL), Tr("SEARCHANDREPLACE_FILTER_REVEAL"));
  button(actions, FindDialogId(ID_FIND_FILTER_HIDE), Tr("SEARCHANDREPLACE_FILTER_HIDE"));
  button(actions, FindDialogId(ID_FIND_MATCHES), Tr("SEARCHANDREPLACE_MATCHES"));
  top->Add(actions, 0, wxALL, 2);
  top->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
  wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
  button(bottom, FindDialogId(ID_FIND_HELP), "?", 40);
  button(bottom, FindDialogId(ID_FIND_QUICKSETS), Tr("SEARCHANDREPLACE_QUICKSETS"));
  bottom->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL), 0,
              wxEXPAND | wxALL, 3);
  button(bottom, FindDialogId(ID_FIND_NEXT), Tr("SEARCHANDREPLACE_BUTTON_FIND_NEXT"))->SetDefault();
  if (m_Engine.bReplaceMode) {
    button(bottom, FindDialogId(ID_FIND_REPLACE), Tr("SEARCHANDREPLACE_BUTTON_REPLACE"));
    button(bottom, FindDialogId(ID_FIND_REPLACEALL), Tr("SEARCHANDREPLACE_REPLACE_ALL"));
  }
  button(bottom, wxID_CANCEL, Tr("DIALOG_CLOSE"));
  top->Add(bottom, 0, wxALL, 2);
}

void CDlgSearchAndReplace::BindControls() {
  Bind(wxEVT_TEXT, &CDlgSearchAndReplace::OnFindText, this, FindDialogId(ID_FIND_TEXT));
  Bind(wxEVT_TEXT, &CDlgSearchAndReplace::OnReplaceText, this, FindDialogId(ID_FIND_REPLACE_TEXT));
  // Enter in the find text is Find next.
  Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { RunCommand(ID_FIND_NEXT); }, FindDialogId(ID_FIND_TEXT));
  for (int id : {FindDialogId(ID_FIND_REGEX), FindDialogId(ID_FIND_WHOLEWORD), FindDialogId(ID_FIND_CASE), FindDialogId(ID_FIND_USEFILTERS), FindDialogId(ID_FIND_FILTERMODE),
                 FindDialogId(ID_FIND_USEMASKS), FindDialogId(ID_FIND_TIMESTAMPS), FindDialogId(ID_FIND_MODIFIEDBY)})
    Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnOption, this, id);
  Bind(wxEVT_CHECKBOX, &CDlgSearchAndReplace::OnCommand, this, FindDialogId(ID_FIND_BULK));
  Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &CDlgSearchAndReplace::OnPageChanged, this, FindDialogId(ID_FIND_NOTEBOOK));
  Bind(wxEVT_CHOICE, &CDlgSearchAndReplace::OnSearchMode, this, FindDialogId(ID_FIND_MODE));
  // The buttons are the dialog's commands, run through the registry on it.
  for (const tsFindCommand& c : kFindCommands) {
    const int action = c.action;
    Bind(wxEVT_BUTTON, [this, action](wxCommandEvent&) { RunCommand(action); }, FindDialogId(action));
  }
  Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnHelpTip, this, FindDialogId(ID_FIND_HELP));
  Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnShortcuts, this, FindDialogId(ID_FIND_QUICKSETS));
  Bind(wxEVT_MENU, &CDlgSearchAndReplace::OnShortcut, this, FindDialogId(ID_FIND_QUICKSET_FIRST), FindDialogId(ID_FIND_QUICKSET_LAST));
  Bind(wxEVT_BUTTON, &CDlgSearchAndReplace::OnCloseButton, this, wxID_CANCEL);
  Bind(wxEVT_CLOSE_WINDOW, &CDlgSearchAndReplace::OnClose, this);
}

// ---------------------------------------------------------------- state

void CDlgSearchAndReplace::ResetMatch() { m_Engine.ResetMatch(); }

void CDlgSearchAndReplace::AddRecentText(const std::wstring& text) {
  m_Engine.AddRecentText(text);
  if (m_pFind) m_pFind->SetDropdownValues(&m_Engine.aRecent);
}

void CDlgSearchAndReplace::UpdateSearchModeChoice() {
  if (!m_pMode) return;
  const bool compare = m_pNotebook && m_pNotebook->GetSelection() == m_nComparePage;
  const int mode = m_Engine.nSearchMode;
  m_pMode->SetSelection(compare || mode < 0 || mode > 3 ? FINDMODE_COMPARE : mode);
}

void CDlgSearchAndReplace::InitSearchContext() { m_Engine.InitSearchContext(); }

void CDlgSearchAndReplace::RefreshPreviewOfSection(int section) {
  if (CSection* w = SectionWindow(m_pDoc, section)) w->Preview().Refresh();
}

void CDlgSearchAndReplace::UpdateButtonStates() {
  // Each button is enabled as its command's rule says on this dialog.
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcTargetScope on(registry, this);
  for (const tsFindCommand& c : kFindCommands) {
    const tsCommand* command = registry.Find(c.name);
    const auto b = m_Buttons.find(FindDialogId(c.action));
    if (b != m_Buttons.end()) b->second->Enable(command && registry.Enabled(*command));
  }
}

bool CDlgSearchAndReplace::ActionEnabled(int action) const {
  const int mode = m_Engine.nSearchMode;
  const bool text = !m_Engine.sLiveFind.empty();
  switch (action) {
    // Finding and listing the matches: with a text to find.
    case ID_FIND_NEXT:
    case ID_FIND_MATCHES: return text;
    case ID_FIND_REPLACE:
    case ID_FIND_REPLACEALL:
      // Replacing changes entries: with a text to find, in the modes that
      // can, while the user may edit them.
      return text && m_Engine.bReplaceMode && (mode == FINDMODE_FIELDS || mode == FINDMODE_XML) &&
             tCanEditEntries(m_pDoc);
    case ID_FIND_TAG:
    case ID_FIND_UNTAG: return text;
    case ID_FIND_FILTER_REVEAL:
    case ID_FIND_FILTER_HIDE: {
      // A filter of matching entries: not one of nodes, nor in compare mode.
      const bool nodeFilter = mode == FINDMODE_FIELDS && m_Engine.bUseFilters && m_Engine.nFilterMode == 2;
      return text && mode != FINDMODE_COMPARE && !nodeFilter;
    }
    default: return false;
  }
}

void CDlgSearchAndReplace::RunCommand(int action) {
  for (const tsFindCommand& c : kFindCommands)
    if (c.action == action) tcDialogCommands::RunOn(this, c.name);
}

void CDlgSearchAndReplace::RunAction(int action) {
  switch (action) {
    case ID_FIND_NEXT: DoFind(); break;
    case ID_FIND_MATCHES: ListMatches(); break;
    case ID_FIND_REPLACE: Replace(); break;
    case ID_FIND_REPLACEALL: ReplaceAll(); break;
    case ID_FIND_TAG: TagAll(true); break;
    case ID_FIND_UNTAG: TagAll(false); break;
    case ID_FIND_FILTER_REVEAL: FilterAll(true); break;
    case ID_FIND_FILTER_HIDE: FilterAll(false); break;
    default: break;
  }
}

void CDlgSearchAndReplace::OnSearchModeChanged() {
  const int mode = m_Engine.nSearchMode;
  UpdateButtonStates();
  if (!tFindHighlights().empty() || m_Engine.pMatchEntry || m_Engine.pMatchNode || m_Engine.nMatchPos >= 0) {
    tFindHighlights().clear();
    m_Engine.ClearMatch();
    m_Engine.bReplaced = false;
    m_Engine.aAllowed.clear();
    RefreshPreviewOfSection(m_Engine.nSection);
  }
  // The XML mode searches the XML view: the user's choice of the mode is
  // his choice of the view.
  if ((mode == FINDMODE_XML) != tApp()->Switches().bPreviewShowXML) tCommands().Post("view.xml", true);
}

// ---------------------------------------------------------------- handlers

void CDlgSearchAndReplace::OnFindText(wxCommandEvent& event) {
  m_Engine.sLiveFind = event.GetString().ToStdWstring();
  ResetMatch();
  UpdateButtonStates();
}

void CDlgSearchAndReplace::OnReplaceText(wxCommandEvent& event) { m_Engine.sReplace = event.GetString().ToStdWstring(); }

void CDlgSearchAndReplace::OnOption(wxCommandEvent& event) {
  const bool on = event.IsChecked();
  if (event.GetId() == FindDialogId(ID_FIND_FILTERMODE)) {
    m_Engine.nFilterMode = on ? 2 : 0;
    SetIntOption(L"FilterMode", m_Engine.nFilterMode);
    if (m_Engine.nFilterMode != 0 && !m_Engine.bUseFilters) {
      m_Engine.bUseFilters = true;
      if (wxCheckBox* c = dynamic_cast<wxCheckBox*>(FindWindow(FindDialogId(ID_FIND_USEFILTERS)))) c->SetValue(true);
      SetOption(L"UseFilters", true);
    }
    UpdateButtonStates();
    return;
  }
  for (const tsOptionBox& o : kOptionBoxes) {
    if (o.offset != FindDialogControlIds().Index(event.GetId())) continue;
    m_Engine.*o.member = on;
    SetOption(o.key, on);
  }
  UpdateButtonStates();
}

void CDlgSearchAndReplace::OnCommand(wxCommandEvent& event) {
  m_Engine.bBulk = event.IsChecked();
  m_Engine.InitSearchContext();
}

void CDlgSearchAndReplace::OnPageChanged(wxBookCtrlEvent& event) {
  if (!m_pCompare) return;
  if (event.GetSelection() == m_nComparePage) {
    m_nModeBeforeCompare = m_Engine.nSearchMode;
    m_Engine.nSearchMode = FINDMODE_COMPARE;
    UpdateSearchModeChoice();
    OnSearchModeChanged();
  } else if (event.GetOldSelection() == m_nComparePage) {
    m_Engine.nSearchMode = m_nModeBeforeCompare;
    UpdateSearchModeChoice();
    OnSearchModeChanged();
  }
  SetIntOption(L"SearchMode", m_Engine.nSearchMode);
}

void CDlgSearchAndReplace::OnSearchMode(wxCommandEvent&) {
  kwLog(L"CDlgSearchAndReplace::OnSearchMode");
  GetImprovementProgram().LogUsageEvent("func,CDlgSearchAndReplace::OnSearchMode");
  int mode = m_pMode->GetSelection();
  if (mode < 0 || mode > 3) mode = 0;
  m_Engine.nSearchMode = mode;
  SetIntOption(L"SearchMode", mode);
  if (mode == FINDMODE_COMPARE) m_pNotebook->ChangeSelection(m_nComparePage);
  OnSearchModeChanged();
}

bool CDlgSearchAndReplace::DoFind() {
  wxBusyCursor busy;
  const int before = m_Engine.nSection;
  const bool found = m_Engine.DoFind();
  m_pFind->SetDropdownValues(&m_Engine.aRecent);
  if (found) {
    ShowMatch();
  } else {
    RefreshPreviewOfSection(before);
  }
  return found;
}

void CDlgSearchAndReplace::ShowMatch() {
  tcEntry* entry = m_Engine.pFoundEntry;
  if (!entry) return;
  CFrameWindow* frame = FrameOf(m_pDoc);
  CSection* window = frame ? dynamic_cast<CSection*>(frame->GetSectionWindow(entry)) : nullptr;
  if (!window) return;
  frame->SetSelectedTabBySectionWindow(window);
  // A translation memory's or an XLIFF file's rows are its units: the one
  // holding the match is selected, its page showing the match.
  const int unitRow = window->Model().NodeRows() && m_Engine.pMatchNode
                          ? window->Model().List().Rows().FindUnitRowHolding(m_Engine.pMatchNode)
                          : -1;
  if (unitRow >= 0) {
    window->Model().Selection().ShowRow(unitRow);
    window->Model().Selection().SelectRow(unitRow, false);
    // A row stands for its unit by the unit's first segment (a memory's
    // first seg, an XLIFF source): the tree and the attributes pane show
    // the segment that holds the match (another language's seg, the
    // target or a segment of it, a note).
    window->Tree().ShowSegmentHolding(m_Engine.pMatchNode);
  } else {
    window->Model().Selection().SelectEntry(entry->GetID(), false);
  }
  window->Preview().Refresh();
}

void CDlgSearchAndReplace::Replace() {
  const int r = m_Engine.Replace(this);
  if (r == tcFindReplace::REPLACE_FIND) {
    DoFind();
    return;
  }
  if (r == tcFindReplace::REPLACE_DONE && m_Engine.pMatchEntry) {
    CFrameWindow* frame = FrameOf(m_pDoc);
    if (CSection* w = frame ? dynamic_cast<CSection*>(frame->GetSectionWindow(m_Engine.pMatchEntry)) : nullptr) {
      w->Model().EntryChangedHere(m_Engine.pMatchEntry, true);
      w->Preview().Refresh();
    }
  }
}

void CDlgSearchAndReplace::ReplaceAll() {
  wxBusyCursor busy;
  const tcFindReplace::tsReplaceAllResult r = m_Engine.ReplaceAll(this);
  CFrameWindow* frame = FrameOf(m_pDoc);
  if (r.nChanged > 0 && frame)
    for (int i = 0; i < frame->SectionWindows().NumWindows(); ++i)
      if (CSection* w = dynamic_cast<CSection*>(frame->SectionWindows().WindowAt(i))) {
        w->Model().List().RedrawRows();
        w->Preview().Refresh();
      }
}

void CDlgSearchAndReplace::TagAll(bool tag) {
  wxBusyCursor busy;
  if (m_Engine.sLiveFind.empty()) return;
  m_Engine.sFind = m_Engine.sLiveFind;
  AddRecentText(m_Engine.sLiveFind);
  std::vector<std::pair<int, tcEntry*>> matches;
  if (!m_Engine.CollectMatchingEntries(matches)) return;
  std::set<CSection*> touched;
  for (const auto& m : matches) {
    CSection* w = SectionWindow(m_pDoc, m.first);
    if (!w) continue;
    tag ? w->Tags().Tag(m.second) : w->Tags().Untag(m.second);
    touched.insert(w);
  }
  for (CSection* w : touched) {
    w->Preview().Refresh();
    w->Model().List().RedrawRows();
  }
}

void CDlgSearchAndReplace::FilterAll(bool keep) {
  wxBusyCursor busy;
  if (m_Engine.sLiveFind.empty()) return;
  m_Engine.sFind = m_Engine.sLiveFind;
  AddRecentText(m_Engine.sLiveFind);
  if (tRequestLoadAll(m_pDoc, nullptr, true) <= 0) return;
  if (CFrameWindow* frame = FrameOf(m_pDoc)) frame->SectionWindows().EnsureNotInExpandedView();
  // The entries Find next and Tag all find: in the replace mode not by a
  // value or code text Replace leaves.
  m_Engine.InitSearchContext();
  m_Engine.LeaveOutWhatReplaceLeaves();
  for (int s = 0; m_pDoc && s < m_pDoc->GetNumSections(); ++s)
    if (CSection* w = SectionWindow(m_pDoc, s)) w->Search().NarrowBySearchFilter(m_Engine.NewFilterOfMatches(keep));
}

void CDlgSearchAndReplace::ListMatches() {
  kwLog(L"CDlgSearchAndReplace::ListMatches");
  if (m_Engine.sLiveFind.empty()) return;
  m_Engine.sFind = m_Engine.sLiveFind;
  GetImprovementProgram().LogUsageEvent("ui,SearchMatches");
  wxBusyCursor busy;
  m_Engine.InitSearchContext();
  m_Engine.LeaveOutWhatReplaceLeaves();
  const bool xml = m_Engine.nSearchMode == FINDMODE_XML;
  genAndShowSearchMatches(m_pDoc, xml ? m_Engine.sFind : m_Engine.FieldText(m_Engine.sFind), m_Engine.ctx, xml,
                          tReporterOf(tDocumentIO(m_pDoc)));
}

void CDlgSearchAndReplace::OnHelpTip(wxCommandEvent&) { new wxTipWindow(this, Tr("SEARCHANDREPLACE_REGEX_HELP"), 500); }

void CDlgSearchAndReplace::OnShortcuts(wxCommandEvent&) {
  if (!m_pFind) return;
  wxMenu menu;
  tBuildSearchQuicksetsMenu(&menu, FindDialogId(ID_FIND_QUICKSET_FIRST), FindDialogId(ID_FIND_QUICKSET_RESET), *this);
  PopupMenu(&menu);
}

void CDlgSearchAndReplace::OnShortcut(wxCommandEvent& event) {
  if (!m_pFind) return;
  const std::wstring marker = L"_leave_unchanged_magic_number_F3EBCE21_";
  std::wstring text = marker;
  int regex = 0, whole = 0, cs = 0;
  tGetSearchShortcut(event.GetId() - FindDialogId(ID_FIND_QUICKSET_FIRST), text, regex, whole, cs);
  if (text != marker) m_pFind->SetValue(text);  // the text event resets the match
  const struct {
    int value;
    int offset;
  } changes[] = {{regex, ID_FIND_REGEX}, {whole, ID_FIND_WHOLEWORD}, {cs, ID_FIND_CASE}};
  for (const auto& c : changes) {
    if (c.value == 0) continue;
    for (const tsOptionBox& o : kOptionBoxes) {
      if (o.offset != c.offset) continue;
      m_Engine.*o.member = c.value > 0;
      if (wxCheckBox* box = dynamic_cast<wxCheckBox*>(FindWindow(FindDialogId(c.offset)))) box->SetValue(c.value > 0);
      SetOption(o.key, c.value > 0);
    }
  }
}

// ---------------------------------------------------------------- events and closing

void CDlgSearchAndReplace::OnEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  CDlgSearchAndReplace* self = static_cast<CDlgSearchAndReplace*>(owner);
  if (evt == &Evt_NodePostRemove) {
    tcNode* removed = static_cast<tcNode*>(p2);
    // A removed node no longer has its entry above it: its former parent does.
    tcNode* parent = static_cast<tcNode*>(p1);
    tcEntry* entry = tGetNodeEntry(parent ? parent : removed);
    if (self->m_Engine.pMatchEntry && entry == self->m_Engine.pMatchEntry) self->ResetMatch();
    return;
  }
  if (p1 != self && p1 != &self->m_Engine) self->ResetMatch();
}

void CDlgSearchAndReplace::DetachStressTest() {
  void* tester = m_pStressTest;
  m_pStressTest = nullptr;
  tDetachStressTester(tester);
}

void CDlgSearchAndReplace::OnClosing() {
  tcConfig* cfg = tApp()->Settings();
  DetachStressTest();
  if (m_bClosed) return;
  m_bClosed = true;
  // Leaving the XML mode's search leaves the XML view it chose.
  if (m_Engine.nSearchMode == FINDMODE_XML && tApp()->Switches().bPreviewShowXML) tCommands().Post("view.xml", true);
  if (cfg) {
    cfg->SetPath("/Find/WindowSize");
    tWriteWindowPosition(cfg, this);
    cfg->SetPath("/");
    for (int i = 0; i < static_cast<int>(kFindRecentTexts); ++i)
      cfg->Write(wxString::Format("/Find/Recent%d", i),
                       i < static_cast<int>(m_Engine.aRecent.size()) ? wxString(m_Engine.aRecent[i]) : wxString());
  }
  if (!tFindHighlights().empty()) {
    tFindHighlights().clear();
    RefreshPreviewOfSection(m_Engine.nSection);
  }
  m_pLock.reset();
}

bool CDlgSearchAndReplace::Destroy() {
  OnClosing();
  return wxDialog::Destroy();
}

void CDlgSearchAndReplace::OnCloseButton(wxCommandEvent& event) {
  OnClosing();
  Hide();
}

void CDlgSearchAndReplace::OnClose(wxCloseEvent& event) {
  OnClosing();
  event.Skip();
}

const CControlIds& FindDialogControlIds() {
  static const CControlIds ids(ID_FIND_COUNT);
  return ids;
}
