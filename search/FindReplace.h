#pragma once
// The find-and-replace engine behind the find dialog: its options and
// texts, the compiled search context, the scope of an entry (section
// filters, node filters, style-set masks), the matches of an entry in the
// four search modes, the Find next walk over the document, and Replace and
// Replace all. The dialog owns one engine and shows what it decides; the
// engine runs and is tested without a display. GUI thread only.
//
// The current matches of the last Find next go to tFindHighlights() (the
// entry preview paints them); the engine is that list's only writer.
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/Reporters.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/search/OperandCompare.h"
#include "fendcore/search/Search.h"

class tcAttribute;
class tcElement;
struct tsConceptHeadword;
class tcDocument;
class tcEntry;
class tcNodeSet;
class tcFilter;
class tcFilterSearchSection;
class tcNode;
class tcRegEx;
class wxWindow;

// The search modes of the dialog's mode choice.
enum {
  FINDMODE_FIELDS = 0,     // the core field search
  FINDMODE_XML = 1,        // a regular expression over the entry's XML
  FINDMODE_FORMATTED = 2,  // the entry as formatted plain text
  FINDMODE_COMPARE = 3     // the compare configuration's query
};

// The most recent find texts kept.
constexpr size_t kFindRecentTexts = 20;

// One line pair of a bulk replace.
struct tsBulkPair {
  std::wstring sFind;
  std::wstring sReplace;
};

// A whole-word regular expression: "\b" in front unless the text starts
// with it, and behind unless its last two characters are "\b".
std::wstring tAddWordBoundaries(const std::wstring& pattern);
// Line i of find pairs with line i of replace (or the empty text); pairs
// whose find line is empty are dropped.
std::vector<tsBulkPair> tMakeBulkPairs(const std::wstring& find, const std::wstring& replace);
// Moves text to the front of the recent list (an equal text, compared
// case-sensitively, goes first) and keeps at most kFindRecentTexts.
void tAddRecentFindText(std::vector<std::wstring>& recent, const std::wstring& text);

// The highlight styles of the find dialog's matches.
tcStyle tFindCurrentMatchStyle();   // text 3C331C on FF9473, dotted FFFF00 underline
tcStyle tFindFurtherMatchStyle();   // a dotted 70B020 frame
extern const wchar_t* const kFindReplacedColour;  // background of a replaced match
extern const wchar_t* const kFindNextColour;      // background of the next target

class tcFindReplace {
 public:
  explicit tcFindReplace(tcDocument* doc);
  ~tcFindReplace();
  tcFindReplace(const tcFindReplace&) = delete;
  tcFindReplace& operator=(const tcFindReplace&) = delete;

  tcDocument* GetDocument() const { return m_pDoc; }

  // Options (the dialog mirrors them in its check boxes and settings).
  bool bWholeWord = false;
  bool bCaseSensitive = true;
  bool bRegEx = false;
  bool bUseFilters = false;
  int nFilterMode = 0;  // 2: restrict to the nodes that pass the filter
  bool bUseMasks = false;
  bool bUpdateTimestamps = true;
  bool bUpdateModifiedBy = true;
  int nSearchMode = FINDMODE_FIELDS;
  bool bBulk = false;
  // Whether the document may be changed here (the dialog's replace mode).
  bool bReplaceMode = true;

  // Texts: the find field as typed, the text the running search uses, the
  // replacement, the recent find texts (most recent first).
  std::wstring sLiveFind;
  std::wstring sFind;
  std::wstring sReplace;
  std::vector<std::wstring> aRecent;

  // Position and the current match.
  int nSection = -1;
  int nEntry = -1;
  tcEntry* pMatchEntry = nullptr;
  tcNode* pMatchNode = nullptr;
  uint32_t nMatchNodeID = 0;  // the match's node's ID when it was found (0: not known)
  tcAttribute* pMatchAttr = nullptr;
  int nMatchPos = -1;
  int nMatchLen = -1;
  bool bReplaced = false;

  // The compiled search and the bulk pairs.
  tsSearchContext ctx;
  const std::vector<tsBulkPair>& GetBulkPairs() const { return m_Bulk; }
  tcRegEx* GetRegEx() const { return m_pRegEx.get(); }
  // Nodes an entry may match in under node restriction (filled per entry).
  std::set<tcNode*> aAllowed;

  // The compare mode's configuration; set bCompareChanged after an edit.
  tcOperandCompare compare;
  bool bCompareChanged = true;

