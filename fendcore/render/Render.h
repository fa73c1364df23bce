#pragma once
// Formatted rendering: entries walked in output order and written through
// an output generator (HTML, RTF, plain text). See docs/rendering.md.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/search/Highlight.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/LSMap.h"

class wxOutputStream;
class tcDocument;
class tcNode;
class tcEntry;
class tcElement;
class tcAttribute;
class tcStyle;
class tcStyles;
class tcNodeConditionSet;

// One problem met while writing or checking an entry: its text and, when
// known, its node and attribute.
struct tcError {
  std::wstring sText;
  const tcNode* pNode = nullptr;
  const tcAttribute* pAttribute = nullptr;
};

struct SExportOptions {
  bool bNoIdExport = false;
  bool bUseFilter = false;
  bool bIncludeIncomplete = true;
  bool bNotes = true;
  bool bTimestamps = false;
  bool bUsernames = false;
  bool bHyperlink = false;
  bool bIncompleteMarker = false;
  bool bFrequency = false;
  bool bExpandTildes = false;
  bool bEntities = false;
  bool bNoTransforms = false;
  bool bNoLuaTransforms = false;
  bool bShowAll = false;
  bool bUnderlineLinks = false;
  bool bClickToSelect = false;
  bool bPerAttributeClickToSelect = false;
  bool bShowFileNameForSounds = false;
  std::wstring sSoundIcon;
  std::wstring sSoundMouseoverIcon;
  bool bOutputEntryID = false;
  const tcAttribute* pAttrSortBy = nullptr;
  const tcAttribute* pAttrSortOverride = nullptr;
  std::vector<tcAttribute*> apExclude;
  std::vector<tcElement*> apExcludeElem;
  // The fields the reader may not see where he is not the user at work (a
  // page the document server renders for a session): left out as
  // apExclude, and hidden too where another entry is named (a
  // cross-reference's target).
  std::vector<tcAttribute*> apHiddenFromReader;
  // The fields the reader's rights hide (tLeaveOutHiddenFields, a served
  // page's reader's): left out as apExclude, and so is the text of an error
  // node whose markup may hold one (tErrorTextHiddenBy). Fields left out by
  // an export's choice alone keep such texts.
  std::vector<const tcAttribute*> apHiddenByRights;
  bool bIncludeTextNodes = true;
  // CSV: a cell that a spreadsheet would take for a formula (starting with
  // "=", "+", "-" or "@") is written with a leading "'" (the CSV importer
  // takes it off again).
  bool bCSVFormulaGuard = true;
  int nHTMLProvider = 0;
  // Label set per attribute list for the section being written.
  tcLSMap LSMap;
  // Per section number, for the sections that have a window: its reference
  // label set and its label set per attribute list.
  struct tsSectionLabelSets {
    int nReferenceLabelSet = 0;
    tcLSMap LSMap;
  };
  std::map<int, tsSectionLabelSets> mapSections;
  // Entries must match these conditions when set (not owned).
  const tcNodeConditionSet* pConditions = nullptr;
  // The window the export runs from, where one does (it fills them): the
  // index of its section in the document (-1: none; the exports of one
  // section then take the first) and the entry selected in it (the
  // exports of one entry; null: none, and they export nothing).
  int nSection = -1;
  tcNode* pSelectedEntry = nullptr;

  // Show entries hidden by masks (greyed by the callers).
  static bool bShowMaskedEntries;
};

// Adds to the options' left-out fields those the user at work may not see
// in doc (tFieldsHiddenFromUser, fendcore/model/FieldRights.h): the
// preview, its entry HTML and text, and every export through the IO
// registry show him none of them.
void tLeaveOutHiddenFields(SExportOptions& options, const tcDocument* doc);

// Escaping of document text for each output.
std::wstring tEscapeHTML(const std::wstring& s);      // text and attribute values
std::wstring tEscapeScriptString(const std::wstring& s);  // inside a quoted script string
std::string tEscapeRTF(const std::wstring& s);

