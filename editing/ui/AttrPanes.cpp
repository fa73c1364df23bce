#include "editing/ui/AttrPanes.h"
#include "fendcore/base/UserText.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/textwrapper.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include "common/Modify.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "common/StyleLookups.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/TextCtrl.h"
#include "editing/AttrPaneHost.h"
#include "editing/EditQueue.h"
#include "editing/ui/XMLEditor.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "editing/ui/AttrPaneHelpers.h"
#include "common/Privileges.h"

namespace {

const int kButtonWidth = 69;
// Between the pane's left edge and its labels' and headings' text, as the
// fields keep their text off their borders.
const int kLabelInset = 4;

// The width of a row's field in the room left of label and button; never
// below what GTK draws an entry in (a pane not yet laid out, or narrower
// than a label, a button and that, lets it end past the pane's edge rather
// than have the toolkit warn of a negative width).
int FieldWidth(int room, int label, int button) { return std::max(30, room - label - button); }


using loc::Tr;

// The fallback is returned when HexToColour cannot read the text, so the caller gets a usable
// colour either way.
wxColour ToColour(const std::string& hex, const wxColour& fallback) {
  uint8_t r = 0, g = 0, b = 0;
  return HexToColour(hex, r, g, b) ? wxColour(r, g, b) : fallback;
}

void SetRightToLeft(wxWindow* w, bool rtl) {
  w->SetLayoutDirection(rtl ? wxLayout_RightToLeft : wxLayout_LeftToRight);
}

// A text field directed as its value reads. Its alignment stays the
// start of the line: the toolkit starts a right-to-left line at the right
// edge by itself, and a right alignment on top of it would put the text at
// the left.
void DirectText(CTextCtrl* text, bool rtl) {
  text->SetWindowStyleFlag(text->GetWindowStyleFlag() & ~static_cast<long>(wxTE_RIGHT | wxTE_CENTRE));
  SetRightToLeft(text, rtl);
}

// The texts keep the list's order, so a position here is the item's index in the list. A null
// attribute, or one without a list, gives no texts. OnTextChange takes the right-to-left isolation
// off again before it stores a combo box's value.
std::vector<std::wstring> ListTexts(const tcAttribute* attr, bool rtl) {
  std::vector<std::wstring> out;
  const tcAttrList* list = attr ? attr->GetList() : nullptr;
  for (int i = 0; list && i < list->GetNumItems(); ++i) {
    const std::wstring t = list->GetItemText(i);
    out.push_back(rtl ? tRightToLeftIsolated(t) : t);
  }
  return out;
}

// "[kind node:attribute id=row id]" after a label while debugging.
std::wstring DebugLabel(const wchar_t* kind, const tcNode* node, uint32_t attr, int id) {
  return L"[" + std::wstring(kind) + std::to_wstring(node ? node->GetID() : 0) + L":" + std::to_wstring(attr) +
         L" id=" + std::to_wstring(id) + L"]";
}

// Matches the plain function pointer that the XML editor's hook takes. The two untyped pointers
// must be the controller and the box, in the order in which MakeXML passes them, or the casts are
// wrong.
void TextWithoutNode(void* controller, void* box, int, ZVXMLEditor*, const std::wstring& text) {
  static_cast<CF1Controller*>(controller)->OnTextChanged(static_cast<tsOnTextChangeData*>(box), text);
}

}  // namespace

using attrpanes::DestroyLater;
using attrpanes::kScrollEvents;

// ---------------------------------------------------------------- construction

CAttributes1::CAttributes1(tiAttrPaneHost* host, wxWindow* parent, wxWindowID id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxVSCROLL | wxHSCROLL), m_pHost(host) {
  tcLog::LogStr("CAttributes1::CAttributes1()");
  LoadF1Settings(host ? host->AttrPane_Document() : nullptr);
  m_nScrollbarWidth = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
  {
    tcWindowPaintFreezer freeze(this);
    CTextCtrl probe(this, wxID_ANY, false, "S", tGUID(), wxDefaultPosition, wxDefaultSize, true, false, nullptr, 0);
    const int best = probe.GetBestSize().GetHeight();
    m_nRowHeight = std::min(100, std::max(22, best));
    kwLog(L"CAttributes1[[[[ControlHeight=%d, H=%d, BH=%d]]]", m_nRowHeight, probe.GetSize().GetHeight(), best);
  }
  SetScrollbar(wxVERTICAL, 0, 0, 0);
  // The pane places its rows itself and scrolls them by its own bars: GTK
  // draws those over the rows only while the pointer moves there, and a
  // pane of more rows than it shows read as ending at its foot.
  m_bBarsInSight = tKeepScrollBarsInSight(this);
  Bind(wxEVT_SIZE, &CAttributes1::OnSize, this);
  for (const auto& t : kScrollEvents) Bind(t, &CAttributes1::OnScroll, this);
  Bind(wxEVT_CHECKBOX, &CAttributes1::OnIncomplete, this, AttrPaneId(ID_F1_INCOMPLETE));
  const int firstText = AttrPaneId(ID_F1_FIRST_ROW), lastText = firstText + kF1MaxRows - 1;
  const int firstBrowse = AttrPaneId(ID_F1_FIRST_BROWSE), lastBrowse = firstBrowse + kF1MaxRows - 1;
  Bind(wxEVT_TEXT, &CAttributes1::OnTextChange, this, firstText, lastText);
  Bind(wxEVT_CHOICE, &CAttributes1::OnAttrChoice, this, firstText, lastText);
  Bind(wxEVT_BUTTON, &CAttributes1::OnBrowse, this, firstBrowse, lastBrowse);
  tcLog::LogStr("CAttributes1::CAttributes1() Done");
}

// Only the records are dropped here: the controls are children of the panel, and wxWidgets
// destroys them with it.
CAttributes1::~CAttributes1() { m_Rows.clear(); }

void CAttributes1::LoadF1Settings(tcDocument* doc) { tLoadF1Settings(m_Config, doc); }

