#include "editing/ui/XMLEditor.h"
#include "fendcore/base/UserText.h"

#include "fendcore/base/StrUtil.h"

#include <algorithm>
#include <vector>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>
#include "common/ui/ControlHelpers.h"

#include "common/Clipboard.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "common/EditLogic.h"
#include "common/TextUtils.h"
#include "common/ui/DlgOverlay.h"
#include "editing/EditQueue.h"
#include "editing/EditingWindows.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/app/AppContext.h"

namespace {

const intptr_t kDangling = -1;  // node and document of a destroyed control
// The node an edit was typed for went while the edit ran.
std::wstring NodeGoneWarning() { return loc::Tr("XML_EDITOR_NODE_GONE"); }
const int kPaneFieldInset = 8;    // px between a pane field's border and its text
const int kPageInset = 6;         // px between the XML editor page's edges and its text

// A pane field's line stands in the middle of its row, as a text field's
// beside it: the room above and below it shared.
void CentreTheLine(wxStyledTextCtrl& field) {
  // The line's own height, without the room added above it before.
  const int line = field.TextHeight(0) - field.GetExtraAscent() - field.GetExtraDescent();
  const int pad = std::max(0, (field.GetClientSize().GetHeight() - line) / 2);
  if (pad != field.GetExtraAscent()) field.SetExtraAscent(pad);
}

// The page's lines hold terms of every script a termbase holds (Han,
// Hangul, Arabic, Hebrew, Thai, Devanagari), most of them glyphs its font
// lacks. The toolkit draws those in fallback fonts that stand taller: a line
// only as high as the page's font lets them reach into the next. Their
// styles (CXMLEditorStyling::DrawOtherScriptsInTheirFonts) make the lines
// as high as those fonts; what they lack, for a font left out of them, each
// line gets below it.
void RoomForOtherScripts(wxStyledTextCtrl& page) {
  const wxFont font = page.StyleGetFont(wxSTC_STYLE_DEFAULT);
  int width = 0, mixed = 0;
  page.GetTextExtent(wxString(L"Ag\u5F01\uBC38\u0635\u05E9\u0E01\u0915"), &width, &mixed, nullptr, nullptr, &font);
  const int line = page.TextHeight(0) - page.GetExtraAscent() - page.GetExtraDescent();
  const int room = std::max(0, mixed - line);
  if (room != page.GetExtraDescent()) page.SetExtraDescent(room);
}

// Marks a control as replacing its own text for the scope's length.
struct LoadingScope {
  // Puts the previous value back instead of false, so a scope that ends inside an outer one leaves
  // the flag set for the outer one.
  explicit LoadingScope(bool& loading) : flag(loading), old(loading) { flag = true; }
  ~LoadingScope() { flag = old; }
  bool& flag;
  bool old;
};

// A control's text as the node's editor text: a plain field's typed "&",
// "<" and ">" escaped, any other control's text as it stands.
std::wstring EditorXML(const std::wstring& text, bool plain) { return plain ? tPlainFieldEditorXML(text) : text; }

// The entry held for a control's node.
tcEntry* EntryOf(const tcHeldNode& entry) { return static_cast<tcEntry*>(entry.Get()); }

// The number the last control made was given.
uint64_t& tNumberOfLastControl() {
  static uint64_t last = 0;
  return last;
}

}  // namespace

// The control's edit of its node with its text as it stands, for the queue.
EditEvent tQueuedEditOf(const ZVXMLEditor& c) {
  EditEvent e;
  e.m_pDoc = c.m_pDoc;
  e.m_pNode = c.GetEditNode();
  e.m_pEntry = EntryOf(c.m_Entry);
  e.m_sText = EditorXML(c.GetWholeText(), c.m_bPlainText);
  e.m_bPaneField = c.m_bPaneField;
  e.m_nFirstChild = c.m_nFirstChild;
  e.m_nSource = c.m_nNumber;
  return e;
}

// Holds addresses only to compare them, so IsAlive can be asked about a control that has already
// been deleted. The constructor adds the control and the destructor removes it.
std::set<const ZVXMLEditor*>& ZVXMLEditor::Alive() {
  static std::set<const ZVXMLEditor*> alive;
  return alive;
}

