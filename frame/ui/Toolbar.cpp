/*
 * Builds the main window's toolbar from the command registry and the preview's toolbar from its
 * list of tools, both on a base class that works out sizes and finds pictures. The base
 * InitToolbar runs first in either one, as it sets the icon size and image folder that loading
 * relies on. Main tools carry their command's id, so name, picture, enabling and check state come
 * from the command. Preview tools have ids of their own; their clicks and searches go to lists of
 * callbacks, which tCreatePreviewToolbar fills before the tools are made.
 */
#include "frame/ui/Toolbar.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/srchctrl.h>

#include "app/Controller.h"
#include "common/CommandRegistry.h"
#include "app/InterfaceFonts.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "app/ui/CommandMenus.h"
#include "common/DocumentHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/Interface.h"
#include "common/CommandIds.h"
#include "frame/ui/AppBitmaps.h"
#include "frame/ui/FrameWindow.h"
#include "preview/Format.h"
#include "common/EntryList.h"


namespace {
constexpr long kToolbarStyle = wxTB_HORIZONTAL | wxTB_FLAT | wxTB_DOCKABLE | wxBORDER_NONE;
constexpr int kSortChoiceId = 1;

bool OptionBool(const wchar_t* group, const wchar_t* key, bool def) {
  tcOptions* options = tOptions();
  return options ? options->GetBool(group, key, def) : def;
}

// The core events the main toolbar follows, in registration order.
tcEvent* const kMainToolbarEvents[] = {&Evt_ChangeIndexBy, &Evt_UserLogon, &Evt_PrivilegesChanged,
                                       &Evt_UserManagementStatusChanged};
}  // namespace

// ---------------------------------------------------------------- CZVToolbar

CZVToolbar::CZVToolbar(wxWindow* parent)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kToolbarStyle, wxEmptyString) {}

// The pushed handler has to leave the window's handler chain before the window's own destructor
// runs, and the toolbar deletes it because it made it. RemoveEventHandler finds it even if another
// handler was pushed on top later.
CZVToolbar::~CZVToolbar() {
  if (m_pEvtHandler) {
    RemoveEventHandler(m_pEvtHandler);
    delete m_pEvtHandler;
    m_pEvtHandler = nullptr;
  }
}

void CZVToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  SetMargins(0, 0);
  SetToolPacking(0);
  SetToolSeparation(0);
  // InitToolbar may run again on the same toolbar; the test keeps it to one pushed handler, the
  // one the destructor removes.
  if (!m_pEvtHandler) {
    m_pEvtHandler = new tcEvtHandlerTest;
    PushEventHandler(m_pEvtHandler);
  }
  const double scale = GetContentScaleFactor();
  kwLog(L"InitToolbar ContainerSize=%d,%d ScaleFactor=%.3lf", width, height, scale);
  tcOptions* options = tOptions();
  const long preference = options ? (long)options->GetInt(L"/UserInterface", iconSizeKey, 0) : 0;
  const tsToolbarIconSizing sizing = tToolbarIconSizing(width, scale, preference);
  // ToolBitmap uses this size for theme icons and drawn tiles, and the main toolbar picks its
  // fallback icon folder by it.
  m_nIconSize = sizing.iconSize;
  // The switch belongs to the application, not to this toolbar, so whichever toolbar is
  // initialised last sets it.
  tApp()->Switches().nToolbarLargeIcons = sizing.largeIconFlag;
  SetToolBitmapSize(wxSize(sizing.toolBitmapSize, sizing.toolBitmapSize));
  // File names are appended to this directly, so the folder part must end with a separator.
  m_sImageFolder = g_AppFolders.sAppDataPath + sizing.imageFolder;
}

// Only records the item and loads its picture; no tool is added to the window. It reads
// m_sImageFolder, so InitToolbar must have run before.
void CZVToolbar::AddItem(int first, int second, const std::string& text1, const std::string& text2,
                         const std::wstring& image) {
  tsItem item;
  item.first = first;
  item.second = second;
  item.text1 = text1;
  item.text2 = text2;
  item.image = image;
  item.imageIndex = tLoadBitmap(m_sImageFolder + image);
  m_aItems.push_back(item);
}

