// The references list of a two-section dictionary and the linked views it
// shows in the other section's window.
#include <wx/listctrl.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "app/ControllerCommands.h"
#include "app/ZVWindowList.h"
#include "common/HtmlPages.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/UsageLog.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "preview/Format.h"
#include <algorithm>

#include <wx/sizer.h>

#include "app/InterfaceFonts.h"
#include "app/Options.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "fendcore/events/Events.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"
#include "section/ui/SectionBilingual.h"
#include "section/ui/SectionIds.h"
#include "section/ui/SectionPreview.h"

namespace {
// Stands between the exact and the inexact matches. Its row is given no item data, so it carries
// no entry: ForgetEntry matches nothing there and a click on it selects nothing.
const wchar_t* const kSeparator = L"-----------------";
}  // namespace

// The list is rebuilt from three sides: a newly selected entry, an edited value or stale view in
// the model, and the document events. These may come before CreateList has made the control or
// where it makes none, so the methods they lead to test m_pBilingualRefs first.
CBilingualPart::CBilingualPart(CSection& host, CPreviewPart& preview) : CSectionPart(host), m_Preview(preview) {
  tcSectionModel& model = Model();
  Follow(model.Selection().EntrySelected, [this](tcEntry*) { RecreateBilingualRefs(); });
  // Edits to entries other than the selected one are dropped here, since the list shows only the
  // selected entry's references.
  Follow(model.ValueChanged, [this](tcEntry* entry, tcNode* node, tcAttribute* attr) {
    if (entry == Model().Selection().SelectedEntry()) ReferenceFieldEdited(node, attr);
  });
  Follow(model.Stale, [this](int views) {
    if (views & kViewReferences) RecreateBilingualRefs();
  });
  FollowEvents({&Evt_EntryChanged, &Evt_EntryPreDelete, &Evt_LemmaInserted, &Evt_LemmasInserted,
                &Evt_LinkedViewModeChanged, &Evt_OptionsFontsChanged});
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
}

void CBilingualPart::OnDocumentEvent(tcEvent* evt, void*, void* p2) {
  const tcSectionModel& model = Model();
  if (evt == &Evt_LemmasInserted && p2 && p2 != model.WindowNode()) return;
  // The index of the other section's translation equivalents goes with
  // every change of the entries and the structure.
  if (evt == &Evt_EntryChanged || evt == &Evt_EntryPreDelete || evt == &Evt_LemmaInserted ||
      evt == &Evt_LemmasInserted || evt == &Evt_DTDStructureHasChanged)
    m_TEIndex.Clear();
  // A row holds a bare entry pointer, so it has to go before the entry does. Taking out that one
  // row is enough here; the list is not searched again while the entry is being deleted.
  if (evt == &Evt_EntryPreDelete) {
    tcEntry* entry = static_cast<tcEntry*>(p2);
    if (entry && !model.InThisSection(entry)) ForgetEntry(entry);
  } else if (evt == &Evt_LinkedViewModeChanged) {
    // Its main window's selected window shows the linked views.
    if (WindowSelected() &&
        (tApp()->Switches().bLinkedViewMode || tApp()->Switches().bLinkedViewModeTE))
      RecreateBilingualRefs();
  } else if (evt == &Evt_OptionsFontsChanged) {
    ApplyFonts();
  } else if (tViewsStaleAfter(evt) & kViewReferences) {
    // Reached only by events not named in the branches above; tViewsStaleAfter decides whether
    // such an event touches the references.
    RecreateBilingualRefs();
  }
}

// Makes the list once, and only for a document of exactly two sections. In other windows
// m_pBilingualRefs stays null, which is a normal state and not an error. Without a sizer the
// control is still made, but it is not placed in a layout.
void CBilingualPart::CreateList(wxWindow* parent, wxSizer* sizer, size_t place) {
  tcDocument* doc = Model().Document();
  if (m_pBilingualRefs || !doc || doc->GetNumSections() != 2) return;
  m_pBilingualRefs = new wxListCtrl(parent, SectionId(ID_BILINGUALREFS), wxDefaultPosition, wxSize(-1, 100),
                                    wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, wxT("List"));
  tFrameAsTheToolkitsLists(m_pBilingualRefs);
  m_pBilingualRefs->AppendColumn(loc::TrPlatform("SECTION_BILINGUAL_REFERENCES"), wxLIST_FORMAT_LEFT, 320);
  // Its one column as wide as the list: an entry longer ends in an
  // ellipsis.
  tKeepColumnsInSight(m_pBilingualRefs);
  m_pBilingualRefs->Bind(wxEVT_LIST_ITEM_SELECTED, &CBilingualPart::OnBilingualRefs, this);
  if (sizer) sizer->Insert(place, m_pBilingualRefs, 0, wxEXPAND | wxLEFT | wxRIGHT, 1);
}

