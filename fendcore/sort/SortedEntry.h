#pragma once
// Entries in sort order: the order of a section's entries, lists of entries
// and the rows of an entry list. The headword comparison itself is the
// section's (model/Headwords.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcDocument;
class tcEntry;
class tcLanguage;
class tcNode;
class tcAttribute;

// Orders entries of a section: headword by the section's comparison, then
// homonym number.
class tcLemmaCmp {
 public:
  explicit tcLemmaCmp(const tcLanguage* section = nullptr) : m_pSection(section) {}
  int Cmp(const tcEntry* a, const tcEntry* b) const;
  bool operator()(const tcEntry* a, const tcEntry* b) const { return Cmp(a, b) < 0; }
  const tcLanguage* GetSection() const { return m_pSection; }

 private:
  const tcLanguage* m_pSection;
};

// A list of entries, kept in order when entries are added with a comparison
// (equal entries keep the order they came in).
class tcSortedEntryList {
 public:
  void AddEntry(tcEntry* e, const tcLemmaCmp* cmp = nullptr);
  size_t size() const { return m_aEntries.size(); }
  bool empty() const { return m_aEntries.empty(); }
  tcEntry* operator[](size_t i) const { return m_aEntries[i]; }
  const std::vector<tcEntry*>& GetEntries() const { return m_aEntries; }
  void Clear() { m_aEntries.clear(); }

 private:
  std::vector<tcEntry*> m_aEntries;
};

// One row of an entry list: an entry (none for rows of TMX, XLIFF and
// generic XML documents), an optional node and attribute that hold the
// value, and the value text. A row whose value lies on its node and
// attribute keeps no copy of it: the node is read when the value is asked
// for.
class tcSortedEntry {
 public:
  tcSortedEntry();
  explicit tcSortedEntry(tcEntry* entry);
  tcSortedEntry(tcEntry* entry, const std::wstring& value);
  virtual ~tcSortedEntry();
  // The row's value text: the value node's attribute (display form) when
  // set, else the text the row was made with, else the entry's headword.
  // False when the row has none of them.
  virtual bool GetVal(std::wstring& value);
  // The value as the row holds it (what scripts read as szCachedVal): the
  // value node's attribute (display form) when set, else the text the row
  // was made with, else empty.
  std::wstring HeldValue() const;
  // Texts the row offers text commands for, with their languages.
  virtual void GetTextCommandStrings(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages);
  void SetValAttr(tcNode* node, tcAttribute* attr);
  // The same, with the node's ID already known.
  void SetValAttr(tcNode* node, uint32_t nodeID, tcAttribute* attr);

  tcEntry* GetEntry() const { return m_pEntry; }
  tcNode* GetValNode() const { return pValNode; }
  tcAttribute* GetValAttr() const { return pValAttr; }
  // The row's node: its value node when it has one, else its entry.
  tcNode* GetNode() const;

  tcEntry* m_pEntry = nullptr;
  std::wstring szCachedVal;
  bool m_bHasVal = false;
  // Made in a block of many rows, whose owner ends it with the block's
  // other rows: never deleted by itself.
  bool m_bInBlock = false;
  uint32_t idValNode = 0;
  uint32_t idValAttr = 0;
  tcNode* pValNode = nullptr;
  tcAttribute* pValAttr = nullptr;
};

// Rows of generic XML, TMX and XLIFF documents (no entry).
class tcExperimentalXML : public tcSortedEntry {
 public:
  explicit tcExperimentalXML(tcNode* node);
  // The node's own text, or its element name when it has none.
  bool GetVal(std::wstring& value) override;
};
class tcExperimentalTMX : public tcSortedEntry {
 public:
  // tu: a "tu" node; the value is the "seg" of its first "tuv".
  tcExperimentalTMX(tcDocument* doc, tcNode* tu);
  // The text of every "seg", with the "xml:lang" (or "lang") of its "tuv".
  void GetTextCommandStrings(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) override;
  tcNode* m_pTU;
};
class tcExperimentalXLIFFFile : public tcSortedEntry {
 public:
  explicit tcExperimentalXLIFFFile(tcNode* file);
  // The file's "original" attribute, or its element name.
  bool GetVal(std::wstring& value) override;
};
// A node's value of an attribute by name, else the element type's default
// (an interchange file's DOCTYPE may fix language codes there); empty for
// no node.
std::wstring tValueOrDefault(const tcNode* n, const wchar_t* name);