  // Fills the context's field restriction (excluded attributes, the
  // search-all-text flag, the searched text elements); unset: everything.
  std::function<void(tsSearchContext&)> fillFields;
  // Called by the searches right before the document is loaded (the
  // dialog makes sure every section has its window).
  std::function<void()> beforeLoad;

  // Empties the highlights and clears the match; the next Find next
  // starts at the first entry of the first section.
  void ResetMatch();
  // The match without the position (a mode change).
  void ClearMatch();
  // Whether the match's entry is still in the document and its node still
  // in that entry (the node it was found as), asked without reading either
  // where it went.
  bool MatchStillThere() const;
  void AddRecentText(const std::wstring& text);

  // Compiles the context from the options and sFind. False when the
  // regular expression does not compile: its error was shown and the
  // search runs literally.
  bool InitSearchContext();
  // The model text that a typed find or replacement text stands for in the
  // field search: "%" and line breaks in the model's markup, as the user
  // text converts (fendcore/base/UserText.h); a regular expression (of a
  // compiled context) as typed.
  std::wstring FieldText(const std::wstring& typed) const;
  bool UsesNodeRestriction() const;
  // Whether the entry is in scope; under node restriction the allowed
  // nodes are left in aAllowed (the caller empties it after the entry).
  bool DoFilterOrMaskCheck(tcFilter* filter, tcEntry* entry);
  void KeepAllowedResults(std::vector<tsSearchResult>& results) const;
  // In the allowed-node set, or a text whose element is.
  bool IsAllowed(const tcNode* node) const;
  bool GetEntryMatches(tcEntry* entry, std::vector<tsSearchResult>& results);
  // Loads the entry; whether it has a match, bulk pairs included.
  bool EntryHasMatch(tcEntry* entry);

  // Find next. True when a match was found: nSection is its section and
  // pFoundEntry its entry; tFindHighlights() holds the matches in modes 0
  // and 3. In the field search with bulk pairs each find line is searched
  // as its own text (its own pattern in regular-expression mode), the hits
  // of all lines in document order.
  bool DoFind();
  tcEntry* pFoundEntry = nullptr;

  // Every entry of the document with a match, in document order, per
  // section index (Tag all, Untag all); with bulk pairs an entry where any
  // line finds something. False when loading was refused.
  bool CollectMatchingEntries(std::vector<std::pair<int, tcEntry*>>& out);
  // After InitSearchContext: the find-and-replace dialog's searches (Find
  // next, Tag all, List all matching) find only what Replace may replace,
  // passing over the fields and code texts Replace leaves (a format's fixed
  // values, a field the user may not edit). The find dialog finds them.
  void LeaveOutWhatReplaceLeaves();
  // After InitSearchContext and LeaveOutWhatReplaceLeaves, as for Tag all: a
  // new filter of the entries the mode finds the find text in (keep), or of
  // those it does not, as Filter + and Filter - apply it to a section: the
  // field search's (in the replace mode passing over what Replace leaves,
  // as Find next and Tag all do), with bulk pairs any line's on its own,
  // the XML mode's in the entry's markup, the formatted mode's in its
  // formatted text.
  std::unique_ptr<tcFilter> NewFilterOfMatches(bool keep) const;

  // Replacing.
  static bool IsReplaceableAttribute(const tcAttribute* attribute);
  // A replaceable field of the node that the user at work may see and edit
  // (the field rights of the attributes pane), and whose value the format of
  // the file the document was read from leaves free: never an xml: attribute,
  // an attribute of a TMX or XLIFF document, one an XML file's DTD declares
  // with a list of values, nor a TBX element's id, link or data category.
  bool MayReplaceIn(const tcNode* node, const tcAttribute* attribute) const;
  // The same for the field of an element type.
  bool MayReplaceInField(const tcElement* element, const tcAttribute* attribute) const;
  static std::wstring GetAttributeText(const tcNode* node, const tcAttribute* attribute);
  // One pair: the whole text (all) or the first occurrence from the match
  // position. True when something was replaced.
  bool ReplaceText(std::wstring& text, bool all);
  // The same with the bulk pairs applied in order when there are any.
  bool ReplaceInText(std::wstring& text, bool all);
  // ReplaceText with one bulk pair's texts and pattern.
  bool ReplaceWithPair(std::wstring& text, size_t pair, bool all);
  // Whether a replacement text (the one, or a bulk pair's) holds markup.
  bool ReplacementHoldsMarkup() const;
  // Every occurrence in a text node's text replaced, as node XML: the
  // replacement's markup as typed, the text's own characters ("<", "&" of
  // a file's escaped text) escaped, so that parsing it gives them back as
  // characters. False when the find text meets those characters themselves.
  bool ReplaceAsNodeXML(const std::wstring& text, std::wstring& xml);

