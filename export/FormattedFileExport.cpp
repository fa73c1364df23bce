#include "export/FormattedFileExport.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <functional>
#include <set>

#include <wx/filename.h>

#include "export/ExportCommon.h"
#include "export/ExportPageOptions.h"
#include "common/Reporters.h"
#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"
#include "fendcore/render/Headword.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"

std::wstring tEntryInitial(const tcDocument* doc, const tcEntry* entry) {
  const std::wstring text = tPercentMarkupToText(tEntryHeadwordText(doc, entry));
  if (text.empty() || (tIsNonLetter(text[0]) && !(text[0] >= L'0' && text[0] <= L'9'))) return L"#";
  return tStrToUpper(text.substr(0, 1));
}

namespace {

// ---------------------------------------------------------------- the choices

// The rendering with the dialog's choices: the data options pick the
// entries; the incomplete marker, the stamps and the notes follow the
// format options.
class tcChoiceExporter : public tcExportFormatted {
 public:
  bool IncludeArticle(const tcEntry* entry) override {
    return tcExportFormatted::IncludeArticle(entry) &&
           tExportEntryPassesDataOptions(m_pDoc, m_nSection, entry, m_Options);
  }

  bool WriteEntry(const tcEntry* entry) override {
    m_Written.clear();
    m_pGen->ArticleBegin(entry);
    if (m_Options.bIncompleteMarker && entry->IsIncomplete()) {
      if (dynamic_cast<tcHTMLGenerator*>(m_pGen))
        m_pGen->WriteStr("<span class=\"incomplete\" title=\"Incomplete entry\">?</span> ");
      else
        Outs(L"? ");
    }
    WriteLemmaNode(entry);
    // Chosen stamps of the entry that no style showed close it.
    const tcElement* e = entry->GetElement();
    for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (!StampChosen(a) || !entry->HasAttribute(a) || m_Written.count(a)) continue;
      const std::wstring value = AttributeText(entry, a);
      if (value.empty()) continue;
      Outs(L" [" + a->GetName() + L": ");
      WriteAttributeValue(entry, a, value);
      Outs(L"]");
    }
    m_pGen->ArticleEnd();
    return true;
  }

  void WriteAttribute(const tcNode* node, const tcAttribute* a) override {
    if (!a) return;
    const int d = a->GetDefType();
    if (d >= ATTRDEF_USERCREATED && d <= ATTRDEF_DATECHANGED && !StampChosen(a)) return;
    if (!m_Options.bNotes && IsNotes(node->GetElement(), a)) return;
    tcExportFormatted::WriteAttribute(node, a);
  }

  void WriteAttributeValue(const tcNode* node, const tcAttribute* a, const std::wstring& value) override {
    if (node->IsClass(NODE_ENTRY)) m_Written.insert(a);
    if (m_ImageSource && a->GetDefType() == ATTRDEF_IMAGEFILE && !value.empty()) {
      const std::wstring file = tPercentMarkupToText(value);
      m_pGen->WriteStr("<img src=\"" + tToUTF8(tEscapeHTML(m_ImageSource(file))) + "\" alt=\"" +
                       tToUTF8(tEscapeHTML(file)) + "\">");
      return;
    }
    if (m_SoundMarkup && a->GetDefType() == ATTRDEF_SOUNDFILE && !value.empty()) {
      m_pGen->WriteStr(m_SoundMarkup(tPercentMarkupToText(value)));
      return;
    }
    tcExportFormatted::WriteAttributeValue(node, a, value);
  }

  // HTML: image fields as images whose address this gives for the file,
  // sound fields as what this writes for the file.
  std::function<std::wstring(const std::wstring&)> m_ImageSource;
  std::function<std::string(const std::wstring&)> m_SoundMarkup;

  void WriteElement(const tcNode* node, const tcStyle* style, int flags, int depth) override {
    if (node && depth > 0 && !m_Options.bNotes && node->IsElementNode() && IsNotes(node->GetElement(), nullptr)) return;
    tcExportFormatted::WriteElement(node, style, flags, depth);
  }

 private:
  bool StampChosen(const tcAttribute* a) const {
    const int d = a ? a->GetDefType() : -1;
    if (d == ATTRDEF_DATECREATED || d == ATTRDEF_DATECHANGED) return m_Options.bTimestamps;
    if (d == ATTRDEF_USERCREATED || d == ATTRDEF_USERCHANGED) return m_Options.bUsernames;
    return false;
  }

  // The notes role of the structure; without one, a field or element
  // named "Notes" (as the program's own structures name it).
  bool IsNotes(const tcElement* e, const tcAttribute* a) const {
    if (!m_pDoc || !e) return false;
    const tcSpecialType* notes = m_pDoc->GetDTD()->FindSpecial(SPECIAL_NOTES);
    if (notes && notes->GetNum() > 0) return notes->IsSelected(e->GetID(), a ? a->GetID() : 0);
    return a ? a->GetName() == L"Notes" : e->GetName() == L"Notes";
  }

  std::set<const tcAttribute*> m_Written;  // of the entry node itself
};