void CAttributes1::CreateIncompleteCheckBox() {
  tcDocument* doc = m_pHost ? m_pHost->AttrPane_Document() : nullptr;
  if (!doc || m_pIncomplete || doc->DocumentTypeIs(L"XML") || doc->DocumentTypeIs(L"TMX") ||
      doc->DocumentTypeIs(L"XLIFF"))
    return;
  const tcElement* entry = doc->GetDTD()->FindElementByID(4);
  const tcAttribute* flag = entry ? entry->FindAttributeByID(8) : nullptr;
  m_pIncomplete = new wxCheckBox(this, AttrPaneId(ID_F1_INCOMPLETE), flag ? wxString(flag->GetName()) : wxString("-"));
  FollowFocus(m_pIncomplete);
  m_pIncomplete->Disable();
}

// Takes the lowest free id. With first, first + 1 and first + 3 in use, the result is first + 2.
// Using freed ids again keeps them within the range bound in the constructor as long as there are
// no more than kF1MaxRows fields.
int CAttributes1::AllocControlID() {
  int id = AttrPaneId(ID_F1_FIRST_ROW);
  while (m_Ids.count(id)) ++id;
  m_Ids.insert(id);
  return id;
}

// Id 0 marks a record that has not been given an id yet.
void CAttributes1::ReleaseID(int id) {
  if (id != 0) m_Ids.erase(id);
}

// The room the rows are shown in: the client area less the upright bar the
// pane shows in sight, which GTK takes from the client area only at its
// next layout (till then the rows ran under the bar). The rows take its
// width, their labels narrower in a narrow pane (tF1LabelWidth), and the
// pane scrolls only down.
wxSize CAttributes1::Room() const {
  wxSize room = GetClientSize();
  if (m_bBarsInSight && m_Scroll.shown) room.x = std::min(room.x, GetSize().x - m_nScrollbarWidth);
  return wxSize(std::max(0, room.x), std::max(0, room.y));
}

int CAttributes1::LabelWidth() const {
  return tF1LabelWidth(Room().GetWidth(), m_Config.options.nTextLabelWidth);
}

namespace {
// The lines of a text as a window's font wraps it at a width, between words.
class tcWrappedLines : public wxTextWrapper {
 public:
  std::vector<std::wstring> lines;

 protected:
  void OnOutputLine(const wxString& line) override {
    if (!line.empty()) lines.push_back(line.ToStdWstring());
  }
};
}  // namespace

namespace {
// Whether the rows begin with the note's lines, one a row, and no more.
bool NoteShownAs(const std::vector<std::wstring>& lines, const std::vector<tsAttrControl>& rows) {
  size_t n = 0;
  while (n < rows.size() && rows[n].bNote) ++n;
  bool same = lines.size() == n;
  for (size_t i = 0; same && i < lines.size(); ++i)
    same = rows[i].pHeading && rows[i].pHeading->GetLabel() == wxString(tF1EscapeLabel(lines[i]));
  return same;
}
}  // namespace

std::vector<std::wstring> CAttributes1::NoteLines(const std::wstring& note) const {
  tcWrappedLines wrapped;
  // A few pixels short of the row's width, which the label's drawing takes.
  wrapped.Wrap(const_cast<CAttributes1*>(this), wxString(note), std::max(1, Room().GetWidth() - 4));
  if (wrapped.lines.empty()) wrapped.lines.push_back(note);
  return wrapped.lines;
}

int CAttributes1::NoteRows() const {
  int n = 0;
  while (n < static_cast<int>(m_Rows.size()) && m_Rows[static_cast<size_t>(n)].bNote) ++n;
  return n;
}



// ---------------------------------------------------------------- rebuild

