/*
 * Ties a section window's HTML view to the redrawable parts of its preview page and to the edit
 * bridge. Init creates the widget manager, the page adapter and the bridge, and the view's loaded
 * signal then starts the bridge while editing is on. During page writing the sink methods register
 * widgets both in the manager and in a map by entry ID. Later code marks widgets through that map,
 * and RedrawMarkedWidgets has them look up their entries again and rewrite their elements.
 * ClearAllObjects empties both stores before the next page, and Destroy takes down what Init
 * built.
 */
#include "preview/ui/PreviewAreaController.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include "common/Services.h"
#include "common/ui/HtmlProvider.h"
#include "preview/QuickLinks.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

CPreviewAreaController::CPreviewAreaController() = default;

CPreviewAreaController::~CPreviewAreaController() { Destroy(); }

// Can be called again, since it starts by destroying the previous set. The page object is new each
// time, so its callbacks (elementMenu, editReferences, requestModify) must be set after every
// Init, whereas refreshEntry, statusMarkers and the editing flag belong to the controller and
// survive.
void CPreviewAreaController::Init(tcDocument* doc, tcLanguage* section, CHtmlProvider* view) {
  tcDebugContext scope("CPreviewAreaController::Init");
  tcLog::Log(L"CPreviewAreaController::Init");
  // Has to come before the assignments, because Destroy sets the document, section and view
  // pointers to null.
  Destroy();
  m_pSection = section;
  m_pDoc = doc;
  m_pView = view;
  m_pWidgets = new tcHTMLWidgetManager;
  m_pPage = new CPreviewViewPage(view);
  // The bridge starts with the first page written for editing (a script
  // run now, while the window is being made, would run the event loop).
  m_pEdit = new tcPreviewEditController(doc, m_pPage);
  ParseAlphabetQuicklinks();
  if (m_pView) m_hDocumentLoaded = m_pView->m_DocumentLoaded.Connect([this] { DocumentLoaded(); });
}

// Harmless when repeated or when Init never ran: each pointer is checked or null and is reset
// after its delete.
void CPreviewAreaController::Destroy() {
  tcDebugContext scope("CPreviewAreaController::Destroy");
  tcLog::Log(L"CPreviewAreaController::Destroy");
  // The connected lambda holds this controller's address, so it must be disconnected while m_pView
  // is still known and before the controller goes away.
  if (m_pView && m_hDocumentLoaded) m_pView->m_DocumentLoaded.Disconnect(m_hDocumentLoaded);
  m_hDocumentLoaded = nullptr;
  m_pDoc = nullptr;
  ClearAllObjects();
  // The bridge was constructed with m_pPage, so it goes before the page.
  delete m_pEdit;
  m_pEdit = nullptr;
  delete m_pPage;
  m_pPage = nullptr;
  delete m_pWidgets;
  m_pWidgets = nullptr;
  m_pView = nullptr;
  m_pSection = nullptr;
}

void CPreviewAreaController::ClearAllObjects() {
  tcDebugContext scope("CPreviewAreaController::ClearAllObjects");
  if (m_pEdit) m_pEdit->Stop();
  if (m_pWidgets) m_pWidgets->Reset();
  // The map holds plain pointers to widgets registered in the manager, so it is emptied together
  // with the manager's Reset; otherwise a later mark could reach widgets of the old page.
  m_EntryWidgets.clear();
}

void CPreviewAreaController::SetFocusNode1(tcNode* node) {
  if (m_pEdit) m_pEdit->SetFocusNode2(node);
}

void CPreviewAreaController::SetSoftFocusNode(tcNode* node) {
  if (m_pEdit) m_pEdit->SetSoftFocusNode1(node);
}

void CPreviewAreaController::ParseAlphabetQuicklinks() {
  // Without a section the parser gets an empty text, and both the label and the target lists are
  // still passed for filling.
  tParseAlphabetQuicklinks(m_pSection ? m_pSection->GetQuickLinks() : std::wstring(), m_aQuicklinkLabels,
                           m_aQuicklinkTargets);
}

void CPreviewAreaController::AppendAlphabetQuicklinksHTML(std::string& out, int width, bool sideBySide) const {
  tAppendAlphabetQuicklinksHTML(out, width, sideBySide, m_aQuicklinkLabels, m_aQuicklinkTargets);
}

// Switching off stops the bridge at once. Switching on only sets the flag; the bridge starts with
// the next DocumentLoaded.
void CPreviewAreaController::SetEditing(bool on) {
  m_bEditing = on;
  if (!on && m_pEdit) m_pEdit->Stop();
}

