#pragma once
// The TBX importer: terminology in TBX (the current ISO form, root "tbx"
// with conceptEntry, langSec and termSec, in the TBX-Basic, TBX-Min and
// TBX-Core dialects; the older "martif" files, TBX-Basic and the IATE
// exports) read into a termbase. One section, one entry per concept
// (termEntry or conceptEntry), one term line per language set and term, the
// term's fields as attributes of its line; every other element becomes a
// node of an element type of its name (its qualified name when it belongs to
// another namespace, as the data categories of a dialect's element form
// do). The structure and default styles of a new termbase are made on the
// way.
//
// Loading runs one streaming parse (a large file's on a thread of its own,
// see SAXPipeline.h). Every 30,000 start tags the importer
// reports progress, lets the user cancel and stops at the configured memory
// limit; what was read up to then is kept.
//
// Merging into an open document keeps that document's data: its dictionary,
// sections, entries, element names and styles stay; the concepts are added
// to the section named by the file's language (or the first section).
// A partial load (stopped early, languages left out, a parse error, elements
// of the file that reached no node) is saved over the source file only
// after the user's Yes (tConfirmSaveOverIncompleteLoad).
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include "common/LanguageSets.h"
#include "fendcore/base/Guid.h"
#include "import/XMLImporter.h"
#include "import/XMLLayout.h"

class tcElement;
class tcEntry;
class tcHeadwordKeyThread;
class tcNode;
class tcProperties;

class tcTBXImporter : public tcXMLImporter {
 public:
  // Reads the options from the preference store; shows nothing.
  tcTBXImporter();
  ~tcTBXImporter() override;

  int LoadMerge(int& counter) override;
  int LoadDictionary(int& counter) override;
  // Writes the whole document as TBX over the data source, in the form it
  // was read (after a partial load only when the user says Yes).
  int Save(std::vector<tcEntry*>& saved) override;
  // A Cancel of progress once the file's bytes are made replaces nothing:
  // the file there keeps its bytes and the data source stays as it was.
  int SaveAs(const std::wstring& path, tcProgress* progress = nullptr) override;