void CAttributes1::Rebuild(CAttributes2* f2, bool keepScrollPosition) {
  tcDebugInfo scope("CSection::RebuildAttributes");
  if (g_DebugSwitches.bShowDebugInfo) {
    kwLogVisibleWarning(L"---------------RebuildAttributes---------------");
    kwLogVisibleWarning(L"RebuildAttributes:DontChangeScrollPosition=%ls", keepScrollPosition ? L"true" : L"false");
  }
  if (!m_pHost) return;
  wxBusyCursor busy;
  m_bRebuilding = true;
  wxStopWatch total;
  tcNode* node = m_pHost->AttrPane_NodeToShow();
  if (f2) f2->ClearControls();
  tcProperties* store = tPreferenceStore();
  const int limit = tF1MaxRebuildTime(store ? static_cast<int>(store->GetInt(L"/AttrWindow", L"MaxRebuildTime", 6000))
                                            : 6000);
  if (m_pIncomplete) {
    tcEntry* entry = m_pHost->AttrPane_SelectedEntry();
    m_pIncomplete->SetValue(entry && entry->GetAttributeIByID(8) != 0);
  }
  tcF1Walker walker(m_Config, m_pHost->AttrPane_Document());
  walker.bCanEditEntries = m_pHost->AttrPane_CanEditEntries();
  walker.fieldRight = [this](uint32_t e, uint32_t a, int mode) { return m_pHost->AttrPane_FieldRight(e, a, mode); };
  wxStopWatch walk;
  walker.elapsedMs = [&walk] { return walk.Time(); };
  walker.nMaxRebuildTime = limit;
  walker.nRowHeight = m_nRowHeight;
  {
    tcWindowPaintFreezer freeze(this);
    tcWindowPaintFreezer freezeLists(f2);
    if (node) walker.AddTextCtrls(node);
    // Fields that can't be edited say why, once, above them: on as many
    // rows as the pane's width needs (in a narrow pane, an 800x600
    // screen's, one row cut the sentence short).
    const std::wstring refused = walker.bCanEditEntries ? std::wstring() : tEntryEditsRefusedText(m_pHost->AttrPane_Document());
    m_sNote = walker.rows.empty() ? std::wstring() : refused;
    if (!m_sNote.empty()) {
      std::vector<tsF1Row> notes;
      for (const std::wstring& line : NoteLines(m_sNote)) {
        tsF1Row note;
        note.sText = line;
        note.bNote = true;
        notes.push_back(note);
      }
      walker.rows.insert(walker.rows.begin(), notes.begin(), notes.end());
    }
    m_nUsed = 0;
    for (const tsF1Row& row : walker.rows) {
      if (static_cast<size_t>(m_nUsed) >= m_Rows.size()) m_Rows.emplace_back();
      tsAttrControl& rec = m_Rows[static_cast<size_t>(m_nUsed)];
      if (rec.nID == 0) rec.nID = AllocControlID();
      ApplyRow(rec, row, m_nUsed);
      ++m_nUsed;
    }
    if (g_DebugSwitches.bShowBenchmarkInfo)
      kwLog(L"RebuildAttr took %dms (%d)", static_cast<int>(walk.Time()), static_cast<int>(m_Rows.size()));
    std::vector<tsAttrControl> surplus;
    while (m_Rows.size() > static_cast<size_t>(m_nUsed)) {
      surplus.push_back(std::move(m_Rows.back()));
      m_Rows.pop_back();
    }
    DestroyRows(surplus);
  }
  const int oldPos = m_Scroll.pos;
  if (keepScrollPosition) {
    UpdateScrollbar(true);
  } else {
    m_Scroll.pos = 0;
    const bool changed = UpdateScrollbar(false);
    if (oldPos != 0 || changed) Refresh();
  }
  // The note was wrapped for the rows' width before the rows' number
  // called for the upright bar, which takes its room from them: wrapped
  // again for the width left (its lines ran past their rows, cut short).
  // More lines keep the bar in sight; a note whose rows would take the bar
  // away again is wrapped no more than twice (the GUI thread's alone).
  static int rewraps = 0;
  if (rewraps < 2 && !m_sNote.empty() && !NoteShownAs(NoteLines(m_sNote), m_Rows)) {
    m_bRebuilding = false;
    ++rewraps;
    Rebuild(f2, keepScrollPosition);
    --rewraps;
    return;
  }
  LayoutControls();
  SortChildren();
  if (f2) {
    for (const tsF2Column& c : walker.columns) f2->AddCheckList(c.pNode, c.pAttribute, c.bReadOnly);
    f2->UpdateScrollbar(keepScrollPosition);
    f2->LayoutControls();
    f2->Refresh();
  }
  if (g_DebugSwitches.bShowBenchmarkInfo)
    kwLogVisibleWarning(L"RebuildAttr TOTAL took %dms (%d)", static_cast<int>(total.Time()), m_nUsed);
  // An entry someone else holds: its fields say so before anyone types.
  ShowEntryHeldBy(m_pHost->AttrPane_HeldBy(m_pHost->AttrPane_SelectedEntry()));
  m_bRebuilding = false;
}

// Rebuild calls this with an empty name too, because a reused field would otherwise keep the mark
// of the entry shown before. OnTextChange reads the mark back through HeldBy to decide whether a
// paste must ask first. Combo boxes and choices get no mark.
void CAttributes1::ShowEntryHeldBy(const std::wstring& holder) {
  auto show = [&](tsAttrControl& r) {
    if (r.pText) r.pText->ShowHeldBy(holder);
    if (r.pXML) r.pXML->ShowHeldBy(holder);
  };
  for (tsAttrControl& r : m_Rows) {
    for (tsAttrControl& m : r.members) show(m);
    show(r);
  }
}

// Null for a row without a node, for a node without an element, and for an id that the element
// does not have, so callers must test the result.
tcAttribute* CAttributes1::AttributeOf(const tsAttrControl& rec) const {
  const tcElement* e = rec.pNode ? rec.pNode->GetElement() : nullptr;
  return e ? e->FindAttributeByID(rec.idAttr) : nullptr;
}

void CAttributes1::ApplyRow(tsAttrControl& rec, const tsF1Row& row, int index) {
  const int y = m_nRowHeight * index - m_Scroll.pos;
  rec.kind = row.kind;
  rec.pBox = row.pBox;
  rec.bReadOnly = row.bReadOnly;
  // A heading made for a note (plain, cut with an ellipsis) is not reused
  // for an element's (bold), nor the other way: a note's second line came
  // up bold.
  if (rec.pHeading && rec.bNote != row.bNote) DestroyLater(rec.pHeading);
  rec.bNote = row.bNote;
  switch (row.kind) {
    case teF1Row::Heading: MakeHeading(rec, row, y); break;
    case teF1Row::Text: MakeText(rec, row, y); break;
    case teF1Row::Combo: MakeCombo(rec, row, y); break;
    case teF1Row::Choice: MakeChoice(rec, row, y); break;
    case teF1Row::CDATA: MakeCDATA(rec, row, y); break;
    case teF1Row::XML: MakeXML(rec, row, y, false); break;
    case teF1Row::Group: {
      DestroyRowControls(rec, true);
      if (row.sText.empty()) {
        DestroyLater(rec.pLabel);
      } else {
        MakeLabel(rec, tF1EscapeLabel(row.sText), y, 0, 0, true);
      }
      while (rec.members.size() > row.members.size()) {
        std::vector<tsAttrControl> extra;
        extra.push_back(std::move(rec.members.back()));
        rec.members.pop_back();
        DestroyRows(extra);
      }
      rec.members.resize(row.members.size());
      for (size_t k = 0; k < row.members.size(); ++k) {
        if (rec.members[k].nID == 0) rec.members[k].nID = AllocControlID();
        ApplyRow(rec.members[k], row.members[k], index);
      }
      rec.pNode = nullptr;
      rec.idElem = 0;
      rec.idAttr = 0xFFFFFFFFu;
      rec.bNewBox = false;
      rec.bLayout = true;
      return;
    }
  }
  if (!rec.members.empty()) DestroyRows(rec.members);
  rec.members.clear();
  rec.pNode = row.pNode;
  rec.idElem = row.idElem;
  rec.idAttr = row.idAttr;
  rec.bNewBox = row.bNewBox;
}

