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
#include "fendcore/base/UserText.h"
#include "fendcore/io/IO.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "preview/Format.h"
#include "section/ui/Section.h"
#include "section/ui/SectionBilingual.h"

namespace {
const wchar_t* const kSeparator = L"-----------------";
}  // namespace

wxListCtrl* CBilingualPart::CreateList(wxWindow* parent) {
  tcDocument* doc = Host().GetDocument();
  if (!doc || doc->GetNumSections() != 2) return nullptr;
  m_pBilingualRefs = new wxListCtrl(parent, SectionId(ID_BILINGUALREFS), wxDefaultPosition, wxSize(-1, 100),
                                    wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, wxT("List"));
  m_pBilingualRefs->AppendColumn(TrPlatform("SECTION_BILINGUAL_REFERENCES"), wxLIST_FORMAT_LEFT, 320);
  m_pBilingualRefs->Bind(wxEVT_LIST_ITEM_SELECTED, &CBilingualPart::OnBilingualRefs, this);
  return m_pBilingualRefs;
}

void CBilingualPart::ForgetEntry(const tcEntry* entry) {
  if (!m_pBilingualRefs) return;
  for (long i = m_pBilingualRefs->GetItemCount() - 1; i >= 0; --i)
    if (m_pBilingualRefs->GetItemData(i) == reinterpret_cast<wxUIntPtr>(entry)) m_pBilingualRefs->DeleteItem(i);
}

tcLanguage* CBilingualPart::OtherSection() const {
  if (!Host().IsSectionNode() || !Host().GetDocument() || Host().GetDocument()->GetNumSections() != 2) return nullptr;
  return Host().GetDocument()->GetSection(Host().SectionIndex() == 0 ? 1 : 0);
}

CSection* CBilingualPart::FindOtherSectionWindow() const {
  tcLanguage* other = OtherSection();
  if (!other) return nullptr;
  for (int i = 0; i < tGetNumZVWindows(); ++i) {
    CZVWindowBase* w = tGetZVWindow(static_cast<uint32_t>(i));
    if (!w || w->GetWindowType() != 0) continue;
    CSection* s = dynamic_cast<CSection*>(w);
    if (s && s != &Host() && s->GetSectionNode() == other) return s;
  }
  return nullptr;
}

void CBilingualPart::ClearTEIndex() { m_TEIndex.Clear(); }

void CBilingualPart::RecreateBilingualRefs() {
  tcDebugContext scope("bRefs");
  if (!Host().IsSectionNode() || !m_pBilingualRefs) return;
  tsBilingualRefs refs;
  tcLanguage* other = OtherSection();
  {
    wxWindowUpdateLocker freeze(m_pBilingualRefs);
    m_pBilingualRefs->DeleteAllItems();
    if (!Host().Selection().GetSelectedEntry() || !other) return;
    refs = tFindBilingualReferences(Host().GetDocument(), static_cast<tcLanguage*>(Host().GetSectionNode()), Host().Selection().GetSelectedEntry(), other);
    long row = 0;
    for (tcEntry* e : refs.exact) {
      m_pBilingualRefs->InsertItem(row, wxString(tEntryDisplayText(e, Host().Entries().Rows(), nullptr, false)));
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
    m_pBilingualRefs->InsertItem(row++, wxString(kSeparator));
    for (tcEntry* e : refs.inexact) {
      m_pBilingualRefs->InsertItem(row, wxString(tMarkupToUserText(e->GetLemmaSignL(), teUserText::Line)));
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
  }
  if (tApp()->Switches().bLinkedViewMode || tApp()->Switches().bLinkedViewModeTE)
    if (CSection* w = FindOtherSectionWindow()) ShowLinkedView(w, refs);
}

void CBilingualPart::ShowLinkedView(CSection* other, const tsBilingualRefs& refs) {
  tcDebugContext scope("bRefs2");
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::string font = GetStyleFont(Host().GetDocument()->GetCurrentStyles(), 4, 1);
  if (font.empty()) font = "Arial";
  page += "<b><font face=\"" + tToUTF8(tEscapeHTMLChars(tFromUTF8(font))) + "\" size=\"+2\">[" +
          tToUTF8(tEscapeHTMLChars(tMarkupToUserText(Host().Selection().GetSelectedEntry()->GetLemmaSignL(), teUserText::Line))) +
          "]</font></b><p>";
  tcIO* io = tApp()->GetCurrentIO();
  auto render = [&](tcEntry* e, bool load) {
    if (load && io) {
      bool invalidated = false;
      io->LoadEntry(e, invalidated);
    }
    Entry2HTML(page, e, &other->Settings().GetFormat(), nullptr, false, false, false, nullptr, nullptr);
    page += "<br>";
  };
  if (tApp()->Switches().bLinkedViewMode) {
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
  if (tApp()->Switches().bLinkedViewModeTE && Host().Selection().GetSelectedEntry()) {
    tcDebugContext te("bRefs2b");
    wxBusyCursor busy;
    tcLanguage* otherSection = OtherSection();
    tcNodeSet alive;
    alive.AddNode(Host().Selection().GetSelectedEntry());
    tcEntry* selected = Host().Selection().GetSelectedEntry();
    const int loaded = tRequestLoadAll(otherSection, false);
    if (loaded >= 1 && otherSection->GetNumEntries() > 0) {
      if (alive.NodeNotInSet(selected) || Host().Selection().GetSelectedEntry() != selected) {
        kwLogVisibleWarning(L"Selected entry appears to have been deleted while generating linked view");
        return;
      }
      const std::vector<tcEntry*> matches =
          m_TEIndex.Find(Host().GetDocument(), otherSection, static_cast<tcLanguage*>(Host().GetSectionNode()), selected->GetLemmaSignL());
      page += "<br><b>TE-Linked-View matches:</b><br>";
      for (tcEntry* e : matches) render(e, false);
    } else {
      page += "<br><b>TE-Linked-View: Cancelled</b><br>";
    }
  }
  page += "</body></html>";
  other->Preview().DisplayHTML(page);
}

void CBilingualPart::OnBilingualRefs(wxListEvent& event) {
  GetImprovementProgram().LogUsageEvent("ui,CSection::OnBilingualRefs");
  const long row = event.GetIndex();
  if (row < 0 || row >= m_pBilingualRefs->GetItemCount()) return;
  tcEntry* e = reinterpret_cast<tcEntry*>(m_pBilingualRefs->GetItemData(row));
  CSection* other = FindOtherSectionWindow();
  if (e && other) other->Selection().SetSelectedEntry(e->GetID(), false);
}