ZVXMLEditor::ZVXMLEditor(wxWindow* parent, wxWindowID id, tcDocument* doc, bool paneField, bool readOnly,
                         bool useColours, const tGUID& fontItem, const wxPoint& pos, const wxSize& size, long style)
    : wxStyledTextCtrl(parent, id, pos, size, style),
      m_pDoc(doc),
      m_nNumber(++tNumberOfLastControl()),
      m_bPaneField(paneField),
      m_bReadOnly(readOnly),
      m_Styling(*this, m_Notes, m_pDoc, useColours),
      m_WrapMarks(*this, FromDIP(kPageInset)) {
  tcDebugInfo scope("XE");
  Alive().insert(this);
  SetOverlayOwnerWindow(this);
  SetSelBackground(true, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
  tGUID item = fontItem;
  if (item == tGUID() && tTextFieldOptions().defaultFontItem) item = tTextFieldOptions().defaultFontItem();
  StyleSetFont(wxSTC_STYLE_DEFAULT, tMakeInterfaceFont(item));
  m_pTimer = new wxTimer(this);
  Bind(wxEVT_TIMER, &ZVXMLEditor::OnTextModifiedTimer, this, m_pTimer->GetId());
  SetText(wxEmptyString);
  SetMouseDwellTime(1000);
  SetLexer(wxSTC_LEX_CONTAINER);
  CmdKeyClear('U', wxSTC_KEYMOD_CTRL);
  SetModEventMask(wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT);
  if (m_bPaneField) {
    SetWrapMode(wxSTC_WRAP_NONE);
    SetUseHorizontalScrollBar(false);
    wxAcceleratorEntry entry(wxACCEL_NORMAL, WXK_F12, XMLEditorId(ID_XMLEDITOR_OVERLAY));
    SetAcceleratorTable(wxAcceleratorTable(1, &entry));
  } else {
    // At a space only, never where the style changes: a word's letters
    // may stand in two styles (CXMLEditorStyling::StyleRuns). A start tag
    // with its hidden ID breaks at the ID's space, before its ">".
    SetWrapMode(wxSTC_WRAP_WHITESPACE);
  }
  SetMarginWidth(0, 0);
  SetMarginWidth(1, 0);
  // A pane field's text stands off its border as a text field's does
  // beside it (the toolkit's entry keeps about 10 px).
  // The page's text stands off the window's edges too.
  const int inset = FromDIP(m_bPaneField ? kPaneFieldInset : kPageInset);
  SetMarginLeft(inset);
  SetMarginRight(inset);
  // The page's terms of every script stand on their lines' baselines.
  if (!m_bPaneField) m_Styling.DrawOtherScriptsInTheirFonts();
  m_Styling.Apply(!m_sHeldBy.empty(), m_bReadOnly && m_bPaneField);
  if (m_bPaneField) {
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      e.Skip();
      CentreTheLine(*this);
    });
    CentreTheLine(*this);
  } else {
    RoomForOtherScripts(*this);
    // Each wrapped line's mark, drawn over what the control painted, a
    // gap off the line's last glyph.
    m_WrapMarks.Init();
    Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
      wxStyledTextCtrl::OnPaint(e);
      wxPaintDC dc(this);
      m_WrapMarks.Draw(dc);
    });
    Bind(wxEVT_STC_ZOOM, [this](wxStyledTextEvent& e) {
      e.Skip();
      m_WrapMarks.Init();
    });
  }
  // The problems of typed text and the read-only note: a boxed note under
  // the line, in a style of its own; the place of a problem underlined.
  m_Notes.Init();
  m_Unapplied.Init();
  wxStyledTextCtrl::SetReadOnly(m_bReadOnly);

  Bind(wxEVT_KEY_DOWN, &ZVXMLEditor::OnKeyDown, this);
  Bind(wxEVT_CHAR, &ZVXMLEditor::OnChar, this);
  Bind(wxEVT_STC_MODIFIED, &ZVXMLEditor::OnTextModified, this);
  Bind(wxEVT_STC_STYLENEEDED, &ZVXMLEditor::OnStyleNeeded, this);
  Bind(wxEVT_MENU, &ZVXMLEditor::OnOverlayKey, this, XMLEditorId(ID_XMLEDITOR_OVERLAY));
  Bind(wxEVT_SET_FOCUS, &ZVXMLEditor::OnSetFocus, this);
  Bind(wxEVT_KILL_FOCUS, &ZVXMLEditor::OnKillFocus, this);
  Bind(wxEVT_STC_CLIPBOARD_COPY, &ZVXMLEditor::OnCopyToClipboard, this);
  m_Tips.Init();
  m_Typing.Init();
}

void ZVXMLEditor::OnKeyDown(wxKeyEvent& event) { m_Typing.OnKeyDown(event); }

void ZVXMLEditor::OnChar(wxKeyEvent& event) { m_Typing.OnChar(event); }

