#pragma once
// The one queue of pending edits made in XML editor controls. A control
// hands over its whole text with the node it belongs to; the main window's
// edit-queue timer counts the delays down and carries out at most one edit
// per tick. A new edit for a node already queued replaces the queued one in
// place, so a burst of typing becomes one parse. Edits of nodes deleted from
// their document are dropped, never applied, and the user is told once, with
// what was typed (by the queue, or by the control that still shows the node
// when it tells first); a save or a close first carries out everything still
// queued.
#include <cstdint>
#include <functional>
#include <utility>
#include <string>
#include <vector>

#include "fendcore/app/Service.h"
#include "fendcore/model/NodeSet.h"

class tcDocument;
class tcEntry;
class tcNode;

// One queued edit: a copy of the control's text and the node it belongs to.
struct EditEvent {
  tcDocument* m_pDoc = nullptr;
  tcNode* m_pNode = nullptr;  // may be null: such an edit changes nothing
  uint32_t m_nNodeID = 0;     // the node's ID when queued (set by the queue)
  tcEntry* m_pEntry = nullptr;
  std::wstring m_sText;
  bool m_bPaneField = false;  // line breaks become "%n"
  int m_nFirstChild = 0;
  int m_nDelay = 0;  // remaining delay in milliseconds
  // The number of the control the text was typed in (a number no other
  // control of the run has, as the control may be gone by the edit's turn
  // and another made where it was); 0 for an edit of no control.
  uint64_t m_nSource = 0;
};

// Delays (queue, milliseconds) and one-shot timer intervals of the edits a
// control reports.
enum {
  kEditDelayText = 100,
  kEditIntervalText = 300,
  kEditDelayDelete = 20,
  kEditIntervalDelete = 50,
  kEditDelayCut = 20,
  kEditIntervalCut = 1,
  kEditDelayReplace = 60,
  kEditIntervalReplace = 300
};

// The edit queue: every XML edit control fills it and the main window's
// timer empties it; one object a run, made and installed by the composition
// root (app/main, tInstallProgramState); tests install their own with
// tcScopedService.
class tcEditController : public tiService {
 public:
  static constexpr const char* kServiceName = "edit_queue";
  const char* ImplementationName() const override { return "program"; }

 public:
  tcEditController();
  ~tcEditController();
  tcEditController(const tcEditController&) = delete;
  tcEditController& operator=(const tcEditController&) = delete;

  void AddEditEvent(const EditEvent& event, int delay);
  // Counts the delays down by the elapsed time, front to back, and carries
  // out the first edit whose delay went below zero. At most one per call;
  // nothing while a parse runs.
  void ProcessQueue(int elapsedMs);
  // Carries out every queued edit now, in queue order.
  void Flush();
  // Discards every queued edit.
  void Clear();
  // Discards the queued edit of the node, if any (its control's text went
  // back to the node's, or does not parse).
  void Drop(const tcNode* node);
  // Carries out one edit.
  void DoEdit(const EditEvent& event);
  // The parse of a control's text into its node, shared by the queue and
  // the control's own timer: checks that the node belongs to the document (a
  // visible warning and a soft assertion otherwise), parses from firstChild
  // on and reports whether the node survived. Result: 0 parsed, 1 refused
  // (node outside the document), 2 the node was deleted by the parse. No
  // queued edit starts while it runs. source: the number of the control
  // whose text it is (ParsingTextOf), 0 for none.
  int ParseEditText(tcNode* node, tcDocument* doc, const std::wstring& text, int firstChild, const char* docExpr,
                    uint64_t source = 0);
  // The node whose text is being parsed, or null; at most one at a time.
  tcNode* GetNodeBeingParsed() const { return m_pNodeBeingParsed; }
  void SetNodeBeingParsed(tcNode* node) { m_pNodeBeingParsed = node; }
  // Whether the parse running is of the text typed in source: the changes
  // it makes are that control's own, where another control showing the
  // same node follows them as it follows any change made elsewhere.
  bool ParsingTextOf(uint64_t source) const { return source && m_pNodeBeingParsed && m_nParseSource == source; }
  // Whether the edit being carried out (its parse and the notices after it)
  // is of the text typed in source.
  bool CarryingOutEditOf(uint64_t source) const { return source && m_nEditDepth > 0 && m_nEditSource == source; }
  // Whether the edit being carried out is not the text of source: another
  // control's (another window's page, a field of the pane), or no control's.
  bool CarryingOutEditElsewhere(uint64_t source) const { return m_nEditDepth > 0 && m_nEditSource != source; }
  // The edit of a control's text being carried out, from the queue or on
  // the control's own timer: its parse and the notices after it, for the
  // scope's length. Edits carried out inside it nest.
  class tcEditScope {
   public:
    tcEditScope(tcEditController& queue, uint64_t source);
    ~tcEditScope();
    tcEditScope(const tcEditScope&) = delete;
    tcEditScope& operator=(const tcEditScope&) = delete;

   private:
    tcEditController& m_Queue;
    const uint64_t m_nOuterSource;
  };
  // Runs step once the edit being carried out is done (the outermost
  // one, its notices told), at once when none is: a control that follows
  // the changes an edit elsewhere makes shows them once, not once for each
  // node its parse takes out or puts in.
  void AfterEdit(std::function<void()> step);

  // Whether an edit of the node waits in the queue.
  bool Holds(const tcNode* node) const;
  // A control whose node (the document's node of that ID) went, about to
  // tell the user: true when the queue already told him of the edit it
  // dropped for it (the control then says nothing more); otherwise the
  // queue drops what it holds for it without telling, since the control
  // does.
  bool TakeGoneNode(const tcDocument* doc, uint32_t id);
  const std::vector<EditEvent>& GetEvents() const { return m_Events; }
  size_t GetNumEvents() const { return m_Events.size(); }

 private:
  void DropDeadEvents();
  std::vector<EditEvent> m_Events;
  // Every queued node and entry; forgets the ones deleted from their
  // document or freed (with their document too).
  tcNodeSet m_Alive;
  bool m_bRunning = false;
  tcNode* m_pNodeBeingParsed = nullptr;
  uint64_t m_nParseSource = 0;
  uint64_t m_nEditSource = 0;
  int m_nEditDepth = 0;
  std::vector<std::function<void()>> m_AfterEdit;
  // The nodes (document, ID) of the dropped edits the user was told of,
  // until the control that showed one asks (TakeGoneNode) or Clear.
  std::vector<std::pair<const tcDocument*, uint32_t>> m_ToldGone;
};

inline tcEditController& tEditQueue() { return tService<tcEditController>(); }

// The warning that typed text was not applied because what it changes was
// deleted before its turn (in another window, by a script, by another user
// of the termbase): what was typed, each text whole, so that the user can
// type it again.
// key: the catalogue's sentence, %ls the texts (by default the one of a
// deletion).
std::wstring tTypedTextNotAppliedWarning(const std::vector<std::wstring>& texts,
                                         const char* key = "XML_EDIT_NOT_APPLIED_NODE_GONE");

// The edit-queue timer's call: ProcessQueue with the elapsed milliseconds.
void tProcessEditEvents(int elapsedMs);
// Carries out every queued edit (before a save or a close).
void tFlushEditEvents();
// Discards every queued edit.
void tClearEditEvents();