void CPreviewAreaController::DocumentLoaded() {
  tcDebugContext scope("CPreviewAreaController::DocumentLoaded");
  if (m_pEdit && m_bEditing) m_pEdit->Start();
}

void CPreviewAreaController::OnSearch(const std::wstring& text, int forward) {
  tcDebugContext scope("CPreviewAreaController::OnSearch");
  if (m_pView) m_pView->FindInPage(text, forward != 0);
}

void CPreviewAreaController::OnBold() {
  tcDebugContext scope("CPreviewAreaController::OnBold");
  if (m_pEdit) m_pEdit->Bold();
}
void CPreviewAreaController::OnItalic() {
  tcDebugContext scope("CPreviewAreaController::OnItalic");
  if (m_pEdit) m_pEdit->Italic();
}
void CPreviewAreaController::OnUnderline() {
  tcDebugContext scope("CPreviewAreaController::OnUnderline");
  if (m_pEdit) m_pEdit->Underline();
}
void CPreviewAreaController::OnStrikeThrough() {
  tcDebugContext scope("CPreviewAreaController::OnStrikeThrough");
  if (m_pEdit) m_pEdit->StrikeThrough();
}
void CPreviewAreaController::OnSuperscript() {
  tcDebugContext scope("CPreviewAreaController::OnSuperscript");
  if (m_pEdit) m_pEdit->Superscript();
}
void CPreviewAreaController::OnSubscript() {
  tcDebugContext scope("CPreviewAreaController::OnSubscript");
  if (m_pEdit) m_pEdit->Subscript();
}

bool CPreviewAreaController::WidgetsPossible() const { return m_pWidgets && m_pView && m_pView->CanRunScripts(); }

// Returns a copy of the list, empty for an unknown entry. The widgets themselves are still shared
// and must not be kept past ClearAllObjects.
std::vector<tcWidget*> CPreviewAreaController::GetEntryWidgets(uint32_t entryID) const {
  auto it = m_EntryWidgets.find(entryID);
  return it == m_EntryWidgets.end() ? std::vector<tcWidget*>() : it->second;
}

// Only sets the flags; nothing changes in the page until RedrawMarkedWidgets runs.
bool CPreviewAreaController::MarkEntryWidgets(uint32_t entryID) {
  auto it = m_EntryWidgets.find(entryID);
  if (it == m_EntryWidgets.end() || it->second.empty()) return false;
  for (tcWidget* w : it->second) w->m_bRedraw = true;
  return true;
}

// Compares the text from GetTypeName, so the names must match exactly: a list holding only
// tcWidgetEntryStatus marks the status markers of all entries and leaves their HTML and change
// markers alone.
void CPreviewAreaController::MarkWidgetsOfType(const std::vector<std::wstring>& types) {
  for (auto& entry : m_EntryWidgets)
    for (tcWidget* w : entry.second)
      if (std::find(types.begin(), types.end(), w->GetTypeName()) != types.end()) w->m_bRedraw = true;
}

bool CPreviewAreaController::RedrawMarkedWidgets() {
  if (!m_pWidgets || !m_pWidgets->GetRootWidget()->TreeRequiresRedraw()) return false;
  // Remembers whether the bridge was running, so that a redraw never starts one that was stopped
  // before.
  const bool running = m_pEdit && m_pEdit->IsStarted();
  if (running) m_pEdit->Stop();
  m_pWidgets->GetRootWidget()->TreeRedraw();
  if (running) m_pEdit->Start();
  return true;
}

// Needs a live widget manager, which the callers check. An entry written twice into a page
// collects the widgets of both places under one ID: two AddEntryWidgets calls for entry 7 leave
// six widgets in its list.
void CPreviewAreaController::Add(uint32_t entryID, tcWidget* widget, const std::string& elementID) {
  m_pWidgets->AddWidget(widget, elementID);
  m_pWidgets->AddElementID(elementID);
  m_EntryWidgets[entryID].push_back(widget);
}

// The three strings are ids of page elements; entryID here is not the entry's number, which is
// read from the entry itself and serves as the map key.
void CPreviewAreaController::AddEntryWidgets(tcEntry* entry, const std::string& entryID, const std::string& changeID,
                                             const std::string& statusID, tcStyles* styles) {
  if (!entry || !m_pWidgets) return;
  const uint32_t id = entry->GetID();
  Add(id, new tcWidgetEntryHTML(this, entryID, id, styles), entryID);
  Add(id, new tcWidgetEntryEditStatus(this, changeID, id), changeID);
  Add(id, new tcWidgetEntryStatus(this, statusID, id), statusID);
}