void ZVXMLEditor::TypeAheadKeys(const std::vector<tsTypedKey>& keys) { m_Typing.TypeAhead(keys); }

ZVXMLEditor::~ZVXMLEditor() {
  tcDebugContext scope("~XE");
  Alive().erase(this);
  if (m_bInTimer) {
    static bool shown = false;
    if (!shown) {
      shown = true;
      kwLogVisibleWarning(L"%ls", loc::Tr("XML_EDITOR_DELETED_IN_TIMER").c_str());
      kwLogVisibleWarning(L"%ls", loc::Tr("XML_EDITOR_DELETED_IN_TIMER_HINT").c_str());
    }
    tSoftAssert(false, "ZVXMLEditor", __LINE__, "!m_bInTimer");
  }
  if (m_pTimer) m_pTimer->Stop();
  delete m_pTimer;
  m_pTimer = nullptr;
  m_Tips.Close();
  tCloseOverlay(this);
  m_pDoc = reinterpret_cast<tcDocument*>(kDangling);
}

void ZVXMLEditor::ApplyHeldBy(const std::wstring& holder) {
  // The text stays settable (the control loads its node itself); the gate
  // refuses every edit meanwhile.
  m_Styling.Apply(!m_sHeldBy.empty(), m_bReadOnly && m_bPaneField);
  if (holder.empty())
    UnsetToolTip();
  else
    SetToolTip(wxString(tHeldByFieldTip(holder)));
  Refresh();
}



std::wstring ZVXMLEditor::GetWholeText() const { return GetText().ToStdWstring(); }

void ZVXMLEditor::SetPlainText(bool plain) {
  if (plain == m_bPlainWanted) return;
  m_bPlainWanted = plain;
  m_bPlainText = plain;
  // The node's text in the new form; typed text not yet applied stays.
  if (GetEditNode() && !HoldsPendingText()) DisplayNode();
}

bool ZVXMLEditor::HoldsPendingText() const {
  const tcNode* node = GetEditNode();
  return node && (m_Unapplied.Holds() || IsTimerRunning() || tEditQueue().Holds(node));
}

void ZVXMLEditor::HandOverPendingEdit() {
  if (!m_bActive || !GetEditNode() || !IsTimerRunning()) return;
  // Another node loaded, or the control about to go, before the timer ran
  // out (a rebuild of the pane after a click elsewhere): what was typed
  // goes to its own node through the queue, which carries it out at its
  // next tick or before a save.
  m_pTimer->Stop();
  if (CheckTypedText()) tEditQueue().AddEditEvent(tQueuedEditOf(*this), 0);
}

bool ZVXMLEditor::DropPendingTextOverChange(teChangedElsewhere change) {
  tcNode* node = GetEditNode();
  if (!HoldsPendingText()) return false;
  const std::wstring typed = GetWholeText();
  if (m_pTimer) m_pTimer->Stop();
  tEditQueue().Drop(node);
  if (m_Unapplied.Holds()) {
    m_Unapplied.Drop();
    ShowReadOnlyReason();
  }
  m_nCaretFromEnd = GetLength() - GetCurrentPos();
  DisplayNode();
  EmptyUndoBuffer();
  // Told once the change that took the node is done, never by a box in
  // the middle of it.
  const char* key = change == teChangedElsewhere::Inserted   ? "XML_EDIT_NOT_APPLIED_NODE_INSERTED"
                    : change == teChangedElsewhere::Modified ? "XML_EDIT_NOT_APPLIED_NODE_CHANGED"
                                                             : "XML_EDIT_NOT_APPLIED_NODE_GONE";
  const std::wstring warning = tTypedTextNotAppliedWarning({typed}, key);
  wxTheApp->CallAfter([warning] { tcLostWorkWarnings(nullptr).Warn(warning); });
  return true;
}

bool ZVXMLEditor::IsTimerRunning() const { return m_pTimer && m_pTimer->IsRunning(); }

int ZVXMLEditor::GetTimerInterval() const { return m_pTimer ? m_pTimer->GetInterval() : 0; }

void ZVXMLEditor::SetInsertionPointEnd() {
  // The length is in UTF-8 bytes, the same unit as selection positions, so no conversion is
  // needed.
  const int end = GetLength();
  SetSelection(end, end);
  EnsureCaretVisible();
}

// Deliberately outside a LoadingScope: the change has to pass through OnTextModified, as typing
// does, to be checked by the gate and reported.
void ZVXMLEditor::SetOverlayValue(const wxString& text) { SetText(text); }