void CZVToolbar::AddSeparatorItem() {
  tsItem item;
  item.first = 1;
  m_aItems.push_back(item);
}

void CZVToolbar::OnEvent(tcEvent*, void*, void*) { UpdateEnabledStates(); }

// Tries three sources in turn and ends with one that needs no file, so a tool gets a picture even
// when its image is missing. An index of 0 means that no image was loaded.
wxBitmap CZVToolbar::ToolBitmap(int imageIndex, const std::wstring& label, const std::wstring& image) const {
  wxBitmap bitmap = imageIndex > 0 ? tGetBitmap(imageIndex) : wxNullBitmap;
  if (bitmap.IsOk()) return bitmap;
  const int size = m_nIconSize;
  // No image file: the desktop icon theme's icon for the command.
  const std::wstring themed = tToolThemeIconName(image);
  if (!themed.empty()) {
    bitmap = wxArtProvider::GetBitmap(wxString(themed), wxART_TOOLBAR, wxSize(size, size));
    if (bitmap.IsOk()) return bitmap;
  }
  // Nothing in the theme either: a framed tile with the first letter of the label.
  wxBitmap tile(size, size, 24);
  wxMemoryDC dc(tile);
  dc.SetBackground(*wxWHITE_BRUSH);
  dc.Clear();
  dc.SetPen(*wxGREY_PEN);
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawRectangle(0, 0, size, size);
  if (!label.empty()) {
    const wxString letter(label.substr(0, 1));
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(letter, &w, &h);
    dc.SetTextForeground(*wxBLACK);
    // The letter is centred by its measured size: on a 16 pixel tile, a letter 8 wide and 12 high
    // is drawn at 4,2.
    dc.DrawText(letter, (size - w) / 2, (size - h) / 2);
  }
  // A bitmap must be released from the memory DC before it is used elsewhere, so this comes before
  // the return.
  dc.SelectObject(wxNullBitmap);
  return tile;
}

// ---------------------------------------------------------------- CZVMainToolbar

wxBEGIN_EVENT_TABLE(CZVMainToolbar, CZVToolbar)
  EVT_CHOICE(kSortChoiceId, CZVMainToolbar::OnIndexBy)
wxEND_EVENT_TABLE()

CZVMainToolbar::CZVMainToolbar(wxWindow* parent) : CZVToolbar(parent) {
  // One image index for each entry of the command list, separators included, at the same position.
  // 0 marks an image not loaded yet.
  m_aImages.assign(tMainToolbarCommands().size(), 0);
  // The toolbar registers itself as the owner, which OnCoreEvent gets back and casts. The
  // destructor has to remove the same handlers, or the events would keep calling a toolbar that is
  // gone.
  for (tcEvent* e : kMainToolbarEvents) e->AddHandler(this, &CZVMainToolbar::OnCoreEvent);
}

CZVMainToolbar::~CZVMainToolbar() {
  // Removes in the reverse order of registration, from 3 down to 0 for the four events. The index
  // is signed so that the loop can end at -1.
  for (int i = (int)(sizeof(kMainToolbarEvents) / sizeof(kMainToolbarEvents[0])) - 1; i >= 0; --i)
    kMainToolbarEvents[i]->RemoveHandler(this);
}

void CZVMainToolbar::OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  if (owner) static_cast<CZVMainToolbar*>(owner)->OnEvent(evt, p1, p2);
}