  void characters(const XMLCh* chars, const XMLSize_t length) override;
  void endDocument() override;
  void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
  void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                    const xercesc::Attributes& attrs) override;

  virtual void CreateDefaultStyle(tcElement* element, tcElement* parent);
  virtual tcNode* AddElementNode(const std::wstring& name, const xercesc::Attributes& attrs, uint32_t elementID);
  virtual void CopyAttributes(tcNode* node, const xercesc::Attributes& attrs);

  // Entries and language sets loaded (skipped language sets not counted).
  uint32_t GetNumEntries() const { return m_nEntries; }
  uint32_t GetNumTerms() const { return m_nTerms; }
  // True when not everything of the file reached the document.
  bool IsPartialLoad() const { return m_bPartialLoad; }
  bool IsIncompleteLoad() const override { return m_bPartialLoad || tcXMLImporter::IsIncompleteLoad(); }

  // Start tags between two progress checks.
  static const uint32_t kProgressInterval = 30000;

 protected:
  // Save, looking at progress's Cancel before the file is replaced.
  int SaveWith(tcProgress* progress);
  // Begin and end handlers of the TBX elements.
  void martif(const xercesc::Attributes& attrs, const XMLCh* qname);
  void martifEnd();
  // The header or the back matter, kept as XML text in the property.
  void Capture(const std::wstring& qname, const xercesc::Attributes& attrs, const wchar_t* property);
  void CaptureEnd();
  void termEntry(const xercesc::Attributes& attrs, const XMLCh* qname);
  void termEntryEnd();
  void auxInfo(const xercesc::Attributes& attrs);
  void auxInfoEnd();
  void langSet(const xercesc::Attributes& attrs, const XMLCh* qname);
  void langSetEnd();
  void ntig(const xercesc::Attributes& attrs, const wchar_t* name, const XMLCh* qname);
  void ntigEnd();
  void term(const xercesc::Attributes& attrs, const XMLCh* qname);
  // Keeps order (of a start tag's attributes) on line in the hidden
  // attribute name, where it is not the order saving writes without it.
  void KeepAttributeOrder(tcNode* line, const wchar_t* name, const std::wstring& order, const std::wstring& written);
  void termEnd();
  // Markup inside a term (<hi>): its text is the term's text, the term as
  // written is kept on the term line (kTBXTermMarkupAttribute).
  void TermMarkupStart(const XMLCh* qname, const xercesc::Attributes& attrs);
  // From here on the term is kept as written too (its text so far escaped).
  void StartTermXML();
  void TermMarkupEnd(const XMLCh* qname);
  // How XML kept as the file wrote it (the header, the back matter, a
  // term's markup, a tag's other attributes) escapes characters XML 1.0
  // cannot hold: as references in a file of XML 1.1, where they are text.
  teXMLUnfit KeptUnfit() const { return FileDeclaresXML11() ? teXMLUnfit::Reference : teXMLUnfit::Drop; }

  // Structure and styles.
  void SetUpRootStructure();
  void CreateSectionLangAttribute();
  tcElement* CreateLanguageElement(const std::wstring& code);
  // The name of a language's element where a field's element has the
  // code's name: "lang-" and the code.
  static std::wstring LanguageElementName(const std::wstring& code) { return L"lang-" + code; }
  // Hides the element's attribute of that name in every style set's order.
  void HideAttributeNamed(tcElement* e, const std::wstring& name);
  void ApplyFinishingStyles();

  void ProgressCheck();
  void ResetLoadState() override;
  // A type the DTD named in a content model only: it takes text as a type
  // of the file's elements does (a code's text in a field: <bpt>{b}</bpt>).
  void TakeElementNamedOnly(tcElement* e) override;
  // True for the file's own vocabulary (no namespace or the document
  // element's).
  bool InTBXNamespace(const XMLCh* uri) const;
  // An element of the file that reaches no node (noted for the load report).
  void NoteDropped(const XMLCh* qname);
  // True for element types this import made (or any, in a new document):
  // only those get styles and structure clean-up.
  bool OwnsElement(const tcElement* e) const;
  tcElement* NewElement(const std::wstring& name, bool notify);
  tcNode* Top() const { return m_CurrentParentStack.empty() ? nullptr : m_CurrentParentStack.back(); }
  void Pop() {
    if (!m_CurrentParentStack.empty()) m_CurrentParentStack.pop_back();
  }
  tcNode* CopyNodeShallow(const tcNode* n);
  void SplitTermLine();
  // Per-event look-ups, answered from what this import met before: the
  // element type of a parser name, an element's attribute of a parser name
  // (null when it has none yet), the "Term" attribute of a term line's
  // element. The caches are dropped when the structure is renamed or
  // cleaned up.
  tcElement* ElementNamed(const XMLCh* name);
  tcAttribute* CachedAttribute(tcElement* e, const XMLCh* name);
  tcAttribute* TermAttributeOf(const tcElement* e);
  struct tsElementFacts;
  const tsElementFacts& FactsOf(const tcElement* e);
  bool IsGroupingElementType(const tcElement* e);
  // A field's type (a definition, a note, an inline element holding text):
  // its element children are inline elements of its text. Not a group, a
  // term language, the concept or its section.
  bool IsFieldType(const tcElement* e);
  void DropNameCaches();
  tcNode* AddElementNodeOf(tcElement* e, const xercesc::Attributes& attrs, uint32_t elementID);
  // CreateDefaultStyle once per element type, parent type and number of
  // attributes (doing it again sets the same values).
  void CreateDefaultStyleOnce(tcElement* element, tcElement* parent);
  // Term text goes straight into the "Term" attribute of a term line that
  // is a child of its concept; such a line is marked by its node ID.
  bool HoldsTermText(const tcNode* line) const;
  // The term lines' "Term" attributes and the headword of an entry, as the
  // end of the import makes them (joined is scratch): lines that took their
  // term text straight into the attribute have it there already; text nodes
  // (text beside the term) are joined after it.
  void FinishEntryTerms(tcEntry* entry, std::wstring& joined);
  // A concept that closed: when nothing later in the import can change its
  // term lines or headword, finishes them now and makes its headword's sort
  // key (the calling thread does this while the parse runs ahead).
  void FinishClosedEntry(tcEntry* entry);
  bool CanFinishAtClose(const tcEntry* entry);
  bool AppendTermText(const XMLCh* chars, XMLSize_t length);
  // Stores the term text collected since the last element boundary.
  void FlushTermText();

  tcNode* m_pTermEntry = nullptr;
  tcNode* m_pTermLine = nullptr;
  tcElement* m_pLanguageElement = nullptr;
  std::vector<tcNode*> m_CurrentParentStack;
  // The element open when a start tag came (startElement), while it is
  // handled, and whether the tag's handling let go of that element's tree
  // (SplitTermLine drops a group of a malformed file it could not keep).
  tcNode* m_pOpenAtStart = nullptr;
  bool m_bOpenAtStartDropped = false;
  tcNode* m_pTextTarget = nullptr;
  std::map<std::wstring, tcElement*> m_LanguageElements;
  int32_t m_nSkipLangSet = 0;
  tcElement* m_pEntryElement = nullptr;
  uint32_t m_nStartTagCounter = 0;
  std::set<std::wstring> m_LanguagesToLoad;
  bool m_bReplaceNewlines = false;
  bool m_bLoadAllLanguages = true;
  uint64_t m_nMaxMemoryUsageMB = 0;
  std::chrono::steady_clock::time_point m_LoadStart;
  uint32_t m_nEntries = 0;
  uint32_t m_nTerms = 0;
  bool m_bTermOpenedLine = false;
  bool m_bInTerm = false;
  // The text of the term being read as the parser gave it; once markup
  // appears in the term, the term's content as XML, and the open depth of
  // that markup.
  std::u16string m_sTermRaw;
  std::wstring m_sTermXML;
  bool m_bTermMarkup = false;
  bool m_bTermElements = false;  // the term holds elements (not only CDATA sections)
  int m_nTermMarkupDepth = 0;
  // xml:lang in scope: the root's and the current concept's (a language set
  // without one is in that language).
  std::wstring m_sRootLang;
  // Merged into an open termbase: the namespace declarations (with a
  // prefix) of the file's root, text and body that the termbase's own do
  // not make; each merged concept carries them, so that its prefixed
  // elements and attributes stay bound where the termbase is saved.
  std::vector<std::pair<std::wstring, std::wstring>> m_MergedNamespaces;
  void NoteMergedNamespaces(const xercesc::Attributes& attrs);
  std::wstring m_sConceptLang;
  int m_nCaptureDepth = 0;  // inside the header or back matter: kept as XML text
  // Comments and processing instructions of the header and the back matter
  // are kept in their text; those between the concepts before the next one
  // or at the body's end; those between the elements of a concept, a
  // language set, a term group or a grouping field on the element after
  // them (kXMLMarkupBeforeAttribute; before a term, on its group:
  // kTBXMarkupBeforeTermAttribute) or at the end of the element they stand
  // in (kXMLMarkupEndAttribute; a language set's on its term line). One in
  // a term's text goes into the term as written (kTBXTermMarkupAttribute);
  // one in a field's text into the field's (kXMLTextAsWrittenAttribute).
  bool KeepInnerMarkup(const std::wstring& markup) override;
  const wchar_t* FileSpellingGroup() const override;
  // The field (the outermost element of a concept's, a language set's or a
  // term group's that holds text) whose content keeps markup met in the
  // open element in: the field itself, or an inline element in it.
  tcNode* FieldHolding(tcNode* in);
  void WriteContentNode(std::wstring& out, const tcNode& n) const override;
  void WriteContentStartTag(std::wstring& out, const tcNode& n) const override;
  void WriteContentText(std::wstring& out, const std::wstring& markup) const override;
  void PlaceTextAsWritten(tcNode& holder, const std::wstring& xml) override;
  // The layout inside the concepts (tcXMLLayout): an element of the file
  // open in a concept, outermost (the concept) first: what stands for it in
  // a place (a field's or a group's element type, a language set's and
  // its terms' their language's), the element before its next child, and
  // whether the white space between its children is layout.
  struct tsLayoutFrame {
    const tcElement* self = nullptr;
    const tcElement* last = nullptr;
    bool layout = false;
  };
  std::vector<tsLayoutFrame> m_LayoutFrames;
  tcXMLLayout m_Layout;
  // The places of the concept open met without white space while no run
  // was met yet: kept so when the first run comes (a file without white
  // space in its concepts keeps no places).
  std::vector<tcXMLLayout::tsPlace> m_PlacesWithoutRun;
  // Whether the elements of the concepts are followed for their layout
  // (not after a concept without white space, until one holds some), and
  // whether white space was met while they were not (its nodes keep it).
  bool m_bFollowLayout = true;
  bool m_bLayoutRunUnfollowed = false;
  // Whether an element starting or ending now stands in a concept's layout
  // (not in the header or back matter, a term's markup or a language set
  // passed over).
  bool InConceptLayout() const;
  // The run before the element of opened (a child of parent; opened null:
  // parent's end, of what is open now): the place's, else kept on the node
  // with the comments and instructions there (m_sConceptMarkup).
  void TakeConceptRun(tcNode* parent, const tcElement* opened);
  bool m_bInBody = false;         // between the body's tags
  // The white space between the tags of the root, the text and the body,
  // outside the concepts (kTBXLayoutProperty): the run met since the last
  // tag there, and each place's run once met.
  std::wstring m_sWrapperGap;
  bool m_bWrapperGapTaken = false;  // a comment or instruction ended the run
  std::wstring m_aWrapperLayout[9];
  bool m_aWrapperLayoutMet[9] = {};
  std::wstring m_aWrapperMarkup[9];  // a place's comments and instructions with all around them
  // The runs before the comments before the first concept and between two
  // ("-" for none), where no concept without them gives the place's.
  std::wstring m_aWrapperFallback[2];
  int m_nWrapperConcepts = 0;
  bool m_bWrapperBack = false;
  std::wstring m_sRootPrefix;  // the prefix of the root's name ("" where it has none)
  void TakeWrapperGap(int place);
  // The body's end kept (kTBXBodyEndProperty) of a termbase own that a
  // file whose body ended in merged is merged into.
  static std::wstring MergedBodyEnd(const std::wstring& own, const std::wstring& merged);
  // The document's next ID, once the file is read (kTBXIDsReadBelowProperty).
  void NoteIDsRead();
  void KeepWrapperLayout();
  std::wstring m_sPendingMarkup;  // comments and instructions of the body not yet placed on a concept
  // Merged into a termbase: the file's comments and instructions between
  // its root's tags, outside its header and back matter; the load names
  // them with those before and after its root, which the termbase does
  // not take (a warning).
  std::vector<std::wstring> m_MergedOutside;
  void ReportMergedOutside();
  std::wstring m_sConceptMarkup;   // those inside a concept not yet placed
  // Whether m_sConceptMarkup has held more than white space (a comment, an
  // instruction or kXMLNoLayoutMark) in this importer's reading: until
  // then it is a run, and the tags of a file without comments do not look
  // it through.
  bool m_bConceptMarkupMore = false;
  tcNode* m_pConceptMarkupIn = nullptr;  // the node of the element they stand in
  void PlaceConceptMarkup(tcNode* node, const wchar_t* name);
  // parent (a concept or a term line, depth below the concept) met a
  // language set or term group that keeps a run other than its place's:
  // its first field keeps its own run where it keeps none.
  void KeepFirstFieldsRun(tcNode* parent, uint32_t depth);
  // startElement without the placing of the markup before the element.
  void StartTBXElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname, const xercesc::Attributes& attrs);
  std::wstring m_sCaptureXML;
  // Where the start tag last kept there ends (npos: content or an end tag
  // followed it).
  size_t m_nCaptureStartTagEnd = std::wstring::npos;
  const wchar_t* m_pCaptureProperty = nullptr;
  // A CDATA section of the header, the back matter or a term stays one.
  void startCDATA() override;
  void endCDATA() override;
  bool m_bCaptureCDATA = false;
  std::wstring m_sCaptureCDATA;  // its text so far
  // Entries of the file (concepts met) and elements that reached no node.
  uint32_t m_nFileEntries = 0;
  std::vector<const tcElement*> m_ConceptLanguages;  // languages of the concept's sets so far
  uint32_t m_nDroppedElements = 0;
  std::wstring m_sFirstDropped;
  int64_t m_nFirstDroppedLine = 0;
  // Texts directly in a concept or a language set (not read) and the line
  // of the first.
  uint32_t m_nDroppedTexts = 0;
  int64_t m_nFirstDroppedTextLine = 0;
  bool m_bNoTermYet = false;

  bool m_bPartialLoad = false;
  bool m_bEndProcessed = false;
  bool m_bMergeIntoExisting = false;
  std::set<const tcElement*> m_CreatedElements;
  std::vector<tcEntry*> m_NewEntries;
  // Whether each entry of m_NewEntries has a higher ID than the one before
  // (the sort at the end then keeps equal ones in their order unread).
  bool m_bNewEntryIDsAscend = true;
  uint32_t m_nLastNewEntryID = 0;
  // Per entry of m_NewEntries: kOpen (the end of the import finishes it),
  // or finished as it closed (FinishClosedEntry) with its headword's sort key
  // at m_EntryKeys[m_EntryKeyEnds[k-1] .. m_EntryKeyEnds[k]) (from 0 for
  // the first), made for the collation of m_sEntryKeysLanguage; an entry
  // kFinishedHeadwordKept has its headword, as UTF-8, at
  // m_EntryHeadwords[m_EntryHeadwordEnds[k-1] .. m_EntryHeadwordEnds[k])
  // too (the sort at the end tells tied keys apart by them).
  enum : uint8_t { kOpen = 0, kFinished = 1, kFinishedNoHeadword = 2, kFinishedHeadwordKept = 3 };
  std::vector<uint8_t> m_EntryState;
  // The entries finished as they closed whose homonym number was not 0 then,
  // by k, ascending.
  std::vector<uint32_t> m_NumberedEntries;
  std::vector<uint32_t> m_EntryKeyEnds;
  std::string m_EntryKeys;
  std::vector<uint32_t> m_EntryHeadwordEnds;
  std::string m_EntryHeadwords;
  std::wstring m_sEntryKeysLanguage;
  bool m_bEntryKeysLanguage = false;  // m_sEntryKeysLanguage is set
  // Makes the keys and kept headwords of the finished entries on a thread
  // of its own while the parse goes on; the end of the import takes them.
  std::unique_ptr<tcHeadwordKeyThread> m_pEntryKeyThread;
  void TakeEntryKeys();
  bool m_bEntryKeys = true;           // keys are made (cleared when they cannot be)
  tcLanguage* m_pBulkSection = nullptr;
  bool m_bSectionWasInBulk = false;
  int m_nSectionChildrenAtStart = 0;

  // Elements by a name as the parser gives it (its UTF-16 units): looked
  // through while they are few, else found in a hash map (a language set's
  // look-up of its xml:lang text among a hundred languages).
  class tcElementsByName {
   public:
    tcElement* Find(const XMLCh* name, size_t n) const {
      const std::u16string_view key((const char16_t*)name, n);
      if (m_ByName.empty()) {
        for (const auto& kept : m_Few)
          if (kept.first.size() == n && (n == 0 || kept.first[0] == key[0]) &&
              std::char_traits<char16_t>::compare(kept.first.data(), key.data(), n) == 0)
            return kept.second;
        return nullptr;
      }
      const auto found = m_ByName.find(key);
      return found == m_ByName.end() ? nullptr : found->second;
    }
    // The first element kept under a name stays its.
    void Add(const XMLCh* name, size_t n, tcElement* e) {
      if (!e || Find(name, n)) return;
      const std::u16string_view key((const char16_t*)name, n);
      if (m_ByName.empty()) {
        if (m_Few.size() < kLookedThrough) {
          m_Few.emplace_back(std::u16string(key), e);
          return;
        }
        m_ByName.reserve(2 * kLookedThrough);
        for (auto& kept : m_Few) m_ByName.emplace(std::move(kept.first), kept.second);
        m_Few.clear();
      }
      m_ByName.emplace(std::u16string(key), e);
    }
    size_t Size() const { return m_Few.size() + m_ByName.size(); }
    void Clear() {
      m_Few.clear();
      m_ByName.clear();
    }

   private:
    // The names by their text, without making a string to look one up.
    struct tsHash {
      using is_transparent = void;
      using is_avalanching = void;  // the map takes it as it is
      size_t operator()(std::u16string_view s) const {
        uint64_t h = 14695981039346656037ull;  // FNV-1a over the units, then mixed
        for (const char16_t c : s) h = (h ^ c) * 1099511628211ull;
        h *= 0x9E3779B97F4A7C15ull;
        return (size_t)(h ^ (h >> 32));
      }
    };
    struct tsEqual {
      using is_transparent = void;
      bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
    };
    // Up to this many names (an import's element types, a file of a few
    // languages) are looked through: cheaper than hashing a name of ten
    // units. Past them every name is in the map and none in the list.
    static constexpr size_t kLookedThrough = 16;
    std::vector<std::pair<std::u16string, tcElement*>> m_Few;
    boost::unordered_flat_map<std::u16string, tcElement*, tsHash, tsEqual> m_ByName;
  };
  struct tsNamedAttribute {
    const tcElement* element;
    std::u16string name;
    tcAttribute* attribute;
  };
  struct tsElementFacts {
    const tcElement* element;
    tcAttribute* term;  // its "Term" attribute, null when none (or a list)
    bool grouping;      // white space directly inside is layout
    bool goesAtEnd;     // named "term": the finishing styles delete it where this import made the
                        // type, so a concept holding one is finished at the end, whoever made it
  };
  struct tsStyled {
    const tcElement* element;
    const tcElement* parent;
    int attributes;
    bool operator==(const tsStyled& o) const {
      return element == o.element && parent == o.parent && attributes == o.attributes;
    }
  };
  struct tsStyledHash {
    size_t operator()(const tsStyled& s) const {
      return std::hash<const void*>()(s.element) * 31 + std::hash<const void*>()(s.parent) * 7 +
             (size_t)s.attributes;
    }
  };
  tcElementsByName m_ElementNames;
  // The language elements of the xml:lang texts of language sets met so
  // far (each also in m_LanguageElements), up to a limit.
  static constexpr size_t kLanguagesByValueLimit = 4096;
  tcElementsByName m_LanguagesByValue;
  std::vector<tsNamedAttribute> m_AttributeNames;
  std::vector<tsElementFacts> m_ElementFacts;
  // The place in m_ElementFacts of an element's facts by its type ID, plus
  // one (0: none yet), for IDs below kFactsByIDLimit.
  static constexpr uint32_t kFactsByIDLimit = 1u << 16;
  std::vector<uint32_t> m_FactsByID;
  std::unordered_set<tsStyled, tsStyledHash> m_Styled;
  // The last of m_Styled met in each of a few slots by element and parent:
  // most end tags find theirs here without the set's look-up.
  static constexpr size_t kRecentStyled = 256;
  tsStyled m_RecentStyled[kRecentStyled] = {};
  static size_t RecentStyledSlot(const tsStyled& s) {
    return (size_t)((((uintptr_t)s.element >> 4) * 0x9E3779B97F4A7C15ull +
                     ((uintptr_t)s.parent >> 4) * 0xC2B2AE3D27D4EB4Full + (uint64_t)s.attributes) >>
                    56) &
           (kRecentStyled - 1);
  }
  std::vector<std::pair<const tcElement*, const tcAttribute*>> m_HiddenAttributes;
  // Nodes marked by ID, for IDs below kLimit (an import numbers its nodes
  // from the document's counter, so the marks stay as dense as the nodes).
  class tcNodeMarks {
   public:
    static constexpr uint32_t kLimit = 1u << 26;
    // False, marking nothing, for an ID past the limit.
    bool Mark(uint32_t id) {
      if (id >= kLimit) return false;
      if (id >= m_Bits.size()) m_Bits.resize(std::max<size_t>(id + 1, m_Bits.size() * 2));
      m_Bits[id] = true;
      return true;
    }
    bool Has(uint32_t id) const { return id < m_Bits.size() && m_Bits[id]; }
    void Clear() { std::vector<bool>().swap(m_Bits); }

   private:
    std::vector<bool> m_Bits;
  };
  tcNodeMarks m_TermTextLines;
  // The line that took term text last and its last child and number of
  // children then: text after a new child would have started a new run.
  const tcNode* m_pTermTextLine = nullptr;
  const tcNode* m_pTermTextLastChild = nullptr;
  int m_nTermTextChildren = 0;
  // Term text collected for a line, stored by FlushTermText.
  tcNode* m_pTermPendingLine = nullptr;
  uint32_t m_nTermPendingAttribute = 0;
  std::string m_sTermPending;
  std::wstring m_sText;   // scratch text of one parser event
  std::string m_sPacked;  // the same in the model's packed form
  std::string m_sPackRoom;  // the room a parser text or attribute value is packed in (tPackXMLChAsMarkup)
  // By node ID: the nodes a text node was made under (only such a term line
  // has text nodes for endDocument to join); m_bTextNodesUnmarked when one
  // was made under a node whose ID is past what the marks cover.
  tcNodeMarks m_TextNodeParents;
  bool m_bTextNodesUnmarked = false;
  void NoteTextNodeParent(const tcNode* parent);
  bool MayHoldTextNodes(const tcNode* n) const;
};