void CAttributes1::MakeLabel(tsAttrControl& rec, const std::wstring& text, int y, uint32_t elem, uint32_t attr,
                             bool colours) {
  const int width = LabelWidth();
  // A name longer than the label column is cut short with "..." on its one
  // line (broken over two, its second line was cut off) and shows whole in
  // its tip.
  if (rec.pLabel) {
    if (rec.pLabel->GetLabel() != wxString(text)) {
      rec.pLabel->SetLabel(wxString(text));
      rec.pLabel->SetToolTip(wxString(text));
    }
  } else {
    rec.pLabel = new wxStaticText(this, wxID_ANY, wxString(text), wxPoint(FromDIP(kLabelInset), y),
                                  wxSize(std::max(0, width - FromDIP(kLabelInset)), m_nRowHeight),
                                  wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END | wxBORDER_STATIC);
    rec.pLabel->SetToolTip(wxString(text));
    if (m_Config.options.bBoldLabels) tTryAdjustFont(rec.pLabel, true, 0);
  }
  if (colours) SetLabelColours(rec.pLabel, elem, attr);
  rec.pLabel->Refresh();
}

// Uses the document's style colours when the host asks for them, and the system's menu colours
// otherwise. Attribute id 0 is passed on as -1, which asks for the element without an attribute.
void CAttributes1::SetLabelColours(wxStaticText* label, uint32_t elem, uint32_t attr) {
  if (tSoftAssert(label != nullptr, __FILE__, __LINE__, "pTextLabel")) return;
  tcDocument* doc = m_pHost ? m_pHost->AttrPane_Document() : nullptr;
  if (m_pHost && m_pHost->AttrPane_UseColours() && doc) {
    const tcStyles* styles = doc->GetCurrentStyles();
    const std::string fore =
        GetStyleColour(styles, static_cast<int>(elem), attr ? static_cast<int>(attr) : -1, "000000", true);
    const std::wstring back = tGetColourB(styles);
    label->SetForegroundColour(ToColour(fore, *wxBLACK));
    uint8_t r = 255, g = 255, b = 255;
    if (HexToColour(back, r, g, b)) label->SetBackgroundColour(wxColour(r, g, b));
  } else {
    // Both colours are set again here because a reused label may still carry those of a style.
    label->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENUTEXT));
    label->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_MENU));
  }
}

void CAttributes1::MakeBrowse(tsAttrControl& rec, bool wanted, int y) {
  if (!wanted) {
    DestroyLater(rec.pBrowse);
    return;
  }
  if (!rec.pBrowse || rec.pBrowse->GetId() != rec.nID + kF1BrowseOffset) {
    DestroyLater(rec.pBrowse);
    rec.pBrowse = new wxButton(this, rec.nID + kF1BrowseOffset, wxString(Tr("ATTRIBUTES_FILE_BROWSE")),
                               wxPoint(Room().GetWidth() - kButtonWidth, y), wxSize(kButtonWidth, m_nRowHeight));
    FollowFocus(rec.pBrowse);
  }
}

void CAttributes1::DestroyRowControls(tsAttrControl& rec, bool keepLabel) {
  DestroyLater(rec.pText);
  if (!keepLabel) DestroyLater(rec.pLabel);
  DestroyLater(rec.pHeading);
  DestroyLater(rec.pCombo);
  DestroyLater(rec.pChoice);
  DestroyLater(rec.pBrowse);
  if (rec.pXML) rec.pXML->HandOverPendingEdit();
  DestroyLater(rec.pXML);
  if (!rec.members.empty()) DestroyRows(rec.members);
  rec.members.clear();
  rec.bLayout = false;
}

// Unlike DestroyRowControls this also gives the ids back and removes the records themselves.
// Members go before their row, and the vector is empty afterwards.
void CAttributes1::DestroyRows(std::vector<tsAttrControl>& rows) {
  while (!rows.empty()) {
    tsAttrControl& rec = rows.back();
    if (!rec.members.empty()) DestroyRows(rec.members);
    ReleaseID(rec.nID);
    DestroyRowControls(rec, false);
    rows.pop_back();
  }
}

void CAttributes1::ClearControls() {
  DestroyRows(m_Rows);
  m_nUsed = 0;
}

void CAttributes1::KeepOnly(tsAttrControl& rec, teF1Row kind) {
  if (kind != teF1Row::Text && kind != teF1Row::CDATA) DestroyLater(rec.pText);
  if (kind != teF1Row::Combo) DestroyLater(rec.pCombo);
  if (kind != teF1Row::Choice) DestroyLater(rec.pChoice);
  if (kind != teF1Row::XML && rec.pXML) {
    rec.pXML->HandOverPendingEdit();
    DestroyLater(rec.pXML);
  }
  DestroyLater(rec.pHeading);
}