// Makes a choice for a TMX or a term document and none for other kinds. For TMX m_aSortItems stays
// empty, and OnEvent relies on that to leave a language choice alone.
void CZVMainToolbar::BuildSortChoice() {
  tcDocument* doc = tFrameDocument();
  m_aSortItems.clear();
  if (!doc) return;
  const wxFont font = tMakeInterfaceFont(UI_ID_DEFAULT);
  if (tDocIsTMX(doc)) {
    m_pChoice = new wxChoice(this, kSortChoiceId);
    m_pChoice->SetToolTip("Select the language/field to sort entries by");
    if (font.IsOk()) m_pChoice->SetFont(font);
    tTMXLanguageChoice().clear();
    for (const std::wstring& language : tTMXSortLanguages(doc)) m_pChoice->Append(wxString(language));
    if (m_pChoice->GetCount() > 0) {
      // The choice starts at the language the entry list shows.
      const int shown = m_pChoice->FindString(wxString(tTMXDefaultLanguage(doc)), true);
      // FindString gives -1 when the language is not in the list, and the first entry is then
      // selected. Setting the selection in code sends no choice event, so OnIndexBy does not run
      // and the language is recorded by hand on the next line.
      m_pChoice->SetSelection(shown >= 0 ? shown : 0);
      tTMXLanguageChoice() = m_pChoice->GetStringSelection().ToStdWstring();
    }
  } else if (tIsTermDocument(doc)) {
    m_pChoice = new wxChoice(this, kSortChoiceId);
    if (font.IsOk()) m_pChoice->SetFont(font);
    m_aSortItems = tTermbaseSortItems(doc);
    for (const tsSortByItem& item : m_aSortItems) m_pChoice->Append(wxString(item.text));
    // The list starts on its second entry when there is one. The first stands for no attribute:
    // OnIndexBy turns selection 0 into a null attribute.
    if (m_aSortItems.size() > 1) {
      tSetIndexByOfDocument(doc, m_aSortItems[1].attribute);
      m_pChoice->SetSelection(1);
    }
  }
}

void CZVMainToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  CZVToolbar::InitToolbar(width, height, iconSizeKey);
  tcDocument* doc = tFrameDocument();
  // The old sort attribute is cleared before BuildSortChoice, which may set a new one; the other
  // way round its choice would be lost.
  tSetIndexByOfDocument(doc, nullptr);
  BuildSortChoice();
  if (m_pChoice) {
    AddControl(m_pChoice, wxEmptyString);
    PrepareTools();
  }

  // Each tool is its command's: its id, image, texts and check state come
  // from the declaration. A command not declared (a window without it)
  // gets no tool.
  const std::vector<std::string>& tools = tMainToolbarCommands();
  tcCommandRegistry& registry = tCommands();
  // Icons below 32 pixels use the 16 folder, so 24 takes /16/ while 32 and 48 take /32/.
  const std::wstring common = g_AppFolders.sDataPath + L"Common/Icons" + (m_nIconSize < 32 ? L"/16/" : L"/32/");
  const unsigned rights = registry.State().rights;
  m_aToolIds.clear();
  for (size_t i = 0; i < tools.size(); ++i) {
    // An empty name in the list stands for a separator.
    if (tools[i].empty()) {
      AddSeparator();
      continue;
    }
    const tsCommand* command = registry.Find(tools[i]);
    // The tool is skipped but i moves on, so m_aImages stays in step with the command list.
    if (!command) {
      kwLog(L"Toolbar: no command %hs", tools[i].c_str());
      continue;
    }
    // The image of the toolbar's folder, else the data folder's icons.
    if (!m_aImages[i] && !command->toolImage.empty()) {
      // Runs only while the index is 0, so a second InitToolbar keeps the images it has. The index
      // alone does not show whether the picture could be read; the bitmap behind it is tested
      // before falling back to the common folder.
      m_aImages[i] = tLoadBitmap(m_sImageFolder + command->toolImage);
      if (!tGetBitmap(m_aImages[i]).IsOk()) m_aImages[i] = tLoadBitmap(common + command->toolImage);
    }
    // Label and tooltip depend on the user's rights, as with the replace tool, which is declared
    // with find texts for users who may not edit entries. They are fixed here; UpdateEnabledStates
    // does not change them.
    const std::wstring label = tToolLabel(*command, rights);
    const std::wstring tip = tToolTooltip(*command, rights);
    const int id = command->id;
    // A command that waits in a pop-up menu runs once the click is over.
    if (command->popup) Bind(wxEVT_TOOL, &CZVMainToolbar::OnPopupTool, this, id);
    const wxBitmap bitmap = ToolBitmap(m_aImages[i], label, command->toolImage);
    if (command->kind == teCommandKind::Check)
      AddTool(id, wxString(label), bitmap, wxNullBitmap, wxITEM_CHECK, wxString(tip), wxEmptyString);
    else
      AddTool(id, wxString(label), bitmap, wxString(tip), wxITEM_NORMAL);
    // Only tools really added are listed, and UpdateEnabledStates goes by this list.
    m_aToolIds.push_back(id);
  }
  UpdateEnabledStates();
  // Tools added to a wxToolBar are laid out only by Realize(), so it comes after the last one.
  Realize();
}

