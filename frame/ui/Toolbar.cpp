#include "frame/ui/Toolbar.h"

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
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/HtmlProvider.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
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
// Both kinds of sort choice are made with this id, so the one event table entry leads to OnIndexBy
// whichever document is open.
constexpr int kSortChoiceId = 1;

// The core events the main toolbar follows, in registration order.
tcEvent* const kMainToolbarEvents[] = {&Evt_ChangeIndexBy, &Evt_UserLogon, &Evt_PrivilegesChanged,
                                       &Evt_UserManagementStatusChanged};
}  // namespace

// ---------------------------------------------------------------- CZVToolbar

CZVToolbar::CZVToolbar(wxWindow* parent)
    : wxToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kToolbarStyle, wxEmptyString) {}

// The handler pushed by InitToolbar has to come off before the window base class is destroyed, as
// wxWidgets requires. RemoveEventHandler only detaches it, so it is deleted here as well.
CZVToolbar::~CZVToolbar() {
  if (m_pEvtHandler) {
    RemoveEventHandler(m_pEvtHandler);
    delete m_pEvtHandler;
    m_pEvtHandler = nullptr;
  }
}

// Settles icon size and image folder from the container's width, the display scale and the user's
// preference. It adds no tools; height is only logged.
void CZVToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  SetMargins(0, 0);
  SetToolPacking(0);
  SetToolSeparation(0);
  // Pushed once only: a second InitToolbar must not stack another handler, since the destructor
  // removes just one.
  if (!m_pEvtHandler) {
    m_pEvtHandler = new tcEvtHandlerTest;
    PushEventHandler(m_pEvtHandler);
  }
  const double scale = GetContentScaleFactor();
  kwLog(L"InitToolbar ContainerSize=%d,%d ScaleFactor=%.3lf", width, height, scale);
  tcOptions* options = tOptions();
  // 0 stands for no stored preference, and also for no options store.
  const long preference = options ? (long)options->GetInt(L"/UserInterface", iconSizeKey, 0) : 0;
  const tsToolbarIconSizing sizing = tToolbarIconSizing(width, scale, preference);
  m_nIconSize = sizing.iconSize;
  // This switch belongs to the whole application, not to this toolbar, so the toolbar initialised
  // last decides its value.
  tApp()->Switches().nToolbarLargeIcons = sizing.largeIconFlag;
  SetToolBitmapSize(wxSize(sizing.toolBitmapSize, sizing.toolBitmapSize));
  m_sImageFolder = g_AppFolders.sAppDataPath + sizing.imageFolder;
}

// Records an item and loads its image at once, so InitToolbar must have set m_sImageFolder before.
// No wxWidgets tool is added here.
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

// Tries three sources in turn: the loaded image, the desktop theme's icon, and a drawn tile. An
// index of 0 means that no image was loaded, so a tool gets a bitmap even when its file is
// missing.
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
  // A new bitmap's pixels are undefined until drawn, so the tile is filled before the frame and
  // letter go on.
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
    // Centres the letter: on a 24 pixel tile, a letter 8 wide and 16 high is drawn at (8, 4).
    dc.DrawText(letter, (size - w) / 2, (size - h) / 2);
  }
  // The bitmap must be let go by the device context before it is returned and used elsewhere.
  dc.SelectObject(wxNullBitmap);
  return tile;
}

// ---------------------------------------------------------------- CZVMainToolbar

wxBEGIN_EVENT_TABLE(CZVMainToolbar, CZVToolbar)
  EVT_CHOICE(kSortChoiceId, CZVMainToolbar::OnIndexBy)
wxEND_EVENT_TABLE()

CZVMainToolbar::CZVMainToolbar(wxWindow* parent, std::function<tcDocument*()> document,
                               std::function<tsCommandState()> state)
    : CZVToolbar(parent), m_fnDocument(std::move(document)), m_fnState(std::move(state)) {
  // One image slot for each entry of tMainToolbarCommands, at the same index, separators included.
  // 0 means not loaded yet.
  m_aImages.assign(tMainToolbarCommands().size(), 0);
  for (tcEvent* e : kMainToolbarEvents) e->AddHandler(this, &CZVMainToolbar::OnCoreEvent);
}

