/*
 * Imports a CEDICT text file, one entry per line that can be split into its forms. LoadDictionary
 * builds a new dictionary and LoadMerge adds to the open one; both open the stream m_pIn, run
 * ParseFile and close it again. ParseFile first settles which attributes take the forms and the
 * pinyin, kept by name in m_Attributes, then gives the lines to ParseLine. An ordinary dictionary
 * gets an entry with one sense holding the glosses; a termbase gets a concept with a Chinese term
 * line and an English one per gloss. A non-null m_pChinese, set by PrepareTermbase, is what sends
 * lines down the termbase path.
 */
#include "import/ImportCEDICT.h"

#include <cerrno>
#include <cstring>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/Reporters.h"
#include "common/TermLanguages.h"
#include "import/ImportUIHooks.h"

const wchar_t* const kGuidCEDICTImporter = L"{E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}";

namespace {

// The row is VowelIndex's result and the column the tone digit less one, so row 2, column 2 is the
// third tone of i. The fifth column holds the bare vowel, which lets the neutral tone go through
// the same replacement as the others.
const wchar_t* const kToneForms[5][5] = {
    // a, e, i, o, u in tones 1 to 5
    {L"\u0101", L"\u00E1", L"\u01CE", L"\u00E0", L"a"}, {L"\u0113", L"\u00E9", L"\u011B", L"\u00E8", L"e"},
    {L"\u012B", L"\u00ED", L"\u01D0", L"\u00EC", L"i"}, {L"\u014D", L"\u00F3", L"\u01D2", L"\u00F2", L"o"},
    {L"\u016B", L"\u00FA", L"\u01D4", L"\u00F9", L"u"},
};

// The numbers are rows of kToneForms, so the two must keep the same order.
int VowelIndex(wchar_t c) {
  switch (c) {
    case L'a': return 0;
    case L'e': return 1;
    case L'i': return 2;
    case L'o': return 3;
    case L'u': return 4;
    default: return -1;
  }
}

// Replaces a trailing tone digit by a mark on one vowel, chosen at the first vowel met: a, e or o
// takes the mark itself, a lone i or u does too, and an i or u with company passes it to the next
// vowel. So "hao3" gives "hǎo", "gui4" gives "guì", "liu2" gives "liú" and "xiao3" gives "xiǎo". A
// syllable with no vowel just loses its digit: "r5" becomes "r".
std::wstring ToneSyllable(const std::wstring& syl) {
  if (syl.empty()) return syl;
  wchar_t last = syl.back();
  // Without a digit from 1 to 5 at the end, such as a comma or a Latin letter, the text is passed
  // through unchanged.
  if (last < L'1' || last > L'5') return syl;
  int tone = last - L'1';
  std::wstring s = syl.substr(0, syl.size() - 1);
  int vowels = 0;
  for (wchar_t c : s)
    if (VowelIndex(c) >= 0) ++vowels;
  int mark = -1;
  for (size_t i = 0; i < s.size() && mark < 0; ++i) {
    int v = VowelIndex(s[i]);
    if (v < 0) continue;
    if (v == 0 || v == 1 || v == 3) {
      mark = (int)i;
    } else if (vowels == 1) {
      mark = (int)i;
    } else {
      // This search can't fail: position i is the first vowel and the syllable has at least two,
      // so another one follows.
      for (size_t j = i + 1; j < s.size(); ++j)
        if (VowelIndex(s[j]) >= 0) {
          mark = (int)j;
          break;
        }
      break;
    }
  }
  if (mark >= 0) s.replace((size_t)mark, 1, kToneForms[VowelIndex(s[(size_t)mark])][tone]);
  return s;
}

tsStyleValues Look(float size, int bold, int italic, const wchar_t* beforeO, const wchar_t* beforeI,
                   const wchar_t* afterI, const wchar_t* colour, const wchar_t* between = L"") {
  tsStyleValues v;
  v.fSize = size;
  v.nB = bold;
  v.nI = italic;
  v.sBeforeO = beforeO;
  v.sBeforeI = beforeI;
  v.sAfterI = afterI;
  v.sColourF = colour;
  v.sBetween = between;
  return v;
}

// A new CEDICT dictionary reads as one: the simplified headword in bold,
// the traditional form in brackets, the pinyin in italics, the glosses
// after the sense number separated by semicolons; the numbered pinyin is
// kept but not shown.
void CreateDictionaryStyles(tcDocument* doc) {
  // The loop below fills the style sets that exist, so a document without one needs a set first.
  if (doc->GetNumStyleSets() == 0) {
    tcStyles* set = new tcStyles(L"Default");
    set->SetDTD(doc->GetDTD());
    doc->AddStyleSet(set);
    doc->SetCurrentStyleSet(0);
  }
  tcDTD* dtd = doc->GetDTD();
  // No null test is needed for the entry type: LoadDictionary comes here only after ParseFile
  // succeeded, and ParseFile fails when element 4 is absent. The sense and equivalent types have
  // no such guarantee and are tested.
  tcElement* entry = dtd->GetElementByID(4);
  tcElement* sense = dtd->GetElementByID(5);
  tcElement* te = dtd->FindElementByClass(NODE_TE);
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyles* set = doc->GetStyleSet(i);
    tCreateDefaultStyles(doc, set);
    if (tcStyleElement* s = tAddStyleElement(*set, (int32_t)entry->GetID(), tsStyleValues())) s->SetParagraph(true);
    // Gives null for a field the entry type lacks, so a caller that goes on to use the style has
    // to test it.
    auto attr = [&](const wchar_t* name, const tsStyleValues& v) -> tcStyleAttribute* {
      const tcAttribute* a = entry->FindAttributeByName(name);
      return a ? tAddStyleAttribute(*set, (int32_t)entry->GetID(), (int32_t)a->GetID(), v) : nullptr;
    };
    attr(L"Simplified", Look(14, STYLE_ON, -1, L"", L"", L"", L""));
    attr(L"Traditional", Look(-1, -1, -1, L" ", L"[", L"]", L"555555"));
    attr(L"Pinyin", Look(-1, -1, STYLE_ON, L" ", L"", L"", L"1F4E79"));
    if (tcStyleAttribute* s = attr(L"PinyinNum", tsStyleValues())) s->SetHidden(true);
    if (sense) tAddStyleElement(*set, (int32_t)sense->GetID(), Look(-1, -1, -1, L" \u2014 ", L"", L"", L""));
    if (te) {
      tAddStyleElement(*set, (int32_t)te->GetID(), Look(-1, -1, -1, L"", L"", L"", L"", L"; "));
      for (int k = 0; k < te->GetNumAttributes(); ++k)
        tAddStyleAttribute(*set, (int32_t)te->GetID(), (int32_t)te->GetAttribute(k)->GetID(), tsStyleValues());
    }
  }
}

}  // namespace