// The event is not skipped, so the click does not travel on to the parent window as well as being
// posted.
void CZVMainToolbar::OnPopupTool(wxCommandEvent& e) { tCommands().Post(e.GetId(), true); }

void CZVMainToolbar::UpdateEnabledStates() {
  // Each tool its command's: on while its rule says so, a check tool
  // pressed while its command is checked.
  tcCommandRegistry& registry = tCommands();
  // The state is read once, so all the tools are judged by the same rights and document.
  const tsCommandState state = registry.State();
  for (int id : m_aToolIds) {
    if (!FindById(id)) continue;
    const tsCommand* command = registry.Find(id);
    if (!command) continue;
    EnableTool(id, tcCommandRegistry::EnabledIn(*command, id, state));
    // A check command may have no function for its state; its button then stays as it is.
    if (command->kind == teCommandKind::Check && command->checked) ToggleTool(id, command->checked());
  }
}

// Evt_ChangeIndexBy moves the sort choice to the attribute now in use; the other events followed
// only refresh the tools. An attribute that is not in the list leaves the selection alone. Since
// SetSelection sends no choice event, this does not come back through OnIndexBy and trigger
// Evt_IndexBy.
void CZVMainToolbar::OnEvent(tcEvent* evt, void* p1, void* p2) {
  if (evt != &Evt_ChangeIndexBy) {
    UpdateEnabledStates();
    return;
  }
  if (!m_pChoice || m_aSortItems.empty()) return;
  const int item = tSortItemForIndexBy(m_aSortItems, tGetIndexBy());
  if (item >= 0) m_pChoice->SetSelection(item);
  (void)p1, (void)p2;
}

void CZVMainToolbar::OnIndexBy(wxCommandEvent&) {
  tcDocument* doc = tFrameDocument();
  if (!doc || !m_pChoice) return;
  // Both ways of sorting are cleared first, so that at most one is set afterwards: the language
  // for TMX, or the attribute for other documents.
  tSetIndexByOfDocument(doc, nullptr);
  tTMXLanguageChoice().clear();
  tcAttribute* attribute = nullptr;
  if (tDocIsTMX(doc)) {
    tTMXLanguageChoice() = m_pChoice->GetStringSelection().ToStdWstring();
  } else {
    const int selection = m_pChoice->GetSelection();
    // The attributes are counted without the list's first entry, hence the minus one: selection 2
    // asks for attribute 1. Selection 0 and no selection (-1) both leave the attribute null.
    if (selection > 0) {
      attribute = tTermbaseSortAttribute(doc, selection - 1);
      tSetIndexByOfDocument(doc, attribute);
    }
  }
  // Triggered last, when the document and the language choice already hold the new values. For TMX
  // the attribute passed is null and the language is found in tTMXLanguageChoice().
  Evt_IndexBy.Trigger(this, attribute);
}

// ---------------------------------------------------------------- CZVHTMLToolbar

wxBEGIN_EVENT_TABLE(CZVHTMLToolbar, CZVToolbar)
  EVT_TEXT(wxID_ANY, CZVHTMLToolbar::OnSearchText)
  EVT_TEXT_ENTER(wxID_ANY, CZVHTMLToolbar::OnSearchEnter)
  EVT_SEARCH(wxID_ANY, CZVHTMLToolbar::OnSearchEnter)
wxEND_EVENT_TABLE()

CZVHTMLToolbar::CZVHTMLToolbar(wxWindow* parent, CHtmlProvider* view)
    : CZVToolbar(parent), m_pView(view), m_SearchTimer(this) {
  m_pViewWindow = view ? view->GetWindow() : nullptr;
  AttachToView();
}

CZVHTMLToolbar::CZVHTMLToolbar(wxWindow* parent, wxWindow* viewWindow)
    : CZVToolbar(parent), m_SearchTimer(this) {
  m_pViewWindow = viewWindow;
  AttachToView();
}

