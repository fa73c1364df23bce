#pragma once
// The XML editor control: one node of the document as raw XML (every
// element carries its hidden ID attribute), coloured by element, with
// entity tips, the F12 overlay, markup and shortcut keys and
// replace-as-you-type. What the user types goes to the node through the
// edit queue, or, with the queue switched off, through the control's own
// one-shot re-parse timer. It serves as the document window's "XML editor
// (F7)" page and, in pane-field mode, as a text field of the attribute pane.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <wx/stc/stc.h>

#include "common/ui/TextCtrl.h"
#include "editing/XMLText.h"
#include "editing/EditQueue.h"
#include "editing/HeldNode.h"
#include "editing/ui/XMLEditorNewBox.h"
#include "editing/ui/XMLEditorNotes.h"
#include "editing/ui/XMLEditorStyling.h"
#include "editing/ui/XMLEditorTips.h"
#include "editing/ui/XMLEditorTyping.h"
#include "editing/ui/XMLEditorUnapplied.h"
#include "editing/ui/XMLEditorWrapMarks.h"
#include "fendcore/base/Guid.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcEntry;
class tcNode;
class wxTimer;
class wxTimerEvent;
class ZVXMLEditor;

// Offsets into the block of control ids of the XML editor's own commands (see
// XMLEditorControlIds()).
enum {
  ID_XMLEDITOR_OVERLAY,
  ID_XMLEDITOR_COUNT
};
const CControlIds& XMLEditorControlIds();
inline int XMLEditorId(int offset) { return XMLEditorControlIds().Id(offset); }

class ZVXMLEditor : public wxStyledTextCtrl, public COverlayableControl {
 public:
  ZVXMLEditor(wxWindow* parent, wxWindowID id, tcDocument* doc, bool paneField, bool readOnly, bool useColours,
              const tGUID& fontItem, const wxPoint& pos, const wxSize& size, long style);
  ~ZVXMLEditor() override;

  // Loads the node (null: none) showing its children from firstChild on.
  void SetEditNode(tcNode* node, int firstChild);
  bool GetFieldMode() const { return m_bReadOnly; }
  // The hook told what is typed while the control has no node
  // (CXMLEditorNewBox).
  void SetTextWithoutNodeHook(tPROC_XMLEDITOR_TEXT_WITHOUT_NODE fn, void* data, void* param, int n) {
    m_NewBox.Set(fn, data, param, n);
  }

  // The node shown: null once it left its document (another window's
  // delete, an undo, a script), whatever came to lie where it was.
  tcNode* GetEditNode() const { return m_Node.Get(); }
  int GetFirstChild() const { return m_nFirstChild; }
  bool IsActive() const { return m_bActive; }
  bool IsPaneField() const { return m_bPaneField; }
  bool IsTimerRunning() const;
  int GetTimerInterval() const;
  const tsXMLElementStyles& GetElementStyles() const { return m_Styling.Styles(); }
  // The control's whole text as a wide string.
  std::wstring GetWholeText() const;

  // Typed text that does not parse is never applied to the node: the
  // control keeps it, shows what is wrong under its line and marks the
  // place, and the node stays as it was. What the control holds then:
  bool HoldsUnappliedText() const { return m_Unapplied.Holds(); }
  const tsEditorParseCheck& GetUnappliedProblem() const { return m_Unapplied.Problem(); }
  // Asked before the node is left (another entry or node selected): with
  // unapplied text the user chooses to fix it (false: the caller stays,
  // the caret goes to the problem) or to discard it (true: the node's text
  // is shown again). True at once without unapplied text.
  bool MayLeave();
  // A field that holds only text (the attribute pane's text fields): "&",
  // "<" and ">" typed are text, shown and applied as such
  // (tPlainFieldEditorXML); other controls edit markup. A text holding
  // the line mark or a carriage return as a character is shown as markup
  // all the same (tHoldsLineCharacterReference).
  void SetPlainText(bool plain);
  // Typed text the node does not have yet: an edit waiting on the timer or
  // in the queue, or text that was not applied.
  bool HoldsPendingText() const;
  // Hands an edit still waiting on this control's timer to the edit
  // queue, with its node and text (before the control loads another node
  // or goes).
  void HandOverPendingEdit();
  // The node shown changed elsewhere (another window, a script, a client
  // of the document server) under typed text that still waits: a node the
  // text holds went (applied, the text would make it again, or write into
  // a node out of the document), or one was put in that the text lacks
  // (applied, it would take that out again), or a value in it was changed
  // (applied, it would write the old value back). What waits
  // (HoldsPendingText) is dropped, the control shows its node as it is now,
  // and the user is told once, after the change, with what was typed. False
  // when nothing waited.
  enum class teChangedElsewhere { Removed, Inserted, Modified };
  bool DropPendingTextOverChange(teChangedElsewhere change);
  // Whether the parse running is of this control's own text (on its timer
  // or from the edit queue): the changes it makes are its own.
  bool ParsingOwnText() const { return tEditQueue().ParsingTextOf(m_nNumber); }
  // Whether the change being made now is this control's own edit (its
  // parse, or the node shown again and told after it, on its timer or from
  // the edit queue), which it follows itself.
  // Whether an edit is being carried out that is not this control's own
  // (another window's page, a field of the pane, no control's): the
  // changes it makes are made elsewhere.
  bool EditElsewhereRuns() const { return tEditQueue().CarryingOutEditElsewhere(m_nNumber); }
  // How often the control made its text from its node (a large entry's
  // text is costly to make).
  uint64_t TextsMade() const { return m_nTextsMade; }
  bool MakingOwnEdit() const { return m_bInTimer || ParsingOwnText() || tEditQueue().CarryingOutEditOf(m_nNumber); }
  // Read-only text: it takes no caret edits and shows the node as the user
  // reads it; reason (may be empty) is shown once under the first line.
  // Typed text still waiting is not applied then (the user is told, with
  // what was typed).
  void SetReadOnlyText(bool readOnly, const std::wstring& reason);
  bool IsReadOnlyText() const { return m_bReadOnly; }
  // The node's content holds a field the user at work may not see
  // (tEditorHidesContent): the control shows none of it, says why and
  // takes no edits.
  bool HidesContent() const { return m_bHidesContent; }