// Unregisters from each event the constructor registered with, in reverse order, so that none
// calls a destroyed toolbar. The index is a signed int because the loop ends by going below 0.
CZVMainToolbar::~CZVMainToolbar() {
  for (int i = (int)(sizeof(kMainToolbarEvents) / sizeof(kMainToolbarEvents[0])) - 1; i >= 0; --i)
    kMainToolbarEvents[i]->RemoveHandler(this);
}

// The events call a plain function; owner is the toolbar that was given to AddHandler, and the
// call is passed on to its OnEvent.
void CZVMainToolbar::OnCoreEvent(tcEvent* evt, void* owner, void* p1, void* p2) {
  if (owner) static_cast<CZVMainToolbar*>(owner)->OnEvent(evt, p1, p2);
}

// Makes the choice for the kind of document: languages for TMX, sort items for a termbase, and
// none for other documents or without one. m_aSortItems is filled for a termbase only, and OnEvent
// relies on that to tell the two apart. The starting selection is also applied to the document, so
// that box and document agree from the start.
void CZVMainToolbar::BuildSortChoice() {
  tcDocument* doc = m_fnDocument ? m_fnDocument() : nullptr;
  m_aSortItems.clear();
  if (!doc) return;
  const wxFont font = tMakeInterfaceFont(UI_ID_DEFAULT);
  if (tDocIsTMX(doc)) {
    m_pChoice = new wxChoice(this, kSortChoiceId);
    m_pChoice->SetToolTip(wxString(loc::Tr("TOOLBAR_SORT_CHOICE_TIP")));
    if (font.IsOk()) m_pChoice->SetFont(font);
    tSetTMXLanguageOf(doc, L"");
    for (const std::wstring& language : tTMXSortLanguages(doc)) m_pChoice->Append(wxString(language));
    if (m_pChoice->GetCount() > 0) {
      // The choice starts at the language the entry list shows.
      const int shown = m_pChoice->FindString(wxString(tTMXDefaultLanguage(doc)), true);
      // FindString gives a negative result when the default language is not in the list; the first
      // language is then taken.
      m_pChoice->SetSelection(shown >= 0 ? shown : 0);
      tSetTMXLanguageOf(doc, m_pChoice->GetStringSelection().ToStdWstring());
    }
  } else if (tIsTermDocument(doc)) {
    m_pChoice = new wxChoice(this, kSortChoiceId);
    if (font.IsOk()) m_pChoice->SetFont(font);
    m_aSortItems = tTermbaseSortItems(doc);
    for (const tsSortByItem& item : m_aSortItems) m_pChoice->Append(wxString(item.text));
    // The second item is the starting one, since the first stands for no attribute (see
    // OnIndexBy). With a single item nothing is selected, and the document keeps the null index
    // that InitToolbar gave it.
    if (m_aSortItems.size() > 1) {
      tSetIndexByOfDocument(doc, m_aSortItems[1].attribute);
      m_pChoice->SetSelection(1);
    }
  }
}

void CZVMainToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  CZVToolbar::InitToolbar(width, height, iconSizeKey);
  tcDocument* doc = m_fnDocument ? m_fnDocument() : nullptr;
  // Must come before BuildSortChoice, which may set the index to its starting item; clearing it
  // afterwards would undo that while the box still showed the item.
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
  // Icons below 32 pixels use the 16 folder, so a size of 24 does too; 32 and above use the 32
  // folder.
  const std::wstring common = g_AppFolders.sDataPath + L"Common/Icons" + (m_nIconSize < 32 ? L"/16/" : L"/32/");
  // The user's rights can change a tool's label and tooltip, as for a replace tool that only
  // finds.
  const unsigned rights = (m_fnState ? m_fnState() : registry.State()).rights;
  m_aToolIds.clear();
  for (size_t i = 0; i < tools.size(); ++i) {
    // An empty name in the list stands for a separator.
    if (tools[i].empty()) {
      AddSeparator();
      continue;
    }
    const tsCommand* command = registry.Find(tools[i]);
    if (!command) {
      kwLog(L"Toolbar: no command %hs", tools[i].c_str());
      continue;
    }
    // The image of the toolbar's folder, else the data folder's icons.
    if (!m_aImages[i] && !command->toolImage.empty()) {
      // A slot already filled is not loaded again when the toolbar is initialised once more.
      // Whether the file was really there shows only in the bitmap, hence the check before falling
      // back to the common icons.
      m_aImages[i] = tLoadBitmap(m_sImageFolder + command->toolImage);
      if (!tGetBitmap(m_aImages[i]).IsOk()) m_aImages[i] = tLoadBitmap(common + command->toolImage);
    }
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
    // Only tools really added are listed, so UpdateEnabledStates never meets a separator or an
    // undeclared command.
    m_aToolIds.push_back(id);
  }
  UpdateEnabledStates();
  Realize();
}