void ZVXMLEditor::SetEditNode(tcNode* node, int firstChild) {
  tcDebugInfo scope("XES");
  const tcNode* shown = GetEditNode();
  // Another node, or none (the window's selection let go of the entry
  // before deleting it): what was typed goes to its own node first.
  if (node ? (node != shown || firstChild != m_nFirstChild) : shown != nullptr) HandOverPendingEdit();
  // The same node shown again while what was typed into it still waits
  // (the pane rebuilt after a click elsewhere): the typed text stays; the
  // edit, once carried out, shows the node as it is then.
  if (node && node == shown && firstChild == m_nFirstChild && !m_Unapplied.Holds() && HoldsPendingText()) return;
  if (m_Unapplied.Holds()) {
    // The same node shown again (a change made elsewhere) keeps what the
    // user is fixing.
    if (node && node == shown && firstChild == m_nFirstChild) return;
    // Another node, or none, that the program moved to without asking
    // (MayLeave): the page keeps the text with the node it was typed for,
    // while that node is there, so that the user can fix it (or discard it
    // when he next leaves the node); he is told once, after the move. A
    // pane field, whose row now stands for another node, lets it go and
    // tells him what was typed.
    const std::wstring problem = m_Unapplied.Problem().message;
    if (!m_bPaneField && shown) {
      if (!m_bKeptUnappliedTold) {
        m_bKeptUnappliedTold = true;
        const std::wstring warning = loc::TrFill("XML_EDITOR_UNAPPLIED_KEPT", {problem});
        wxTheApp->CallAfter([warning] { tcLostWorkWarnings(nullptr).Warn(warning); });
      }
      return;
    }
    const std::wstring warning = loc::TrFill("XML_EDITOR_UNAPPLIED_LET_GO", {problem, GetWholeText()});
    wxTheApp->CallAfter([warning] { tcLostWorkWarnings(nullptr).Warn(warning); });
    m_Unapplied.Drop();
    ShowReadOnlyReason();
  }
  m_nCaretFromEnd = -1;
  if (node) {
    // A control whose node went takes edits again once given one (the
    // user reselected the node, as he was told).
    m_bActive = true;
    SetTextWithoutNodeHook(nullptr, nullptr, nullptr, 0);
    if (node == shown) m_nCaretFromEnd = GetLength() - GetCurrentPos();
    m_Node.Set(node);
    m_Entry.Set(tGetNodeEntry(node));
    m_nFirstChild = firstChild;
  } else {
    m_Node.Clear();
    m_Entry.Clear();
    m_nFirstChild = -1;
  }
  const bool keptCaret = m_nCaretFromEnd >= 0;
  if (m_bLoading) {
    LoadingScope loading(m_bLoading);
    SetShownText(wxEmptyString);
  }
  DisplayNode();
  if (m_bPaneField && !keptCaret) {
    SetSelection(0, 0);
    EnsureCaretVisible();
  }
  // Another node starts a fresh history (after its text is in: undoing
  // the load itself would empty the field and with it the node).
  if (!keptCaret) EmptyUndoBuffer();
}

void ZVXMLEditor::DisplayNode() {
  tcDebugInfo scope("XED");
  LoadingScope loading(m_bLoading);
  std::vector<tsStyleRun> runs;
  std::wstring text;
  // Content holding a field the user may not see is not shown at all.
  tcNode* node = GetEditNode();
  const bool hidden = node && m_bActive && tEditorHidesContent(node, m_nFirstChild, m_pDoc);
  if (hidden != m_bHidesContent) {
    m_bHidesContent = hidden;
    wxStyledTextCtrl::SetReadOnly(m_bReadOnly || m_bHidesContent);
    if (m_bPaneField) {
      if (hidden)
        SetToolTip(wxString(tEditorHiddenFieldsText()));
      else
        UnsetToolTip();
    }
  }
  // A read-only field of a translation memory or an XLIFF file reads as
  // the file has it (a field of text only: as the user reads that text);
  // no ID is hidden in it, none typed back.
  m_bFileText = node && m_bActive && !hidden && m_bPaneField && m_bReadOnly &&
                tInterchangeFieldText(m_pDoc, node, m_nFirstChild, text);
  if (node && m_bActive && !hidden && !m_bFileText) {
    ++m_nTextsMade;
    text = tGenerateEditorXML(node, m_nFirstChild, m_Styling.ForText(), g_DebugSwitches.bShowIDs, runs,
                              m_bPaneField, m_bReadOnly);
  }
  // A field of text only whose text holds the line mark or a carriage
  // return as a character shows its markup: as text, either would read back
  // as a line break.
  m_bPlainText = m_bPlainWanted && (m_bFileText || !tHoldsLineCharacterReference(text));
  if (m_bPlainText) text = m_bFileText ? tInterchangePlainFieldText(text) : tPlainFieldShownText(text);
  if (text != GetWholeText()) {
    SetShownText(wxString(text));
    // The node's text now, not the page's: the history before it is of a
    // text the node no longer has (changed elsewhere, refused, another
    // form), and an undo into it would apply that text over the node.
    EmptyUndoBuffer();
  }
  if (hidden) ShowReadOnlyReason();
  if (runs.size() > 1 || m_Styling.DrawsOtherScripts()) m_Styling.StyleRuns(runs);
  if (m_nCaretFromEnd >= 0) {
    const int at = std::max(0, GetLength() - m_nCaretFromEnd);
    SetSelection(at, at);
    EnsureCaretVisible();
    m_nCaretFromEnd = -1;
  }
}