// HTML whose styles are classes with their rules in the page's head.
class tcStyleSheetHTMLGenerator : public tcHTMLGenerator {
 public:
  tcStyleSheetHTMLGenerator(bool styleSheets, bool bodyOnly) : m_bStyleSheets(styleSheets), m_bBodyOnly(bodyOnly) {}
  void Header(const std::wstring& title, bool rtl) override {
    if (m_bBodyOnly)
      m_bRTL = rtl;
    else
      tcHTMLGenerator::Header(title, rtl);
  }
  void Footer() override {
    if (m_bBodyOnly) return;
    tcHTMLGenerator::Footer();
    const size_t end = m_sOut.find("</style>");
    if (end != std::string::npos) m_sOut.insert(end, Rules());
  }
  void ParagraphBegin(const tcStyle& style) override {
    if (!m_bStyleSheets) return tcHTMLGenerator::ParagraphBegin(style);
    m_sOut += "<div" + Class(GenerateCSS(style, true)) + ">";
  }
  void BeginStyle(const tcStyle& style) override {
    if (!m_bStyleSheets) return tcHTMLGenerator::BeginStyle(style);
    m_sOut += "<span" + Class(GenerateCSS(style, false)) + ">";
  }
  // The rules of the classes used, one a line.
  std::string Rules() const {
    std::string rules;
    for (size_t k = 0; k < m_aRules.size(); ++k) {
      // A declaration cannot end the style block.
      std::string css = m_aRules[k];
      for (char& c : css)
        if (c == '<') c = ' ';
      rules += ".s" + std::to_string(k + 1) + "{" + css + "}\n";
    }
    return rules;
  }

 private:
  std::string Class(const std::string& css) {
    if (css.empty()) return std::string();
    size_t k = std::find(m_aRules.begin(), m_aRules.end(), css) - m_aRules.begin();
    if (k == m_aRules.size()) m_aRules.push_back(css);
    return " class=\"s" + std::to_string(k + 1) + "\"";
  }
  bool m_bStyleSheets, m_bBodyOnly;
  std::vector<std::string> m_aRules;  // css of s1, s2 ...
};

const char kRTFColourTable[] = "{\\colortbl;\\red255\\green255\\blue0;}";

// The writing direction of right-to-left text: the settings of
// "/Exporters/RichTextFormat" and its "Direction" group.
struct tsRTFDirection {
  bool bPlainWithTag = false;  // runs as "\rtlch text\ltrch " instead of "{\rtlch text}"
  bool bRTLMarks = false;      // a right-to-left mark at each character style
  bool bLTRMarks = false;      // a left-to-right mark at each character style
  bool bBothMarks = false;     // the mark of the style's own text direction (the two above then do nothing)
  bool bZWNJ = true;           // a zero-width non-joiner after each right-to-left run
};