void CPreviewAreaController::AddEntryHTMLWidget(tcEntry* entry, const std::string& elementID, tcStyles* styles) {
  if (!entry || !m_pWidgets) return;
  Add(entry->GetID(), new tcWidgetEntryHTML(this, elementID, entry->GetID(), styles), elementID);
}

void CPreviewAreaController::AddEntryXMLWidget(tcEntry* entry, const std::string& elementID) {
  if (!entry || !m_pWidgets) return;
  Add(entry->GetID(), new tcWidgetEntryXML(this, elementID, entry->GetID()), elementID);
}

// ---------------------------------------------------------------- widgets

tcWidgetHTML::tcWidgetHTML(CPreviewAreaController* area, const std::string& elementID, uint32_t entryID)
    : m_pArea(area), m_sElementID(elementID), m_nEntryID(entryID) {}

tcWidgetHTML::~tcWidgetHTML() { m_sElementID.clear(); }

// The widget stores the ID and not a pointer, so an entry removed since the page was written is
// simply not found. The result is also null without an area or a section, and the redraw methods
// then leave the element unchanged.
tcEntry* tcWidgetHTML::FindEntry() const {
  tcLanguage* section = m_pArea ? m_pArea->GetSection() : nullptr;
  return section ? section->FindEntryByID(m_nEntryID) : nullptr;
}

void tcWidgetHTML::SetContent(const std::string& html) const {
  if (m_pArea) tScriptSetElementContent(m_pArea->GetView(), tFromUTF8(m_sElementID).c_str(), html);
}

tcWidgetEntryHTML::tcWidgetEntryHTML(CPreviewAreaController* area, const std::string& elementID, uint32_t entryID,
                                     tcStyles* styles)
    : tcWidgetHTML(area, elementID, entryID), m_pStyles(styles) {}

namespace {
// Counts widget redraws for the debug lines of the markers.
int g_nWidgetDebugCounter = 0;
}  // namespace

// Ids a and b give ",hl=a,hl=b"; with nothing highlighted the result is empty.
std::string tPreviewHighlightedIDsDebug() {
  std::string out;
  for (const std::wstring& id : tcPreviewEditController::HighlightedIDs())
    out += ",hl=" + tToUTF8(tEscapeHTMLChars(id));
  return out;
}

void tcWidgetEntryHTML::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryHTML::RedrawWidget");
  if (g_DebugSwitches.bShowDebugInfo) kwLog(L"WARNING: tcWidgetEntryHTML::RedrawWidget()");
  tcEntry* e = FindEntry();
  // A found entry implies that m_pArea is set, because FindEntry goes through it. Unlike the other
  // widgets, this one leaves writing the element to the callback and hands over its id.
  if (e && m_pArea->refreshEntry) m_pArea->refreshEntry(e, m_pStyles, m_sElementID);
}

void tcWidgetEntryXML::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryXML::RedrawWidget");
  tcEntry* e = FindEntry();
  if (!e) return;
  std::string xml;
  tGenerateEntryXMLView(xml, e);
  SetContent(xml);
}

void tcWidgetEntryStatus::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryStatus::RedrawWidget");
  tcEntry* e = FindEntry();
  if (!e) return;
  // Without a callback the text is empty, and the element is still rewritten with it.
  std::string text = m_pArea->statusMarkers ? m_pArea->statusMarkers(e) : std::string();
  // The counter is shared with the change markers and rises before use, so the first marker
  // redrawn shows 1 and the next one 2, whichever kind it is.
  if (g_DebugSwitches.bShowDebugInfo) text += "<br>" + std::to_string(++g_nWidgetDebugCounter);
  SetContent(text);
}

void tcWidgetEntryEditStatus::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryEditStatus::RedrawWidget");
  tcEntry* e = FindEntry();
  if (!e) return;
  std::string text = tGetEntryChangeMarkerHTML(e);
  if (g_DebugSwitches.bShowDebugInfo)
    text += "<div id=\"DebugStatus\"><br>" + std::to_string(++g_nWidgetDebugCounter) + tPreviewHighlightedIDsDebug() +
            "</div>";
  SetContent(text);
}

// ---------------------------------------------------------------- the page

int CPreviewViewPage::GetEngine() const { return dynamic_cast<CHtmlProviderWXWebkit*>(m_pView) ? 2 : 0; }

