// The references list of a two-section dictionary and the linked views it
// shows in the other section's window.
#include <wx/listctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "app/ControllerCommands.h"
#include "app/ZVWindowList.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/UsageLog.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "preview/Format.h"
#include "section/ui/Section.h"

namespace {
const wchar_t* const kSeparator = L"-----------------";
}  // namespace

tcLanguage* CSection::OtherSection() const {
  if (!m_bSectionNode || !m_pDoc || m_pDoc->GetNumSections() != 2) return nullptr;
  return m_pDoc->GetSection(SectionIndex() == 0 ? 1 : 0);
}

CSection* CSection::FindOtherSectionWindow() const {
  tcLanguage* other = OtherSection();
  if (!other) return nullptr;
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow(static_cast<uint32_t>(i));
    if (!w || w->GetWindowType() != 0) continue;
    CSection* s = dynamic_cast<CSection*>(w);
    if (s && s != this && s->GetSectionNode() == other) return s;
  }
  return nullptr;
}

void CSection::ClearTEIndex() { m_TEIndex.Clear(); }

void CSection::RecreateBilingualRefs() {
  tcDebugContext scope("bRefs");
  if (!m_bSectionNode || !m_pBilingualRefs) return;
  tsBilingualRefs refs;
  tcLanguage* other = OtherSection();
  {
    wxWindowUpdateLocker freeze(m_pBilingualRefs);
    m_pBilingualRefs->DeleteAllItems();
    if (!m_pSelectedEntry || !other) return;
    refs = tFindBilingualReferences(m_pDoc, static_cast<tcLanguage*>(m_pNode), m_pSelectedEntry, other);
    long row = 0;
    for (tcEntry* e : refs.exact) {
      m_pBilingualRefs->InsertItem(row, wxString(tEntryDisplayText(e, m_Rows, nullptr, false)));
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
    m_pBilingualRefs->InsertItem(row++, wxString(kSeparator));
    for (tcEntry* e : refs.inexact) {
      m_pBilingualRefs->InsertItem(row, wxString(e->GetLemmaSignL()));
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
  }
  if (g_bLinkedViewMode || g_bLinkedViewModeTE)
    if (CSection* w = FindOtherSectionWindow()) ShowLinkedView(w, refs);
}

void CSection::ShowLinkedView(CSection* other, const tsBilingualRefs& refs) {
  tcDebugContext scope("bRefs2");
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::string font = GetStyleFont(m_pDoc->GetCurrentStyles(), 4, 1);
  if (font.empty()) font = "Arial";
  page += "<b><font face=\"" + tToUTF8(tEscapeHTMLChars(tFromUTF8(font))) + "\" size=\"+2\">[" +
          tToUTF8(tEscapeHTMLChars(m_pSelectedEntry->GetLemmaSignL())) + "]</font></b><p>";
  tcIO* io = g_App.GetCurrentIO();
  auto render = [&](tcEntry* e, bool load) {
    if (load && io) {
      bool invalidated = false;
      io->LoadEntry(e, invalidated);
    }
    Entry2HTML(page, e, &other->GetFormat(), nullptr, false, false, false, nullptr, nullptr);
    page += "<br>";
  };
  if (g_bLinkedViewMode) {
    tcDebugContext linked("bRefs2a");
    tcNodeSet alive;
    for (tcEntry* e : refs.exact) alive.AddNode(e);
    for (tcEntry* e : refs.inexact) alive.AddNode(e);
    for (tcEntry* e : refs.exact)
      if (alive.NodeInSet(e)) render(e, true);
    if (!refs.inexact.empty()) page += "<br><b>Inexact matches:</b><br>";
    for (tcEntry* e : refs.inexact)
      if (alive.NodeInSet(e)) render(e, true);
  }
  if (g_bLinkedViewModeTE && m_pSelectedEntry) {
    tcDebugContext te("bRefs2b");
    wxBusyCursor busy;
    tcLanguage* otherSection = OtherSection();
    tcNodeSet alive;
    alive.AddNode(m_pSelectedEntry);
    tcEntry* selected = m_pSelectedEntry;
    const int loaded = tRequestLoadAll(otherSection, false);
    if (loaded >= 1 && otherSection->GetNumEntries() > 0) {
      if (alive.NodeNotInSet(selected) || m_pSelectedEntry != selected) {
        kwLogVisibleWarning(L"Selected entry appears to have been deleted while generating linked view");
        return;
      }
      const std::vector<tcEntry*> matches =
          m_TEIndex.Find(m_pDoc, otherSection, static_cast<tcLanguage*>(m_pNode), selected->GetLemmaSignL());
      page += "<br><b>TE-Linked-View matches:</b><br>";
      for (tcEntry* e : matches) render(e, false);
    } else {
      page += "<br><b>TE-Linked-View: Cancelled</b><br>";
    }
  }
  page += "</body></html>";
  other->DisplayHTML(page);
}

void CSection::OnBilingualRefs(wxListEvent& event) {
  GetImprovementProgram().LogUsageEvent("ui,CSection::OnBilingualRefs");
  const long row = event.GetIndex();
  if (row < 0 || row >= m_pBilingualRefs->GetItemCount()) return;
  tcEntry* e = reinterpret_cast<tcEntry*>(m_pBilingualRefs->GetItemData(row));
  CSection* other = FindOtherSectionWindow();
  if (e && other) other->SetSelectedEntry(e->GetID(), false);
}