// The texts come in row order with the separator among them; without a list the result is empty.
std::vector<std::wstring> CBilingualPart::ShownTexts() const {
  std::vector<std::wstring> out;
  for (long i = 0; m_pBilingualRefs && i < m_pBilingualRefs->GetItemCount(); ++i)
    out.push_back(m_pBilingualRefs->GetItemText(i).ToStdWstring());
  return out;
}

void CBilingualPart::ApplyFonts() {
  if (tInterfaceOptions().m_aUIConfig.empty() || !m_pBilingualRefs) return;
  const UIConfigItem item = tInterfaceOptions().GetUIConfig(UI_ID_ENTRYLIST);
  m_pBilingualRefs->SetFont(wxFont(static_cast<int>(item.fSize), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                                   wxFONTWEIGHT_NORMAL, false, wxString(item.sFace), kwGetEncoding(kwDEFAULT_ENCODING)));
}

// A field counts by its element and attribute together: the same attribute ID under another
// element is a different pair and leaves the list alone. Only pairs in the section's m_aTEFields
// cause a rebuild.
void CBilingualPart::ReferenceFieldEdited(tcNode* node, tcAttribute* attr) {
  tcLanguage* section = Model().Section();
  if (!node || !attr || !section || !node->GetElement()) return;
  const tcAttributeDesc pair(node->GetElement()->GetID(), attr->GetID());
  const auto& fields = section->m_aTEFields;
  if (std::find(fields.begin(), fields.end(), pair) != fields.end()) RecreateBilingualRefs();
}

void CBilingualPart::ForgetEntry(const tcEntry* entry) {
  if (!m_pBilingualRefs) return;
  // Runs from the last row up because a deletion moves the later rows down. Deleting row 3 of 5
  // puts the old row 4 at 3, and that one has already been looked at.
  for (long i = m_pBilingualRefs->GetItemCount() - 1; i >= 0; --i)
    if (m_pBilingualRefs->GetItemData(i) == reinterpret_cast<wxUIntPtr>(entry)) m_pBilingualRefs->DeleteItem(i);
}

tcLanguage* CBilingualPart::OtherSection() const {
  const tcSectionModel& model = Model();
  if (!model.IsSection() || !model.Document() || model.Document()->GetNumSections() != 2) return nullptr;
  // With exactly two sections, index 0 gives 1 and index 1 gives 0.
  return model.Document()->GetSection(model.SectionIndex() == 0 ? 1 : 0);
}

// Null when the document has no second section for this window or when no window shows it. Callers
// then leave out the linked view or the selection there.
CBilingualPart* CBilingualPart::OtherWindowPart() const {
  tcLanguage* other = OtherSection();
  if (!other) return nullptr;
  for (CBilingualPart* part : tEverySectionPart<CBilingualPart>())
    if (part != this && part->Model().WindowNode() == other) return part;
  return nullptr;
}

CSection* CBilingualPart::FindOtherSectionWindow() const {
  CBilingualPart* other = OtherWindowPart();
  return other ? &other->Host() : nullptr;
}