namespace {
// The order is shared with the shortcut keys in AttachToView and the lists in FormatCallbacks,
// which go by position: entry 3, Strikethrough, pairs with Ctrl+K and m_StrikethroughCallbacks. A
// change here has to be made in all three.
constexpr tePreviewTool kFormatTools[] = {tePreviewTool::Bold,          tePreviewTool::Italics,
                                          tePreviewTool::Underline,     tePreviewTool::Strikethrough,
                                          tePreviewTool::Superscript,   tePreviewTool::Subscript};
}

void CZVHTMLToolbar::AttachToView() {
  // The tools' and the search timer's ids are the toolkit's own.
  for (wxWindowIDRef& id : m_aToolIds) id = wxWindow::NewControlId();
  Bind(wxEVT_TIMER, &CZVHTMLToolbar::OnSearchTimer, this, m_SearchTimer.GetId());
  Bind(wxEVT_MENU, &CZVHTMLToolbar::OnFindNext, this, ToolId(tePreviewTool::FindNext));
  Bind(wxEVT_MENU, &CZVHTMLToolbar::OnFindPrevious, this, ToolId(tePreviewTool::FindPrevious));
  Bind(wxEVT_MENU, &CZVHTMLToolbar::OnShowTags, this, ToolId(tePreviewTool::ShowTags));
  for (tePreviewTool tool : kFormatTools) Bind(wxEVT_MENU, &CZVHTMLToolbar::OnFormat, this, ToolId(tool));
  m_aImages.assign(tPreviewToolbarTools().size(), 0);
  // The toolbar's own bindings are in place by now, so without a view its buttons and search still
  // work; only the shortcuts are missing.
  if (!m_pViewWindow) return;
  // Decided once, when the toolbar is made: turning edit mode on later does not add the shortcuts.
  // The table replaces any the view had, and its keys send menu events to the view, which is why
  // OnFormat is bound there too.
  if (IsEditMode()) {
    const int keys[] = {'B', 'I', 'U', 'K', 'R', 'L'};
    wxAcceleratorEntry entries[6];
    for (int i = 0; i < 6; ++i) entries[i].Set(wxACCEL_CTRL, keys[i], ToolId(kFormatTools[i]));
    m_pViewWindow->SetAcceleratorTable(wxAcceleratorTable(6, entries));
  }
  // Shortcuts typed in the preview reach this toolbar; a view that goes
  // first takes the bindings with it.
  for (tePreviewTool tool : kFormatTools)
    m_pViewWindow->Bind(wxEVT_MENU, &CZVHTMLToolbar::OnFormat, this, ToolId(tool));
  m_pViewWindow->Bind(wxEVT_DESTROY, &CZVHTMLToolbar::OnViewDestroyed, this);
}

// Each Unbind must name the same event, method and id as its Bind in AttachToView, or it finds
// nothing to remove. Clearing the pointer makes a second call do nothing.
void CZVHTMLToolbar::DetachFromView() {
  if (!m_pViewWindow) return;
  m_pViewWindow->Unbind(wxEVT_DESTROY, &CZVHTMLToolbar::OnViewDestroyed, this);
  for (tePreviewTool tool : kFormatTools)
    m_pViewWindow->Unbind(wxEVT_MENU, &CZVHTMLToolbar::OnFormat, this, ToolId(tool));
  m_pViewWindow = nullptr;
}

void CZVHTMLToolbar::OnViewDestroyed(wxWindowDestroyEvent& e) {
  e.Skip();
  // Destroy events of the view's child windows arrive here as well, so only the view's own clears
  // the pointer. After that DetachFromView returns at once and does not touch the dead window.
  if (e.GetEventObject() == m_pViewWindow) m_pViewWindow = nullptr;
}

CZVHTMLToolbar::~CZVHTMLToolbar() {
  // The timer is stopped first, so that no delayed search starts while the callback lists are
  // being emptied.
  m_SearchTimer.Stop();
  DetachFromView();
  for (auto* list : {&m_BoldCallbacks, &m_ItalicsCallbacks, &m_UnderlineCallbacks, &m_StrikethroughCallbacks,
                     &m_SuperscriptCallbacks, &m_SubscriptCallbacks, &m_ShowTagsCallbacks})
    list->clear();
  m_SearchCallbacks.clear();
}