// The event is not skipped, so the click ends here and the posted command is what runs.
void CZVMainToolbar::OnPopupTool(wxCommandEvent& e) {
  // Run later for this toolbar's main window.
  tcCommandRegistry::tcHostScope host(tCommands(), tFrameWindowOf(this));
  tCommands().Post(e.GetId(), true);
}

void CZVMainToolbar::UpdateEnabledStates() {
  // Each tool its command's: on while its rule says so, a check tool
  // pressed while its command is checked, for this toolbar's main window.
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcHostScope host(registry, tFrameWindowOf(this));
  // Read once for all the tools, and only after the host scope is open, so that the registry
  // answers for this window.
  const tsCommandState state = m_fnState ? m_fnState() : registry.State();
  for (int id : m_aToolIds) {
    if (!FindById(id)) continue;
    const tsCommand* command = registry.Find(id);
    if (!command) continue;
    EnableTool(id, tcCommandRegistry::EnabledIn(*command, id, state));
    if (command->kind == teCommandKind::Check && command->HasCheck()) ToggleTool(id, registry.Checked(*command));
  }
}

// Evt_ChangeIndexBy brings the document in p1 and the new attribute in p2, and moves the sort
// choice. The other events followed here concern users and rights, so they refresh the tools
// instead.
void CZVMainToolbar::OnEvent(tcEvent* evt, void* p1, void* p2) {
  if (evt != &Evt_ChangeIndexBy) {
    UpdateEnabledStates();
    return;
  }
  // A TMX document has a choice but no sort items: its box lists languages, and an index attribute
  // has no place in it.
  if (!m_pChoice || m_aSortItems.empty()) return;
  // The choice follows its own window's document (or every document's
  // choice going), not another main window's.
  if (p1 && p1 != (m_fnDocument ? m_fnDocument() : nullptr)) return;
  const int item = tSortItemForIndexBy(m_aSortItems, static_cast<const tcAttribute*>(p2));
  // SetSelection sends no choice event, so following the document does not call OnIndexBy and
  // start a loop. An attribute without an item leaves the box as it is.
  if (item >= 0) m_pChoice->SetSelection(item);
}

// Clears both the index and the language first, then sets the one that suits the document, so no
// earlier choice is left over.
void CZVMainToolbar::OnIndexBy(wxCommandEvent&) {
  tcDocument* doc = m_fnDocument ? m_fnDocument() : nullptr;
  if (!doc || !m_pChoice) return;
  tSetIndexByOfDocument(doc, nullptr);
  tSetTMXLanguageOf(doc, L"");
  tcAttribute* attribute = nullptr;
  if (tDocIsTMX(doc)) {
    tSetTMXLanguageOf(doc, m_pChoice->GetStringSelection().ToStdWstring());
  } else {
    const int selection = m_pChoice->GetSelection();
    // Item 0 means no attribute, so the attributes are counted from the second item: selection 3
    // asks for attribute 2, and selection 0 leaves the index null.
    if (selection > 0) {
      attribute = tTermbaseSortAttribute(doc, selection - 1);
      tSetIndexByOfDocument(doc, attribute);
    }
  }
  // Comes last, once the document holds the new choice. For a TMX document the attribute is null,
  // so the language can be learnt from the document only.
  Evt_IndexBy.Trigger(this, attribute);
}

// ---------------------------------------------------------------- CZVHTMLToolbar

wxBEGIN_EVENT_TABLE(CZVHTMLToolbar, CZVToolbar)
  EVT_TEXT(wxID_ANY, CZVHTMLToolbar::OnSearchText)
  EVT_TEXT_ENTER(wxID_ANY, CZVHTMLToolbar::OnSearchEnter)
  EVT_SEARCH(wxID_ANY, CZVHTMLToolbar::OnSearchEnter)
wxEND_EVENT_TABLE()

namespace {
// What typing in the search box and its Enter run.
const char* const kPreviewFindNext = "preview.find_next";
// The search box's least width, in average characters of its font.
constexpr int kSearchBoxCharacters = 12;
}  // namespace