// Where a TBX import keeps what is not concepts, in the document's
// properties: the header ("martifHeader" or "tbxHeader" as written), the
// back matter as written, the root element's name and attributes, the
// attributes of the text and body elements (namespace declarations, an id,
// a language) as XML text, and what stands before the root (processing
// instructions, the DOCTYPE). A language set's id is kept on its first term line; the first
// line of a language set that follows another of the same language in its
// concept is marked (kTBXLangSetStartAttribute), so they are not merged.
extern const wchar_t* const kTBXPropertiesGroup;         // "/TBX"
extern const wchar_t* const kTBXHeaderProperty;          // "Header"
extern const wchar_t* const kTBXBackProperty;            // "Back"
extern const wchar_t* const kTBXRootProperty;            // "RootAttributes"
extern const wchar_t* const kTBXRootElementProperty;     // "RootElement"
// The headword of the entry in which earlier versions kept a file's header.
extern const wchar_t* const kTBXHeaderLemma;  // "_MARTIF HEADER_"
extern const wchar_t* const kTBXTextAttributesProperty;  // "TextAttributes"
extern const wchar_t* const kTBXBodyAttributesProperty;  // "BodyAttributes"
// The comments and processing instructions after the last concept of the
// body, as written (those before a concept are kept on it,
// kXMLMarkupBeforeAttribute), with the white space around them.
extern const wchar_t* const kTBXBodyEndProperty;  // "BodyEnd"
// What a concept keeps before it (kXMLMarkupBeforeAttribute) or the body
// at its end (kTBXBodyEndProperty) as all that stood there in the file:
// the white space before, between and after the comments and
// instructions, as written ("-" first where no white space came before
// the first). Null where kept holds only the comments and instructions
// (a document kept before the white space around them was): the writer
// puts the run of the place before them and a line end after them.
const wchar_t* tTBXMarkupBetweenConcepts(const std::wstring& kept);
// Before a concept of a termbase read from TBX leaves it (deleted in the
// entry list or by a script): the comments and processing instructions the
// file had before it stay where they stood, kept before the concept after
// it or, after the last, at the body's end (kTBXBodyEndProperty), with the
// run of white space the file had there; only the run right before the
// concept goes with it. The concept after it is checked out (in a database
// document) and marked changed, as an edit of it is, so that every save
// keeps them; where it can't be (another user holds it, the user may not
// edit concepts), the user is warned that they go with the concept.
void tKeepMarkupBeforeLeavingConcept(tcDocument& doc, const tcEntry& concept);
// In a term group (a tig or termSec, which keeps its term's run), the
// element before group's child at index of its type, else the element
// before it, else the term, where that keeps a run of white space alone
// other than its place's in layout: that run (an element written without
// a run of its own, added since, is laid out like it; see
// tcXMLLayout::SiblingBefore); in a group the file wrote on one line
// (every other element against the tag before it), the empty run whatever
// the places elsewhere have. line: the term line's element, which
// stands for the term in the places; depth: the group's.
bool tTBXRunLaidOutOtherwise(const tcXMLLayout& layout, const tcNode& group, const tcElement* line, int index,
                             uint32_t depth, std::wstring& run);