tsRTFDirection RTFDirection(tcProperties& prefs) {
  const wchar_t* const g = L"/Exporters/RichTextFormat/Direction";
  tsRTFDirection d;
  d.bPlainWithTag = prefs.GetBool(L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", false);
  d.bRTLMarks = prefs.GetBool(g, L"OutputRTLMarkersAtCharStyles", false);
  d.bLTRMarks = prefs.GetBool(g, L"OutputLTRMarkersAtCharStyles", false);
  d.bBothMarks = prefs.GetBool(g, L"OutputBothDirectionMarkersWithCharStyles", false);
  d.bZWNJ = prefs.GetBool(g, L"OutputZeroWidthNonJoiner", true);
  return d;
}

bool IsRTLChar(wchar_t c) { return tIsRightToLeftLetter(c); }
bool IsLTRChar(wchar_t c) { return tIsLeftToRightLetter(c); }
int FirstDirection(const std::wstring& s) { return tFirstLetterDirection(s); }

// RTF with a running header, the styles' text colours and, with paragraph
// styles, a style sheet entry per paragraph style (named by its element,
// and attribute) that its paragraphs name. Right-to-left text goes in runs
// marked as such (from a right-to-left letter to the last one before the
// next left-to-right letter, with the blanks, digits and punctuation
// between), with the direction marks and joiners the settings ask for.
class tcChoiceRTFGenerator : public tcRTFGenerator {
 public:
  tcChoiceRTFGenerator(bool header, bool colours, const tcDTD* paragraphStyles = nullptr,
                       const tsRTFDirection& direction = tsRTFDirection())
      : m_bHeader(header), m_bColours(colours), m_pParagraphStyles(paragraphStyles), m_Direction(direction) {}
  void SectionBegin(bool rtl) override {
    tcRTFGenerator::SectionBegin(rtl);
    m_bSectionRTL = rtl;
  }
  void Text(const std::wstring& s) override {
    if (m_nMarkAt != std::string::npos && FirstDirection(s) != 0) PutMark(FirstDirection(s) > 0);
    size_t from = 0;
    while (from < s.size()) {
      // The next run: from a right-to-left letter to the last one before
      // a left-to-right letter.
      size_t start = from;
      while (start < s.size() && !IsRTLChar(s[start])) ++start;
      if (start == s.size()) break;
      size_t end = start + 1, last = start + 1;
      for (; end < s.size() && !IsLTRChar(s[end]); ++end)
        if (IsRTLChar(s[end])) last = end + 1;
      if (start > from) tcRTFGenerator::Text(s.substr(from, start - from));
      m_sOut += m_Direction.bPlainWithTag ? "\\rtlch " : "{\\rtlch ";
      tcRTFGenerator::Text(s.substr(start, last - start));
      m_sOut += m_Direction.bPlainWithTag ? "\\ltrch " : "}";
      if (m_Direction.bZWNJ) m_sOut += "\\u8204?";
      from = last;
    }
    if (from < s.size()) tcRTFGenerator::Text(from == 0 ? s : s.substr(from));
  }
  void EndStyle(const tcStyle& s) override {
    // A style whose text has no letter takes the section's direction.
    if (m_nMarkAt != std::string::npos) PutMark(m_bSectionRTL);
    tcRTFGenerator::EndStyle(s);
  }
  void ParagraphBegin(const tcStyle& style) override {
    const size_t start = m_sOut.size();
    tcRTFGenerator::ParagraphBegin(style);
    if (!m_pParagraphStyles) return;
    // "\par " and the paragraph's format: the style's number goes between.
    const size_t format = start + 5;
    const std::string name = StyleName(style);
    size_t k = std::find(m_aParagraphStyles.begin(), m_aParagraphStyles.end(), name) - m_aParagraphStyles.begin();
    if (k == m_aParagraphStyles.size()) {
      m_aParagraphStyles.push_back(name);
      m_aParagraphFormats.push_back(m_sOut.substr(format));
    }
    m_sOut.insert(format, "\\s" + std::to_string(k + 1));
  }
  void Header(const std::wstring& title, bool rtl) override {
    tcRTFGenerator::Header(title, rtl);
    if (m_bHeader) m_sOut += "{\\header\\pard\\qc\\fs18 " + tEscapeRTF(title) + "\\par}\n";
  }
  void Footer() override {
    tcRTFGenerator::Footer();
    if (!m_aParagraphStyles.empty()) {
      // The style sheet follows the colour table.
      std::string sheet = "{\\stylesheet{\\s0 Normal;}";
      for (size_t k = 0; k < m_aParagraphStyles.size(); ++k) {
        std::string format = m_aParagraphFormats[k];
        while (!format.empty() && format.back() == ' ') format.pop_back();
        sheet += "{\\s" + std::to_string(k + 1) + format + " " + m_aParagraphStyles[k] + ";}";
      }
      sheet += "}";
      const size_t at = m_sOut.find(kRTFColourTable);
      if (at != std::string::npos) m_sOut.insert(at + sizeof kRTFColourTable - 1, sheet);
    }
    if (m_aColours.empty()) return;
    // The styles' colours follow the highlight colour in the table.
    std::string table = "{\\colortbl;\\red255\\green255\\blue0;";
    for (const std::wstring& hex : m_aColours) {
      const unsigned long rgb = std::wcstoul(hex.c_str(), nullptr, 16);
      table += "\\red" + std::to_string((rgb >> 16) & 0xFF) + "\\green" + std::to_string((rgb >> 8) & 0xFF) +
               "\\blue" + std::to_string(rgb & 0xFF) + ";";
    }
    table += "}";
    const size_t at = m_sOut.find(kRTFColourTable);
    if (at != std::string::npos) m_sOut.replace(at, sizeof kRTFColourTable - 1, table);
  }
  void BeginStyle(const tcStyle& s) override {
    // A mark still pending from an enclosing style goes before this one.
    if (m_nMarkAt != std::string::npos) PutMark(m_bSectionRTL);
    tcRTFGenerator::BeginStyle(s);
    const std::wstring colour = m_bColours ? tStyleColourHex(s.sColourF) : std::wstring();
    if (!colour.empty()) {
      size_t k = std::find(m_aColours.begin(), m_aColours.end(), colour) - m_aColours.begin();
      if (k == m_aColours.size()) m_aColours.push_back(colour);
      m_sOut += "\\cf" + std::to_string(k + 2) + " ";
    }
    MarkStyle();
  }

 private:
  // The element's name, with the attribute's for an attribute style; as
  // RTF text without the characters that end a style name.
  std::string StyleName(const tcStyle& style) const {
    std::wstring name;
    if (style.GetType() == STYLE_ELEMENT) {
      const tcElement* e = m_pParagraphStyles->GetElementByID((uint32_t)static_cast<const tcStyleElement&>(style).GetElementID());
      name = e ? e->GetName() : std::wstring();
    } else if (style.GetType() == STYLE_ATTRIBUTE) {
      const tcStyleAttribute& s = static_cast<const tcStyleAttribute&>(style);
      const tcElement* e = m_pParagraphStyles->GetElementByID((uint32_t)s.GetElementID());
      const tcAttribute* a = e ? e->FindAttributeByID((uint32_t)s.GetAttributeID()) : nullptr;
      name = e ? e->GetName() + (a ? L" " + a->GetName() : std::wstring()) : std::wstring();
    }
    for (wchar_t& c : name)
      if (c == L';' || c == L'{' || c == L'}' || c == L'\\') c = L' ';
    return tEscapeRTF(name.empty() ? std::wstring(L"Paragraph") : name);
  }

  // The direction mark of a character style, where it was asked for at its
  // start (the mark of its own direction: once its first letter is known).
  void MarkStyle() {
    if (m_Direction.bBothMarks) {
      m_nMarkAt = m_sOut.size();
      return;
    }
    if (m_Direction.bRTLMarks) m_sOut += "\\u8207?";
    if (m_Direction.bLTRMarks) m_sOut += "\\u8206?";
  }
  void PutMark(bool rtl) {
    m_sOut.insert(m_nMarkAt, rtl ? "\\u8207?" : "\\u8206?");
    m_nMarkAt = std::string::npos;
  }

  bool m_bHeader, m_bColours;
  const tcDTD* m_pParagraphStyles;
  tsRTFDirection m_Direction;
  bool m_bSectionRTL = false;
  size_t m_nMarkAt = std::string::npos;  // where the pending mark of the open style goes
  std::vector<std::wstring> m_aColours;  // RRGGBB of colour table entries 2, 3 ...
  std::vector<std::string> m_aParagraphStyles, m_aParagraphFormats;  // of style sheet entries 1, 2 ...
};

// ---------------------------------------------------------------- writing

enum class teLetters { None, HTML, RTF };

// The page's title: the document's name, else its dictionary's, else the
// file's.
std::wstring PageTitle(const tcDocument* doc, const std::wstring& path) {
  std::wstring title = doc->GetName();
  if (title.empty() && doc->GetDictionary()) title = doc->GetDictionary()->GetName();
  if (title.empty()) title = wxFileName(path).GetName().ToStdWstring();
  return title;
}

// The translation units a memory's or an XLIFF file's entry holds, each as
// the preview shows it: a paragraph per line, its language before its
// segment, the segment's codes by their markers. The file's header and the
// units' own attributes (tuid, the creation tool) are the file's
// bookkeeping and stay out of the reader's text.
// The segments of one XLIFF 2 unit are one unit of the text, their lines in
// order and the unit's notes once after them.
void WriteUnits(const tcDocument* doc, tcOutputGenerator& gen, const tcEntry* entry) {
  const tcStyle plain;
  auto write = [&gen, &plain](const tsLineInfo& line) {
    gen.ParagraphBegin(plain);
    if (!line.sLang.empty()) gen.Text(tTextToPercentMarkup(line.sLang) + L": ");
    for (const tsSegmentRun& run : line.runs)
      if (run.IsCode())
        gen.CodeMarker(run.text, run.marker);
      else
        gen.Text(run.text);
    gen.ParagraphEnd();
  };
  // The XLIFF 2 unit a segment belongs to; null for any other unit.
  auto wholeOf = [](const tcNode* unit) -> const tcNode* {
    if (!unit->GetElement() || unit->GetElementName() != L"segment") return nullptr;
    for (const tcNode* p = unit->GetParent(); p; p = p->GetParent())
      if (p->GetElement() && p->GetElementName() == L"unit") return p;
    return nullptr;
  };
  const std::vector<const tcNode*> units = tTranslationUnits(doc, entry);
  for (size_t i = 0; i < units.size();) {
    const tcNode* whole = wholeOf(units[i]);
    size_t end = i + 1;
    while (whole && end < units.size() && wholeOf(units[end]) == whole) ++end;
    gen.ArticleBegin(units[i]);
    std::vector<tsLineInfo> notes;
    for (size_t k = i; k < end; ++k)
      for (tsLineInfo& line : tUnitLines(doc, units[k])) {
        // A segment's note lines are its unit's, the same for each segment.
        if (whole && line.sLang == L"note") {
          if (k == i) notes.push_back(std::move(line));
          continue;
        }
        write(line);
      }
    for (const tsLineInfo& line : notes) write(line);
    gen.ArticleEnd();
    // A unit's lines stand apart from the next unit's (a blank line in a
    // text file; markup ignores it).
    gen.WriteStr("\n");
    i = end;
  }
}

// Writes the entries which accepts (null: all) of one section (-1: every
// section) that the options let out; with letters each run of one initial
// starts with a heading of it.
void WriteEntries(tcDocument* doc, tcOutputGenerator& gen, const std::wstring& title, const SExportOptions& options,
                  const tcStyles* styles, int section, const std::function<bool(const tcEntry*)>& which,
                  teLetters letters, const std::function<std::wstring(const std::wstring&)>& imageSource = nullptr,
                  const std::function<std::string(const std::wstring&)>& soundMarkup = nullptr) {
  tcChoiceExporter x;
  x.Init(doc, (wxOutputStream*)nullptr, options, &gen);
  x.m_ImageSource = imageSource;
  x.m_SoundMarkup = soundMarkup;
  if (styles) x.SetStyles(styles);
  // The page reads right to left when every section on it does; each
  // section says its own direction.
  bool allRightToLeft = doc->GetNumSections() > 0;
  for (int s = 0; s < doc->GetNumSections(); ++s)
    if (section < 0 || s == section) allRightToLeft = allRightToLeft && tSectionIsRightToLeft(doc, doc->GetSection(s));
  gen.Header(title, allRightToLeft);
  bool firstLetter = true;
  // A memory's or an XLIFF file's entries hold its units; no letter heads them.
  const bool units = tDocIsTMX(doc) || tDocIsXLIFF(doc);
  if (units) letters = teLetters::None;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    if (section >= 0 && s != section) continue;
    x.WriteLanguage(s);
    const tcLanguage* sec = doc->GetSection(s);
    gen.SectionBegin(tSectionIsRightToLeft(doc, sec));
    std::wstring letter;
    for (int i = 0; i < sec->GetNumEntries(); ++i) {
      const tcEntry* entry = sec->GetEntry(i);
      if ((which && !which(entry)) || !x.IncludeArticle(entry)) continue;
      if (letters != teLetters::None && tEntryInitial(doc, entry) != letter) {
        letter = tEntryInitial(doc, entry);
        if (letters == teLetters::HTML) {
          gen.WriteStr("<h2 class=\"letter\">" + tToUTF8(tEscapeHTML(letter)) + "</h2>\n");
        } else {
          // Each alphabetic section after the first starts a new RTF section.
          if (!firstLetter) gen.WriteStr("\\sect\\sectd ");
          gen.WriteStr("\\pard\\keepn\\sb240\\sa120{\\b\\fs32 " + tEscapeRTF(letter) + "}\\par\\pard\n");
        }
        firstLetter = false;
      }
      if (units)
        WriteUnits(doc, gen, entry);
      else
        x.WriteArticle(entry);
    }
    gen.SectionEnd();
  }
  gen.Footer();
}