void CAttributes1::MakeText(tsAttrControl& rec, const tsF1Row& row, int y) {
  tcDocument* doc = m_pHost->AttrPane_Document();
  const std::wstring friendly;  // attributes have no friendly names of their own
  std::wstring label = tF1AttributeLabel(row.pAttribute, friendly);
  if (g_DebugSwitches.bShowDebugInfo) label += DebugLabel(L"", row.pNode, row.idAttr, rec.nID);
  MakeLabel(rec, label, y, row.idElem, row.idAttr, true);
  KeepOnly(rec, teF1Row::Text);
  MakeBrowse(rec, row.bBrowse, y);
  const std::wstring face = m_pHost->AttrPane_FontFace(row.pNode->GetElement()->GetName(), row.pAttribute->GetName());
  const tcStyles* styles = doc ? doc->GetCurrentStyles() : nullptr;
  const std::wstring value =
      tF1DisplayedValue(row.pNode, row.pAttribute, m_Config.options.bEditNumberingAsLetters, styles, row.bReadOnly);
  const int labelWidth = LabelWidth();
  const wxSize size(FieldWidth(Room().GetWidth(), labelWidth, row.bBrowse ? kButtonWidth : 0), m_nRowHeight);
  // The same window stays, also one whose node a load took away (it was
  // disabled meanwhile): the field being typed in keeps the keyboard. A
  // field that turns read-only or editable (the user's rights changed)
  // turns where it stands: a window made in its place would wait for the
  // toolkit's next layout to be placed and drawn.
  if (rec.pText) {
    if (!rec.pText->IsEnabled()) rec.pText->Enable();
    rec.pText->SetReadOnlyField(row.bReadOnly);
    if (rec.pText->GetValue() != wxString(value)) rec.pText->ChangeValue(wxString(value));
    rec.pText->SetSize(size);
    rec.pText->UseFont(face);
  } else {
    rec.pText = new CTextCtrl(this, rec.nID, true, wxString(value), tGUID(), wxPoint(labelWidth, y), size, row.bReadOnly,
                              false, face.empty() ? nullptr : face.c_str(), 0);
    rec.pText->SetOverlayHandler(&CAttributes1::OnAttemptEditCallback, this);
    FollowFocus(rec.pText);
  }
  rec.pText->SetShowsUserText(row.pAttribute->GetType() == ATTR_CDATA);
  DirectText(rec.pText, tF1RightToLeft(row.pNode, row.pAttribute));
}

void CAttributes1::MakeCombo(tsAttrControl& rec, const tsF1Row& row, int y) {
  std::wstring label = tF1EscapeLabel(row.pAttribute->GetName());
  if (g_DebugSwitches.bShowDebugInfo) label += DebugLabel(L"Combo ", row.pNode, row.idAttr, rec.nID);
  MakeLabel(rec, label, y, row.idElem, row.idAttr, true);
  KeepOnly(rec, teF1Row::Combo);
  MakeBrowse(rec, row.bBrowse, y);
  const bool rtl = tF1RightToLeft(row.pNode, row.pAttribute);
  wxArrayString items;
  for (const std::wstring& t : ListTexts(row.pAttribute, rtl)) items.Add(wxString(t));
  const std::wstring value = tF1DisplayedValue(row.pNode, row.pAttribute, false, nullptr);
  const int labelWidth = LabelWidth();
  const wxSize size(FieldWidth(Room().GetWidth(), labelWidth, row.bBrowse ? kButtonWidth : 0), m_nRowHeight);
  // A list that turns read-only or editable stays too (see MakeText).
  if (rec.pCombo && rec.pCombo->GetStrings() == items) {
    if (g_DebugSwitches.bShowDebugInfo) kwLog(L"Re-using comboctrl");
    if (rec.pCombo->GetValue() != wxString(value)) rec.pCombo->ChangeValue(wxString(value));
    rec.pCombo->SetSize(size);
  } else {
    if (g_DebugSwitches.bShowDebugInfo) kwLog(L"Creating comboctrl");
    DestroyLater(rec.pCombo);
    rec.pCombo = new wxComboBox(this, rec.nID, wxString(value), wxPoint(labelWidth, y), size, items, wxCB_DROPDOWN);
    FollowFocus(rec.pCombo);
  }
  const std::wstring face = m_pHost->AttrPane_FontFace(row.pNode->GetElement()->GetName(), row.pAttribute->GetName());
  rec.pCombo->SetFont(tMakeInterfaceFont(tGUID(), face));
  SetRightToLeft(rec.pCombo, rtl);
  rec.pCombo->Enable(!row.bReadOnly);
}

void CAttributes1::MakeChoice(tsAttrControl& rec, const tsF1Row& row, int y) {
  // A choice's label shows "&" as the toolkit does: as a mnemonic.
  MakeLabel(rec, row.pAttribute->GetName(), y, row.idElem, row.idAttr, true);
  KeepOnly(rec, teF1Row::Choice);
  MakeBrowse(rec, false, y);
  const int labelWidth = LabelWidth();
  if (!rec.pChoice) {
    rec.pChoice = new wxChoice(this, rec.nID, wxPoint(labelWidth, y), wxSize(FieldWidth(Room().GetWidth(), labelWidth, 0), m_nRowHeight));
    FollowFocus(rec.pChoice);
  }
  const bool rtl = tF1RightToLeft(row.pNode, row.pAttribute);
  SetRightToLeft(rec.pChoice, rtl);
  wxArrayString items;
  items.Add("-");
  for (const std::wstring& t : ListTexts(row.pAttribute, rtl)) items.Add(wxString(t));
  {
    tcWindowPaintFreezer freeze(rec.pChoice);
    if (rec.pChoice->GetStrings() != items) rec.pChoice->Set(items);
  }
  rec.pChoice->SetSelection(row.bNewBox ? 0 : tF1ChoiceIndex(row.pNode, row.pAttribute));
  rec.pChoice->Enable(!row.bReadOnly);
}

void CAttributes1::MakeCDATA(tsAttrControl& rec, const tsF1Row& row, int y) {
  std::wstring label = tF1XMLLabel(row);
  if (g_DebugSwitches.bShowDebugInfo)
    label += L"[" + std::to_wstring(row.pNode->GetID()) + L" id=" + std::to_wstring(rec.nID) + L"]";
  MakeLabel(rec, label, y, 0, 0, false);
  KeepOnly(rec, teF1Row::CDATA);
  MakeBrowse(rec, false, y);
  const std::wstring value = static_cast<const tcText*>(row.pNode)->GetTextW();
  const int labelWidth = LabelWidth();
  const wxSize size(FieldWidth(Room().GetWidth(), labelWidth, 0), m_nRowHeight);
  if (rec.pText) {
    if (!rec.pText->IsEnabled()) rec.pText->Enable();
    rec.pText->SetReadOnlyField(row.bReadOnly);
    if (rec.pText->GetValue() != wxString(value)) rec.pText->ChangeValue(wxString(value));
    rec.pText->SetSize(size);
  } else {
    rec.pText = new CTextCtrl(this, rec.nID, true, wxString(value), tGUID(), wxPoint(labelWidth, y), size,
                              row.bReadOnly, false, nullptr, 0);
    rec.pText->SetOverlayHandler(&CAttributes1::OnAttemptEditCallback, this);
    FollowFocus(rec.pText);
  }
  DirectText(rec.pText, tF1RightToLeft(row.pNode, nullptr));
}