class tcOutputGenerator {
 public:
  virtual ~tcOutputGenerator() = default;
  virtual void Header(const std::wstring& title, bool rtl) = 0;
  virtual void Footer() = 0;
  virtual void ArticleBegin(const tcNode* entry) = 0;
  virtual void ArticleEnd() = 0;
  // One section of the document, with its writing direction.
  virtual void SectionBegin(bool rtl) { (void)rtl; }
  virtual void SectionEnd() {}
  virtual void ParagraphBegin(const tcStyle& style) = 0;
  virtual void ParagraphEnd() = 0;
  virtual void BeginStyle(const tcStyle& style) = 0;
  virtual void EndStyle(const tcStyle& style) = 0;
  virtual void HighlightBegin(const tsHighlight& h) = 0;
  virtual void HighlightEnd() = 0;
  // Document text: escaped for the output, its inline markup ("%n", "%b" …)
  // written as what it stands for.
  virtual void Text(const std::wstring& s) = 0;
  // Around one value that reads right to left (a right-to-left field's, or
  // one whose first letter is a right-to-left one), set apart from what
  // stands around it: a number or a Latin word at its end stays there.
  virtual void RightToLeftValueBegin() {}
  virtual void RightToLeftValueEnd() {}
  // A segment's code in its place (tSegmentReadingRuns): text is what a
  // line of text reads for it ("[ph 2]"), label what its marker on a page
  // says ("ph 2"; tCodeMarkerHTML). Both are model text.
  virtual void CodeMarker(const std::wstring& text, const std::wstring& label) {
    (void)label;
    Text(text);
  }
  // Whether a TBX field's code (tTBXCodeMarker) is written by its marker;
  // an output of the fields' data (CSV) writes what the field holds.
  virtual bool ShowsCodeMarkers() const { return true; }
  // Output markup, written as it stands (never document text).
  virtual void WriteStr(const std::string& s) { m_sOut += s; }
  // Edit-in-preview markup around what a page may change: a value or a
  // text node (one element carrying the id), and an element (its marker
  // and end marker). Only the HTML generator writes it, while switched on.
  virtual bool EditsInPreview() const { return false; }
  virtual void EditValueBegin(const std::string& id) { (void)id; }
  virtual void EditValueEnd() {}
  virtual void EditElementBegin(const std::string& id, const std::wstring& name) { (void)id, (void)name; }
  virtual void EditElementEnd(const std::string& id) { (void)id; }
  const std::string& GetOutput() const { return m_sOut; }
  void Clear() { m_sOut.clear(); }
  bool IsRTL() const { return m_bRTL; }

 protected:
  std::string m_sOut;  // UTF-8
  bool m_bRTL = false;
};

class tcHTMLGenerator : public tcOutputGenerator {
 public:
  void InitGenerator(int engine = 0, bool showWhitespace = false, bool editInPreview = false,
                     bool showEditTags = false);
  void Header(const std::wstring& title, bool rtl) override;
  void Footer() override;
  void ArticleBegin(const tcNode* entry) override;
  void ArticleEnd() override;
  void SectionBegin(bool rtl) override;
  void SectionEnd() override { m_sOut += "</div>\n"; }
  void ParagraphBegin(const tcStyle& style) override;
  void ParagraphEnd() override;
  void BeginStyle(const tcStyle& style) override;
  void EndStyle(const tcStyle& style) override;
  void HighlightBegin(const tsHighlight& h) override;
  void HighlightEnd() override;
  void Text(const std::wstring& s) override;
  void RightToLeftValueBegin() override;
  void RightToLeftValueEnd() override;
  void CodeMarker(const std::wstring& text, const std::wstring& label) override;
  bool EditsInPreview() const override { return m_bEditInPreview; }
  void EditValueBegin(const std::string& id) override;
  void EditValueEnd() override;
  void EditElementBegin(const std::string& id, const std::wstring& name) override;
  void EditElementEnd(const std::string& id) override;
  // The CSS declarations of a style (only checked values go in).
  static std::string GenerateCSS(const tcStyle& style, bool paragraph);
  // The opening of a highlight's mark (HighlightEnd closes it).
  static std::string HighlightOpening(const tsHighlight& h);

  int m_nEngine = 0;
  bool m_bShowWhitespace = false;
  bool m_bEditInPreview = false;
  bool m_bShowEditTags = false;
};

class tcTextGenerator : public tcOutputGenerator {
 public:
  void Header(const std::wstring&, bool rtl) override { m_bRTL = rtl; }
  void Footer() override {}
  void ArticleBegin(const tcNode*) override {}
  void ArticleEnd() override { m_sOut += "\n"; }
  void ParagraphBegin(const tcStyle&) override;
  void ParagraphEnd() override {}
  void BeginStyle(const tcStyle&) override {}
  void EndStyle(const tcStyle&) override {}
  void HighlightBegin(const tsHighlight&) override {}
  void HighlightEnd() override {}
  void Text(const std::wstring& s) override;
};

class tcRTFGenerator : public tcOutputGenerator {
 public:
  void Header(const std::wstring& title, bool rtl) override;
  void Footer() override { m_sOut += "}\n"; }
  void ArticleBegin(const tcNode*) override {}
  void ArticleEnd() override { m_sOut += "\\par\n"; }
  void SectionBegin(bool rtl) override { m_sOut += rtl ? "\\rtlpar " : "\\ltrpar "; }
  void ParagraphBegin(const tcStyle& style) override;
  void ParagraphEnd() override {}
  void BeginStyle(const tcStyle& style) override;
  void EndStyle(const tcStyle&) override { m_sOut += "}"; }
  void HighlightBegin(const tsHighlight&) override { m_sOut += "{\\highlight1 "; }
  void HighlightEnd() override { m_sOut += "}"; }
  void Text(const std::wstring& s) override;
};