void ZVXMLEditor::ReportEdit(int delay, int interval, const wchar_t* logFormat) {
  if (tcNode* node = GetEditNode()) {
    // An edit already waiting for the node was an earlier state of this
    // text (a replaced text passes through empty): it never goes to the
    // node on its own once the text does not parse, or is the node's again.
    const bool parses = CheckTypedText();
    std::vector<tsStyleRun> runs;
    const bool same = parses && EditorXML(GetWholeText(), m_bPlainText) ==
                                    tGenerateEditorXML(node, m_nFirstChild, nullptr, g_DebugSwitches.bShowIDs, runs,
                                                       m_bPaneField);
    if (!parses || same) {
      if (tApp()->Switches().bUseNewEditController)
        tEditQueue().Drop(node);
      else
        m_pTimer->Stop();
      return;
    }
  }
  if (tApp()->Switches().bUseNewEditController) {
    const EditEvent e = tQueuedEditOf(*this);
    if (g_DebugSwitches.bShowDebugInfo && logFormat) kwLog(logFormat, e.m_sText.c_str());
    tEditQueue().AddEditEvent(e, delay);
  } else {
    m_pTimer->StartOnce(interval);
  }
}

// Gives wide-string indexes with from <= to; equal values mean that nothing is selected and both
// are the caret.
void ZVXMLEditor::GetSelectionIndexes(int& from, int& to) const {
  const std::wstring text = GetWholeText();
  from = tUTF8ByteToIndex(text, GetSelectionStart());
  to = tUTF8ByteToIndex(text, GetSelectionEnd());
  if (from > to) std::swap(from, to);
}

void ZVXMLEditor::ReplaceRange(int from, int to, const std::wstring& insert, int caret) {
  std::wstring text = GetWholeText();
  from = std::max(0, std::min(from, static_cast<int>(text.size())));
  to = std::max(from, std::min(to, static_cast<int>(text.size())));
  text.replace(static_cast<size_t>(from), static_cast<size_t>(to - from), insert);
  {
    // Setting the whole text passes through an empty one: only the result
    // is reported (the caller asked the document before).
    LoadingScope replacing(m_bLoading);
    SetShownText(wxString(text));
  }
  const int at = tIndexToUTF8Byte(text, caret);
  SetSelection(at, at);
  EnsureCaretVisible();
  if (CDlgOverlay* overlay = tFindOverlay())
    if (overlay->GetAttached() == static_cast<COverlayableControl*>(this)) overlay->SetTextValue(text.c_str(), false);
  if (GetEditNode())
    ReportEdit(kEditDelayText, kEditIntervalText, L"ReplaceRange:CallAddEditEvent:%ls");
  else
    m_NewBox.TextChanged(GetWholeText());
}







void ZVXMLEditor::OnTextModified(wxStyledTextEvent& event) {
  tcDebugInfo scope("XETextMod");
  if (!m_bActive) return;
  event.Skip();
  const int type = event.GetModificationType();
  if (m_bLoading || !(type & (wxSTC_MOD_INSERTTEXT | wxSTC_MOD_DELETETEXT))) return;
  if (LetGoneNodeGo()) return;
  CDlgOverlay* overlay = tFindOverlay();
  if (overlay && overlay->GetAttached() == static_cast<COverlayableControl*>(this))
    overlay->SetTextValue(GetWholeText().c_str(), false);
  if (GetEditNode()) {
    if (!MayEdit()) {
      if (!IsAlive(this)) {
        tcLog::Log(L"WARNING:XMLEditControl deleted from inside its own requestmodify in ZVXMLEditor::OnTextModified");
        return;
      }
      // A paste, drop or undo the document refused: show the node's text again.
      const wxWeakRef<ZVXMLEditor> self(this);
      CallAfter([self] {
        if (self && IsAlive(self.get())) self->DisplayNode();
      });
      return;
    }
    ReportEdit(kEditDelayText, kEditIntervalText, L"OnTextModified:CallAddEditEvent:%ls");
    return;
  }
  m_NewBox.TextChanged(GetWholeText());
}