// A segment's text (a TMX "seg", an XLIFF "source" or "target"): the text
// of its text and CDATA nodes and of those inside its inline elements (XLIFF's
// "g", "mrk" and "pc", TMX's "hi", and the codes' own texts), in document
// order; a text or CDATA node gives its own text. An XLIFF 2 code that holds
// no text (an empty "ph", "sc" or "ec", and each end of a "pc") gives its
// stand-in: its "disp" ("dispStart", "dispEnd"), else its "equiv", else the
// unit's original data its "dataRef" names, else a marker naming it
// ("[ph 1]", "[pc 2]" ... "[/pc 2]"). Empty for no node.
std::wstring tSegmentText(const tcNode* n);
// One run of a segment as a translator reads it: its words (the model's
// markup), or the stand-in of one of its codes.
struct tsSegmentRun {
  std::wstring text;    // the run as a line of text reads it ("[ph 2]" for a code)
  std::wstring marker;  // a code's: what its marker says ("ph 2", "{date}"); empty for words
  // A run of words: the text nodes it joins, each by where its text
  // begins in text (a match found in a node is marked there); none for a code.
  struct tsSource {
    const tcNode* node;
    size_t at;
  };
  std::vector<tsSource> sources;
  bool IsCode() const { return !marker.empty(); }
};
// The segment as a translator reads it (the preview's page, the entry
// list's line, the multi-document search's results): its text as
// tSegmentText gives it, but each TMX or XLIFF 1.2 code holding another
// tool's native code ("bpt", "ept", "it", "ut", a "ph" with content) and
// each of XLIFF 1.2's empty codes ("x", "bx", "ex") a marker naming it and
// its number ("[bpt 1]", "[x 2]") that holds the text of the code's
// subflows ("[bpt 1: a url]") instead of that code. Words and codes come
// as runs of their own (empty for no node); the text joins them.
std::vector<tsSegmentRun> tSegmentReadingRuns(const tcNode* n);
std::wstring tSegmentReadingText(const tcNode* n);
// When n is a code holding another tool's native code, appends the marker
// tSegmentReadingText shows for it ("[bpt 1]", "[bpt 1: a url]") and
// answers true; false (nothing appended) for any other node.
bool tAppendNativeCodeMarker(const tcNode* n, std::wstring& out);
// The runs' text joined; their words only (what a search of the text the
// user reads looks in, what a term made of the segment holds), a code's
// place keeping no blank at their ends and no doubled blank.
std::wstring tSegmentRunsText(const std::vector<tsSegmentRun>& runs);
std::wstring tSegmentRunsWords(const std::vector<tsSegmentRun>& runs);
// The marker of an inline code of a segment that the page shows in its
// place (a native code, an XLIFF 1.2 empty code, an XLIFF 2 code without
// text); false for any other node. A "pc" has one at each end (false for
// any other node).
bool tSegmentCodeMarker(const tcNode* n, tsSegmentRun& run);
// Whether n is such a code: what it holds (the tool's code, its subflows)
// is read only through its marker, never as words.
bool tIsSegmentCode(const tcNode* n);
bool tSegmentPairedCodeEnds(const tcNode* n, tsSegmentRun& start, tsSegmentRun& end);
// A code in a termbase's field: TBX's "bpt" or "ept" (v2 and v3), which
// holds another tool's code. Its marker names it and its number ("bpt 1",
// read "[bpt 1]"), as a segment's code has (tSegmentCodeMarker); false for
// any other node (a TBX "ph" holds text, read as it stands).
bool tTBXCodeMarker(const tcNode* n, tsSegmentRun& run);
// The element's name without its namespace prefix ("xlf:bpt" is a "bpt").
std::wstring tLocalElementName(const tcNode* n);
// The segment of a TMX or XLIFF unit that holds node: the nearest of node
// and its ancestors that is a TMX "seg", "note" or "prop", an XLIFF
// "source", "target" or "note", or a segment of a source or target
// (XLIFF 1.2's mrk mtype="seg"); null when none is (a unit's own
// attribute, a file's header).
tcNode* tSegmentHolding(tcNode* node);

// The source or target language of an XLIFF node (a "source" or "target",
// a "file"): its own "xml:lang", else the file's (or the enclosing file's)
// "source-language" or "target-language" (XLIFF 1.2), else the document
// element's "srcLang" or "trgLang" (XLIFF 2), each its default where the node has none.
// Empty when none is given.
std::wstring tXLIFFLanguage(const tcNode* text, bool target);

class tcExperimentalXLIFF : public tcSortedEntry {
 public:
  // unit: the parent of a "source" node (an XLIFF 1.2 "trans-unit", an
  // XLIFF 2 "segment"); the value node is that "source".
  explicit tcExperimentalXLIFF(tcNode* unit);
  bool GetVal(std::wstring& value) override;
  // The source and target texts, with the unit's languages when known.
  void GetTextCommandStrings(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) override;
  tcNode* m_pUnit;
};

// Whether the row's value is one the user at work may not see
// (model/FieldRights.h): its field's, or, for a row of no field (which
// stands for its entry by its headword), its entry's headword (also a
// termbase concept's kept as a term he may not see). Whoever
// shows or hands out the value reads it as none then.
bool tSortedEntryValueHidden(const tcSortedEntry* row);

// Inserts the row at its sorted place in rows (after equal rows) and returns
// that index. Values of integer attributes (not user-name kinds) compare as
// numbers, others by the section's headword comparison; plain rows with equal
// headwords by homonym number.
int FindEntryInsertPosition(const tcLanguage* section, std::vector<tcSortedEntry*>& rows, tcSortedEntry* row,
                            const tcAttribute* attr);