// Formatted-exporter IDs (tcFormattedExporterRegistry): 0 the default
// exporter, 1 terminology multiple columns, 2 terminology termbase. ID 0 is
// always valid: without a registration it is the core's HTML exporter.
bool IsValidExporterID(int id);

class tcExportFormatted {
 public:
  tcExportFormatted();
  virtual ~tcExportFormatted();
  virtual bool IsInitialized() const { return m_pGen != nullptr; }
  // The generator is not owned; without one the exporter uses an HTML
  // generator of its own. With a stream, Done writes the output to it; with
  // a path, Done writes the file through the atomic write (a failed write
  // leaves a file replaced as it was), and Init itself writes nothing.
  virtual bool Init(tcDocument* doc, wxOutputStream* out, const SExportOptions& options, tcOutputGenerator* gen);
  virtual bool Init(tcDocument* doc, const std::wstring& path, const SExportOptions& options, tcOutputGenerator* gen);
  virtual bool Done();
  // After Init with a path folder/name: Done writes name by walking from
  // folder (tWriteFileInFolder), so a symbolic link put at one of name's
  // folders after a caller looked is not gone through.
  void KeepInside(const std::wstring& folder, const std::wstring& name) {
    m_sInFolder = folder;
    m_sInName = name;
  }
  // After Done wrote a file: the atomic write's sentence of the other names
  // (hard links) the file replaced had, which keep its old contents
  // (tHardLinksLeftNotice); empty when it had none.
  const std::wstring& GetLinksLeft() const { return m_sLinksLeft; }
  // After Done failed to write a file: why (the atomic write's reason).
  const std::wstring& GetWriteError() const { return m_sWriteError; }
  virtual void WriteLanguage(int section);
  virtual void SetLanguage(int section);
  virtual void BeginGroup(const tcElement* e, const tcStyle* style);
  virtual void InGroup(const tcElement* e, const tcStyle* style);
  virtual void EndGroup(const tcElement* e, const tcStyle* style);
  virtual void StyleBegin(const tcStyle* style, int flags);
  virtual void StyleEnd(const tcStyle* style);
  virtual void BeginElement(const tcNode* node, const tcStyle* style);
  virtual void EndElement(const tcNode* node, const tcStyle* style);
  virtual void BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style);
  virtual void EndAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style);
  virtual bool EntryRequiresLoadForIncludeCheck(const tcEntry*) { return false; }
  virtual bool EntryRequiresLoadAfterIncludeCheck(const tcEntry*) { return false; }
  virtual bool IncludeArticle(const tcEntry* entry);
  virtual bool WriteArticle(const tcEntry* entry);
  // The entry as reached through row of a sorted list, whose value node
  // (the node the row is sorted by; null for none) the layout may show.
  virtual bool WriteEntrySorted(const tcEntry* entry, int row, const tcNode* valueNode = nullptr);
  virtual bool WriteEntry(const tcEntry* entry);
  virtual void WriteLemmaNode(const tcNode* node);
  virtual void WriteChildElementsOfType(const tcNode* node, uint32_t elementID);
  virtual void WriteElement(const tcNode* node, const tcStyle* style, int flags, int depth);
  virtual void WriteElementCollapsed(const tcNode* node, const tcStyle* style);
  virtual void WriteAttribute(const tcNode* node, const tcAttribute* a);
  virtual void WriteAttributeValue(const tcNode* node, const tcAttribute* a, const std::wstring& value);
  virtual void WriteReferencesBegin(const tcNode* node);
  virtual void WriteReferencesEnd(const tcNode* node);
  virtual void WriteEntriesPre() {}
  virtual void WriteEntriesPost() {}
  virtual void InitFormattedExporter() {}
  // Document text through the generator's escaping (subclasses may route it elsewhere).
  virtual void Outs(const std::wstring& s);

  // Highlights painted while writing: ranges of texts and attribute
  // values, and whole elements (no attribute, whole range). Not owned.
  void SetHighlights(std::vector<tsHighlight>* h) { m_pHighlights = h; }
  // The highlight of a whole element, or null.
  const tsHighlight* FindNodeHighlight(const tcNode* node) const;
  // The edit-in-preview id of a value ('a'), text node ('t') or element
  // ('e'); empty unless the generator writes edit markup.
  std::string EditID(char kind, const tcNode* node, const tcAttribute* a) const;
  SExportOptions& GetOptions() { return m_Options; }
  void SetCollapse(std::vector<tcNode*>* c) { m_pCollapse = c; }
  void SetErrorCatcher(std::vector<tcError>* e) { m_pErrors = e; }
  void SetStyles(const tcStyles* s) { m_pStyles = s; }
  const tcStyles* GetStyles() const { return m_pStyles; }
  // Writes every section (or one, section ≥ 0) of the document.
  bool Export(int section = -1);
  tcOutputGenerator* GetGenerator() const { return m_pGen; }

 protected:
  void WriteContent(const tcNode* node, int depth);
  // Children of one element type (in document order) as one group.
  void WriteChildGroup(const std::vector<const tcNode*>& kids, uint32_t elementID);
  void WriteText(const tcNode* node, const tcAttribute* a, const std::wstring& s);
  // The value's text with its highlights (WriteText sets it apart first).
  void WriteTextPieces(const tcNode* node, const tcAttribute* a, const std::wstring& s);
  std::wstring AttributeText(const tcNode* node, const tcAttribute* a) const;
  // The style with its script modifier applied (into scratch), or the style itself.
  const tcStyle* Modified(const tcNode* node, const tcAttribute* a, const tcStyle* style, tcStyle& scratch);

  tcDocument* m_pDoc = nullptr;
  const tcStyles* m_pStyles = nullptr;
  tcOutputGenerator* m_pGen = nullptr;
  wxOutputStream* m_pOut = nullptr;
  std::wstring m_sOutPath;  // the file Done writes, when Init was given one
  std::wstring m_sInFolder, m_sInName;  // KeepInside's, when set
  std::wstring m_sLinksLeft;
  std::wstring m_sWriteError;
  SExportOptions m_Options;
  std::vector<tsHighlight>* m_pHighlights = nullptr;
  std::vector<tcNode*>* m_pCollapse = nullptr;
  std::vector<tcError>* m_pErrors = nullptr;
  int m_nSection = -1;
  std::unique_ptr<tcOutputGenerator> m_pDefaultGen;
  std::wstring m_sFileTitle;  // the written file's name without folder and extension
  // The document's trust subject, taken at the first modifier of a render
  // (Init starts a new one): what the modifiers are trusted by.
  std::unique_ptr<tsTrustSubject> m_pTrust;
};