void ZVXMLEditor::OnTextModifiedTimer(wxTimerEvent&) { Reparse(); }

void ZVXMLEditor::Reparse() {
  tcDebugInfo scope("XETextModTimer");
  if (!m_bActive || LetGoneNodeGo()) return;
  // Text that does not parse stays in the control, not in the node.
  if (GetEditNode() && !CheckTypedText()) return;
  // A node deleted while its edit runs (by a handler of the change, or by
  // another user's change read meanwhile) is told to the user once the
  // handler is done, never by a box while it runs; the log has it at once.
  tcLostWorkWarnings lost(nullptr);
  const tcLostWorkWarnings::tcHold hold(lost);
  // The parse and its notices are this control's edit: another control
  // that follows them shows them once it is done.
  const tcEditController::tcEditScope edit(tEditQueue(), m_nNumber);
  m_bInTimer = true;
  tcWindowPaintFreezer freeze(this);
  tcNode* node = GetEditNode();
  if (node) {
    tcDebugContext c0("TMT-0");
    if (tcEntry* entry = EntryOf(m_Entry)) {
      {
        tcDebugContext c1("TMT-1");
        entry->SetChanged(true, true);
      }
      {
        tcDebugContext c2("TMT-2");
        Evt_EntryChanged.Trigger(this, entry);
      }
      tcDebugContext c3("TMT-3");
      tNodeModified(m_pDoc, node, true, true);
    }
  }
  if (!IsAlive(this)) return;
  const std::wstring text = tUserTextToMarkup(EditorXML(GetWholeText(), m_bPlainText));
  tcNodeSet alive;
  if (node) {
    alive.AddNode(node);
    tcDebugContext parse("TMT-Parse");
    if (tEditQueue().ParseEditText(node, m_pDoc, text, m_nFirstChild, "pInDoc==m_pDoc", m_nNumber) == 1) {
      m_bInTimer = false;
      return;
    }
    if (!IsAlive(this)) return;
    if (tSoftAssert(reinterpret_cast<intptr_t>(m_pDoc) != kDangling, "ZVXMLEditor", __LINE__,
                    "(intptr_t)m_pDoc!=ZVXML_MAGIC_DANGLING_CHECK"))
      return;
    if (alive.NodeNotInSet(node)) {
      m_bActive = false;
      m_Node.Clear();
      lost.Warn(NodeGoneWarning());
    }
  }
  m_nCaretFromEnd = GetLength() - GetCurrentPos();
  {
    tcDebugContext display("TMT-Display");
    DisplayNode();
  }
  if (node && alive.NodeInSet(node)) {
    Evt_NodeModified.Trigger(node, node);
    tcNode* first = alive.NodeInSet(node) ? node->GetFirstChild() : nullptr;
    if (first && first->IsClass(NODE_TEXTNODE)) Evt_NodeModified.Trigger(first, first);
    tcEntry* entry = EntryOf(m_Entry);
    if (entry && alive.NodeInSet(node) && entry->FindDescendant(node))
      tService<tiEditingWindows>().EntryRowChanged(entry);
    if (alive.NodeInSet(node)) tService<tiEditingWindows>().SoftHighlight(node, true);
  }
  if (!IsAlive(this)) return;
  if (node && m_bActive && alive.NodeNotInSet(node)) {
    m_bActive = false;
    m_Node.Clear();
    lost.Warn(NodeGoneWarning());
  }
  m_bInTimer = false;
}

bool ZVXMLEditor::LetGoneNodeGo() {
  if (!m_Node.Went()) return false;
  // The node left its document while the control showed it (deleted in
  // another window or by a script, cut): what was typed for it goes
  // nowhere, and the user is told.
  m_bActive = false;
  // Told once: by the queue, with the text it dropped, or here.
  const bool told = tEditQueue().TakeGoneNode(m_Node.Document(), m_Node.ID());
  m_Node.Clear();
  m_Entry.Clear();
  if (!told) tcLostWorkWarnings(nullptr).Warn(NodeGoneWarning());
  return true;
}

