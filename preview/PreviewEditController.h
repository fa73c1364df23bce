#pragma once
// The edit-in-preview bridge: joins an editable preview page to the
// document. Outgoing, it puts style classes and focus marks into the page
// and installs the observer scripts; incoming, the page reports typing,
// deletions, activations, pastes and Enter to host functions, and the
// bridge writes each change into the node that the element id names.
//
// Element ids written by the page generator (decimal numbers):
//   a<entry>-<node>_<attribute>   an attribute value
//   t<entry>-<parent>_<index>     a text child of parent
//   e<entry>-<node>               an element ("X" + id carries its marks,
//                                 id + "end" is its end marker)
//   el<entry>-<node>              an element label (selection only)
//   ref<entry>-<node>             a cross-reference
//   ri...                         redrawable page pieces, ignored
//
// Everything the page or the user is asked goes through tcPreviewEditPage,
// so the bridge runs without a display.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/Privileges.h"
#include "fendcore/misc/Signal.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;
struct tsStyling;

// The kinds of element ids.
enum tePreviewIDKind {
  PREVIEWID_INVALID = 0,
  PREVIEWID_ATTRIBUTE,  // a
  PREVIEWID_TEXT,       // t
  PREVIEWID_ELEMENT,    // e
  PREVIEWID_ELEMENTEND, // e...end
  PREVIEWID_LABEL,      // el
  PREVIEWID_REFERENCE,  // ref
  PREVIEWID_REDRAW,     // ri
};

struct tsPreviewID {
  tePreviewIDKind kind = PREVIEWID_INVALID;
  uint32_t entry = 0;
  uint32_t node = 0;   // the node, or the parent of a text child
  uint32_t third = 0;  // the attribute ID, or the child index
};

// Reads an element id; PREVIEWID_INVALID for anything not of the forms
// above (numbers are plain decimals that fit 32 bits).
tsPreviewID tParsePreviewID(const std::wstring& id);

// Clipboard HTML as inline codes ("%b" bold, "%i", "%u", "%r", "%l", "%n",
// "%%"); empty when end tags are left that the codes can't express.
std::wstring tConvertClipboardHTML(const std::wstring& html);

// How many characters document text shows (inline codes count none, "%%"
// and "%n" one each).
size_t tVisibleLength(const std::wstring& text);

// Text (typed, read from the page or the clipboard) as node XML content.
std::wstring tPreviewTextAsXML(const std::wstring& text);

// What the bridge needs of the page and of the user.
class tcPreviewEditPage {
 public:
  virtual ~tcPreviewEditPage();
  // The HTML engine selection: 2 for the web view.
  virtual int GetEngine() const { return 2; }
  virtual void RunScript(const std::wstring& script, const char* name) = 0;
  // The script's value as text ("" for undefined or null).
  virtual std::wstring RunScriptResult(const std::wstring& script, const char* name) = 0;
  // Makes name callable from the page as wxWebKitHost.<name>(...).
  virtual bool RegisterHostFunction(const std::wstring& name,
                                    std::function<void(const std::vector<std::wstring>&)> fn) = 0;
  // Permission to change the entry (check-out in multi-user documents).
  virtual bool RequestModify(tcEntry* entry) = 0;
  // Tells the user why a change made in the page was not taken (a warning
  // he sees, not only the log's).
  virtual void Warn(const std::wstring& text) = 0;
  // The clipboard's HTML and plain text; false when it can't be opened.
  virtual bool ReadClipboard(std::wstring& html, std::wstring& text) = 0;
  // A popup list of items with check marks: the chosen index or -1.
  virtual int PopupList(const std::vector<std::wstring>& items, const std::vector<bool>& checks) = 0;
  // The node editor's menu for an element, at the mouse; returns when it closed.
  virtual void ElementMenu(tcEntry* entry, tcNode* node) = 0;
  // The cross-reference editor; true when it changed the references.
  virtual bool EditReferences(tcEntry* entry, tcNode* node) = 0;
  // A deferred call of the host's paste function (the page's timer).
  virtual void DeferPaste(int ms) { RunScript(L"setTimeout(function(){wxWebKitHost.OnDomPaste();}," + std::to_wstring(ms) + L");", "EditInPreviewPaste"); }
};

class tcPreviewEditController {
 public:
  tcPreviewEditController(tcDocument* doc, tcPreviewEditPage* page);
  virtual ~tcPreviewEditController();
  tcPreviewEditController(const tcPreviewEditController&) = delete;
  tcPreviewEditController& operator=(const tcPreviewEditController&) = delete;

  // An element was activated: (entry, node, attribute ID).
  tcSignal<tcEntry*, tcNode*, uint32_t> m_NodeSelected;
  // An entry that was unchanged was changed from the page.
  tcSignal<tcEntry*> m_EntryChanged;
  // A change from the page was refused: the page must show the entry again.
  tcSignal<tcEntry*> m_EditRefused;

  // The preferences the marks follow (/UserInterface HighlightSelected,
  // /Preview NoPreviewHighlights), set by the owner.
  bool m_bHighlightSelected = true;
  bool m_bNoPreviewHighlights = false;

  void Start();
  void Stop();
  bool IsStarted() const { return m_bStarted; }
  bool EditInProgress() const { return m_bEditInProgress; }