// In a concept or a term line (a language set), the field (neither a
// term line nor a term group) before parent's child at index, of its type
// where one is, else the one nearest: its index (-1: none). The writer
// writes such fields before the language sets and term groups, so an
// element added since after it is laid out like it where it keeps a run
// of its own (tTBXKeptRun), and the reader keeps the run of a field of the
// file after it even where that is its place's.
int tTBXFieldBefore(const tcNode& parent, int index);
// The run of white space alone n keeps in the attribute name ("" for the
// mark of none); false where it keeps none, or comments or instructions.
bool tTBXKeptRun(const tcNode& n, const std::wstring& name, std::wstring& run);
// The concept IDs kept in kTBXConceptIDsReadProperty's text, ascending
// (none for a text that is not such a list), and the text of ids.
std::vector<uint32_t> tTBXConceptIDsRead(const std::wstring& text);
std::wstring tTBXConceptIDsReadText(std::vector<uint32_t> ids);
// The white space between the tags outside the concepts as the file had
// it, nine runs joined by "|": after the root's start tag, after the
// header, after the text's and the body's start tags, between the first
// two concepts (the writer puts it between any two; a file of one concept
// gives the run after the body's start tag), after the last
// concept, after the body's end tag, after the back matter and after the
// text's end tag. Kept only where it is not a line end at each place, as
// the writer writes a file without it.
extern const wchar_t* const kTBXLayoutProperty;  // "RootLayout"
// The node IDs the read of the file gave lie below this one (the
// document's next ID at the end of the read, decimal): a term line of a
// higher ID was added since (the compare's merge, the tree's copy), and
// its language set is written where it stands among the concept's term
// lines, not after the sets of the file.
extern const wchar_t* const kTBXIDsReadBelowProperty;  // "IDsReadBelow"
// The IDs of the concepts the read of the file gave (a merge's added to
// those before), ascending, each after the first as its step from the one
// before, decimal, comma-separated: the lines read in a concept have IDs
// between its own and the next concept's read, whether or not that concept
// is still there, so a line moved in from another concept, one deleted
// since too, is told from the concept's own.
extern const wchar_t* const kTBXConceptIDsReadProperty;  // "ConceptIDsRead"
// The comments and processing instructions at one of those places but
// between the concepts (those go with the concept after them or the
// body's end), with the white space around them, as written
// (tTBXMarkupBetweenConcepts), in the place's run's stead: this name and
// the place's number ("RootMarkup0" after the root's start tag, ...).
extern const wchar_t* const kTBXRootMarkupProperty;  // "RootMarkup"
// The comments and processing instructions before a term inside its term
// group (tig, termSec, termGrp; the term line's when it has none).
extern const wchar_t* const kTBXMarkupBeforeTermAttribute;  // "nomyra-markup-before-term"
extern const wchar_t* const kTBXPrologProperty;          // "Prolog"
// A term holding markup (<term>H<hi type="subscript">2</hi>O</term>): its
// line's "Term" is the text ("H2O"), this hidden attribute the term's
// content as written, which saving writes while the text is unchanged.
extern const wchar_t* const kTBXTermMarkupAttribute;     // "termMarkup"
// A term whose only markup is a CDATA section (<term><![CDATA[a & b]]></term>):
// the term as written, kept likewise, in an attribute no view shows.
extern const wchar_t* const kTBXTermAsWrittenAttribute;  // "nomyra-term-as-written"
// Where the file wrote a term's xml:lang among its attributes, where not
// last: one letter for each attribute, l for xml:lang, o for the others.
extern const wchar_t* const kTBXTermLangOrderAttribute;  // "nomyra-term-lang-order"
// A language set's attributes but xml:lang and id (a tool's), as XML text,
// kept on its first term line (kTBXLangSetAttributesAttribute, with the
// set's id and start mark in common/LanguageSets.h).