// Reads the options at each call, so a changed preference counts from the next click or
// UpdateEnabledStates.
bool CZVHTMLToolbar::IsEditMode() {
  return tPreviewEditMode(OptionBool(L"/Preview", L"EditPreview", false), OptionBool(L"/Preview", L"SmartPreview", false));
}

void CZVHTMLToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  CZVToolbar::InitToolbar(width, height, iconSizeKey);
  const std::vector<tsToolDesc>& tools = tPreviewToolbarTools();
  // Images load only the first time, and after the base InitToolbar, which sets the folder they
  // come from.
  if (!m_bImagesLoaded) {
    PrepareTools();
    for (size_t i = 0; i < tools.size(); ++i)
      if (!tools[i].image.empty()) m_aImages[i] = tLoadBitmap(m_sImageFolder + tools[i].image);
    m_bImagesLoaded = true;
  }
  for (size_t i = 0; i < tools.size(); ++i) {
    const tsToolDesc& t = tools[i];
    const std::wstring label = tToolLabel(t);
    const std::wstring tip = tToolTooltip(t);
    switch (t.kind) {
      case teToolKind::Separator:
        AddSeparator();
        break;
      case teToolKind::Control:
        // Without wxTE_PROCESS_ENTER the control would not send the Enter event that OnSearchEnter
        // waits for. The label serves as the hint shown in the empty field.
        m_pSearch = new wxSearchCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_PROCESS_ENTER);
        m_pSearch->SetDescriptiveText(wxString(label));
        m_pSearch->SetToolTip(wxString(tip));
        AddControl(m_pSearch, wxEmptyString);
        break;
      case teToolKind::Check:
        AddTool(ControlIdOfPlanId(t.id), wxString(label), ToolBitmap(m_aImages[i], label, t.image), wxNullBitmap,
                wxITEM_CHECK, wxString(tip), wxEmptyString);
        // The button starts from the stored option, with the same default (true) as OnShowTags, so
        // the first click flips what the user sees.
        ToggleTool(ControlIdOfPlanId(t.id), OptionBool(L"/Preview", L"EditInPreviewShowEditTags", true));
        break;
      case teToolKind::Normal:
        AddTool(ControlIdOfPlanId(t.id), wxString(label), ToolBitmap(m_aImages[i], label, t.image), wxString(tip),
                wxITEM_NORMAL);
        break;
    }
  }
  UpdateEnabledStates();
  Realize();
}

void CZVHTMLToolbar::UpdateEnabledStates() {
  const bool edit = IsEditMode();
  for (const tsToolDesc& t : tPreviewToolbarTools()) {
    tePreviewTool tool;
    // Plan entries that match no preview tool are passed over, and tool is read only after the
    // lookup has filled it in.
    if (tPreviewToolOfPlanId(t.id, tool) && FindById(ToolId(tool)))
      EnableTool(ToolId(tool), tPreviewToolEnabled(tool, edit));
  }
}

// Translates an id of the tool list into the window id made in AttachToView; an id with no preview
// tool is used unchanged.
int CZVHTMLToolbar::ControlIdOfPlanId(int planId) const {
  tePreviewTool tool;
  return tPreviewToolOfPlanId(planId, tool) ? ToolId(tool) : planId;
}

// Passes 1 to search forward and 0 to search back. Stopping the timer first means that Enter
// pressed right after typing searches once, not again when the delay runs out. Without a search
// field the callbacks get an empty text.
void CZVHTMLToolbar::SearchNow(int forward) {
  m_SearchTimer.Stop();
  const std::wstring text = m_pSearch ? m_pSearch->GetValue().ToStdWstring() : std::wstring();
  // A copy: a callback may register further callbacks.
  const std::vector<tSearchCallback> callbacks = m_SearchCallbacks;
  for (const tSearchCallback& c : callbacks)
    if (c && *c) (*c)(text, forward);
}

