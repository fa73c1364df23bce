#include "preview/ui/PreviewAreaController.h"

#include <algorithm>

#include "common/ui/HtmlProvider.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"

CPreviewAreaController::CPreviewAreaController() = default;

CPreviewAreaController::~CPreviewAreaController() { Destroy(); }

void CPreviewAreaController::Init(tcDocument* doc, tcLanguage* section, CHtmlProvider* view) {
  tcDebugContext scope("CPreviewAreaController::Init");
  tcLog::Log(L"CPreviewAreaController::Init");
  Destroy();
  m_pDoc = doc;
  m_pSection = section;
  m_pView = view;
  m_pWidgets = new CHTMLWidgetManager;
}

void CPreviewAreaController::Destroy() {
  tcDebugContext scope("CPreviewAreaController::Destroy");
  ClearAllObjects();
  delete m_pWidgets;
  m_pWidgets = nullptr;
  m_pView = nullptr;
  m_pSection = nullptr;
  m_pDoc = nullptr;
}

void CPreviewAreaController::ClearAllObjects() {
  tcDebugContext scope("CPreviewAreaController::ClearAllObjects");
  if (m_pWidgets) m_pWidgets->Reset();
  m_EntryWidgets.clear();
}

bool CPreviewAreaController::WidgetsPossible() const { return m_pWidgets && m_pView && m_pView->CanRunScripts(); }

std::vector<tcWidget*> CPreviewAreaController::GetEntryWidgets(uint32_t entryID) const {
  auto it = m_EntryWidgets.find(entryID);
  return it == m_EntryWidgets.end() ? std::vector<tcWidget*>() : it->second;
}

bool CPreviewAreaController::MarkEntryWidgets(uint32_t entryID) {
  auto it = m_EntryWidgets.find(entryID);
  if (it == m_EntryWidgets.end() || it->second.empty()) return false;
  for (tcWidget* w : it->second) w->m_bRedraw = true;
  return true;
}

void CPreviewAreaController::MarkWidgetsOfType(const std::vector<std::wstring>& types) {
  for (auto& entry : m_EntryWidgets)
    for (tcWidget* w : entry.second)
      if (std::find(types.begin(), types.end(), w->GetTypeName()) != types.end()) w->m_bRedraw = true;
}

bool CPreviewAreaController::RedrawMarkedWidgets() {
  if (!m_pWidgets || !m_pWidgets->GetRootWidget()->TreeRequiresRedraw()) return false;
  m_pWidgets->GetRootWidget()->TreeRedraw();
  return true;
}

void CPreviewAreaController::Add(uint32_t entryID, tcWidget* widget, const std::string& elementID) {
  m_pWidgets->AddWidget(widget, elementID);
  m_pWidgets->AddElementID(elementID);
  m_EntryWidgets[entryID].push_back(widget);
}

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

void tcWidgetEntryHTML::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryHTML::RedrawWidget");
  tcEntry* e = FindEntry();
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
  SetContent(m_pArea->statusMarkers ? m_pArea->statusMarkers(e) : std::string());
}

void tcWidgetEntryEditStatus::RedrawWidget() {
  tcDebugContext scope("tcWidgetEntryEditStatus::RedrawWidget");
  tcEntry* e = FindEntry();
  if (e) SetContent(tGetEntryChangeMarkerHTML(e));
}