  enum teReplace {
    REPLACE_FIND,         // nothing to replace: the caller runs Find next
    REPLACE_UNSUPPORTED,  // not in this search mode (warned)
    REPLACE_RESET,        // the match was lost or refused; reset
    REPLACE_NONE,         // nothing replaced
    REPLACE_DONE
  };
  // Replace: the current match, leaving the highlight on the replacement.
  int Replace(wxWindow* parent);

  // Replace all. The counts of the last run.
  struct tsReplaceAllResult {
    int nCollected = 0;
    int nSkipped = 0;
    int nChanged = 0;
    int nSaves = 0;
    // Values left because the replacement is no item of their field's list.
    int nNotInList = 0;
    bool bCancelled = false;
    bool bDeclined = false;
    // A save made as the run went (a storage with a bounded number of
    // entries in memory) failed or stored only part: the run stopped there,
    // the user told what it left (tSaveAsTheRunGoes).
    bool bStoppedBySave = false;
  };
  tsReplaceAllResult ReplaceAll(wxWindow* parent);

  // Replaces in the node's subtree; changed is set when anything changed.
  void DoReplaceAll(tcEntry* entry, tcNode* node, bool& changed);
  // Replaces in the XML text of an entry. 1 changed, 0 nothing to do, -1
  // refused (the new text does not parse cleanly).
  int DoReplaceAllXMLSearch(tcEntry* entry, tcNode* node);

  // Sender of the engine's own Evt_EntryChanged triggers (the dialog).
  void* pSender = nullptr;

 private:
  // ReplaceAll's steps (and Find next's in the replace mode): the
  // attributes no replace may touch. Then Replace all's: the entries
  // with a match (the filters' and the masks' say), the questions (the
  // count; saving as it goes when saveEvery is below it), one entry's
  // replace, and what was done told.
  void ExcludeUnreplaceableAttributes();
  std::vector<tcEntry*> CollectReplaceEntries();
  bool ConfirmReplaceAll(size_t entries, int saveEvery, wxWindow* parent);
  void ReplaceAllInEntry(tcEntry* entry, const tcNodeSet& held, wxWindow* parent, tsReplaceAllResult& result);
  void ReportReplaceAll(const tsReplaceAllResult& result, int count, wxWindow* parent);
  void ResetBulkConfig();
  tcRegEx* CompilePattern(const std::wstring& pattern);
  // Every bulk pair's hits in the entry (node restriction applied), each
  // with the index of its pair, in document order.
  bool GetBulkMatches(tcEntry* entry, std::vector<tsSearchResult>& results, std::vector<int>& pairs);
  void AddHighlights(const std::vector<tsSearchResult>& results);
  void ChangedEntry(tcEntry* entry);
  // After an entry's Replace all: a headword the replacement changed, or a
  // concept's first term it changed where the headword was kept as that
  // term (tSyncConceptHeadword), moves the entry to its place and renumbers
  // its homonyms; replacedHeadwordTold says a replaced headword was
  // handled already.
  void HeadwordFollows(tcEntry* entry, const tsConceptHeadword& before, bool replacedHeadwordTold);

  tcDocument* m_pDoc = nullptr;
  std::unique_ptr<tcRegEx> m_pRegEx;
  std::vector<tsBulkPair> m_Bulk;
  std::vector<std::unique_ptr<tcRegEx>> m_BulkRegEx;
  // What a find or replace could not do as asked, told to the user (once
  // for a Replace all or a search's setup, a warning given again told once).
  tcLostWorkWarnings m_NotDone{nullptr};
  // The entry a Replace all works on kept a text whose replacement's
  // markup was refused (MarkupRefusal): it counts as skipped.
  bool m_bMarkupRefused = false;
  // The values of list fields the entry's Replace all left, their
  // replacement being no item of the field's list.
  int m_nNotInList = 0;
  // The pattern and replacement of the pair being applied.
  tcRegEx* m_pActiveRegEx = nullptr;
  // The bulk pair whose find line made the current match (-1: none); a
  // Replace replaces that match with that pair's replacement.
  int m_nMatchPair = -1;
};