// Works syllable by syllable on text split at spaces and joins the results with single spaces:
// "ni3 hao3" becomes "nǐ hǎo".
std::wstring tPinyinToneMarks(const std::wstring& numbered) {
  std::vector<std::wstring> syllables = tcStrTok::StrTokFast(numbered, L' ');
  std::wstring out;
  for (size_t i = 0; i < syllables.size(); ++i) {
    if (i) out += L' ';
    out += ToneSyllable(syllables[i]);
  }
  return out;
}

tcImporterCEDICT::tcImporterCEDICT() = default;

// Both load methods close the stream themselves; the assertion notices one left open, and
// CloseFile then still releases it.
tcImporterCEDICT::~tcImporterCEDICT() {
  tASSERT(!m_pIn);
  CloseFile();
}

// Just remembers the path. Whether the file can be read shows later, in OpenFile, so success here
// says nothing about the file.
int tcImporterCEDICT::OpenDatasource(const std::wstring& path) {
  m_sPath = path;
  m_sDatasource = path;
  return 1;
}

std::wstring tcImporterCEDICT::GetDatasource() const { return m_sPath; }

// On failure the problem has already been reported, so the callers just return -1. The reason
// comes from the first check when it gives one, else from errno.
bool tcImporterCEDICT::OpenFile() {
  CloseFile();
  // A folder opens as a stream that reads nothing: an empty dictionary.
  std::wstring why;
  if (tFileOpensForReading(m_sPath, why)) m_pIn = tOpenTextFile(m_sPath, m_nEncoding, kwDEFAULT_ENCODING);
  if (!m_pIn)
    AddLoadProblem(teReportSeverity::Error, tFormatCatalogText(loc::Tr("IMPORT_FILE_NOT_READ"),
                                                               {m_sPath, why.empty() ? tFromUTF8(strerror(errno)) : why}));
  return m_pIn != nullptr;
}