  // Marks.
  void HighlightNode(const std::wstring& id);
  void RemoveHighlightFromNode(const std::wstring& id);
  void SoftHighlightNode(const std::wstring& id);
  void SetFocusNode2(tcNode* node);
  void SetSoftFocusNode1(tcNode* node);
  const std::wstring& GetFocusID() const { return m_sFocusID; }
  const std::wstring& GetSoftFocusID() const { return m_sSoftFocusID; }

  // Id resolution.
  tcEntry* GetEntryFromID(const std::wstring& id) const;
  tcNode* GetNodeFromID(const std::wstring& id, tcEntry* entry) const;
  tcAttribute* GetAttributeFromID(const std::wstring& id, tcNode* node) const;
  // The page id of a node ("t..." for a text node, "e..." for an element).
  static std::wstring GetIDOfNode(const tcNode* node);
  // The ids a mark of the node with this id may land on: its own, then
  // those of its ancestors up to the entry (nearest first).
  std::vector<std::wstring> MarkTargets(const std::wstring& id) const;

  // Writes a value from the page into the node of id; markup is true only
  // for the styling step's own tags (plain text is escaped). False when
  // the id names nothing that takes a value.
  bool SetValFromID(const std::wstring& id, const std::wstring& value, bool block, bool markup = false);

  // Host functions.
  void OnDOMCharacterDataModified(const std::wstring& id, const std::wstring& text);
  void OnDOMNodeDeleted(const std::wstring& id);
  void OnDomElementSelected(const std::wstring& id);
  void OnDomPaste();
  void OnDomNewline(const std::wstring& id);

  // Styling buttons.
  void Bold();
  void Italic();
  void Underline();
  void StrikeThrough();
  void Superscript();
  void Subscript();
  void ApplyStylingHelper(const std::wstring& element, const std::wstring& attrName, const std::wstring& attrValue,
                          const std::wstring& code);
  void ApplyStylingToNextRange();
  void DoApplyStyling(const std::wstring& prefix, const std::wstring& suffix);
  bool RemoveStylingAroundSelection(const std::wstring& element, const std::wstring& attrName,
                                    const std::wstring& attrValue);
  const std::wstring& GetOpeningTag() const { return m_sOpeningTag; }
  const std::wstring& GetClosingTag() const { return m_sClosingTag; }
  const std::wstring& GetStylingCode() const { return m_sStylingCode; }
  size_t GetNumPendingRanges() const { return m_PendingRanges.size(); }

  // Queries.
  std::wstring GetActiveNode();
  int GetActiveCaretPosition();
  std::wstring GetSelectedText();
  std::wstring GetTextBeforeCaret(const std::wstring& id, int caret);
  std::wstring GetTextAfterCaret(const std::wstring& id, int caret);

  static std::wstring TransformHTMLTextToPlovText(const std::wstring& text) { return text; }

  // The ids passed to HighlightNode and not yet to RemoveHighlightFromNode
  // (all bridges).
  static std::set<std::wstring>& HighlightedIDs();

 private:
  std::wstring Query(const wchar_t* function, const std::wstring& body, const char* name);
  void Style(const tsStyling& styling);
  // Marks the entry changed and the document dirty, raising the
  // entry-changed signal when it was unchanged.
  void MarkEntryChanged(tcEntry* entry);
  // Whether the change may be made: the entry's check-out, and the field
  // rights of the user at work (the attributes pane's): a value of a field
  // he may not see or edit (attribute), the text of a node holding such a
  // field itself (node), a node deleted with all below it (whole). A
  // refusal of the field rights is told through the page (Warn), and the
  // page is drawn again (m_EditRefused).
  bool Allowed(tcEntry* entry, const tcNode* node = nullptr, const tcAttribute* attribute = nullptr,
               bool whole = false);
  // Tells the user that the change was refused for the field
  // ("element/attribute": his account may not edit it; with holder, who
  // holds it, tLockedFieldRefusalText) and asks for a redraw; false.
  bool RefusedForField(tcEntry* entry, const std::wstring& field, std::optional<teFieldHolder> holder);
  // A change made in the page that the document did not take (its entry,
  // node or attribute is not there: deleted meanwhile, by another user
  // too): the log has text, the user is told through the page (Warn), and
  // the page draws the id's entry again where it is still there.
  void EditLost(const std::wstring& id, const std::wstring& text);
  void ChooseListValue(const std::wstring& id, tcEntry* entry, tcNode* node, tcAttribute* attr);
  void SplitStyling(tcNode* styling, tcNode* text, const std::vector<int>& path, const std::wstring& before,
                    const std::wstring& selected, const std::wstring& after, const std::wstring& element);

  std::wstring m_sSoftFocusID;
  bool m_bEditInProgress = false;
  bool m_bStarted = false;
  tcPreviewEditPage* m_pPage;
  tcDocument* m_pDoc;
  std::wstring m_sPendingPasteID, m_sPendingPasteCaret;
  std::wstring m_sFocusID;
  std::wstring m_sPendingInsertText;
  bool m_bPendingMarkup = false;  // the pending text holds the styling tags
  std::deque<std::wstring> m_PendingRanges;
  std::wstring m_sStylingCode, m_sOpeningTag, m_sClosingTag, m_sElementName, m_sAttrName, m_sAttrValue;
};