void CPreviewViewPage::RunScript(const std::wstring& script, const char* name) {
  if (m_pView) m_pView->RunScript(script, tFromUTF8(name ? name : "").c_str());
}

// A script without a value may come back as the word undefined or null; both become empty text,
// the same answer as without a view.
std::wstring CPreviewViewPage::RunScriptResult(const std::wstring& script, const char*) {
  if (!m_pView) return std::wstring();
  std::wstring r = m_pView->RunScriptWithResult(script);
  if (r == L"undefined" || r == L"null") r.clear();
  return r;
}

bool CPreviewViewPage::RegisterHostFunction(const std::wstring& name,
                                            std::function<void(const std::vector<std::wstring>&)> fn) {
  if (!m_pView) return false;
  // The view gets the slot's address as its callback object. Registering a name again keeps that
  // slot and replaces only the function in it, so the address handed out earlier stays valid while
  // the page object lives.
  auto& slot = m_Host[name];
  if (!slot) slot.reset(new tsHostFunction);
  slot->fn = std::move(fn);
  // Every host function answers with empty text: nothing has to reach the page.
  if (GetEngine() == 2)
    return m_pView->RegisterScriptCallbackWithResult(
        name, slot.get(), [](void* object, const std::vector<std::wstring>& args) -> std::wstring {
          // The lambda captures nothing; the slot comes back as object. An empty function is
          // skipped, since calling one would throw.
          auto* f = static_cast<tsHostFunction*>(object);
          if (f->fn) f->fn(args);
          return std::wstring();
        });
  return m_pView->RegisterScriptCallback(name, slot.get(), [](void* object, const std::vector<std::wstring>& args) {
    auto* f = static_cast<tsHostFunction*>(object);
    if (f->fn) f->fn(args);
  });
}

// Without a callback the answer is no, so modification is refused by default.
bool CPreviewViewPage::RequestModify(tcEntry* entry) {
  if (requestModify) return requestModify(entry);
  return false;
}

void CPreviewViewPage::Warn(const std::wstring& text) {
  tMessages().Message(text, loc::Tr("MESSAGETITLE_WARNING"), wxOK | tMB_ICON_WARNING,
                      m_pView ? m_pView->GetWindow() : nullptr);
}

// False means that the clipboard could not be opened. True can still come with both texts empty,
// when it holds neither format; the lock is released on return.
bool CPreviewViewPage::ReadClipboard(std::wstring& html, std::wstring& text) {
  html.clear();
  text.clear();
  wxClipboardLocker lock;
  if (!lock) return false;
  if (wxTheClipboard->IsSupported(wxDF_HTML)) {
    wxHTMLDataObject data;
    if (wxTheClipboard->GetData(data)) html = data.GetHTML().ToStdWstring();
  }
  if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data)) text = data.GetText().ToStdWstring();
  }
  return true;
}

// Returns the position of the chosen item, or -1 when there is no window, no item or no choice.
// Items beyond the end of checks are shown unchecked.
int CPreviewViewPage::PopupList(const std::vector<std::wstring>& items, const std::vector<bool>& checks) {
  wxWindow* w = m_pView ? m_pView->GetWindow() : nullptr;
  if (!w || items.empty()) return -1;
  wxMenu menu;
  std::vector<int> ids;
  for (size_t i = 0; i < items.size(); ++i) {
    wxMenuItem* item = menu.AppendCheckItem(wxID_ANY, wxString(items[i]));
    item->Check(i < checks.size() && checks[i]);
    ids.push_back(item->GetId());
  }
  int chosen = -1;
  // The menu ids are generated, so the handler turns the id back into a position: picking the
  // second of three items matches ids[1] and gives 1. It captures locals by reference, which works
  // because the menu is a local too and PopupMenu returns only after the menu has closed.
  menu.Bind(wxEVT_MENU, [&chosen, &ids](wxCommandEvent& e) {
    const auto it = std::find(ids.begin(), ids.end(), e.GetId());
    if (it != ids.end()) chosen = static_cast<int>(it - ids.begin());
  });
  w->PopupMenu(&menu);
  return chosen >= 0 && chosen < static_cast<int>(items.size()) ? chosen : -1;
}

void CPreviewViewPage::ElementMenu(tcEntry* entry, tcNode* node) {
  if (elementMenu) elementMenu(entry, node);
}

// Reports false, as for no edit, when the window has set no reference editor.
bool CPreviewViewPage::EditReferences(tcEntry* entry, tcNode* node) {
  return editReferences ? editReferences(entry, node) : false;
}