// The entries that go out, per section.
std::vector<std::vector<const tcEntry*>> IncludedEntries(tcDocument* doc, const SExportOptions& options) {
  std::vector<std::vector<const tcEntry*>> out((size_t)doc->GetNumSections());
  tcHTMLGenerator scratch;
  tcChoiceExporter x;
  x.Init(doc, (wxOutputStream*)nullptr, options, &scratch);
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    x.SetLanguage(s);
    const tcLanguage* sec = doc->GetSection(s);
    for (int i = 0; i < sec->GetNumEntries(); ++i)
      if (x.IncludeArticle(sec->GetEntry(i))) out[(size_t)s].push_back(sec->GetEntry(i));
  }
  return out;
}

// The files of one export, made first and written together by Commit, each
// through the atomic write. The chooser asked about the file chosen; any
// other file the export writes beside it (the letters' and entries' pages,
// the parts of a split, a file per style set) that is there already (a
// link that leads nowhere too) is replaced only when the user agrees, asked
// once; declined, nothing is written.
class tcExportFiles {
 public:
  tcExportFiles(const std::wstring& chosen, tiReporter& reporter) : m_sChosen(chosen), m_Reporter(reporter) {}
  bool Add(const std::wstring& file, std::string bytes) {
    m_Files.emplace_back(file, std::move(bytes));
    return true;
  }
  bool Commit(std::vector<std::wstring>& written, std::wstring& error) {
    std::set<std::wstring> there;
    std::vector<std::wstring> named;  // those there, in the export's order
    for (const auto& f : m_Files)
      if (f.first != m_sChosen && tNameIsTaken(f.first) && there.insert(f.first).second) named.push_back(f.first);
    if (!there.empty() &&
        !m_Reporter.Ask(tFilesThereQuestion("EXPORT_ONE_FILE_BESIDE_THERE_ASK", "EXPORT_FILES_BESIDE_THERE_ASK",
                                            m_sChosen, named),
                        g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false)) {
      error = tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_NOTHING_FILES_THERE"), {named[0]});
      return false;
    }
    // The file chosen and those the user agreed to replace are written
    // beside their names and put in place together once every file of the
    // export is made (tcAtomicFileSet); every other is made as a new file,
    // so one made there meanwhile is kept. A file that fails leaves the
    // files there as they were: the new ones made are removed again and no
    // file is replaced, so the folder never holds part of this export among
    // the earlier one's pages.
    tcAtomicFileSet replaced;
    std::vector<std::wstring> made, order;
    auto fail = [&](const std::wstring& why) {
      replaced.Discard();
      for (const std::wstring& file : made) tRmFile(file);
      error = why;
      return false;
    };
    for (const auto& f : m_Files) {
      std::wstring why;
      bool existed = false;
      const bool replace = f.first == m_sChosen || there.count(f.first) > 0 ||
                           std::find(written.begin(), written.end(), f.first) != written.end() ||
                           std::find(order.begin(), order.end(), f.first) != order.end();
      // The file chosen is written where a link there leads, as every file
      // the user names; a link at another's name is replaced itself.
      const auto links =
          f.first == m_sChosen ? tcAtomicFileSet::teLinks::Through : tcAtomicFileSet::teLinks::Replace;
      if (replace ? !replaced.Add(f.first, f.second.data(), f.second.size(), why, links)
                  : !tWriteNewFileAtomically(f.first, f.second, why, &existed))
        return fail(existed ? tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_FILE_MADE_MEANWHILE"), {f.first})
                            : tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_FILE_NOT_WRITTEN"), {f.first, why}));
      if (!replace) made.push_back(f.first);
      order.push_back(f.first);
    }
    // Files with other names (hard links) are told of once, together.
    std::vector<std::wstring> notices;
    std::wstring why;
    if (!replaced.Commit(why, &notices)) return fail(tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_FILES_NOT_PUT_IN_PLACE"), {why}));
    std::wstring linksLeft;
    for (const std::wstring& notice : notices) linksLeft += (linksLeft.empty() ? L"" : L"\n") + notice;
    written.insert(written.end(), order.begin(), order.end());
    TellLinksLeft(linksLeft);
    return true;
  }

 private:
  void TellLinksLeft(const std::wstring& text) {
    if (!text.empty())
      m_Reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  }
  std::wstring m_sChosen;
  tiReporter& m_Reporter;
  std::vector<std::pair<std::wstring, std::string>> m_Files;
};

std::wstring Stem(const std::wstring& path) {
  wxFileName f(path);
  f.ClearExt();
  return f.GetFullPath().ToStdWstring();
}

// A letter as it can stand in a file name: A-Z and 0-9 as they are, "#" as
// "other", anything else as "U" and its code in hex.
std::wstring LetterKey(const std::wstring& letter) {
  const wchar_t c = letter.empty() ? L'#' : letter[0];
  if (c == L'#') return L"other";
  if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9')) return letter;
  wchar_t buf[16];
  std::swprintf(buf, 16, L"U%04X", (unsigned)c);
  return buf;
}

class tcHTMLPages {
 public:
  tcHTMLPages(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
              const tsHTMLExportOptions& page, std::vector<std::wstring>& written, std::wstring& error,
              tiReporter& reporter)
      : m_pDoc(doc),
        m_sPath(path),
        m_Options(options),
        m_Page(page),
        m_Written(written),
        m_sError(error),
        m_Files(path, reporter) {}

  bool Run() {
    if (!m_Page.sTemplateFile.empty()) {
      if (!tLoadFileIntoString(m_Page.sTemplateFile, m_sTemplate))
        return Fail(tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_TEMPLATE_NOT_READ"), {m_Page.sTemplateFile}));
      if (m_sTemplate.find("{{content}}") == std::string::npos)
        return Fail(tFormatCatalogText(g_LocEngine.FindTranslation("EXPORT_TEMPLATE_NO_PLACEHOLDER"), {m_Page.sTemplateFile}));
      m_bTemplate = true;
    }
    m_bHeader = Preferences().GetBool(L"/Exporters/HTML", L"GenerateHTMLHeader", true);
    bool made = false;
    switch (m_Page.nOutputMode) {
      case 1: made = PerLetter(); break;
      case 2: made = PerEntry(); break;
      default: made = Page(m_sPath, -1, nullptr, false); break;
    }
    return made && m_Files.Commit(m_Written, m_sError);
  }

 private:
  bool Fail(const std::wstring& why) {
    m_sError = why;
    return false;
  }

  // The settings of the "/Exporters/HTML" group (their defaults without a store).
  tcProperties& Preferences() const {
    static tcProperties s_None;
    return m_Page.pPreferences ? *m_Page.pPreferences : s_None;
  }

  // An image's address: the page's image path, else the image path
  // setting, in place of the file's folder; the file as it stands without
  // either.
  std::wstring ImageSource(const std::wstring& file) const {
    std::wstring folder = m_Page.bOverrideImagePath ? m_Page.sImageFilesPath : std::wstring();
    if (folder.empty()) folder = Preferences().GetString(L"/Exporters/HTML", L"OverridePathImages", L"");
    if (folder.empty()) return file;
    const size_t slash = file.find_last_of(L"/\\");
    return tPathCombineW(folder, slash == std::wstring::npos ? file : file.substr(slash + 1));
  }

  // A sound: "/Exporters/HTML/Sounds" "OverridePathSounds" in place of the
  // file's folder (the file as stored without it); with "AudioTag" an
  // HTML5 audio element ("AudioTagControls": its controls,
  // "AudioTagNoDownload": without the download item), without it a link to
  // the file.
  std::string SoundMarkup(const std::wstring& file) const {
    static const wchar_t* const kGroup = L"/Exporters/HTML/Sounds";
    const std::wstring folder = Preferences().GetString(kGroup, L"OverridePathSounds", L"");
    const size_t slash = file.find_last_of(L"/\\");
    const std::wstring path =
        folder.empty() ? file : tPathCombineW(folder, slash == std::wstring::npos ? file : file.substr(slash + 1));
    const std::string src = tToUTF8(tEscapeHTML(path));
    if (!Preferences().GetBool(kGroup, L"AudioTag", true))
      return "<a class=\"sound\" href=\"" + src + "\">" + tToUTF8(tEscapeHTML(file)) + "</a>";
    std::wstring type = tGetMIMEType(path);
    if (type.compare(0, 6, L"audio/") != 0) type = L"audio/mpeg";
    std::string out = "<audio";
    if (Preferences().GetBool(kGroup, L"AudioTagControls", true)) out += " controls";
    if (Preferences().GetBool(kGroup, L"AudioTagNoDownload", true)) out += " controlsList=\"nodownload\"";
    return out + "><source src=\"" + src + "\" type=\"" + tToUTF8(tEscapeHTML(type)) + "\"></audio>";
  }

  bool Page(const std::wstring& file, int section, const std::function<bool(const tcEntry*)>& which, bool letters) {
    tcStyleSheetHTMLGenerator gen(m_Page.bUseStyleSheets, m_bTemplate || !m_bHeader);
    const std::wstring title = PageTitle(m_pDoc, m_sPath);
    WriteEntries(m_pDoc, gen, title, m_Options, nullptr, section, which, letters ? teLetters::HTML : teLetters::None,
                 [this](const std::wstring& f) { return ImageSource(f); },
                 [this](const std::wstring& f) { return SoundMarkup(f); });
    std::string bytes;
    if (m_bTemplate)
      bytes = FromTemplate(title, gen.GetOutput(), gen.Rules());
    else if (!m_bHeader && !gen.Rules().empty())
      bytes = "<style>\n" + gen.Rules() + "</style>\n" + gen.GetOutput();  // the body's content needs its classes
    else
      bytes = gen.GetOutput();
    return m_Files.Add(file, bytes);
  }

  // The index: a list of links, each (file, text).
  bool Index(const std::vector<std::pair<std::wstring, std::wstring>>& links) {
    std::string list = "<ul class=\"index\">\n";
    for (const auto& l : links)
      list += "<li><a href=\"" + tToUTF8(tEscapeHTML(wxFileName(l.first).GetFullName().ToStdWstring())) + "\">" +
              tToUTF8(tEscapeHTML(l.second)) + "</a></li>\n";
    list += "</ul>\n";
    const std::wstring title = PageTitle(m_pDoc, m_sPath);
    if (m_bTemplate) return m_Files.Add(m_sPath, FromTemplate(title, list, std::string()));
    if (!m_bHeader) return m_Files.Add(m_sPath, list);
    tcHTMLGenerator gen;
    gen.Header(title, false);
    gen.WriteStr(list);
    gen.Footer();
    return m_Files.Add(m_sPath, gen.GetOutput());
  }

  // The template's own placeholders are found before anything goes in: a
  // title, a style rule or an entry that holds "{{content}}" or "</head>"
  // stays text where it belongs.
  std::string FromTemplate(const std::wstring& title, const std::string& content, const std::string& rules) const {
    const size_t place = m_sTemplate.find("{{content}}");
    std::string before = m_sTemplate.substr(0, place), after = m_sTemplate.substr(place + 11);
    const std::string escapedTitle = tToUTF8(tEscapeHTML(title));
    tStrReplace8(before, "{{title}}", escapedTitle);
    tStrReplace8(after, "{{title}}", escapedTitle);
    if (!rules.empty()) {
      const std::string block = "<style>\n" + rules + "</style>\n";
      // The title is escaped: the first "</head>" is the template's.
      const size_t head = m_sTemplate.find("</head>");
      if (head == std::string::npos)
        before += block;
      else if (head < place)
        before.insert(before.find("</head>"), block);
      else
        after.insert(after.find("</head>"), block);
    }
    return before + content + after;
  }

  std::vector<std::vector<const tcEntry*>> Entries() { return IncludedEntries(m_pDoc, m_Options); }

  bool PerLetter() {
    const std::wstring stem = Stem(m_sPath);
    const bool many = m_pDoc->GetNumSections() > 1;
    std::vector<std::pair<std::wstring, std::wstring>> links;
    const auto entries = Entries();
    for (int s = 0; s < (int)entries.size(); ++s) {
      // The letters in the order they first occur in the section.
      std::vector<std::wstring> letters;
      for (const tcEntry* e : entries[(size_t)s]) {
        const std::wstring l = tEntryInitial(m_pDoc, e);
        if (std::find(letters.begin(), letters.end(), l) == letters.end()) letters.push_back(l);
      }
      const std::wstring name = m_pDoc->GetSection(s)->GetName();
      for (const std::wstring& letter : letters) {
        const std::wstring file =
            stem + L"_" + (many ? std::to_wstring(s + 1) + L"_" : std::wstring()) + LetterKey(letter) + L".html";
        if (!Page(file, s, [this, &letter](const tcEntry* e) { return tEntryInitial(m_pDoc, e) == letter; }, true))
          return false;
        links.push_back({file, many && !name.empty() ? name + L": " + letter : letter});
      }
    }
    return Index(links);
  }

  // The file of an entry: "<stem>_<entry ID>.html", or with the file name
  // query the text it gives on the entry, as a valid file name beside the
  // index ("_<entry ID>" added when that name is taken or empty).
  std::wstring EntryFile(const tcEntry* e, const std::wstring& stem, std::set<std::wstring>& taken) const {
    const std::wstring id = std::to_wstring(e->GetID());
    const std::wstring query = Preferences().GetString(L"/Exporters/HTML", L"FilenameQuery", L"");
    std::wstring file;
    if (!query.empty()) {
      std::wstring name = tMakeValidFilenameW(tPercentMarkupToText(tQueryS(e, query)));
      tStrTrim(name);
      const std::wstring folder = wxFileName(m_sPath).GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR).ToStdWstring();
      // A file name holds at most 255 bytes, the suffix included.
      auto cut = [](std::wstring n, size_t bytes) {
        while (!n.empty() && tToUTF8(n).size() > bytes) n.pop_back();
        return n;
      };
      const std::wstring plain = cut(name, 255 - 5);
      file = folder + (plain.empty() ? id : plain) + L".html";
      if (name.empty() || file == m_sPath || taken.count(file))
        file = folder + cut(name, 255 - 6 - id.size()) + L"_" + id + L".html";
    } else {
      file = stem + L"_" + id + L".html";
    }
    taken.insert(file);
    return file;
  }

  bool PerEntry() {
    const std::wstring stem = Stem(m_sPath);
    std::vector<std::pair<std::wstring, std::wstring>> links;
    std::set<std::wstring> taken;
    const auto entries = Entries();
    for (int s = 0; s < (int)entries.size(); ++s)
      for (const tcEntry* e : entries[(size_t)s]) {
        const std::wstring file = EntryFile(e, stem, taken);
        if (!Page(file, s, [e](const tcEntry* x) { return x == e; }, false)) return false;
        const std::wstring text = tPercentMarkupToText(tEntryHeadwordText(m_pDoc, e));
        links.push_back({file, text.empty() ? std::to_wstring(e->GetID()) : text});
      }
    const bool index = Preferences().GetBool(L"/Exporters/HTML", L"GenerateIndex", true);
    return index ? Index(links) : true;
  }

  tcDocument* m_pDoc;
  const std::wstring m_sPath;
  const SExportOptions& m_Options;
  const tsHTMLExportOptions& m_Page;
  std::vector<std::wstring>& m_Written;
  std::wstring& m_sError;
  tcExportFiles m_Files;
  std::string m_sTemplate;
  bool m_bTemplate = false;
  bool m_bHeader = true;
};

bool Nothing(tcDocument* doc, const std::wstring& path, std::wstring& error) {
  if (doc && !path.empty()) return false;
  error = g_LocEngine.FindTranslation("EXPORT_NOTHING_TO_EXPORT");
  return true;
}

}  // namespace

bool tExportHTMLFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                      const tsHTMLExportOptions& page, std::vector<std::wstring>& written, std::wstring& error,
                      tiReporter& reporter) {
  if (Nothing(doc, path, error)) return false;
  return tcHTMLPages(doc, path, options, page, written, error, reporter).Run();
}