// Clearing the pointer makes a second call harmless, which OpenFile and the destructor rely on
// when they close without knowing whether a stream is open.
void tcImporterCEDICT::CloseFile() {
  if (m_pIn) tCloseTextFile(m_pIn);
  m_pIn = nullptr;
}

int tcImporterCEDICT::LoadDictionary(int&) {
  tASSERT(!m_pIn);
  tcDocument* doc = GetDoc();
  tASSERT(doc);
  if (!doc) return -1;
  tASSERT(doc->GetDictionary() == nullptr);
  // The file is opened before the structure is made, so an unreadable file leaves the document
  // without a half-built dictionary.
  if (!OpenFile()) return -1;
  doc->CreateDefaultPlovDTD();
  doc->CreateDefaultEntities();
  tcDictionary* root = tImportNewDictionaryRoot(doc);
  if (!root) {
    CloseFile();
    return -1;
  }
  root->Create(L"CEDICT", L"Chinese", 0, L"English", 0, L"CEDICT", L"Plov CEDICT importer");
  int result = ParseFile();
  doc->CreateDefaultLabelSets();
  CloseFile();
  // The styles come after parsing because they look the fields up by name, and ParseFile is what
  // creates them or renames the headword field to "Simplified".
  if (result >= 0) CreateDictionaryStyles(doc);
  return result;
}

// Adds the lines to the first section of the open document. Unlike LoadDictionary it leaves the
// styles of an ordinary dictionary alone; in a termbase, PrepareTermbase styles the fields it has
// to add.
int tcImporterCEDICT::LoadMerge(int&) {
  tcDocument* doc = GetDoc();
  if (!doc || !doc->GetSection(0)) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_SECTION_TO_MERGE_INTO"));
    return -1;
  }
  if (!OpenFile()) return -1;
  int result = ParseFile();
  doc->CreateDefaultLabelSets();
  CloseFile();
  return result;
}