void CAttributes1::MakeXML(tsAttrControl& rec, const tsF1Row& row, int y, bool keepSize) {
  std::wstring label = tF1XMLLabel(row);
  if (g_DebugSwitches.bShowDebugInfo && row.pNode)
    label += L"[" + std::to_wstring(row.pNode->GetID()) + L" id=" + std::to_wstring(rec.nID) + L"]";
  MakeLabel(rec, label, y, 0, 0, false);
  KeepOnly(rec, teF1Row::XML);
  MakeBrowse(rec, false, y);
  const int labelWidth = LabelWidth();
  tcNode* node = row.bNewBox ? nullptr : row.pNode;
  const int first = row.bNewBox ? -1 : row.nFirstChild;
  // What was typed into the field for another node goes to that node
  // first (the control is about to show this row's).
  if (rec.pXML && (rec.pXML->GetEditNode() != node || rec.pXML->GetFirstChild() != first))
    rec.pXML->HandOverPendingEdit();
  if (rec.pXML && rec.pXML->GetFieldMode() == row.bReadOnly && rec.pXML->IsActive()) {
    rec.pXML->SetPlainText(row.bPlainText);
    rec.pXML->SetEditNode(node, first);
    if (!keepSize) rec.pXML->SetSize(wxSize(FieldWidth(Room().GetWidth(), labelWidth, 0), m_nRowHeight));
  } else {
    DestroyLater(rec.pXML);
    rec.pXML = new ZVXMLEditor(this, rec.nID, m_pHost->AttrPane_Document(), true, row.bReadOnly,
                               m_pHost->AttrPane_UseColours(), tGUID(), wxPoint(labelWidth, y),
                               wxSize(FieldWidth(Room().GetWidth(), labelWidth, 0), m_nRowHeight), wxBORDER_SIMPLE);
    // Framed in the theme's grey, as the text fields of the rows around it.
    tFrameAsTheToolkitsFields(rec.pXML);
    rec.pXML->SetPlainText(row.bPlainText);
    rec.pXML->SetEditNode(node, first);
    rec.pXML->SetOverlayHandler(&CAttributes1::OnAttemptEditCallback, this);
    FollowFocus(rec.pXML);
  }
  if (row.bNewBox && row.pBox)
    rec.pXML->SetTextWithoutNodeHook(&TextWithoutNode, m_pController, row.pBox.get(), 0);
  else
    rec.pXML->SetTextWithoutNodeHook(nullptr, nullptr, nullptr, 0);
}

void CAttributes1::MakeHeading(tsAttrControl& rec, const tsF1Row& row, int y) {
  const std::wstring text = tF1EscapeLabel(row.sText);
  wxStaticText* heading = rec.pHeading;  // the one window a heading keeps
  rec.pHeading = nullptr;
  DestroyRowControls(rec, false);
  rec.pHeading = heading;
  if (rec.pHeading) {
    if (rec.pHeading->GetLabel() != wxString(text)) rec.pHeading->SetLabel(wxString(text));
  } else {
    const int inset = FromDIP(kLabelInset);
    rec.pHeading = new wxStaticText(this, wxID_ANY, wxString(text), wxPoint(inset, y + 5),
                                    wxSize(std::max(0, (row.bNote ? Room().GetWidth() : Room().GetWidth() / 2) - inset), m_nRowHeight - 5),
                                    wxST_NO_AUTORESIZE | (row.bNote ? wxST_ELLIPSIZE_END : 0));
    if (m_Config.options.bBoldHeadings && !row.bNote) tTryAdjustFont(rec.pHeading, true, 0);
  }
  // A note's word too long for the pane is read whole in its tip.
  if (row.bNote) rec.pHeading->SetToolTip(wxString(m_sNote));
  rec.pBox.reset();
}

// ---------------------------------------------------------------- layout and scrolling

void CAttributes1::PlaceRow(tsAttrControl& rec, int y, int available) {
  const int label = LabelWidth();
  rec.bLayout = false;
  if (rec.kind == teF1Row::Group) {
    int x = 0;
    if (rec.pLabel) {
      rec.pLabel->SetSize(FromDIP(kLabelInset), y, std::max(0, label - FromDIP(kLabelInset)), m_nRowHeight);
      x = label;
    }
    std::vector<bool> browse;
    for (const tsAttrControl& m : rec.members) browse.push_back(m.pBrowse != nullptr);
    const std::vector<tsF1MemberPlace> places = tF1GroupPlaces(available, x, browse, label);
    for (size_t k = 0; k < rec.members.size(); ++k) {
      tsAttrControl& m = rec.members[k];
      const tsF1MemberPlace& p = places[k];
      if (m.pLabel) m.pLabel->SetSize(p.labelX, y, p.labelW, m_nRowHeight);
      wxWindow* control = m.pText ? static_cast<wxWindow*>(m.pText)
                          : m.pXML ? static_cast<wxWindow*>(m.pXML)
                          : m.pCombo ? static_cast<wxWindow*>(m.pCombo)
                                     : static_cast<wxWindow*>(m.pChoice);
      if (control) control->SetSize(p.controlX, y, p.controlW, m_nRowHeight);
      if (m.pBrowse) m.pBrowse->SetSize(p.buttonX, y, p.buttonW, m_nRowHeight);
      m.bLayout = false;
    }
    return;
  }
  if (rec.pHeading) {
    rec.pHeading->SetSize(FromDIP(kLabelInset), y + 5, std::max(0, (rec.bNote ? available : available / 2) - FromDIP(kLabelInset)),
                          m_nRowHeight - 5);
    return;
  }
  if (rec.pLabel) rec.pLabel->SetSize(FromDIP(kLabelInset), y, std::max(0, label - FromDIP(kLabelInset)), m_nRowHeight);
  const int button = rec.pBrowse ? kButtonWidth : 0;
  wxWindow* control = rec.pText ? static_cast<wxWindow*>(rec.pText)
                      : rec.pXML ? static_cast<wxWindow*>(rec.pXML)
                      : rec.pCombo ? static_cast<wxWindow*>(rec.pCombo)
                                   : static_cast<wxWindow*>(rec.pChoice);
  if (control) control->SetSize(label, y, FieldWidth(available, label, button), m_nRowHeight);
  if (rec.pBrowse) rec.pBrowse->SetSize(available - kButtonWidth, y, kButtonWidth, m_nRowHeight);
}