// Declares the five TBX import options under "/Importers/TBX".
void SetupSettingsTBX(tcProperties* store);
// The option texts of the two IO types' dialogs.
std::wstring tTBXOptionsNote(bool iate);

extern const wchar_t* const kGuidTBXImporter;  // {0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}
tcIO* AllocateIO_TBXImporter();
tcIO* AllocateIO_TBXImporter_IATE();
bool SelectDataSource_TBXImporter(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
bool SelectDataSource_TBXImporter_IATE(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);

// The document's dictionary as TBX (UTF-8), in the form its import kept
// (the ISO form or "martif"): one concept per entry with its kept id,
// concept fields, one language set per language (or per set the file had)
// with its fields, then each term in the term group its line came with
// (termSec, tig or ntig/termGrp; lines without one take the form the rest
// of the document uses).
// It is written in the XML version the file was read in (kXMLVersionProperty);
// dropped, when given, gets the number of characters an XML 1.0 file could
// not hold and left out; leftOut the number of texts standing directly in a
// concept or a term line (typed there in the tree), which TBX has no place
// for.
// markupDropped, when given, gets the terms and fields written without the
// comments or instructions kept in them, their text changed since.
std::string tGenerateTBX(const tcDocument& doc, int* entries = nullptr, size_t* dropped = nullptr,
                         size_t* leftOut = nullptr, tsKeptMarkupDropped* markupDropped = nullptr);
// A piece of a field's content of the termbase (its text and inline
// elements) as tGenerateTBX writes it, the elements' ids as they are,
// appended to out: a node whole, the start tag of an element whose content
// follows (one the file has given so far), or a text (model percent
// markup).
enum class teTBXContentPiece { Node, StartTag, Text };
void tTBXFieldContentPiece(const tcDocument& doc, teTBXContentPiece piece, const tcNode* node, const std::wstring& text,
                           bool xml11, std::wstring& out);
// The save warning for such texts (empty for none).
std::wstring tTBXLeftOutText(size_t texts);
// Writes it to path (replacing the file safely) in the form of the file
// it was read from (encoding, byte order mark, line ends, declaration:
// XMLFileForm.h); the number of entries written, or -1.
// why, when given, gets the reason it could not be written; formWarning
// the warning when it could not be written in the file's encoding;
// linksNotice what the user is told of a file with other names (hard
// links), which keep the old contents (tWriteFileAtomically).
// progress, when given and cancelled once the bytes are made, stops it
// before anything is replaced (cancelled then set, when given).
int OutputTBX(tcDocument* doc, const std::wstring& path, size_t* dropped = nullptr, size_t* leftOut = nullptr,
              std::wstring* why = nullptr, std::wstring* formWarning = nullptr,
              tsKeptMarkupDropped* markupDropped = nullptr, std::wstring* linksNotice = nullptr,
              tcProgress* progress = nullptr, bool* cancelled = nullptr);