// Finds the Chinese and English term lines, their term attributes and the extra fields before any
// line is read. Each failure is reported here and stops the import, so AddTermbaseConcept can use
// the two languages and their term attributes without testing them.
bool tcImporterCEDICT::PrepareTermbase() {
  tcDocument* doc = GetDoc();
  m_pChinese = tFindTermLanguage(doc, L"zh", true);
  m_pEnglish = tFindTermLanguage(doc, L"en", true);
  if (!m_pChinese || !m_pEnglish) {
    const char* key = !m_pChinese && !m_pEnglish ? "IMPORT_CEDICT_NO_CHINESE_AND_ENGLISH"
                      : !m_pChinese              ? "IMPORT_CEDICT_NO_CHINESE"
                                                 : "IMPORT_CEDICT_NO_ENGLISH";
    AddLoadProblem(teReportSeverity::Error, loc::TrFill(key, {m_sPath}));
    return false;
  }
  const tcSpecialType* terms = doc->FindSpecial(SPECIAL_TERM_TERM, false);
  tcAttributeDesc d;
  // FindElement fills d for the language asked about, so attr_id is read only after it succeeded,
  // and d can serve again for English.
  m_pChineseTerm = terms && terms->FindElement(m_pChinese, d) ? m_pChinese->FindAttributeByID(d.attr_id) : nullptr;
  m_pEnglishTerm = terms && terms->FindElement(m_pEnglish, d) ? m_pEnglish->FindAttributeByID(d.attr_id) : nullptr;
  if (!m_pChineseTerm || !m_pEnglishTerm) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_CEDICT_NO_TERM_FIELD"));
    return false;
  }
  // The forms the term does not hold go into fields of the Chinese term
  // line; a field made here gets a style and a place in every output order.
  const struct {
    const wchar_t* name;
    tsStyleValues look;
    tcElement* element;
  } fields[] = {{L"Traditional", Look(-1, -1, -1, L" ", L"[", L"]", L"555555"), m_pChinese},
                {L"Pinyin", Look(-1, -1, STYLE_ON, L" ", L"", L"", L"1F4E79"), m_pChinese},
                {L"PinyinNum", tsStyleValues(), m_pChinese},
                // The classifiers a line names ("CL:個|个[ge4]") are a note
                // of the concept, not English terms.
                {L"Note", Look(-1, -1, -1, L" ", L"(", L")", L"555555"), doc->GetDTD()->GetElementByID(4)}};
  for (const auto& f : fields) {
    if (!f.element) continue;
    tcAttribute* a = f.element->FindAttributeByName(f.name);
    if (!a) {
      a = tCreateAttribute(doc, f.element, f.name);
      if (!a) {
        AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_CEDICT_FIELD_NOT_ADDED", {f.name}));
        return false;
      }
      // Only a field made just now is styled and ordered; one the termbase already had keeps the
      // look and place its user gave it.
      for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
        tcStyles* set = doc->GetStyleSet(i);
        tcStyleAttribute* s = tAddStyleAttribute(*set, (int32_t)f.element->GetID(), (int32_t)a->GetID(), f.look);
        if (s) s->SetHidden(std::wstring(f.name) == L"PinyinNum");
        // An element without an output order shows every field already.
        if (set->GetOrder().GetOrderElement((int32_t)f.element->GetID()))
          set->GetOrder().AddElementOrderAttribute((int32_t)f.element->GetID(), (int32_t)a->GetID(), true);
      }
    }
    m_Attributes[f.name] = a;
  }
  return true;
}

// A gloss shorter than three characters compares unequal, so an empty one or "CL" is no
// classifier.
bool tIsClassifierGloss(const std::wstring& gloss) { return gloss.compare(0, 3, L"CL:") == 0; }

// Turns one line into one concept. With the glosses "book", "letter" and "CL:本[ben3]" it makes two
// English term lines and puts the third gloss into the Note field. The simplified form is the
// Chinese term; the other forms are fields beside it.
void tcImporterCEDICT::AddTermbaseConcept(const std::wstring& traditional, const std::wstring& simplified,
                                         const std::wstring& numbered, const std::vector<std::wstring>& glosses) {
  tcDocument* doc = GetDoc();
  tcLanguage* section = doc->GetSection(0);
  tcNode* node = doc->AllocateElementByID(4, true, false);
  if (!section || !node || !node->IsKindOfClass(NODE_ENTRY)) {
    // The node is in no section yet, so nothing else would free it on this early way out.
    if (node) doc->DeleteTreeFromMem(node);
    return;
  }
  tcEntry* entry = static_cast<tcEntry*>(node);
  tcNode* chinese = doc->AllocateElement(m_pChinese, true, false);
  entry->AddChildOrdered(chinese);
  chinese->SetAttributeS(m_pChineseTerm, simplified);
  chinese->SetAttributeS(m_Attributes[L"Traditional"], traditional);
  chinese->SetAttributeS(m_Attributes[L"Pinyin"], tPinyinToneMarks(numbered));
  chinese->SetAttributeS(m_Attributes[L"PinyinNum"], numbered);
  std::wstring classifiers;
  for (const std::wstring& g : glosses) {
    if (g.empty()) continue;
    if (tIsClassifierGloss(g)) {
      // Several classifier glosses share the one field, joined as "CL:A; CL:B".
      classifiers += (classifiers.empty() ? L"" : L"; ") + g;
      continue;
    }
    tcNode* english = doc->AllocateElement(m_pEnglish, true, false);
    entry->AddChildOrdered(english);
    english->SetAttributeS(m_pEnglishTerm, g);
  }
  if (!classifiers.empty() && m_Attributes[L"Note"]) entry->SetAttributeS(m_Attributes[L"Note"], classifiers);
  // The other languages the concept requires get their (empty) term lines,
  // as a new concept does.
  AutoAddRequiredChildren(entry, false);
  // Imported entries are new and changed: a database document stores them
  // with the next save.
  entry->SetChanged(true, false);
  entry->SetNew(true);
  // The concept goes into the section last, with its term lines and flags complete.
  section->InsertEntry(entry);
}