void CAttributes1::LayoutControls() {
  tcWindowPaintFreezer freeze(this);
  const int available = Room().GetWidth();
  if (m_pIncomplete) {
    // Beside the entry's heading, in the right half: below the read-only
    // note, which takes the whole width of its rows.
    const int row = NoteRows();
    const int width = std::max(available / 2, m_pIncomplete->GetBestSize().GetWidth());
    m_pIncomplete->SetSize(available - width, m_nRowHeight * row - m_Scroll.pos, width, m_nRowHeight);
  }
  for (size_t i = 0; i < m_Rows.size(); ++i)
    PlaceRow(m_Rows[i], m_nRowHeight * static_cast<int>(i) - m_Scroll.pos, available);
}

void CAttributes1::SetScrollbarNow() {
  if (m_Scroll.shown)
    SetScrollbar(wxVERTICAL, m_Scroll.pos, Room().GetHeight(),
                 static_cast<int>(m_Rows.size()) * m_nRowHeight, true);
  else
    SetScrollbar(wxVERTICAL, 0, 0, 0, true);
  // The rows fit the pane's width: GTK's scrolled window keeps its side bar
  // hidden only while wxWidgets gives it no range.
  SetScrollbar(wxHORIZONTAL, 0, 0, 0, true);
}

bool CAttributes1::UpdateScrollbar(bool keepPosition) {
  const bool changed = tF1UpdateScrollbar(m_Scroll, static_cast<int>(m_Rows.size()), m_nRowHeight,
                                          Room().GetHeight(), keepPosition);
  SetScrollbarNow();
  return changed;
}

void CAttributes1::OnSize(wxSizeEvent& event) {
  event.Skip();
  if (m_Rows.empty() && !m_pIncomplete) return;
  // The read-only note takes the lines the new width holds: the rows are
  // made again when they change (the F2 pane keeps its lists).
  if (!m_sNote.empty() && !m_bRebuilding && m_pHost && !NoteShownAs(NoteLines(m_sNote), m_Rows)) {
    Rebuild(nullptr, true);
    return;
  }
  UpdateScrollbar(false);
  LayoutControls();
}

// The controls move only when the position changes, but the scrollbar is set in either case, so
// that its thumb agrees with m_Scroll.pos even when a scroll request had no effect.
void CAttributes1::ScrollTo(int pos) {
  if (pos != m_Scroll.pos) {
    m_Scroll.pos = pos;
    LayoutControls();
  }
  SetScrollbarNow();
}

void CAttributes1::OnScroll(wxScrollWinEvent& event) {
  const wxEventType t = event.GetEventType();
  if (event.GetOrientation() == wxHORIZONTAL) return;  // the rows fit the pane's width
  teScroll kind = teScroll::Top;
  if (t == wxEVT_SCROLLWIN_LINEUP) kind = teScroll::LineUp;
  else if (t == wxEVT_SCROLLWIN_LINEDOWN) kind = teScroll::LineDown;
  else if (t == wxEVT_SCROLLWIN_PAGEUP) kind = teScroll::PageUp;
  else if (t == wxEVT_SCROLLWIN_PAGEDOWN) kind = teScroll::PageDown;
  else if (t == wxEVT_SCROLLWIN_THUMBTRACK) kind = teScroll::ThumbTrack;
  else if (t == wxEVT_SCROLLWIN_BOTTOM) kind = teScroll::Bottom;
  else if (t == wxEVT_SCROLLWIN_THUMBRELEASE) kind = teScroll::ThumbRelease;
  ScrollTo(tF1ScrollAfter(kind, m_Scroll.pos, static_cast<int>(m_Rows.size()), m_nRowHeight,
                          Room().GetHeight(), event.GetPosition()));
}

void CAttributes1::ScrollToControl(int row) {
  ScrollTo(tF1ScrollToRow(row, m_Scroll.pos, static_cast<int>(m_Rows.size()), m_nRowHeight,
                          Room().GetHeight()));
}

// The window that takes the keyboard comes into view, its row up or down.
void CAttributes1::BringIntoView(const wxWindow* w) {
  int row = -1;
  FindByWindow(w, &row);
  if (row >= 0) ScrollToControl(row);
}

void CAttributes1::FollowFocus(wxWindow* w) {
  w->Bind(wxEVT_SET_FOCUS, &CAttributes1::OnFocus, this);
  w->Bind(wxEVT_KEY_DOWN, &CAttributes1::OnFieldKey, this);
}

void CAttributes1::OnFocus(wxFocusEvent& event) {
  tcDebugInfo scope("CAttributes1::OnFocus");
  if (const wxWindow* w = dynamic_cast<const wxWindow*>(event.GetEventObject())) BringIntoView(w);
  event.Skip();
}

// The toolkit tells a choice nothing when Tab brings the keyboard to it
// (wxGTK: its button takes the keyboard, and no window has it as far as
// wxWidgets knows); once the toolkit has moved on, the window the keys left
// and the way they went say which one took it.
void CAttributes1::OnFieldKey(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_TAB && !event.ControlDown() && !event.AltDown()) {
    const wxWindow* from = dynamic_cast<const wxWindow*>(event.GetEventObject());
    const bool back = event.ShiftDown();
    CallAfter([this, from, back] { FollowTabIntoChoice(from, back); });
  }
  event.Skip();
}