bool ZVXMLEditor::CheckTypedText() {
  const bool held = m_Unapplied.Holds();
  if (m_Unapplied.Take(tCheckEditorXML(GetEditNode(), m_pDoc, EditorXML(GetWholeText(), m_bPlainText), m_nFirstChild))) {
    m_bKeptUnappliedTold = false;
    if (held) ShowReadOnlyReason();
    return true;
  }
  // Typed text lost the styling of the node's text: the IDs are hidden
  // again.
  if (!g_DebugSwitches.bShowIDs) m_Styling.StyleRuns(tEditorIDRuns(GetWholeText(), kXMLStyleDefault));
  return false;
}

bool ZVXMLEditor::MayLeave() {
  if (!m_Unapplied.Holds()) return true;
  if (!m_Unapplied.AskToLeave()) return false;
  m_bKeptUnappliedTold = false;
  ShowReadOnlyReason();
  if (GetEditNode()) {
    DisplayNode();
    EmptyUndoBuffer();
  }
  return true;
}

void ZVXMLEditor::SetReadOnlyText(bool readOnly, const std::wstring& reason) {
  m_sReadOnlyReason = readOnly ? reason : std::wstring();
  if (readOnly == m_bReadOnly) {
    ShowReadOnlyReason();
    return;
  }
  // Typed text still waiting when the text turns read only (the right to
  // edit entries taken meanwhile) is not applied: the node is shown as it
  // is, and the user is told once, after, with what was typed.
  std::wstring typed;
  if (readOnly && HoldsPendingText()) {
    typed = GetWholeText();
    if (m_pTimer) m_pTimer->Stop();
    tEditQueue().Drop(GetEditNode());
    if (m_Unapplied.Drop()) m_bKeptUnappliedTold = false;
  }
  m_bReadOnly = readOnly;
  wxStyledTextCtrl::SetReadOnly(readOnly || m_bHidesContent);
  m_Styling.Apply(!m_sHeldBy.empty(), m_bReadOnly && m_bPaneField);
  DisplayNode();
  ShowReadOnlyReason();
  if (!typed.empty()) {
    const std::wstring warning = tTypedTextNotAppliedWarning({typed}, "XML_EDIT_NOT_APPLIED_READ_ONLY");
    wxTheApp->CallAfter([warning] { tcLostWorkWarnings(nullptr).Warn(warning); });
  }
}

void ZVXMLEditor::ShowReadOnlyReason() {
  if (m_Unapplied.Holds() || m_bPaneField) return;
  const std::wstring reason = m_bHidesContent ? tEditorHiddenFieldsText() : m_sReadOnlyReason;
  if ((m_bReadOnly || m_bHidesContent) && !reason.empty() && (GetLength() > 0 || m_bHidesContent))
    m_Notes.Show(0, reason);
  else
    m_Notes.Clear();
}

void ZVXMLEditor::SetShownText(const wxString& text) {
  const bool readOnly = GetReadOnly();
  if (readOnly) wxStyledTextCtrl::SetReadOnly(false);
  SetText(text);
  if (readOnly) wxStyledTextCtrl::SetReadOnly(true);
  if (m_bReadOnly || m_bHidesContent) ShowReadOnlyReason();
}

bool ZVXMLEditor::MayEdit() { return !m_bHidesContent && AttemptEdit(); }

void ZVXMLEditor::FlushPendingTimers() {
  // Works on a copy, because a re-parse can create or destroy controls and so change the set
  // during the loop. Each pointer is checked with IsAlive before it is used.
  const std::set<const ZVXMLEditor*> controls = Alive();
  for (const ZVXMLEditor* c : controls) {
    if (!IsAlive(c) || !c->IsTimerRunning()) continue;
    ZVXMLEditor* control = const_cast<ZVXMLEditor*>(c);
    // Stopped first so that the timer does not fire later and re-parse the same edit again.
    control->m_pTimer->Stop();
    control->Reparse();
  }
}

void tFlushPendingEdits() {
  ZVXMLEditor::FlushPendingTimers();
  tFlushEditEvents();
}

bool tTypedEditsWait() {
  if (tEditQueue().GetNumEvents() > 0) return true;
  for (const ZVXMLEditor* c : ZVXMLEditor::Alive())
    if (c->IsTimerRunning()) return true;
  return false;
}