// Prepares the fields, reads the lines and renumbers the homonyms. The result is -1 for a missing
// entry type, a termbase that can't be prepared or a cancelled run; lines that could not be read
// whole, or a file that gave no entries, are warnings and the result stays 0.
int tcImporterCEDICT::ParseFile() {
  tcDocument* doc = GetDoc();
  // State of an earlier run must go first: an m_pChinese left from a termbase would send the lines
  // of an ordinary dictionary to AddTermbaseConcept.
  m_Attributes.clear();
  m_pChinese = m_pEnglish = nullptr;
  m_bGlossesDropped = false;
  m_pChineseTerm = m_pEnglishTerm = nullptr;
  tcElement* entry = doc->GetDTD()->GetElementByID(4);
  if (tSOFTASSERT(entry != nullptr, L"pElem!=NULL")) return -1;
  if (tIsTermDocument(doc)) {
    if (!PrepareTermbase()) return -1;
  } else {
    for (const wchar_t* name : {L"Pinyin", L"PinyinNum", L"Simplified", L"Traditional"})
      m_Attributes[name] = entry->FindAttributeByName(name);
    // The simplified form is to be the headword, so a structure without that field has its
    // "LemmaSign" renamed rather than getting a second headword field; a new field is made only
    // when neither exists.
    if (!m_Attributes[L"Simplified"]) {
      tcAttribute* lemma = entry->FindAttributeByName(L"LemmaSign");
      if (lemma) {
        lemma->RenameAttribute(L"Simplified");
        m_Attributes[L"Simplified"] = lemma;
      } else {
        m_Attributes[L"Simplified"] = tCreateAttribute(doc, entry, L"Simplified");
      }
    }
    for (const wchar_t* name : {L"Traditional", L"Pinyin", L"PinyinNum"})
      if (!m_Attributes[name]) m_Attributes[name] = tCreateAttribute(doc, entry, name);
  }

  tcLanguage* section = doc->GetSection(0);
  // Compared with the count after the loop, this tells whether the file added anything, since a
  // merge starts with entries already there.
  const int before = section ? section->GetNumEntries() : 0;
  bool cancelled = false;
  {
    // The inner block ends the bulk insert, and with it the sort, before the homonyms are
    // renumbered; the numbering depends on the sorted order.
    tcSectionBulkInsert bulk(section);
    // A CEDICT file is UTF-8: bytes that are not (a file cut in a
    // character, another tool's Latin-1) make the detection read it as
    // Latin-1, which turns every Chinese character into others.
    if (m_nEncoding == kwENCODING_LATIN1)
      AddLoadProblem(teReportSeverity::Warning, tFormatCatalogText(loc::Tr("IMPORT_CEDICT_NOT_UTF8"), {m_sPath}));
    tcTextFileLineReader reader(m_pIn, m_nEncoding, kwDEFAULT_ENCODING);
    std::wstring line;
    int lines = 0, unread = 0, firstUnread = 0;
    while (reader.ReadLineIntoStr(line)) {
      // The user may stop a long import from its progress window: a
      // cancelled import fails.
      ++lines;
      if (IsCancelledByReporter() ||
          ((lines & 0x3FF) == 0 && !ReportProgress(loc::TrFill("IMPORT_CEDICT_LINES_READ", {std::to_wstring(lines)})))) {
        MarkLoadCancelled();
        AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_CEDICT_CANCELLED"));
        cancelled = true;
        break;
      }
      if (line.empty()) continue;
      kwLog(L"%ls", line.c_str());
      // A false result means the line was not read whole, not that it gave nothing: with an
      // unclosed pinyin bracket it still makes an entry and is counted here.
      if (!ParseLine(line) && unread++ == 0) firstUnread = lines;
    }
    if (unread)
      AddLoadProblem(teReportSeverity::Warning,
                     loc::TrFill("IMPORT_CEDICT_LINES_NOT_READ",
                                 {m_sPath, std::to_wstring(unread), std::to_wstring(firstUnread)}));
  }
  // The sort that ends the bulk load leaves the numbers as they were: the
  // entries of one headword, new and old, are numbered 1..n in their order
  // (those of a cancelled import, too, which the document keeps). Stored
  // entries renumber as the window renumbers them, so that the save stores
  // their numbers.
  if (section && section->GetNumEntries() > before) tRenumberSectionHomonyms(section, tReporterOf(this));
  // The return waits until after the renumbering because the entries read before the cancel stay
  // in the document.
  if (cancelled) return -1;
  if (section && section->GetNumEntries() == before)
    AddLoadProblem(teReportSeverity::Warning, loc::TrFill("IMPORT_CEDICT_NO_LINES", {m_sPath}));
  return 0;
}