  void SetInsertionPointEnd() override;
  void SetOverlayValue(const wxString& text) override;
  // A pane field shows its text on one line, line breaks as the line mark.
  bool ShowsUserText() const override { return m_bPaneField; }
  void TypeAheadKeys(const std::vector<tsTypedKey>& keys) override;

  // Re-parses now instead of at the end of the pending timer, in every
  // control that has one running (before a save or a close).
  static void FlushPendingTimers();
  static bool IsAlive(const ZVXMLEditor* control) { return Alive().count(control) != 0; }

  // The handlers, public so that tests can drive them.
  void OnKeyDown(wxKeyEvent& event);
  void OnChar(wxKeyEvent& event);
  void OnTextModified(wxStyledTextEvent& event);
  void OnTextModifiedTimer(wxTimerEvent& event);
  void OnOverlayKey(wxCommandEvent& event);
  // The control's own context menu: Cut, Paste and Delete over a selection
  // (CXMLEditorTyping carries them out).
  enum { kPopupCut = 12, kPopupPaste = 14, kPopupDelete = 15 };

 private:
  friend bool tMayLeaveUnappliedText(const tcDocument* doc);
  friend bool tTypedEditsWait();
  friend EditEvent tQueuedEditOf(const ZVXMLEditor& c);
  // The typing part edits the text through the control's own steps
  // (ReplaceRange, ReportEdit, MayEdit).
  friend class CXMLEditorTyping;
  static std::set<const ZVXMLEditor*>& Alive();
  void DisplayNode();
  void ReportEdit(int delay, int interval, const wchar_t* logFormat);
  // Replaces [from, to) (code points) by text and puts the caret at caret.
  void ReplaceRange(int from, int to, const std::wstring& text, int caret);
  void GetSelectionIndexes(int& from, int& to) const;
  void Reparse();
  // Checks the text before it goes to the node; false (and the problem
  // shown) when it does not parse.
  bool CheckTypedText();
  // The node shown went from its document: the control lets it go, takes
  // no more edits and tells the user (true); false while it has its node or
  // never had one.
  bool LetGoneNodeGo();
  // The note under the first line of read-only text (none when empty).
  void ShowReadOnlyReason();
  // SetText that also works on read-only text.
  void SetShownText(const wxString& text);
  void OnCopyToClipboard(wxStyledTextEvent& event);
  void OnSetFocus(wxFocusEvent& event);
  void OnKillFocus(wxFocusEvent& event);
  void OnStyleNeeded(wxStyledTextEvent&) {}
  // The edit gate (AttemptEdit), refused while the content is hidden.
  bool MayEdit();
  void ApplyHeldBy(const std::wstring& holder) override;

  tcDocument* m_pDoc = nullptr;
  // A number no other control of the run has: the edits queued from this
  // control are told by it.
  const uint64_t m_nNumber;
  // Text that does not parse, kept over another node the page was given
  // (SetEditNode), has been told.
  bool m_bKeptUnappliedTold = false;
  uint64_t m_nTextsMade = 0;
  // The node and its entry, held by their IDs across events.
  tcHeldNode m_Node;
  tcHeldNode m_Entry;
  int m_nFirstChild = -1;
  bool m_bActive = true;
  bool m_bPaneField = false;
  bool m_bReadOnly = false;
  bool m_bHidesContent = false;
  bool m_bPlainWanted = false;  // set so (SetPlainText)
  bool m_bPlainText = false;    // and shown so (not where the text holds a line character)
  bool m_bFileText = false;  // the text is the file's (tInterchangeFieldText): no IDs to strip
  int m_nCaretFromEnd = -1;
  wxTimer* m_pTimer = nullptr;
  bool m_bInTimer = false;
  // True while the control replaces its own text from its node.
  bool m_bLoading = false;
  std::wstring m_sReadOnlyReason;
  CXMLEditorNotes m_Notes{*this};
  CXMLEditorStyling m_Styling;
  CXMLEditorTips m_Tips{*this, m_pDoc, m_bActive};
  CXMLEditorTyping m_Typing{*this};
  CXMLEditorUnapplied m_Unapplied{*this, m_Notes, m_bPaneField};
  CXMLEditorNewBox m_NewBox{*this};
  // The page's own marks of its wrapped lines (a pane field wraps none).
  CXMLEditorWrapMarks m_WrapMarks;
};

// Bold (2), italics (9) and underline (21): the control character with Ctrl
// held, sent to the window that has the keyboard focus; text fields and XML
// fields turn it into the document's markup. Nothing without a focus.
void tSendFormattingKey(int controlCode);

// Carries out every edit still waiting: the controls' pending re-parses,
// then the edit queue (the main window runs it before every save and
// close).
void tFlushPendingEdits();

// Asked before a save or a close of doc: each XML editor of the document
// that holds typed text that was not applied asks whether to fix it
// (MayLeave); false when the user chose to fix it, the text kept and the
// caret at its problem.
bool tMayLeaveUnappliedText(const tcDocument* doc);
// Whether a typed edit waits: a control's timer runs, or the edit queue
// holds one.
bool tTypedEditsWait();