// A new exporter of the ID (null for an invalid one); the exporter of
// tApp()->Switches().nFormattedExporter (the default one when that ID is invalid).
tcExportFormatted* tAllocExporter(int id);
tcExportFormatted* tAllocCurrentSelectedExporter();
void tDelExporter(tcExportFormatted* e);
// An exporter that owns the generator and uses it when Init gets none.
tcExportFormatted* tAllocGeneratorExporter(tcOutputGenerator* gen);

// The entry as plain text in the document's current style set.
std::wstring tEntryToFormattedText(tcDocument* doc, const tcEntry* entry);
// The entry as an HTML fragment (no page head).
std::string tEntryToHTML(tcDocument* doc, const tcEntry* entry, std::vector<tsHighlight>* highlights = nullptr);

// Whole-document (section < 0) or one-section exports to a file, with the
// export options (which entries, which fields). linksLeft, when given, gets
// what the exporter's GetLinksLeft says of the file replaced.
bool Export_HTML(tcDocument* doc, const std::wstring& path, int section = -1,
                 const SExportOptions& options = SExportOptions(), std::wstring* linksLeft = nullptr);
bool Export_RTF(tcDocument* doc, const std::wstring& path, int section = -1,
                const SExportOptions& options = SExportOptions(), std::wstring* linksLeft = nullptr);
bool Export_Text(tcDocument* doc, const std::wstring& path, int section = -1,
                 const SExportOptions& options = SExportOptions(), std::wstring* linksLeft = nullptr);
// As Export_HTML and Export_Text, writing name (which may hold folders, all
// there) kept inside folder (tWriteFileInFolder). error, when given, gets
// why the file was not written (the write's reason, with the system's
// where it failed), empty where it was.
bool Export_HTMLInFolder(tcDocument* doc, const std::wstring& folder, const std::wstring& name, int section,
                         const SExportOptions& options, std::wstring* linksLeft = nullptr,
                         std::wstring* error = nullptr);
bool Export_TextInFolder(tcDocument* doc, const std::wstring& folder, const std::wstring& name, int section,
                         const SExportOptions& options, std::wstring* linksLeft = nullptr,
                         std::wstring* error = nullptr);
// Headwords, one per line (UTF-8).
// linksLeft (here and below), when given: as Export_Text's; error, when
// given, gets why the file could not be written.
bool Export_LemmaSigns(tcDocument* doc, const std::wstring& path, int section = -1, std::wstring* linksLeft = nullptr,
                       std::wstring* error = nullptr);
// Index: headword, tab, entry ID, one per line (UTF-8).
bool Export_Index(tcDocument* doc, const std::wstring& path, int section = -1, std::wstring* linksLeft = nullptr,
                  std::wstring* error = nullptr);