// Cuts a line into its two forms, pinyin and glosses. "中國 中国 [Zhong1 guo2] /China/" gives 中國 as
// traditional, 中国 as simplified, "Zhong1 guo2" as numbered pinyin and "China" as the one gloss.
// Returns false when part of the line could not be made out; comments and empty lines count as
// read.
bool tcImporterCEDICT::ParseLine(const std::wstring& line) {
  tcDocument* doc = GetDoc();
  if (!doc || line.empty() || line[0] == L'#') return true;
  size_t sp = line.find(L' ');
  if (sp == std::wstring::npos) return false;
  std::wstring traditional = line.substr(0, sp);
  std::wstring rest = line.substr(sp + 1);
  size_t sp2 = rest.find(L' ');
  std::wstring simplified = rest.substr(0, sp2);
  // Without a second space sp2 is npos, and npos + 1 wraps to 0, which would take the simplified
  // form again as the rest; hence the test.
  rest = sp2 == std::wstring::npos ? std::wstring() : rest.substr(sp2 + 1);
  std::wstring numbered, senses;
  // The pinyin bracket comes right after the forms; a bracket further on
  // belongs to a gloss ("/CL:个[ge4]/").
  const size_t lead = rest.find_first_not_of(L' ');
  const size_t open = lead != std::wstring::npos && rest[lead] == L'[' ? lead : std::wstring::npos;
  const size_t close = open == std::wstring::npos ? std::wstring::npos : rest.find(L']', open + 1);
  // An unclosed bracket takes the remainder of the line as pinyin and leaves no glosses: "[ni3
  // /you/" gives "ni3 /you/".
  if (open != std::wstring::npos)
    numbered = rest.substr(open + 1, close == std::wstring::npos ? std::wstring::npos : close - open - 1);
  // Without a pinyin bracket the glosses follow the forms.
  senses = close != std::wstring::npos ? rest.substr(close + 1) : open == std::wstring::npos ? rest : std::wstring();
  tStrTrim(senses);
  // An unclosed bracket, or text after the forms that is no gloss list.
  bool whole = open == std::wstring::npos || close != std::wstring::npos;
  // Text that does not start with a slash is left out of the entry, but the forms before it are
  // still imported. The trim above makes the first character a fair test.
  if (open == std::wstring::npos && !senses.empty() && senses[0] != L'/') {
    senses.clear();
    whole = false;
  }
  if (m_pChinese) {
    AddTermbaseConcept(traditional, simplified, numbered, tcStrTok::StrTokFast(senses, L'/'));
    return whole;
  }

  tcLanguage* section = doc->GetSection(0);
  tcNode* node = doc->AllocateElementByID(4, true, false);
  if (!section || !node || !node->IsKindOfClass(NODE_ENTRY)) {
    if (node) doc->DeleteTreeFromMem(node);
    return whole;
  }
  tcEntry* entry = static_cast<tcEntry*>(node);
  // A field the structure could not provide is null in the map and is passed over.
  auto set = [&](const wchar_t* name, const std::wstring& value) {
    if (tcAttribute* a = m_Attributes[name]) entry->SetAttributeS(a, value);
  };
  set(L"Pinyin", tPinyinToneMarks(numbered));
  set(L"PinyinNum", numbered);
  set(L"Simplified", simplified);
  set(L"Traditional", traditional);
  entry->SetChanged(true, false);
  entry->SetNew(true);
  // The entry is inserted before the glosses are looked at, so a line without any still gives an
  // entry with its forms and pinyin.
  section->InsertEntry(entry);

  std::vector<std::wstring> glosses = tcStrTok::StrTokFast(senses, L'/');
  if (glosses.empty()) return whole;
  tcNode* sense = doc->AllocateElementByID(5, true, false);
  if (!sense) return whole;
  entry->AddChildOrdered(sense);
  // The section names the element and attribute of a translation
  // equivalent; without one, the structure's own equivalent element.
  tcElement* te = nullptr;
  uint32_t teAttr = 0;
  // Only the section's first equivalent description is used. If it names no existing element, the
  // fallback below replaces both the element and its attribute, so the two stay a matching pair.
  if (!section->m_aTEDesc.empty()) {
    te = doc->GetDTD()->GetElementByID(section->m_aTEDesc[0].element_id);
    teAttr = section->m_aTEDesc[0].attr_id;
  }
  if (!te) {
    te = doc->GetDTD()->FindElementByClass(NODE_TE);
    teAttr = 1;
  }
  if (!te) {
    // The missing element would come up again at each line with glosses; the flag, cleared by
    // ParseFile, keeps it to one message per run.
    if (!m_bGlossesDropped)
      AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_CEDICT_NO_GLOSS_ELEMENT"));
    m_bGlossesDropped = true;
    return whole;
  }
  // A merged document's sense type may not allow the equivalent yet. The structure is extended at
  // the first such line, and later lines find the child there.
  if (!sense->GetElement()->HasChild(te)) AddElementChild(doc, sense->GetElement(), te, CHILD_ZEROORMORE, 0);
  for (const std::wstring& g : glosses) {
    // An empty piece between slashes would make an equivalent without text.
    if (g.empty()) continue;
    tcNode* n = doc->AllocateElement(te, true, false);
    if (!n) continue;
    sense->AddChildOrdered(n);
    n->SetAttributeSByID(teAttr, g);
  }
  return whole;
}

tcIO* AllocateIO_CEDICTImporter() { return new tcImporterCEDICT; }

bool SelectDataSource_CEDICT(const tcDocument*, tiReporter&, wchar_t* buffer) {
  // The filter is made of label and pattern pairs split by "|", with *.u8 first and all files as
  // the second choice.
  const std::wstring filter = loc::Tr("FILETYPE_UTF8") + L" (*.u8)|*.u8|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*";
  return tImportCopyDatasource(tImportFileOpen(filter), buffer);
}