// The tool handler is bound without an id and so sees every tool event that reaches the bar;
// OnTool passes on those that are not its own.
CZVHTMLToolbar::CZVHTMLToolbar(wxWindow* parent, tiCommandTarget* target)
    : CZVToolbar(parent), m_pTarget(target), m_SearchTimer(this) {
  Bind(wxEVT_TIMER, &CZVHTMLToolbar::OnSearchTimer, this, m_SearchTimer.GetId());
  Bind(wxEVT_TOOL, &CZVHTMLToolbar::OnTool, this);
  m_aImages.assign(tPreviewToolbarTools().size(), 0);
}

CZVHTMLToolbar::~CZVHTMLToolbar() { m_SearchTimer.Stop(); }

void CZVHTMLToolbar::InitToolbar(int width, int height, const std::wstring& iconSizeKey) {
  CZVToolbar::InitToolbar(width, height, iconSizeKey);
  const std::vector<tsToolDesc>& tools = tPreviewToolbarTools();
  tcCommandRegistry& registry = tCommands();
  // The images are loaded on the first call only; later calls build the tools again from the same
  // indices.
  if (!m_bImagesLoaded) {
    PrepareTools();
    for (size_t i = 0; i < tools.size(); ++i)
      if (const tsCommand* c = tools[i].command.empty() ? nullptr : registry.Find(tools[i].command))
        if (!c->toolImage.empty()) m_aImages[i] = tLoadBitmap(m_sImageFolder + c->toolImage);
    m_bImagesLoaded = true;
  }
  m_aTools.clear();
  std::wstring searchLabel;
  for (size_t i = 0; i < tools.size(); ++i) {
    const tsToolDesc& t = tools[i];
    if (t.kind == teToolKind::Separator) {
      AddSeparator();
      continue;
    }
    if (t.kind == teToolKind::Control) {
      m_pSearch = new wxSearchCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_PROCESS_ENTER);
      m_pSearch->SetDescriptiveText(wxString(loc::Tr(t.labelKey.c_str())));
      m_pSearch->SetToolTip(wxString(loc::Tr(t.tooltipKey.c_str())));
      // At its own size the box showed only its icon: room for what is
      // typed, beside the find and clear icons.
      const int height = m_pSearch->GetBestSize().y;
      // With characters 7 pixels wide and a best height of 24, the least width is 12 * 7 + 2 * 24
      // = 132 pixels.
      m_pSearch->SetMinSize(wxSize(kSearchBoxCharacters * m_pSearch->GetCharWidth() + 2 * height, -1));
      m_pSearch->SetSize(m_pSearch->GetMinSize().x, -1);
      AddControl(m_pSearch, wxEmptyString);
      searchLabel = loc::Tr(t.labelKey.c_str());
      continue;
    }
    // The tool takes its image, texts and id from its command.
    const tsCommand* c = registry.Find(t.command);
    if (!c) {
      kwLog(L"Preview toolbar: no command %s: no tool", t.command.c_str());
      continue;
    }
    const std::wstring label = tToolLabel(*c, 0);
    const std::wstring tip = tToolTooltip(*c, 0);
    const wxBitmap bitmap = ToolBitmap(m_aImages[i], label, c->toolImage);
    if (t.kind == teToolKind::Check)
      AddTool(c->id, wxString(label), bitmap, wxNullBitmap, wxITEM_CHECK, wxString(tip), wxEmptyString);
    else
      AddTool(c->id, wxString(label), bitmap, wxString(tip), wxITEM_NORMAL);
    // The id finds the command on a click, and the name finds its declaration afresh at each
    // update, so no pointer into the registry is kept.
    m_aTools.emplace_back(c->id, t.command);
    // The tool follows its command's rule at idle time as well.
    Bind(wxEVT_UPDATE_UI, &CZVHTMLToolbar::OnToolUpdate, this, c->id);
  }
  UpdateEnabledStates();
  Realize();
  // Where the bar is too narrow, its overflow menu lists the tools it hides;
  // the search box there asks for the text to find, as the program asks its
  // other questions: over the window the bar is in, not over the bar.
  if (m_pSearch) {
    tOfferControlInOverflowMenu(this, GetToolPos(m_pSearch->GetId()), wxString(searchLabel),
                                [this, searchLabel] {
                                  // The question starts with the text now in the box. Cancelling
                                  // it or leaving it empty changes nothing and runs no search.
                                  std::wstring text = m_pSearch->GetValue().ToStdWstring();
                                  if (!tMessages().AskText(searchLabel, searchLabel, text, wxGetTopLevelParent(this)) ||
                                      text.empty())
                                    return;
                                  // ChangeValue sends no text event, so OnSearchText is not
                                  // called. The text must be in the box before RunTool, which
                                  // reads it from there.
                                  m_pSearch->ChangeValue(wxString(text));
                                  RunTool(kPreviewFindNext);
                                });
  }
}