bool tExportRTFFile(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                    const tsRTFOptions& page, std::wstring& error, tiReporter& reporter) {
  std::vector<std::wstring> written;
  return tExportRTFFiles(doc, path, options, page, written, error, reporter);
}

bool tExportRTFFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                     const tsRTFOptions& page, std::vector<std::wstring>& written, std::wstring& error,
                     tiReporter& reporter) {
  if (Nothing(doc, path, error)) return false;
  static tcProperties s_None;
  tcProperties& prefs = page.pPreferences ? *page.pPreferences : s_None;
  const tcDTD* paragraphStyles =
      prefs.GetBool(L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", false) ? doc->GetDTD() : nullptr;
  const int32_t nFiles = (int32_t)prefs.GetInt(L"/Exporters/RichTextFormat", L"SplitIntoNFiles", 0);
  const int32_t perFile = (int32_t)prefs.GetInt(L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", 0);
  const tsRTFDirection direction = RTFDirection(prefs);
  const std::wstring title = PageTitle(doc, path);
  if (nFiles <= 0 && perFile <= 0) {
    tcChoiceRTFGenerator gen(page.bRunningHeader, page.bColours, paragraphStyles, direction);
    WriteEntries(doc, gen, title, options, nullptr, -1, nullptr,
                 page.bSplitAlphabet ? teLetters::RTF : teLetters::None);
    tcExportFiles files(path, reporter);
    return files.Add(path, gen.GetOutput()) && files.Commit(written, error);
  }
  // Split: the entries in document order into "<stem>_1.rtf", "<stem>_2.rtf"
  // ... either N files as even as can be, or files of N entries each (the
  // first setting wins; no alphabetic sections then).
  std::vector<const tcEntry*> all;
  for (const auto& section : IncludedEntries(doc, options)) all.insert(all.end(), section.begin(), section.end());
  size_t size = 0;
  if (nFiles > 0)
    size = std::max<size_t>(1, (all.size() + (size_t)nFiles - 1) / (size_t)nFiles);
  else
    size = (size_t)perFile;
  const std::wstring stem = Stem(path);
  tcExportFiles files(path, reporter);
  int number = 0;
  for (size_t from = 0; from < all.size() || number == 0; from += size) {
    const size_t to = std::min(all.size(), from + size);
    const std::set<const tcEntry*> part(all.begin() + (long)from, all.begin() + (long)to);
    tcChoiceRTFGenerator gen(page.bRunningHeader, page.bColours, paragraphStyles, direction);
    WriteEntries(doc, gen, title, options, nullptr, -1, [&part](const tcEntry* e) { return part.count(e) > 0; },
                 teLetters::None);
    files.Add(stem + L"_" + std::to_wstring(++number) + L".rtf", gen.GetOutput());
  }
  return files.Commit(written, error);
}

bool tExportTextFiles(tcDocument* doc, const std::wstring& path, const SExportOptions& options, bool allStyleSets,
                      std::vector<std::wstring>& written, std::wstring& error, tiReporter& reporter) {
  if (Nothing(doc, path, error)) return false;
  std::vector<std::pair<std::wstring, const tcStyles*>> files;
  if (allStyleSets && doc->GetNumStyleSets() > 0) {
    for (int i = 0; i < doc->GetNumStyleSets(); ++i)
      files.push_back({Stem(path) + L" - " + tMakeValidFilenameW(doc->GetStyleSet(i)->GetName()) + L".txt",
                       doc->GetStyleSet(i)});
  } else {
    files.push_back({path, nullptr});
  }
  tcExportFiles made(path, reporter);
  for (const auto& f : files) {
    tcTextGenerator gen;
    WriteEntries(doc, gen, PageTitle(doc, path), options, f.second, -1, nullptr, teLetters::None);
    made.Add(f.first, gen.GetOutput());
  }
  return made.Commit(written, error);
}