bool tMayLeaveUnappliedText(const tcDocument* doc) {
  // A control on its way out (its window closed, its row rebuilt) has
  // nothing to ask.
  auto going = [](const wxWindow* w) {
    for (; w; w = w->GetParent())
      if (w->IsBeingDeleted() || (wxTheApp && wxTheApp->IsScheduledForDestruction(const_cast<wxWindow*>(w))))
        return true;
    return false;
  };
  std::vector<ZVXMLEditor*> holding;
  for (const ZVXMLEditor* c : ZVXMLEditor::Alive())
    if (c->m_pDoc == doc && c->HoldsUnappliedText() && !going(c)) holding.push_back(const_cast<ZVXMLEditor*>(c));
  for (ZVXMLEditor* c : holding)
    if (ZVXMLEditor::IsAlive(c) && !c->MayLeave()) return false;
  return true;
}

void ZVXMLEditor::OnCopyToClipboard(wxStyledTextEvent& event) {
  tcDebugInfo scope("ZVXMLEditor::OnCopyToClipboardEvt");
  if (!m_bFileText) event.SetString(wxString(tStripNodeIDs(event.GetString().ToStdWstring())));
}

void ZVXMLEditor::OnSetFocus(wxFocusEvent& event) {
  tcDebugInfo scope("XEF");
  if (!m_bActive) {
    event.Skip();
    return;
  }
  if (tcNode* node = GetEditNode()) tService<tiEditingWindows>().SoftHighlight(node, false);
  if (m_bPaneField && wxGetKeyState(WXK_TAB)) {
    SelectAll();
    EnsureCaretVisible();
  }
  event.Skip();
  if (CDlgOverlay* overlay = tFindOverlay()) {
    if (overlay->GetAttached() != static_cast<COverlayableControl*>(this)) overlay->SetF1(this, this);
    overlay->SetTextValue(GetWholeText().c_str(), true);
  }
}

void ZVXMLEditor::OnKillFocus(wxFocusEvent& event) {
  tcDebugInfo scope("XELF");
  const int caret = GetCurrentPos();
  SetSelection(caret, caret);
  event.Skip();
  // The user left the field for another control of its window: what was
  // typed goes to the node now, not at the end of the pause (once the
  // focus has gone where it goes). A dialog over the window (the entry's
  // check-out asked while typing) or the focus back here is no leaving.
  const tcNode* node = GetEditNode();
  if (node && (IsTimerRunning() || tEditQueue().Holds(node))) {
    // By then the control may be gone, and its node with it (deleted in
    // another window or by a script, cut): the control is held by a weak
    // reference, its node by its ID, never by an address another control
    // or node may have come to. A node gone takes the waiting text with
    // it, whichever holds it (the timer or the queue): the user is told.
    const wxWeakRef<ZVXMLEditor> self(this);
    CallAfter([self] {
      ZVXMLEditor* editor = self.get();
      if (!editor || !editor->m_bActive) return;
      const wxWindow* now = wxWindow::FindFocus();
      if (now == editor || (now && wxGetTopLevelParent(const_cast<wxWindow*>(now)) != wxGetTopLevelParent(editor)))
        return;
      if (editor->LetGoneNodeGo()) return;
      const tcNode* edited = editor->GetEditNode();
      if (editor->IsTimerRunning()) {
        editor->m_pTimer->Stop();
        editor->Reparse();
      } else if (edited && tEditQueue().Holds(edited)) {
        tFlushEditEvents();
      }
    });
  }
}

// Works as a switch: it closes an overlay shown for this control, and in other cases shows one and
// attaches it here.
void ZVXMLEditor::OnOverlayKey(wxCommandEvent&) {
  tcDebugInfo scope("XEO");
  if (!m_bActive) return;
  CDlgOverlay* overlay = tFindOverlay();
  if (overlay && overlay->GetAttached() == static_cast<COverlayableControl*>(this) && overlay->IsShown()) {
    overlay->Destroy();
    return;
  }
  overlay = tOverlay();
  overlay->Show();
  overlay->SetF1(this, this);
  overlay->SetFocus();
  overlay->SetTextValue(GetWholeText().c_str(), true);
}

void tSendFormattingKey(int controlCode) {
  wxWindow* focus = wxWindow::FindFocus();
  if (!focus) return;
  wxKeyEvent e(wxEVT_CHAR);
  e.m_keyCode = controlCode;
  e.m_uniChar = static_cast<wxChar>(controlCode);
  // OnChar tries codes below 32 as markup only while Ctrl is down, so the made-up event has to
  // claim that it is.
  e.m_controlDown = true;
  e.SetEventObject(focus);
  focus->GetEventHandler()->ProcessEvent(e);
}

const CControlIds& XMLEditorControlIds() {
  // The block is set up on first use and shared by all the controls. New commands go before
  // ID_XMLEDITOR_COUNT in the enum, so that the block grows with them.
  static const CControlIds ids(ID_XMLEDITOR_COUNT);
  return ids;
}