// The target scope makes the registry ask this toolbar's own target while the rules are evaluated.
// A tool whose command is no longer declared is disabled. OnToolUpdate applies the same rules at
// idle time, so a change to one belongs in both.
void CZVHTMLToolbar::UpdateEnabledStates() {
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcTargetScope on(registry, m_pTarget);
  for (const auto& [id, name] : m_aTools) {
    const tsCommand* c = registry.Find(name);
    if (!FindById(id)) continue;
    EnableTool(id, c && registry.Enabled(*c));
    if (c && c->HasCheck()) ToggleTool(id, registry.Checked(*c));
  }
}

void CZVHTMLToolbar::OnToolUpdate(wxUpdateUIEvent& e) {
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcTargetScope on(registry, m_pTarget);
  const tsCommand* c = registry.Find(CommandOfTool(e.GetId()));
  e.Enable(c && registry.Enabled(*c));
  if (c && c->HasCheck()) e.Check(registry.Checked(*c));
}

// Gives 0 when the bar has no tool for the command.
int CZVHTMLToolbar::ToolIdOf(const std::string& command) const {
  for (const auto& [id, name] : m_aTools)
    if (name == command) return id;
  return 0;
}

// Gives an empty name for an id that is not one of this bar's tools; OnTool depends on that.
std::string CZVHTMLToolbar::CommandOfTool(int id) const {
  for (const auto& [toolId, name] : m_aTools)
    if (toolId == id) return name;
  return std::string();
}

void CZVHTMLToolbar::RunTool(const std::string& command) {
  // A search still waiting from typing is dropped, so pressing Enter just after a key does not
  // search twice.
  if (command == kPreviewFindNext) m_SearchTimer.Stop();
  tcCommandRegistry& registry = tCommands();
  tcCommandRegistry::tcTargetScope on(registry, m_pTarget);
  const tsCommand* c = registry.Find(command);
  if (!c) return;
  // A command that takes arguments is given the search box's text, or an empty one when there is
  // no box; others run by id alone.
  if (c->TakesArguments()) {
    const std::wstring text = m_pSearch ? m_pSearch->GetValue().ToStdWstring() : std::wstring();
    registry.Run(command, tsCommandArguments{text}, true);
  } else {
    registry.Run(c->id, true);
  }
  // A check tool shows its command's state, whatever the click made of it.
  UpdateEnabledStates();
}

void CZVHTMLToolbar::OnTool(wxCommandEvent& e) {
  const std::string command = CommandOfTool(e.GetId());
  if (command.empty()) {
    // Not one of this bar's tools: the event goes on to whichever handler it was meant for.
    e.Skip();
    return;
  }
  RunTool(command);
}

// Starting the timer again while it runs sets it back to the full delay, so several quick keys end
// in one search after the last.
void CZVHTMLToolbar::OnSearchText(wxCommandEvent&) {
  // Typing searches once the user pauses, not at every key.
  m_SearchTimer.StartOnce(kPreviewSearchDelayMs);
}

void CZVHTMLToolbar::OnSearchEnter(wxCommandEvent&) { RunTool(kPreviewFindNext); }
void CZVHTMLToolbar::OnSearchTimer(wxTimerEvent&) { RunTool(kPreviewFindNext); }

CZVHTMLToolbar* tCreatePreviewToolbar(wxWindow* parent, tiCommandTarget* target) {
  CZVHTMLToolbar* bar = new CZVHTMLToolbar(parent, target);
  // The size used when parent stands in no main window.
  int width = 1000, height = 700;
  // Sized for the main window the toolbar's window stands in.
  if (CFrameWindow* frame = tFrameWindowOf(parent)) frame->GetClientSize(&width, &height);
  // The constructor adds no tools, so the bar stays empty until this call. The key names the icon
  // size preference of this toolbar.
  bar->InitToolbar(width, height, L"PreviewToolbarIconSize");
  return bar;
}