// Empties the list before it looks for a selection, so with no entry selected no old rows remain;
// the linked view is then left as it was. With two exact matches and one inexact, rows 0 and 1 are
// exact, row 2 is the separator and row 3 is inexact.
void CBilingualPart::RecreateBilingualRefs() {
  tcDebugContext scope("bRefs");
  const tcSectionModel& model = Model();
  if (!model.IsSection() || !m_pBilingualRefs) return;
  tsBilingualRefs refs;
  tcLanguage* other = OtherSection();
  {
    // The block ends the freeze before the linked view is built, so the list can repaint before
    // entries are loaded and rendered.
    wxWindowUpdateLocker freeze(m_pBilingualRefs);
    m_pBilingualRefs->DeleteAllItems();
    if (!model.Selection().SelectedEntry() || !other) return;
    refs = tFindBilingualReferences(model.Document(), model.Section(), model.Selection().SelectedEntry(), other);
    long row = 0;
    for (tcEntry* e : refs.exact) {
      m_pBilingualRefs->InsertItem(row, wxString(tEntryDisplayText(e, model.List().Rows(), nullptr, false)));
      // The row number advances here and not at the insert, so text and pointer go to the same
      // row. OnBilingualRefs and ForgetEntry read the pointer back.
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
    m_pBilingualRefs->InsertItem(row++, wxString(kSeparator));
    for (tcEntry* e : refs.inexact) {
      m_pBilingualRefs->InsertItem(row, wxString(tMarkupToUserText(tHeadwordLabelForUser(e), teUserText::Line)));
      m_pBilingualRefs->SetItemPtrData(row++, reinterpret_cast<wxUIntPtr>(e));
    }
  }
  if (tApp()->Switches().bLinkedViewMode || tApp()->Switches().bLinkedViewModeTE)
    if (CBilingualPart* other = OtherWindowPart()) ShowLinkedView(*other, refs);
}

// Builds one HTML page here and hands it to the other window's preview. The two switches are
// independent: with both on, the reference matches come first and the translation equivalents
// follow on the same page.
void CBilingualPart::ShowLinkedView(CBilingualPart& other, const tsBilingualRefs& refs) {
  tcDebugContext scope("bRefs2");
  std::string page;
  tHTMLPageHeader(page, "-", false, nullptr, nullptr, nullptr, nullptr, nullptr,
                  Model().Document() ? Model().Document()->GetCurrentStyles() : nullptr);
  const tcSectionModel& model = Model();
  std::string font = GetStyleFont(model.Document()->GetCurrentStyles(), 4, 1);
  if (font.empty()) font = "Arial";
  page += "<b><font face=\"" + tToUTF8(tEscapeHTMLChars(tFromUTF8(font))) + "\" size=\"+2\">[" +
          tToUTF8(tEscapeHTMLChars(tSelectedEntryLabel(model.Selection(), model.IsTermbase()))) +
          "]</font></b><p>";
  tcIO* io = tDocumentIO(model.Document());
  // The format comes from the other window's settings because the page appears in that window.
  const SFormat shown = tFormatForUser(other.Model().Settings().Format(), model.Document());
  // Loads the entry first when asked and when the document has an IO; otherwise it is rendered as
  // it stands in memory.
  auto render = [&](tcEntry* e, bool load) {
    if (load && io) {
      bool invalidated = false;
      io->LoadEntry(e, invalidated);
    }
    Entry2HTML(page, e, &shown, nullptr, false, false, false, nullptr, nullptr);
    page += "<br>";
  };
  if (tApp()->Switches().bLinkedViewMode) {
    tcDebugContext linked("bRefs2a");
    // Loading one entry can change the document under the loop. Each entry is looked up in this
    // set just before it is rendered, so a pointer in refs that has dropped out is not touched.
    tcNodeSet alive;
    for (tcEntry* e : refs.exact) alive.AddNode(e);
    for (tcEntry* e : refs.inexact) alive.AddNode(e);
    for (tcEntry* e : refs.exact)
      if (alive.NodeInSet(e)) render(e, true);
    if (!refs.inexact.empty()) page += "<br><b>" + tEscapeHTMLUTF8(loc::Tr("SECTION_LINKED_INEXACT_MATCHES")) + "</b><br>";
    for (tcEntry* e : refs.inexact)
      if (alive.NodeInSet(e)) render(e, true);
  }
  if (tApp()->Switches().bLinkedViewModeTE && model.Selection().SelectedEntry()) {
    tcDebugContext te("bRefs2b");
    wxBusyCursor busy;
    tcLanguage* otherSection = OtherSection();
    tcNodeSet alive;
    alive.AddNode(model.Selection().SelectedEntry());
    tcEntry* selected = model.Selection().SelectedEntry();
    // Loads the whole other section up front, which is why the matches below are rendered without
    // a load of their own. A result below 1 leads to the cancelled message.
    const int loaded = tRequestLoadAll(Model().Document(), otherSection, false);
    if (loaded >= 1 && otherSection->GetNumEntries() > 0) {
      // The selection may have moved or its entry gone during the load. Returning here skips
      // DisplayHTML, so the other preview keeps its former page; a new selection builds its own
      // through EntrySelected.
      if (alive.NodeNotInSet(selected) || model.Selection().SelectedEntry() != selected) {
        kwLogVisibleWarning(L"Selected entry appears to have been deleted while generating linked view");
        return;
      }
      // The index is a member and can serve several pages; OnDocumentEvent clears it.
      const std::vector<tcEntry*> matches =
          m_TEIndex.FindFor(model.Document(), otherSection, model.Section(), selected);
      page += "<br><b>" + tEscapeHTMLUTF8(loc::Tr("SECTION_LINKED_TE_MATCHES")) + "</b><br>";
      for (tcEntry* e : matches) render(e, false);
    } else {
      page += "<br><b>" + tEscapeHTMLUTF8(loc::Tr("SECTION_LINKED_TE_CANCELLED")) + "</b><br>";
    }
  }
  page += "</body></html>";
  other.m_Preview.DisplayHTML(page);
}

void CBilingualPart::OnBilingualRefs(wxListEvent& event) {
  GetImprovementProgram().LogUsageEvent("ui,CSection::OnBilingualRefs");
  const long row = event.GetIndex();
  if (row < 0 || row >= m_pBilingualRefs->GetItemCount()) return;
  tcEntry* e = reinterpret_cast<tcEntry*>(m_pBilingualRefs->GetItemData(row));
  CBilingualPart* other = OtherWindowPart();
  // Selects in the other window and leaves this window's selection alone. The other window's part
  // then rebuilds its own list and, in a linked view mode, shows its linked view in this window's
  // preview.
  if (e && other) other->Model().Selection().SelectEntry(e->GetID(), false);
}