void CZVHTMLToolbar::OnSearchText(wxCommandEvent&) {
  // Typing searches once the user pauses, not at every key.
  m_SearchTimer.StartOnce(kPreviewSearchDelayMs);
}

void CZVHTMLToolbar::OnSearchEnter(wxCommandEvent&) { SearchNow(1); }
void CZVHTMLToolbar::OnSearchTimer(wxTimerEvent&) { SearchNow(1); }
void CZVHTMLToolbar::OnFindNext(wxCommandEvent&) { SearchNow(1); }
void CZVHTMLToolbar::OnFindPrevious(wxCommandEvent&) { SearchNow(0); }

std::vector<CZVHTMLToolbar::tCallback>* CZVHTMLToolbar::FormatCallbacks(int id) {
  std::vector<tCallback>* lists[] = {&m_BoldCallbacks,          &m_ItalicsCallbacks,    &m_UnderlineCallbacks,
                                     &m_StrikethroughCallbacks, &m_SuperscriptCallbacks, &m_SubscriptCallbacks};
  // Position in kFormatTools selects the list; an id that is no format tool gives null, and
  // OnFormat then does nothing.
  for (size_t i = 0; i < std::size(kFormatTools); ++i)
    if (ToolId(kFormatTools[i]) == id) return lists[i];
  return nullptr;
}

void CZVHTMLToolbar::OnFormat(wxCommandEvent& e) {
  // A click or shortcut can still arrive when edit mode is off, so the mode is tested here and not
  // left to the disabled buttons.
  if (!IsEditMode()) return;
  std::vector<tCallback>* list = FormatCallbacks(e.GetId());
  if (!list) return;
  // Runs over a copy, so a callback may change the list; the copied shared pointers keep the
  // functions alive meanwhile.
  const std::vector<tCallback> callbacks = *list;
  for (const tCallback& c : callbacks)
    if (c && *c) (*c)();
}

void CZVHTMLToolbar::OnShowTags(wxCommandEvent&) {
  tcOptions* options = tOptions();
  if (!options) return;
  // Flips the stored option, not the state of the button. The new value is saved even when preview
  // editing is off; only the callbacks are held back then, and that test looks at EditPreview
  // alone, not at IsEditMode.
  const bool show = !options->GetBool(L"/Preview", L"EditInPreviewShowEditTags", true);
  options->SetBool(L"/Preview", L"EditInPreviewShowEditTags", show);
  if (!options->GetBool(L"/Preview", L"EditPreview", false)) return;
  const std::vector<tCallback> callbacks = m_ShowTagsCallbacks;
  for (const tCallback& c : callbacks)
    if (c && *c) (*c)();
}

CZVHTMLToolbar* tCreatePreviewToolbar(wxWindow* parent, wxWindow* viewWindow, const tsPreviewToolbarSlots& slots) {
  CZVHTMLToolbar* bar = new CZVHTMLToolbar(parent, viewWindow);
  // Wraps a function in a shared pointer, as the lists hold them; an empty slot adds nothing to
  // its list.
  auto add = [](std::vector<CZVHTMLToolbar::tCallback>& list, const std::function<void()>& fn) {
    if (fn) list.push_back(std::make_shared<std::function<void()>>(fn));
  };
  add(bar->m_ShowTagsCallbacks, slots.showTags);
  add(bar->m_BoldCallbacks, slots.bold);
  add(bar->m_ItalicsCallbacks, slots.italic);
  add(bar->m_UnderlineCallbacks, slots.underline);
  add(bar->m_StrikethroughCallbacks, slots.strikeThrough);
  add(bar->m_SuperscriptCallbacks, slots.superscript);
  add(bar->m_SubscriptCallbacks, slots.subscript);
  if (slots.search)
    bar->m_SearchCallbacks.push_back(
        std::make_shared<std::function<void(const std::wstring&, int)>>(slots.search));
  // These sizes serve only when there is no main window; otherwise its client size replaces them
  // before the icon size is worked out from the width.
  int width = 1000, height = 700;
  if (CFrameWindow* frame = tFrameWindow()) frame->GetClientSize(&width, &height);
  bar->InitToolbar(width, height, L"PreviewToolbarIconSize");
  return bar;
}