void CAttributes1::FollowTabIntoChoice(const wxWindow* from, bool back) {
  wxWindow* focus = wxWindow::FindFocus();
  if (focus && focus->GetParent() == this && dynamic_cast<wxChoice*>(focus)) return BringIntoView(focus);
  if (focus) return;  // a window that hears its focus, or one outside
  std::vector<wxWindow*> order(GetChildren().begin(), GetChildren().end());
  if (back) std::reverse(order.begin(), order.end());
  auto at = std::find(order.begin(), order.end(), from);
  if (at == order.end()) return;  // gone meanwhile
  for (++at; at != order.end(); ++at) {
    wxWindow* w = *at;
    if (!w->IsShown() || !w->IsEnabled() || !w->AcceptsFocusFromKeyboard()) continue;
    if (dynamic_cast<wxChoice*>(w)) BringIntoView(w);
    return;
  }
}

// Keyboard order follows the rows: members before their row, then labels,
// headings and buttons first.
void CAttributes1::SortChildren() {
  std::map<const wxWindow*, int> order;
  int n = 0;
  auto add = [&order, &n](const tsAttrControl& r) {
    const wxWindow* w = r.pXML ? static_cast<const wxWindow*>(r.pXML)
                        : r.pText ? static_cast<const wxWindow*>(r.pText)
                        : r.pChoice ? static_cast<const wxWindow*>(r.pChoice)
                                    : static_cast<const wxWindow*>(r.pCombo);
    // Rows without a field, such as headings, get no place in the order.
    if (w) order[w] = n;
    ++n;
  };
  for (const tsAttrControl& r : m_Rows) {
    for (const tsAttrControl& m : r.members) add(m);
    add(r);
  }
  wxWindowList& children = GetChildren();
  std::vector<wxWindow*> all(children.begin(), children.end());
  // Windows without a number count as -1 and come first; the stable sort keeps their present order
  // among themselves.
  std::stable_sort(all.begin(), all.end(), [&order](const wxWindow* a, const wxWindow* b) {
    auto ia = order.find(a), ib = order.find(b);
    return (ia == order.end() ? -1 : ia->second) < (ib == order.end() ? -1 : ib->second);
  });
  wxWindow* previous = nullptr;
  for (wxWindow* w : all) {
    // Each field is moved behind the one before it, while the first field stays where it is and
    // the unnumbered windows are not touched.
    if (order.count(w) && previous) w->MoveAfterInTabOrder(previous);
    if (order.count(w)) previous = w;
  }
}

// ---------------------------------------------------------------- lookups

tsAttrControl* CAttributes1::FindByID(int id) {
  for (tsAttrControl& r : m_Rows) {
    // A group's own id belongs to no control, so only its members are compared and the search then
    // goes on with the next row.
    if (!r.members.empty()) {
      tsAttrControl* found = nullptr;
      for (tsAttrControl& m : r.members)
        if (m.nID == id) found = &m;
      if (found) return found;
      continue;
    }
    if (r.nID == id) return &r;
  }
  return nullptr;
}

// Finds the record that holds a window, looking at members before their row. The index is that of
// the top row also for a member, and it stays unchanged when nothing is found, which is why
// OnFocus starts with -1.
tsAttrControl* CAttributes1::FindByWindow(const wxWindow* w, int* rowIndex) {
  auto holds = [w](const tsAttrControl& r) {
    // A null window is ruled out first, because it would equal the unset pointers of the first
    // record.
    return w && (w == r.pText || w == r.pXML || w == r.pCombo || w == r.pChoice || w == r.pBrowse);
  };
  for (size_t i = 0; i < m_Rows.size(); ++i) {
    for (tsAttrControl& m : m_Rows[i].members)
      if (holds(m)) {
        if (rowIndex) *rowIndex = static_cast<int>(i);
        return &m;
      }
    if (holds(m_Rows[i])) {
      if (rowIndex) *rowIndex = static_cast<int>(i);
      return &m_Rows[i];
    }
  }
  return nullptr;
}

// Compares with the XML editors only, in rows and in members: a text field, combo box or choice of
// the pane gives false.
bool CAttributes1::HasControlForNode(const wxWindow* window) const {
  for (const tsAttrControl& r : m_Rows) {
    if (window && r.pXML == window) return true;
    for (const tsAttrControl& m : r.members)
      if (window && m.pXML == window) return true;
  }
  return false;
}

// Cuts the link between fields and nodes that are no longer part of the entry. The records stay
// where they are, so the other rows keep their index and position until the next rebuild.
void CAttributes1::DisableRemovedNodeRows(const tcEntry* entry) {
  auto check = [entry](tsAttrControl& r) {
    // The entry itself and nodes still under it are left alone. With a null entry, each row that
    // has a node is disabled.
    if (!r.pNode || (entry && (r.pNode == entry || entry->FindDescendant(r.pNode)))) return;
    wxWindow* control = r.pText ? static_cast<wxWindow*>(r.pText)
                        : r.pXML ? static_cast<wxWindow*>(r.pXML)
                        : r.pCombo ? static_cast<wxWindow*>(r.pCombo)
                                   : static_cast<wxWindow*>(r.pChoice);
    if (control) control->Disable();
    // With the node cleared, a late event stops at the null checks of the handlers and does not
    // write to a node that is gone.
    r.pNode = nullptr;
    r.idElem = 0;
    r.idAttr = 0;
    r.bNewBox = false;
    // The editor was given the node separately in MakeXML, so it has to be told as well.
    if (r.pXML) r.pXML->SetEditNode(nullptr, 0);
  };
  for (tsAttrControl& r : m_Rows) {
    for (tsAttrControl& m : r.members) check(m);
    check(r);
  }
}
