#include "import/TBXImporter.h"
#include "import/InterchangeSave.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <cwchar>
#include <cwctype>
#include <string>
#include <unordered_map>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>

#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "common/StyleLookups.h"
#include "common/TermLanguages.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/MemoryInfo.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/HeadwordKeyThread.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "import/ImportOpening.h"
#include "import/ImportUIHooks.h"
#include "import/SAXPipeline.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"

XERCES_CPP_NAMESPACE_USE

const wchar_t* const kGuidTBXImporter = L"{0B1FF62C-F1ED-4482-ABAC-5875EB90D4FF}";

namespace {

const wchar_t* const kGroup = L"/Importers/TBX";

// Roles of element names in a TBX file. Names without a role become
// element types of their own name.
enum {
  TBX_MARTIF = 0,
  TBX_MARTIFHEADER = 1,
  TBX_TEXT = 6,     // container: produces nothing
  TBX_BODY = 8,     // container: produces nothing
  TBX_AUXINFO = 9,  // the auxiliary-information group
  TBX_NTIG = 11,
  TBX_BACK = 13,    // the back matter: kept as written
  TBX_OTHER = 100,
};

// The role of an element name: the language set and term names in any
// case, the others as written; the current ISO form's conceptEntry, langSec
// and termSec stand for termEntry, langSet and tig. Names are told apart by
// their length first, so most names are compared with one constant at most.
enum {
  TBX_LANGSET = 101,
  TBX_TERM = 102,
  TBX_TIG = 103,
  TBX_TERMENTRY = 104,
  TBX_TERMSEC = 105,
};

// Whether the name of n units is the text u (of n units), compared as
// memory: the way the names of most files are written.
template <size_t N>
bool UnitsAre(const XMLCh* name, const char16_t (&u)[N]) {
  return std::memcmp(name, u, (N - 1) * sizeof(char16_t)) == 0;
}

int GetTBXToken(const XMLCh* name) {
  size_t n = 0;
  while (name[n]) ++n;
  // Each name is compared only where its first unit matches (any case for
  // the names compared in any case, where a unit past ASCII may lower to it),
  // and first as it is usually written.
  const char16_t c = name[0];
  const bool t = c == u'T' || c == u't';
  auto is = [&](const char* ascii) { return c == (char16_t)ascii[0] && tXMLNameIs(name, ascii); };
  switch (n) {
    case 3:
      if (t && (UnitsAre(name, u"tig") || tXMLNameIsNoCase(name, "tig"))) return TBX_TIG;
      if (is("tbx")) return TBX_MARTIF;
      break;
    case 4:
      if (t && (UnitsAre(name, u"term") || tXMLNameIsNoCase(name, "term"))) return TBX_TERM;
      if (is("text")) return TBX_TEXT;
      if (is("body")) return TBX_BODY;
      if (is("ntig")) return TBX_NTIG;
      if (is("back")) return TBX_BACK;
      break;
    case 6:
      if (is("martif")) return TBX_MARTIF;
      break;
    case 7:
      if ((c == u'l' || c == u'L' || c >= 0x80) && (UnitsAre(name, u"langSet") || tXMLNameIsNoCase(name, "langset")))
        return TBX_LANGSET;
      if (is("auxInfo")) return TBX_AUXINFO;
      if (is("langSec")) return TBX_LANGSET;
      if (t && tXMLNameIs(name, "termSec")) return TBX_TERMSEC;
      break;
    case 9:
      if (t && (UnitsAre(name, u"termEntry") || tXMLNameIsNoCase(name, "termEntry"))) return TBX_TERMENTRY;
      if (is("tbxHeader")) return TBX_MARTIFHEADER;
      break;
    case 12:
      if (is("martifHeader")) return TBX_MARTIFHEADER;
      if (is("conceptEntry")) return TBX_TERMENTRY;
      break;
  }
  return TBX_OTHER;
}

// Parser type name of an attribute -> data type.
int AttributeDataType(const std::wstring& typeName) {
  static std::map<std::wstring, int> table = {{L"CDATA", ATTR_CDATA}, {L"NDATA", ATTR_NDATA},
                                              {L"LUASCRIPT", ATTR_LUASCRIPT}};
  auto it = table.find(typeName);
  if (it == table.end()) it = table.emplace(typeName, ATTR_CDATA).first;
  return it->second;
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  size_t n = wcslen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (towlower(a[i]) != towlower(b[i])) return false;
  return true;
}

std::wstring AttrByQName(const Attributes& attrs, const char* qname, bool* found = nullptr) {
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
    if (tXMLNameIs(attrs.getQName(i), qname)) {
      if (found) *found = true;
      return tXMLChToWide(attrs.getValue(i));
    }
  if (found) *found = false;
  return std::wstring();
}

const char* kSupportAddress = "support@nomyra.invalid";

// The attributes of a start tag as XML text, each after a blank; those
// named in skip left out. unfit: what becomes of characters XML 1.0 cannot
// hold (references in a file of XML 1.1).
std::wstring AttributesXML(const Attributes& attrs, teXMLUnfit unfit, std::initializer_list<const char*> skip = {}) {
  std::wstring out;
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i) {
    bool skipped = false;
    for (const char* s : skip) skipped = skipped || tXMLNameIs(attrs.getQName(i), s);
    if (skipped) continue;
    out += L" " + tXMLChToWide(attrs.getQName(i)) + L"=\"" + tXMLEscaped(tXMLChToWide(attrs.getValue(i)), teXMLPlace::Attribute, unfit) +
           L"\"";
  }
  return out;
}

// No place among a start tag's attributes.
constexpr XMLSize_t kNotAmongAttributes = static_cast<XMLSize_t>(-1);

// The attributes of a start tag in their order, one letter each: l for
// xml:lang, i for id where withId (else o), o for the others.
std::wstring AttributeOrder(const Attributes& attrs, bool withId) {
  std::wstring order;
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
    order += tXMLNameIs(attrs.getQName(i), "xml:lang")     ? L'l'
             : withId && tXMLNameIs(attrs.getQName(i), "id") ? L'i'
                                                            : L'o';
  return order;
}

// A start tag as XML text (the header is kept as written).
std::wstring StartTagXML(const std::wstring& qname, const Attributes& attrs, teXMLUnfit unfit) {
  return L"<" + qname + AttributesXML(attrs, unfit) + L">";
}

}  // namespace

// ---------------------------------------------------------------------------
// Options

void SetupSettingsTBX(tcProperties* p) {
  if (!p) return;
  p->AddProperty(tTYPE_INTEGER, kGroup, L"MaxMemoryUsage64bit", L"0",
                 L"[Recommended value: 0] (MB); 0 unlimits. Maximum application memory usage in MB (megabytes) before "
                 L"it stops loading, or zero (0) to unlimit. You are running the 64-bit version of this application. "
                 L"For 64-bit versions, you should be able to load very large data files (e.g. 10GB or 20GB files) as "
                 L"long as you have enough system memory");
  p->AddProperty(tTYPE_BOOL, kGroup, L"ReplaceNewlinesWithOurPercentMarkup", L"ON",
                 L"[Default: ON] If 'ON', line breaks in texts are stored as Nomyra and Plov's own percent-style "
                 L"markup %n, as every other text of a document (saving as TBX writes them back as line breaks). If "
                 L"'OFF', they are stored as raw line breaks.");
  p->AddProperty(tTYPE_BOOL, kGroup, L"NomyraStructureConversions", L"ON",
                 L"[Default: ON] If 'OFF', keep the data in its original TBX structure without applying any structural "
                 L"conversions to make it more Nomyra-like. Please note the feature to disable this is not yet "
                 L"available; use 'Help / Check for updates' regularly or check the application changelog for news on "
                 L"the availability of this.");
  p->AddProperty(tTYPE_BOOL, kGroup, L"LoadAllLanguages", L"true",
                 L"If this is on, all languages will loaded. For very large multi-gigabyte databases, such as IATE TBX, "
                 L"it is suggested to select a subset of languages, especially if you run into 'out of memory' issues "
                 L"while loading.");
  p->AddProperty(tTYPE_STRING, kGroup, L"LoadLanguageList", L"",
                 L"If LoadAllLanguages is OFF, comma-separated list of language codes to load, e.g. \"en,es,fr\" or "
                 L"\"de,es\" (without quotes) etc. (if empty, loads everything); the order is not important. "
                 L"en=English de=German es=Spanish etc.; IATE codes are: "
                 L"bg,cs,da,de,el,en,es,et,i,fr,ga,hr,hu,it,lt,lv,mt,nl,pl,pt,ro,sk,sl,v,la,mul");
  p->AddProperty(tTYPE_BOOL, kGroup, kAskImportOptionsAlways, L"OFF",
                 L"[Default: OFF] If 'ON', these options are also asked for when a TBX file is opened from the "
                 L"command line; otherwise such an open uses the options last chosen here.");
}

std::wstring tTBXOptionsNote(bool iate) {
  return loc::Tr(iate ? "IMPORT_TBX_IATE_OPTIONS_NOTE" : "IMPORT_TBX_OPTIONS_NOTE");
}


tcTBXImporter::tcTBXImporter() {
  m_bIDAttributeIsNodeID = false;
  m_bKeepCDATA = true;
  m_bStructureFromElements = true;
  kwLog(L"Apply TBX settings");
  tcProperties* p = tPreferenceStore();
  m_bReplaceNewlines = p->GetBool(kGroup, L"ReplaceNewlinesWithOurPercentMarkup", true);
  m_bLoadAllLanguages = p->GetBool(kGroup, L"LoadAllLanguages", true);
  std::wstring list = p->GetString(kGroup, L"LoadLanguageList", L"");
  m_LanguagesToLoad.clear();
  for (std::wstring piece : tcStrTok::StrTokFast(list, L',')) {
    tStrTrim(piece);
    if (piece.empty()) continue;
    kwLog(L"TBX:Language selected:%ls", piece.c_str());
    // A language tag names one language in any letter case ("en-GB", "EN-gb").
    m_LanguagesToLoad.insert(tMakeLower(piece));
  }
  m_nMaxMemoryUsageMB = (uint64_t)(uint32_t)p->GetInt(kGroup, L"MaxMemoryUsage64bit", 0);
}

tcTBXImporter::~tcTBXImporter() = default;

// ---------------------------------------------------------------------------
// Loading

int tcTBXImporter::LoadDictionary(int& counter) {
  tcDebugInfo scope("TBXLoad");
  if (!m_pDoc) return -1;
  BeginLoad();
  m_pDoc->CreateEmptyTermDTD();
  if (m_pDoc->GetNumStyleSets() == 0) {
    tcStyles* set = new tcStyles(L"Default");
    set->SetDTD(m_pDoc->GetDTD());
    m_pDoc->AddStyleSet(set);
  }
  m_pDoc->SetDocumentType(L"Terminology");
  m_bNewDocument = true;
  const int result = LoadMerge(counter);
  CompleteNewDocumentStyles();
  return result;
}


namespace {

// The TBX elements whose children the format orders (both forms, the data
// categories as typed elements or as elements of a dialect's namespace): a
// term's notes first after the term, a group's own field before what it
// groups with it.
const std::vector<tsChildOrder>& TBXChildOrders() {
  static const std::vector<tsChildRank> termLevel = {
      {L"termNote", 0}, {L"termNoteGrp", 0}, {L"partOfSpeech", 0}, {L"termType", 0},
      {L"administrativeStatus", 0}, {L"geographicalUsage", 0}, {L"grammaticalGender", 0}, {L"termLocation", 0},
      {L"admin", 1}, {L"adminGrp", 1}, {L"descrip", 1}, {L"descripGrp", 1}, {L"note", 1}, {L"ref", 1},
      {L"transacGrp", 1}, {L"xref", 1}, {L"termCompList", 1}, {L"context", 1}, {L"definition", 1},
      {L"source", 1}, {L"customerSubset", 1}, {L"projectSubset", 1}, {L"crossReference", 1},
      {L"externalCrossReference", 1}, {L"image", 1}};
  static const std::vector<tsChildOrder> orders = {
      {L"tig", termLevel, true},
      {L"termSec", termLevel, true},
      {L"termGrp", termLevel, true},
      {L"descripGrp",
       {{L"descrip", 0}, {L"definition", 0}, {L"context", 0}, {L"descripNote", 1}, {L"admin", 1}, {L"adminGrp", 1},
        {L"transacGrp", 1}, {L"note", 1}, {L"ref", 1}, {L"xref", 1}, {L"source", 1}},
       true},
      {L"adminGrp", {{L"admin", 0}, {L"adminNote", 1}, {L"note", 1}, {L"ref", 1}, {L"xref", 1}}, false},
      {L"transacGrp",
       {{L"transac", 0}, {L"transactionType", 0}, {L"transacNote", 1}, {L"responsibility", 1}, {L"date", 1},
        {L"note", 1}, {L"ref", 1}, {L"xref", 1}},
       true},
      {L"termNoteGrp", {{L"termNote", 0}, {L"admin", 1}, {L"adminGrp", 1}, {L"transacGrp", 1}, {L"note", 1},
                        {L"ref", 1}, {L"xref", 1}}, false},
  };
  return orders;
}

}  // namespace

int tcTBXImporter::LoadMerge(int&) {
  tcDebugInfo scope("TBXMerge");
  kwLog(L"TBX:LoadMerge:sizeof(XMLCh)=%d", 2);
  BeginLoad();
  m_bLoadRan = true;
  if (m_bInitFailed) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_INIT_FAILED", {m_sInitError}));
    return -1;
  }
  if (!m_pDoc) return -1;
  if (IsCancelledByReporter()) {
    AddLoadCancelled();
    return -1;
  }
  m_bMergeIntoExisting = !m_bNewDocument && m_pDoc->GetDictionary() != nullptr;
  // Merged into a termbase, the field types the file brings get their
  // styles and places in the output order as a new termbase's do (the
  // termbase's own keep what the user made of them).
  std::unique_ptr<tsStructureItems> before;
  if (m_bMergeIntoExisting && m_pDoc->GetDTD())
    before = std::make_unique<tsStructureItems>(tsStructureItems::Of(*m_pDoc->GetDTD()));
  if (!SourceOpensForReading()) return -1;
  SAX2XMLReader* reader = CreateReader();
  m_LoadStart = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                            m_LoadStart)
        .count();
  };
  ++g_DebugSwitches.uPauseDebugContexts;
  const std::u16string path = tWideToXMLCh(m_sDatasource);
  try {
    {
      tcParseScope parsing(*this);
      tParseXMLFile(reader, (const XMLCh*)path.c_str(), tGetFileSizeW(m_sDatasource));
    }
    kwLog(L"TBX-IMPORT: Took %d ms [Core load time including end-processing]", (int)elapsed());
  } catch (const tcXMLParseStop&) {
    // Stopped by the importer itself; the reason is a load error already.
    m_bPartialLoad = m_bStoppedEarly = true;
    endDocument();
  } catch (const SAXException& e) {
    m_bPartialLoad = m_bStoppedEarly = true;
    kwLog(L"TBX-IMPORT: EXCEPTION: Took %d ms [Core excluding end-processing]", (int)elapsed());
    endDocument();
    long long ms = elapsed();
    kwLog(L"TBX-IMPORT: EXCEPTION: Took %d ms [Core including end-processing]", (int)ms);
    // Reported with the other load problems, in the one load report.
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_TBX_STOPPED", {tStrFormat(L"%.2f", (double)((float)ms / 1000.0f)),
                                                      std::to_wstring(m_nEntries), std::to_wstring(m_nTerms),
                                                      tXMLChToWide(e.getMessage())}));
  } catch (const XMLException& e) {
    m_bPartialLoad = m_bStoppedEarly = true;
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_FATAL_ERROR_IN_FILE", {m_sDatasource, tXMLChToWide(e.getMessage())}));
    endDocument();
  } catch (const OutOfMemoryException&) {
    m_bPartialLoad = m_bStoppedEarly = true;
    AddLoadProblem(teReportSeverity::Error, OutOfMemoryText());
    endDocument();
  } catch (const std::bad_alloc&) {
    m_bPartialLoad = m_bStoppedEarly = true;
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OUT_OF_MEMORY", {m_sDatasource}));
    endDocument();
  } catch (const std::length_error&) {
    // A start tag or a text past what the reader can hold (4 G letters).
    m_bPartialLoad = m_bStoppedEarly = true;
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_TEXT_TOO_LONG", {m_sDatasource}));
    endDocument();
  }
  if (m_bFinished && !m_bEndProcessed) endDocument();
  --g_DebugSwitches.uPauseDebugContexts;
  DestroyReader();
  if (!m_bNewDocument) ReportMergedOutside();
  // What the file holds that did not reach the document makes the load
  // incomplete: saving over the file asks first (an unknown dialect cannot
  // silently become an empty termbase).
  if (!m_pDictionary && m_nDroppedElements > 0) {
    m_bPartialLoad = true;
    AddLoadProblem(teReportSeverity::Error,
                   tFormatCatalogText(loc::Tr("IMPORT_NO_TBX_TERMBASE"), {m_sDatasource, m_sFirstDropped}));
  } else if (m_nDroppedElements > 0) {
    m_bPartialLoad = true;
    AddLoadProblem(teReportSeverity::Warning,
                   loc::TrFill("IMPORT_TBX_ELEMENTS_NOT_READ",
                               {std::to_wstring(m_nDroppedElements), m_sFirstDropped,
                                std::to_wstring((long long)m_nFirstDroppedLine)}));
  }
  if (m_nDroppedTexts > 0) {
    m_bPartialLoad = true;
    AddLoadProblem(teReportSeverity::Warning,
                   loc::TrFill("IMPORT_TBX_TEXTS_NOT_READ",
                               {std::to_wstring(m_nDroppedTexts), std::to_wstring((long long)m_nFirstDroppedTextLine)}));
  }
  if (m_nEntries < m_nFileEntries) {
    m_bPartialLoad = true;
    AddLoadProblem(teReportSeverity::Warning,
                   loc::TrFill("IMPORT_TBX_CONCEPTS_NOT_ALL_READ", {std::to_wstring(m_nFileEntries), std::to_wstring(m_nEntries)}));
  }
  if (m_pDictionary) tOrderChildRelations(*m_pDoc->GetDTD(), TBXChildOrders());
  if (before) tCreateDefaultStylesSince(m_pDoc, *before);
  // A cancelled import fails: what was read before is not a loaded termbase.
  if (IsCancelledByReporter()) {
    m_bPartialLoad = true;
    if (GetNumLoadErrors() == 0)
      AddLoadCancelled();
    else
      MarkLoadCancelled();
    return -1;
  }
  return m_pDictionary ? 0 : -1;
}

// The options read when the importer was made (the languages to load, the
// memory limit, the line breaks) stay.
void tcTBXImporter::ResetLoadState() {
  tcXMLImporter::ResetLoadState();
  m_pTermEntry = nullptr;
  m_pTermLine = nullptr;
  m_pLanguageElement = nullptr;
  m_CurrentParentStack = {};
  m_pTextTarget = nullptr;
  m_LanguageElements = {};
  m_nSkipLangSet = 0;
  m_pEntryElement = nullptr;
  m_nStartTagCounter = 0;
  m_LoadStart = {};
  m_nEntries = 0;
  m_nTerms = 0;
  m_bTermOpenedLine = false;
  m_bInTerm = false;
  m_sTermRaw = {};
  m_sTermXML = {};
  m_bTermMarkup = false;
  m_bTermElements = false;
  m_nTermMarkupDepth = 0;
  m_sRootLang = {};
  m_MergedNamespaces = {};
  m_sConceptLang = {};
  m_nCaptureDepth = 0;
  m_LayoutFrames = {};
  m_Layout = {};
  m_PlacesWithoutRun = {};
  m_bFollowLayout = true;
  m_bLayoutRunUnfollowed = false;
  m_bInBody = false;
  m_sWrapperGap = {};
  m_bWrapperGapTaken = false;
  for (auto& x : m_aWrapperLayout) x = {};
  for (auto& x : m_aWrapperLayoutMet) x = {};
  for (auto& x : m_aWrapperMarkup) x = {};
  for (auto& x : m_aWrapperFallback) x = {};
  m_nWrapperConcepts = 0;
  m_bWrapperBack = false;
  m_sPendingMarkup = {};
  m_MergedOutside = {};
  m_sConceptMarkup = {};
  m_bConceptMarkupMore = false;
  m_pConceptMarkupIn = nullptr;
  m_sCaptureXML = {};
  m_nCaptureStartTagEnd = std::wstring::npos;
  m_pCaptureProperty = nullptr;
  m_bCaptureCDATA = false;
  m_sCaptureCDATA = {};
  m_nFileEntries = 0;
  m_ConceptLanguages = {};
  m_nDroppedElements = 0;
  m_sFirstDropped = {};
  m_nFirstDroppedLine = 0;
  m_nDroppedTexts = 0;
  m_nFirstDroppedTextLine = 0;
  m_bNoTermYet = false;
  m_bPartialLoad = false;
  m_bEndProcessed = false;
  m_bMergeIntoExisting = false;
  m_CreatedElements = {};
  m_NewEntries = {};
  m_bNewEntryIDsAscend = true;
  m_nLastNewEntryID = 0;
  m_EntryState = {};
  m_EntryKeyEnds = {};
  m_EntryKeys = {};
  m_EntryHeadwordEnds = {};
  m_EntryHeadwords = {};
  m_sEntryKeysLanguage = {};
  m_bEntryKeysLanguage = false;
  m_pEntryKeyThread = {};
  m_bEntryKeys = true;
  m_pBulkSection = nullptr;
  m_bSectionWasInBulk = false;
  m_nSectionChildrenAtStart = 0;
  m_ElementNames.Clear();
  m_LanguagesByValue.Clear();
  m_AttributeNames = {};
  m_ElementFacts = {};
  m_FactsByID = {};
  m_Styled = {};
  for (auto& x : m_RecentStyled) x = {};
  m_HiddenAttributes = {};
  m_TermTextLines.Clear();
  m_pTermTextLine = nullptr;
  m_pTermTextLastChild = nullptr;
  m_nTermTextChildren = 0;
  m_pTermPendingLine = nullptr;
  m_nTermPendingAttribute = 0;
  m_sTermPending = {};
  m_sText = {};
  m_sPacked = {};
  m_sPackRoom = {};
  m_TextNodeParents.Clear();
  m_bTextNodesUnmarked = false;
}

void tcTBXImporter::ProgressCheck() {
  if (++m_nStartTagCounter <= kProgressInterval) return;
  uint64_t bytes = 0;
  tsProcessMemory mem;
  if (tcProcessMemoryInfo::CanGetMemUsageInfo() && tcProcessMemoryInfo::GetMemUsageInfo(mem)) bytes = mem.workingSet;
  uint64_t mb = bytes >> 20;
  kwLog(L"Mem=%dMB,entries=%d,terms=%d", (int)mb, (int)m_nEntries, (int)m_nTerms);
  if (GetReporter()) {
    float seconds = (float)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                  m_LoadStart)
                        .count() /
                    1000.0f;
    const std::wstring entries = tCommafyIntC((int64_t)m_nEntries), terms = tCommafyIntC((int64_t)m_nTerms),
                       time = tStrFormat(L"%.2f", (double)seconds);
    std::wstring msg =
        seconds > 1.0f
            ? loc::TrFill("IMPORT_TBX_PROGRESS_RATE",
                          {entries, terms, time, tStrFormat(L"%.1f", (double)(m_nEntries / seconds))})
            : loc::TrFill("IMPORT_TBX_PROGRESS", {entries, terms, time});
    if (bytes != 0) msg = loc::TrFill("IMPORT_TBX_PROGRESS_MEMORY", {msg, std::to_wstring(mb)});
    if (!ReportProgress(msg)) {
      AddLoadProblem(teReportSeverity::Warning, loc::Tr("IMPORT_TBX_CANCELLED"));
      throw SAXException("User cancelled");
    }
  }
  if (m_nMaxMemoryUsageMB != 0 && bytes != 0 && mb > m_nMaxMemoryUsageMB) {
    AddLoadProblem(teReportSeverity::Warning, loc::TrFill("IMPORT_TBX_MEMORY_LIMIT", {std::to_wstring(m_nEntries)}));
    throw SAXException(
        "The selected memory usage limit was reached (selecting a subset of desired languages only may help, or "
        "increasing the configured memory limit may also help, though above +/- 3000MB or so, one may have "
        "stability issues)");
  }
  m_nStartTagCounter = 0;
}

// ---------------------------------------------------------------------------
// Content handler

bool tcTBXImporter::InTBXNamespace(const XMLCh* uri) const {
  // Elements of the file's own vocabulary: no namespace, or the document
  // element's (the current ISO form's); others keep their qualified names.
  return InRootNamespace(uri);
}

void tcTBXImporter::NoteDropped(const XMLCh* qname) {
  if (m_nDroppedElements++ == 0) {
    m_sFirstDropped = tXMLChToWide(qname);
    m_nFirstDroppedLine = m_pLocator ? (int64_t)m_pLocator->getLineNumber() : 0;
  }
}

bool tcTBXImporter::InConceptLayout() const {
  return m_pTermEntry && m_nCaptureDepth == 0 && m_nSkipLangSet == 0 && m_nTermMarkupDepth == 0;
}

void tcTBXImporter::TakeConceptRun(tcNode* parent, const tcElement* opened) {
  if (m_LayoutFrames.empty() || !parent) return;
  tsLayoutFrame& frame = m_LayoutFrames.back();
  const tcElement* prev = frame.last;
  if (opened) frame.last = opened;
  if (!frame.layout || !m_bNewDocument) return;
  // A comment or instruction there is kept with the white space around it.
  const bool here = !m_sConceptMarkup.empty() && m_pConceptMarkupIn == parent;
  if (here && m_bConceptMarkupMore && !tcXMLLayout::IsRun(m_sConceptMarkup)) return;
  static const std::wstring none;
  const std::wstring& run = here ? m_sConceptMarkup : none;
  tcXMLLayout::tsPlace place;
  place.parent = frame.self;
  place.prev = prev;
  place.name = opened;
  place.depth = static_cast<uint32_t>(m_LayoutFrames.size() - 1);
  if (m_Layout.Empty()) {
    if (run.empty()) {
      m_PlacesWithoutRun.push_back(place);
      return;
    }
    for (const tcXMLLayout::tsPlace& p : m_PlacesWithoutRun) m_Layout.Meet(p, std::wstring());
    m_PlacesWithoutRun.clear();
  }
  // In a term group, an element laid out as its place though the element
  // before it (or the term) keeps another run keeps its own, so that the
  // writer lays it out as it stands, not like that one (as an element
  // added since).
  // (tTBXRunLaidOutOtherwise, asked of the nodes noted below: the term's
  // run is kept on its group.)
  // Whether the element opened is parent's last child is asked only where
  // its run is kept, or some run met kept another: a file laid out alike
  // throughout asks nothing more at its tags.
  tcNode* node = Top();
  const auto isChild = [&] { return node && node != parent && parent->GetLastChild() == node; };
  // So in a concept or a language set, a field after a field that keeps
  // another run (tTBXFieldBefore).
  const auto likeAnother = [&] {
    if (!m_Layout.AnyOtherRun() || !isChild()) return false;
    const int last = parent->GetNumChildren() - 1;
    if (parent == m_pTermEntry || parent == m_pTermLine) {
      if (tIsTermLine(node) || tIsTermGroup(node)) return false;
      const int field = tTBXFieldBefore(*parent, last);
      return field >= 0 && m_Layout.KeepsOtherRun(parent->GetChild(field));
    }
    const int before = tcXMLLayout::SiblingBefore(parent, last);
    const std::wstring& name = parent->GetElementName();
    return m_Layout.KeepsOtherRun(before >= 0 ? parent->GetChild(before) : parent) &&
           (name == L"tig" || name == L"termSec" || name == L"ntig" || name == L"termGrp");
  };
  // A place met the first time in a concept laid out otherwise than those
  // before it (indented with tabs, without the field before its first
  // language set that those have): the element keeps its run too, as one
  // laid out otherwise where its type stood before, so that an element
  // added before or beside it is laid out like it, not like the first
  // concept's (the writer's run for a place the file lacks is a sibling
  // place's).
  bool unlikeType = false;
  if (m_Layout.Meet(place, run, &unlikeType) && !unlikeType && !likeAnother()) {
    if (here) {
      m_sConceptMarkup.clear();
      m_pConceptMarkupIn = nullptr;
    }
    return;
  }
  if (!here) {
    m_sConceptMarkup = kXMLNoLayoutMark;
    m_bConceptMarkupMore = true;
  }
  m_pConceptMarkupIn = parent;
  const bool child = isChild();
  // (A language set's term line is not yet its concept's child as the
  // set's start tag is read.)
  if ((child || (node == m_pTermLine && parent == m_pTermEntry)) && (parent == m_pTermEntry || parent == m_pTermLine) &&
      (tIsTermLine(node) || tIsTermGroup(node)))
    KeepFirstFieldsRun(parent, place.depth);
  if (child)
    m_Layout.NoteOtherRun(node);
  else if (m_bInTerm)
    m_Layout.NoteOtherRun(parent);
}

void tcTBXImporter::KeepFirstFieldsRun(tcNode* parent, uint32_t depth) {
  // The first field of a concept or language set keeping no run of its own
  // is written like the first language set or term group after it where
  // that keeps one (as a field added since): one of the file laid out as
  // its place keeps that run.
  for (tcNode* c : parent->GetChildren()) {
    if (!c->IsElementNode() || tIsTermLine(c) || tIsTermGroup(c)) continue;
    tcElement* e = c->GetElement();
    const tcAttribute* kept = e ? e->FindAttributeByName(kXMLMarkupBeforeAttribute) : nullptr;
    if (!e || (kept && c->HasAttribute(kept))) return;
    if (tcAttribute* a = EnsureAttribute(kXMLMarkupBeforeAttribute, e)) {
      const std::wstring& run = m_Layout.RunAt({parent->GetElement(), nullptr, e, depth});
      c->SetAttributeS(a, run.empty() ? std::wstring(kXMLNoLayoutMark) : run);
      HideAttributeNamed(e, kXMLMarkupBeforeAttribute);
    }
    return;
  }
}

void tcTBXImporter::startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                                const Attributes& attrs) {
  // The element's place in a concept's layout: a child of the element open.
  const bool inLayout = InConceptLayout() && !m_bInTerm;
  m_pOpenAtStart = Top();
  m_bOpenAtStartDropped = false;
  StartTBXElement(uri, localname, qname, attrs);
  // The element open before the tag, unless the tag's handling dropped it
  // (a term group of a malformed file that could not be kept): then the
  // element takes no run of its own.
  tcNode* parent = m_pOpenAtStart;
  const bool parentDropped = m_bOpenAtStartDropped;
  m_pOpenAtStart = nullptr;
  // A file whose concepts hold no white space keeps no layout: once a
  // concept ended without any, the elements are no longer followed, until
  // a concept holds some (from the next one on).
  if (m_pTermEntry && m_pTermEntry == Top() && !inLayout && m_bLayoutRunUnfollowed) {
    m_bFollowLayout = true;
    m_bLayoutRunUnfollowed = false;
  }
  if (m_bFollowLayout && m_pTermEntry && m_nCaptureDepth == 0 && m_nSkipLangSet == 0 &&
      (inLayout || m_pTermEntry == Top()) && m_nTermMarkupDepth == 0) {
    tcNode* opened = Top();
    if (opened == m_pTermEntry && !inLayout) {
      // The concept: the outermost element of its layout.
      m_LayoutFrames.clear();
      m_LayoutFrames.push_back({m_pTermEntry->GetElement(), nullptr, true});
      m_PlacesWithoutRun.clear();
    } else {
      // A term stands for its line's language; it holds no layout.
      const bool term = m_bInTerm;
      const tcElement* self = term ? (m_pTermLine ? m_pTermLine->GetElement() : nullptr)
                                   : opened && opened != parent ? opened->GetElement() : nullptr;
      if (self && !parentDropped) TakeConceptRun(parent, self);
      const bool layout = !term && opened && opened != parent &&
                          (opened == m_pTermLine || IsGroupingElementType(opened->GetElement()));
      m_LayoutFrames.push_back({self, nullptr, layout});
    }
  }
  // Comments and instructions of a concept before the element go with it;
  // those before a term with the term's group.
  if (m_sConceptMarkup.empty() || !m_pConceptMarkupIn || m_nCaptureDepth > 0) return;
  tcNode* opened = Top();
  if (!opened) return;
  if (opened != m_pConceptMarkupIn && opened->GetParent() == m_pConceptMarkupIn)
    PlaceConceptMarkup(opened, kXMLMarkupBeforeAttribute);
  else if (opened == m_pConceptMarkupIn && m_bInTerm && m_nTermMarkupDepth == 0)
    PlaceConceptMarkup(opened, kTBXMarkupBeforeTermAttribute);
}

void tcTBXImporter::PlaceConceptMarkup(tcNode* node, const wchar_t* name) {
  if (tcAttribute* a = EnsureAttribute(name, node->GetElement())) {
    node->SetAttributeS(a, m_sConceptMarkup);
    HideAttributeNamed(node->GetElement(), name);
  }
  m_sConceptMarkup.clear();
  m_pConceptMarkupIn = nullptr;
}

void tcTBXImporter::StartTBXElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                                   const Attributes& attrs) {
  FlushTermText();
  ProgressCheck();
  if (m_nCaptureDepth > 0) {
    ++m_nCaptureDepth;
    m_sCaptureXML += StartTagXML(tXMLChToWide(qname), attrs, KeptUnfit());
    m_nCaptureStartTagEnd = m_sCaptureXML.size();
    return;
  }
  if (m_bInTerm && m_nSkipLangSet == 0) {
    TermMarkupStart(qname, attrs);
    return;
  }
  // Names are compared as the parser gives them; only a name that makes an
  // element type is converted, once (ElementNamed).
  const bool own = InTBXNamespace(uri);
  const XMLCh* name = own ? localname : qname;
  const int token = own ? GetTBXToken(name) : TBX_OTHER;
  if (token == TBX_LANGSET) {
    langSet(attrs, qname);
    return;
  }
  if (m_nSkipLangSet != 0) return;
  switch (token) {
    case TBX_TERM: return term(attrs, qname);
    case TBX_TIG: return ntig(attrs, L"tig", qname);
    case TBX_TERMSEC: return ntig(attrs, L"termSec", qname);
    case TBX_TERMENTRY: {
      // The run between two concepts is the first two's; one that differs
      // (a blank line between groups of concepts) is kept on the concept,
      // and so is all that stands before a concept with comments or
      // instructions (m_sPendingMarkup, placed by termEntry): such a run
      // is no place's.
      // The run before the comments stands for the place (the first
      // concept's, between two) where no concept without them gives it:
      // for a concept moved there, or added.
      const int place = m_nWrapperConcepts == 0 ? 3 : 4;
      if (m_bWrapperGapTaken && m_aWrapperFallback[place - 3].empty()) {
        const size_t lead = m_sPendingMarkup.find_first_not_of(L" \t\r\n");
        m_aWrapperFallback[place - 3] = lead == 0 ? std::wstring(kXMLNoLayoutMark) : m_sPendingMarkup.substr(0, lead);
      }
      std::wstring own;
      if (m_nWrapperConcepts >= 1 && m_bNewDocument && !m_bWrapperGapTaken && m_aWrapperLayoutMet[4] &&
          m_sWrapperGap != m_aWrapperLayout[4])
        own = m_sWrapperGap.empty() ? std::wstring(kXMLNoLayoutMark) : m_sWrapperGap;
      TakeWrapperGap(m_bWrapperGapTaken        ? -1
                     : m_nWrapperConcepts == 0 ? 3
                     : !m_aWrapperLayoutMet[4] ? 4
                                               : -1);
      ++m_nWrapperConcepts;
      termEntry(attrs, qname);
      if (!own.empty() && m_pTermEntry && m_pTermEntry == Top())
        if (tcAttribute* a = EnsureAttribute(kXMLMarkupBeforeAttribute, m_pTermEntry->GetElement())) {
          m_pTermEntry->SetAttributeS(a, own);
          HideAttributeNamed(m_pTermEntry->GetElement(), kXMLMarkupBeforeAttribute);
        }
      return;
    }
    case TBX_MARTIF: return martif(attrs, qname);
    case TBX_MARTIFHEADER:
      TakeWrapperGap(0);
      return Capture(tXMLChToWide(qname), attrs, kTBXHeaderProperty);
    case TBX_BACK:
      TakeWrapperGap(6);
      m_bWrapperBack = true;
      return Capture(tXMLChToWide(qname), attrs, kTBXBackProperty);
    case TBX_AUXINFO: return auxInfo(attrs);
    case TBX_NTIG: return ntig(attrs, L"ntig", qname);
    case TBX_TEXT:
    case TBX_BODY:
      TakeWrapperGap(token == TBX_TEXT ? 1 : 2);
      if (token == TBX_BODY) m_bInBody = true;
      // No node of their own: their attributes (a namespace the concepts'
      // elements use, an id) are kept as written, for saving back.
      if (!m_bNewDocument) NoteMergedNamespaces(attrs);
      if (m_bNewDocument && attrs.getLength() > 0)
        if (tcProperties* props = m_pDoc->GetProperties())
          props->SetString(kTBXPropertiesGroup,
                           token == TBX_TEXT ? kTBXTextAttributesProperty : kTBXBodyAttributesProperty,
                           AttributesXML(attrs, KeptUnfit()));
      return;
    default: {
      tcNode* parent = Top();
      const bool kept = parent && parent->GetElement();
      // An element with no place in the termbase (outside a concept, or
      // under one that was not kept itself) is not read: noted once for
      // the outermost one.
      if (!kept && (m_CurrentParentStack.empty() || m_CurrentParentStack.back())) NoteDropped(qname);
      m_CurrentParentStack.push_back(kept ? AddElementNodeOf(ElementNamed(name), attrs, 0) : nullptr);
      if (own && m_CurrentParentStack.back()) KeepOwnPrefix(m_CurrentParentStack.back(), qname, m_sRootPrefix);
    }
  }
}

void tcTBXImporter::endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) {
  FlushTermText();
  // The run before the end tag of an element of a concept's layout.
  if (InConceptLayout() && !m_LayoutFrames.empty() && !(m_bInTerm && m_nTermMarkupDepth > 0)) {
    if (!m_bInTerm) TakeConceptRun(Top(), nullptr);
    m_LayoutFrames.pop_back();
    if (m_LayoutFrames.empty() && m_Layout.Empty()) m_bFollowLayout = false;  // a concept without white space
  }
  // Comments and instructions after the last child of a concept's element
  // stay at its end.
  if (!m_sConceptMarkup.empty() && m_pConceptMarkupIn && Top() == m_pConceptMarkupIn && !m_bInTerm &&
      m_nCaptureDepth == 0)
    PlaceConceptMarkup(m_pConceptMarkupIn, kXMLMarkupEndAttribute);
  if (m_nCaptureDepth > 0) {
    // An element without content is an empty tag, as the concepts' are
    // written (the save writes it with an end tag where the file does).
    if (m_sCaptureXML.size() == m_nCaptureStartTagEnd && !m_sCaptureXML.empty() && m_sCaptureXML.back() == L'>')
      m_sCaptureXML.insert(m_sCaptureXML.size() - 1, 1, L'/');
    else
      m_sCaptureXML += L"</" + tXMLChToWide(qname) + L">";
    m_nCaptureStartTagEnd = std::wstring::npos;
    if (--m_nCaptureDepth == 0) CaptureEnd();
    return;
  }
  if (m_nTermMarkupDepth > 0 && m_nSkipLangSet == 0) {
    TermMarkupEnd(qname);
    return;
  }
  const int token = InTBXNamespace(uri) ? GetTBXToken(localname) : TBX_OTHER;
  if (token == TBX_LANGSET) {
    langSetEnd();
  } else if (m_nSkipLangSet != 0) {
    return;
  } else {
    switch (token) {
      case TBX_TERM: termEnd(); break;
      case TBX_TERMENTRY: termEntryEnd(); break;
      case TBX_TIG:
      case TBX_TERMSEC:
      case TBX_NTIG: ntigEnd(); break;
      case TBX_MARTIF:
        TakeWrapperGap(8);
        KeepWrapperLayout();
        NoteIDsRead();
        martifEnd();
        break;
      case TBX_AUXINFO: auxInfoEnd(); break;
      case TBX_TEXT: TakeWrapperGap(m_bWrapperBack ? 7 : 6); break;
      case TBX_BODY:
        // After comments or instructions, all since the last concept is
        // kept with them (kTBXBodyEndProperty), no place's run.
        TakeWrapperGap(m_bWrapperGapTaken ? -1 : m_nWrapperConcepts > 0 ? 5 : 3);
        m_bInBody = false;
        if (!m_sPendingMarkup.empty())
          if (tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr) {
            if (m_bNewDocument)
              props->SetString(kTBXPropertiesGroup, kTBXBodyEndProperty, m_sPendingMarkup);
            else
              props->SetString(kTBXPropertiesGroup, kTBXBodyEndProperty,
                               MergedBodyEnd(props->GetValue(kTBXPropertiesGroup, kTBXBodyEndProperty, L""),
                                             m_sPendingMarkup));
            if (!m_bNewDocument) m_pDoc->UpdatePropertiesBlock();
          }
        m_sPendingMarkup.clear();
        break;
      default: {
        tcNode* n = Top();
        if (n && n == m_pTextAsWrittenIn)
          EndTextAsWritten(true);
        else if (n)
          TextElementEnded(*n);
        Pop();
        if (n) CreateDefaultStyleOnce(n->GetElement(), Top() ? Top()->GetElement() : nullptr);
      }
    }
  }
  // Text that follows a child element belongs to the enclosing node again.
  m_pTextTarget = Top();
}

void tcTBXImporter::startCDATA() {
  tcXMLImporter::startCDATA();
  // In a term, the section makes the term one kept as the file wrote it
  // (kTBXTermAsWrittenAttribute; with markup, kTBXTermMarkupAttribute).
  const bool inTerm = m_nCaptureDepth <= 0 && m_bInTerm && m_nSkipLangSet == 0 && m_pTermLine && m_pTermEntry;
  if (m_nCaptureDepth <= 0 && !inTerm) return;
  if (inTerm) StartTermXML();
  m_bCaptureCDATA = true;
  m_sCaptureCDATA.clear();
}

void tcTBXImporter::endCDATA() {
  if (m_bCaptureCDATA) {
    tsInterchangeXMLForm form;
    form.xml11 = FileDeclaresXML11();
    form.CDATA(m_nCaptureDepth > 0 ? m_sCaptureXML : m_sTermXML, m_sCaptureCDATA);
    m_bCaptureCDATA = false;
  }
  tcXMLImporter::endCDATA();
}

void tcTBXImporter::characters(const XMLCh* const chars, const XMLSize_t length) {
  if (m_nCaptureDepth > 0) {
    if (m_bCaptureCDATA)
      tAppendXMLChAsWide(m_sCaptureCDATA, chars, length);
    else
      m_sCaptureXML += tXMLEscaped(tXMLChToWide(chars, length), teXMLPlace::Text, KeptUnfit());
    return;
  }
  if (!m_pTermEntry && m_pDictionary && !m_bFinished && m_nSkipLangSet == 0 &&
      (!m_pTextTarget || m_pTextTarget->IsClass(NODE_SECTION)) && tXMLChIsLayout(chars, length)) {
    // Between the tags outside the concepts: the file's layout there (up
    // to a comment or instruction).
    // After a comment or instruction of the body it goes with them, as
    // written.
    tAppendXMLChAsWide(m_bWrapperGapTaken ? m_sPendingMarkup : m_sWrapperGap, chars, length);
    return;
  }
  if (m_nSkipLangSet != 0 || !m_pTextTarget || !m_pTextTarget->GetElement()) return;
  if (tXMLChIsLayout(chars, length)) {
    // White space between elements is layout; inside a term or a field's
    // text (between inline elements, around references) it is text.
    const bool layout = m_pTextTarget == m_pTermLine ? !m_bInTerm
                                                     : m_pTextTarget == m_pTermEntry || m_pTextTarget->IsClass(NODE_SECTION) ||
                                                           IsGroupingElementType(m_pTextTarget->GetElement());
    if (layout) {
      // The file's layout in a concept: kept with the comments and
      // instructions there, by its place (TakeConceptRun).
      tcNode* in = Top();
      if (!m_bFollowLayout) m_bLayoutRunUnfollowed = true;
      if (m_bNewDocument && m_pTermEntry && in && in->GetElement()) {
        if (in != m_pConceptMarkupIn || (m_bConceptMarkupMore && m_sConceptMarkup == kXMLNoLayoutMark))
          m_sConceptMarkup.clear();
        m_pConceptMarkupIn = in;
        tAppendXMLChAsWide(m_sConceptMarkup, chars, length);
      }
      return;
    }
  }
  // Text directly in a concept or a language set, outside its terms and
  // fields, has no place in either (it would have joined the term): it is
  // not read, and the load says so.
  if (!m_bInTerm && (m_pTextTarget == m_pTermLine || m_pTextTarget == m_pTermEntry)) {
    if (m_nDroppedTexts++ == 0) m_nFirstDroppedTextLine = m_pLocator ? (int64_t)m_pLocator->getLineNumber() : 0;
    return;
  }
  if (m_bInTerm && m_pTextTarget == m_pTermLine) {
    if (m_bTermMarkup && m_bCaptureCDATA)
      tAppendXMLChAsWide(m_sCaptureCDATA, chars, length);
    else if (m_bTermMarkup)
      m_sTermXML += tXMLEscaped(tXMLChToWide(chars, length), teXMLPlace::Text, KeptUnfit());
    else
      m_sTermRaw.append(reinterpret_cast<const char16_t*>(chars), length);
  }
  // A term goes to its line's "Term" field, also where the line takes no
  // text of its own (a termbase's language merged into).
  if (AppendTermText(chars, length)) return;
  if (!m_pTextTarget->GetElement()->AllowsPCDATA()) {
    // Text the file has in a term group or another wrapper: the type takes
    // text from then on, so that the text is kept and written back.
    if (!IsGroupingElementType(m_pTextTarget->GetElement())) return;
    tEnsureElementAllowsPCDATA(m_pTextTarget->GetElement());
  }
  // A CDATA section of a field stays one, its text as the file had it.
  if (m_bInCDATA) {
    m_pTextTarget->AddChildLast(m_pDoc->AllocateCDataNode(tXMLChToWide(chars, length)));
    NoteTextNodeParent(m_pTextTarget);
    return;
  }
  // Texts are stored in the model's percent markup, made in a scratch
  // buffer (no string of its own per event); a new text node takes it
  // packed straight from the parser's text.
  tcNode* last = m_pTextTarget->GetLastChild();
  if (last && last->IsClass(NODE_TEXTNODE)) {
    m_sText.clear();
    tAppendXMLChAsMarkup(m_sText, chars, length, m_bReplaceNewlines);
    static_cast<tcText*>(last)->AppendText(m_sText);
  } else {
    const std::string_view packed = tPackXMLChAsMarkup(m_sPackRoom, chars, length, m_bReplaceNewlines);
    tcText* text = m_pDoc->AllocateTextNode();
    text->SetPackedText(packed);
    NoteTextNodeParent(m_pTextTarget);
    m_pTextTarget->AddChildLast(text);
  }
}

void tcTBXImporter::NoteTextNodeParent(const tcNode* parent) {
  if (!m_TextNodeParents.Mark(parent->GetID())) m_bTextNodesUnmarked = true;
}

bool tcTBXImporter::MayHoldTextNodes(const tcNode* n) const {
  return m_bTextNodesUnmarked || m_TextNodeParents.Has(n->GetID());
}

const wchar_t* tcTBXImporter::FileSpellingGroup() const { return kTBXPropertiesGroup; }

void tcTBXImporter::endDocument() {
  FlushTermText();
  if (m_bEndProcessed || !m_pDoc) return;
  FinishFileForm();
  m_bEndProcessed = true;
  m_bDocumentEnded = true;
  KeepEpilog(kTBXPropertiesGroup);
  auto start = std::chrono::steady_clock::now();
  m_pDoc->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  m_pDoc->FindSpecial(SPECIAL_TERM_TERM, true);
  // The term lines' text becomes their "Term" attribute; the first term of
  // an entry is its headword. Only entries of this import are touched, and
  // of those only the ones not finished as they closed.
  std::wstring joined;
  for (size_t k = 0; k < m_NewEntries.size(); ++k)
    if (k >= m_EntryState.size() || m_EntryState[k] == kOpen) FinishEntryTerms(m_NewEntries[k], joined);
  m_TermTextLines.Clear();
  m_TextNodeParents.Clear();
  m_pDoc->UpdateSpecialsBlock();
  if (m_pBulkSection) {
    // Homonyms are numbered in the pass of the sort that ends the bulk load
    // (when this import's bulk load is the only one and added children) where
    // the section held nothing before: every entry is this import's. Beside
    // entries it held, they are numbered as the window numbers a new
    // homonym, after the sort.
    const bool beside = m_nSectionChildrenAtStart > 0;
    // Only the headwords this import brought entries to: a group of the
    // section's that the file never named keeps its numbers as it stands.
    const auto renumberOurs = [this] {
      tRenumberSectionHomonyms(m_pBulkSection, tReporterOf(this), tGroupsHoldingAnyOf(m_NewEntries, true));
    };
    if (!m_bSectionWasInBulk && m_pBulkSection->GetNumChildren() > m_nSectionChildrenAtStart) {
      // With the keys of the entries finished as they closed.
      TakeEntryKeys();
      tsKnownSortKeys known;
      known.language = m_sEntryKeysLanguage;
      const size_t first = (size_t)m_nSectionChildrenAtStart;
      if (m_bEntryKeys)
        known.key = [&](size_t index, const tcNode* child, std::string_view& key, bool& empty) {
          const size_t k = index - first;
          if (index < first || k >= m_EntryState.size() || m_EntryState[k] == kOpen || m_NewEntries[k] != child)
            return false;
          const uint32_t from = k ? m_EntryKeyEnds[k - 1] : 0;
          key = std::string_view(m_EntryKeys).substr(from, m_EntryKeyEnds[k] - from);
          empty = m_EntryState[k] == kFinishedNoHeadword;
          return true;
        };
      // Their homonym numbers, 0 but for those read otherwise as they closed.
      known.homonym = [&](size_t index, const tcNode* child, int& hom) {
        const size_t k = index - first;
        if (index < first || k >= m_EntryState.size() || k > UINT32_MAX || m_EntryState[k] == kOpen ||
            m_NewEntries[k] != child ||
            std::binary_search(m_NumberedEntries.begin(), m_NumberedEntries.end(), (uint32_t)k))
          return false;
        hom = 0;
        return true;
      };
      if (m_bEntryKeys)
        known.headword = [&](size_t index, std::string_view& headword) {
          const size_t k = index - first;
          if (index < first || k >= m_EntryState.size() || m_EntryState[k] != kFinishedHeadwordKept) return false;
          const uint32_t from = k ? m_EntryHeadwordEnds[k - 1] : 0;
          headword = std::string_view(m_EntryHeadwords).substr(from, m_EntryHeadwordEnds[k] - from);
          return true;
        };
      known.idsAscend = m_bNewEntryIDsAscend;
      m_pBulkSection->ResortEntries(false, !beside, false, &known);
      m_pBulkSection->EndBulkInsert();  // sorted already
      if (beside) renumberOurs();
    } else {
      m_pBulkSection->EndBulkInsert();
      renumberOurs();
    }
    m_pBulkSection = nullptr;
  }
  m_pEntryKeyThread.reset();
  std::vector<uint8_t>().swap(m_EntryState);
  std::vector<uint32_t>().swap(m_NumberedEntries);
  std::vector<uint32_t>().swap(m_EntryKeyEnds);
  std::string().swap(m_EntryKeys);
  std::vector<uint32_t>().swap(m_EntryHeadwordEnds);
  std::string().swap(m_EntryHeadwords);
  kwLog(L"TBX-IMPORT:END-PROCESSING Took %d ms [endDocument post-processing time]",
        (int)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// ---------------------------------------------------------------------------
// Element handlers

void tcTBXImporter::martif(const Attributes& attrs, const XMLCh* qname) {
  if (m_pDictionary) return;  // a second root element adds nothing
  // The layout of this file, from its root on.
  m_sWrapperGap.clear();
  m_bWrapperGapTaken = false;
  for (bool& met : m_aWrapperLayoutMet) met = false;
  for (std::wstring& markup : m_aWrapperMarkup) markup.clear();
  for (std::wstring& run : m_aWrapperFallback) run.clear();
  m_Layout = tcXMLLayout();
  m_LayoutFrames.clear();
  m_bFollowLayout = true;
  m_bLayoutRunUnfollowed = false;
  m_nWrapperConcepts = 0;
  m_bWrapperBack = false;
  {
    const std::wstring q = tXMLChToWide(qname);
    const size_t colon = q.find(L':');
    m_sRootPrefix = colon == std::wstring::npos ? std::wstring() : q.substr(0, colon);
  }
  SetUpRootStructure();
  DropNameCaches();  // the root element types were renamed
  if (m_bNewDocument && m_pDoc->GetProperties()) {
    // The root as written (its name, the TBX dialect, the language, the
    // namespace declarations) and what stands before it, for saving back.
    tcProperties* props = m_pDoc->GetProperties();
    props->SetString(kTBXPropertiesGroup, kTBXRootProperty, AttributesXML(attrs, KeptUnfit()));
    props->SetString(kTBXPropertiesGroup, kTBXRootElementProperty, tXMLChToWide(qname));
    // The file's encoding, line ends and declaration, and its prolog as
    // written (else as the parser told it).
    // (How its empty elements end, its quotes and the characters it writes
    // as references come from all of it, read beside the parse:
    // FinishFileForm.)
    m_pFileForm = MakeFileFormReader();
    tsXMLFileForm file;
    if (m_pFileForm->Head(file)) tKeepInterchangeFileForm(*m_pDoc, kTBXPropertiesGroup, file);
    // Its root's start tag where the file laid it out otherwise than the
    // writer does (its namespaces on lines of their own).
    const std::wstring tag = tStartTagWorthKeeping(file.rootStartTag);
    if (!tag.empty()) props->SetString(kTBXPropertiesGroup, kInterchangeRootTagProperty, tag);
    // How the file ends after its root (a tool's file may have no line end
    // there); one line end, as the writer ends a file without it, is not
    // kept.
    std::wstring tail;
    if (tReadXMLFileTail(m_sDatasource, file, tail) && tail != L"\n")
      props->SetString(kTBXPropertiesGroup, kXMLTrailingSpaceProperty, tail);
    tKeepInterchangeEpilogRuns(*props, kTBXPropertiesGroup, m_sDatasource, file);
    const std::wstring& prolog = file.prologRead ? file.prolog : m_sProlog;
    if (!prolog.empty()) props->SetString(kTBXPropertiesGroup, kTBXPrologProperty, prolog);
    tKeepInterchangeXMLVersion(*m_pDoc, kTBXPropertiesGroup, FileDeclaresXML11(), FileStandalone());
  }
  std::wstring lang = AttrByQName(attrs, "xml:lang");
  m_sRootLang = lang;
  if (!m_bNewDocument) NoteMergedNamespaces(attrs);
  bool newSection = false;
  if (m_bMergeIntoExisting) {
    m_pDictionary = m_pDoc->GetDictionary();
    for (int i = 0; i < m_pDoc->GetNumSections() && !m_pCurrentlanguage; ++i)
      if (m_pDoc->GetSection(i)->GetName() == lang) m_pCurrentlanguage = m_pDoc->GetSection(i);
    if (!m_pCurrentlanguage) m_pCurrentlanguage = m_pDoc->GetSection(0);
  } else {
    tcNode* root = m_pDoc->AllocateElementByID(1, true, false);
    if (!root || !root->IsClass(NODE_DICTIONARY)) {
      if (root) m_pDoc->DeleteTreeFromMem(root);
      AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_TBX_NO_DICTIONARY"));
      AbandonParse();
      return;
    }
    m_pDoc->SetupDefaultSorting();
    m_pDictionary = static_cast<tcDictionary*>(root);
    m_pDoc->SetDictionary(m_pDictionary);
  }
  if (!m_pCurrentlanguage) {
    m_pCurrentlanguage = m_pDictionary->AddLanguage(lang, 0);
    newSection = true;
  }
  m_nParsePosition = POS_ENTRY;
  CreateSectionLangAttribute();
  if (newSection)
    if (tcAttribute* a = m_pCurrentlanguage->GetElement()->FindAttributeByName(L"xml:lang"))
      m_pCurrentlanguage->SetAttributeDisplayByString(a, lang, true, L",");
  m_pBulkSection = m_pCurrentlanguage;
  m_bSectionWasInBulk = m_pBulkSection->InBulkInsert();
  m_pBulkSection->BeginBulkInsert();
  m_nSectionChildrenAtStart = m_pBulkSection->GetNumChildren();
  m_pTextTarget = m_pCurrentlanguage;
  m_pTermEntry = nullptr;
}

void tcTBXImporter::NoteMergedNamespaces(const Attributes& attrs) {
  tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr;
  std::wstring declared;  // the termbase's root, text and body, as written
  if (props)
    for (const wchar_t* name : {kTBXRootProperty, kTBXTextAttributesProperty, kTBXBodyAttributesProperty})
      declared += props->GetValue(kTBXPropertiesGroup, name, L"");
  for (XMLSize_t i = 0, n = attrs.getLength(); i < n; ++i) {
    const std::wstring qname = tXMLChToWide(attrs.getQName(i));
    if (qname.compare(0, 6, L"xmlns:") != 0) continue;
    const std::wstring value = tXMLChToWide(attrs.getValue(i));
    const std::wstring written = L" " + qname + L"=\"" + tXMLEscaped(value, teXMLPlace::Attribute, KeptUnfit()) + L"\"";
    if (declared.find(written) != std::wstring::npos) continue;
    m_MergedNamespaces.emplace_back(qname, value);
  }
}

std::wstring tcTBXImporter::MergedBodyEnd(const std::wstring& own, const std::wstring& merged) {
  // The merged file's comments and instructions without the white space
  // around them (its layout is not the termbase's).
  std::wstring markup = merged.compare(0, 1, kXMLNoLayoutMark) == 0 ? merged.substr(1) : merged;
  tStrTrim(markup);
  if (!tTBXMarkupBetweenConcepts(own)) return own + markup;
  // After the termbase's own, indented as its first, before the run that
  // ends its body.
  const size_t end = own.find_last_not_of(L" \t\r\n") + 1;
  const std::wstring indent = own.substr(0, own.find_first_not_of(L" \t\r\n"));
  return own.substr(0, end) + indent + markup + own.substr(end);
}

namespace {

// The comments and processing instructions of markup as written (a
// prolog's, an epilog's), each whole; a DOCTYPE's internal subset is the
// file's structure and is passed over.
void AddCommentsAndInstructions(const std::wstring& markup, std::vector<std::wstring>& out) {
  for (size_t at = markup.find(L'<'); at != std::wstring::npos; at = markup.find(L'<', at)) {
    const bool comment = markup.compare(at, 4, L"<!--") == 0;
    size_t end = std::wstring::npos;
    if (comment || markup.compare(at, 2, L"<?") == 0) {
      end = markup.find(comment ? L"-->" : L"?>", at + 2);
      if (end != std::wstring::npos) end += comment ? 3 : 2;
      if (end != std::wstring::npos) out.push_back(markup.substr(at, end - at));
    } else if (markup.compare(at, 9, L"<!DOCTYPE") == 0) {
      end = markup.find_first_of(L"[>", at);
      if (end != std::wstring::npos && markup[end] == L'[') end = markup.find(L"]>", end);
    } else {
      end = at + 1;
    }
    if (end == std::wstring::npos) break;
    at = end;
  }
}

}  // namespace

void tcTBXImporter::ReportMergedOutside() {
  // Before the root, between the root's tags (around the header, the text
  // and the back matter) and after the root: the merged file's own, which
  // the termbase does not take (its own stand there). One it has there
  // itself (the schema's instruction both files name) is no loss.
  std::vector<std::wstring> merged;
  AddCommentsAndInstructions(m_sProlog, merged);
  merged.insert(merged.end(), m_MergedOutside.begin(), m_MergedOutside.end());
  AddCommentsAndInstructions(m_sEpilog, merged);
  m_MergedOutside.clear();
  if (merged.empty()) return;
  std::wstring own;
  if (tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr) {
    own = props->GetValue(kTBXPropertiesGroup, kTBXPrologProperty, L"") +
          props->GetValue(kTBXPropertiesGroup, kXMLEpilogProperty, L"");
    for (int i = 0; i < 9; ++i)
      own += props->GetValue(kTBXPropertiesGroup, (kTBXRootMarkupProperty + std::to_wstring(i)).c_str(), L"");
  }
  std::wstring names;
  size_t count = 0;
  for (const std::wstring& m : merged) {
    if (own.find(m) != std::wstring::npos) continue;
    if (++count > 3) continue;
    if (!names.empty()) names += L", ";
    names += m.size() > 80 ? m.substr(0, 77) + L"..." : m;
  }
  if (count == 0) return;
  if (count > 3) names = loc::TrFill("IMPORT_TBX_NAMES_AND_MORE", {names, std::to_wstring(count - 3)});
  AddLoadProblem(teReportSeverity::Warning,
                 loc::TrFill("IMPORT_TBX_OUTSIDE_NOT_MERGED", {std::to_wstring(count), names}));
}

void tcTBXImporter::TakeWrapperGap(int place) {
  if (place >= 0 && place < 9 && !m_aWrapperLayoutMet[place]) {
    m_aWrapperLayout[place] = m_sWrapperGap;
    m_aWrapperLayoutMet[place] = true;
  }
  // Comments and instructions outside the body, with the white space
  // around them; those in it go with the concept after them or the body's
  // end.
  if (m_bWrapperGapTaken && !m_bInBody) {
    if (place >= 0 && place < 9) m_aWrapperMarkup[place] = m_sPendingMarkup;
    m_sPendingMarkup.clear();
  }
  m_sWrapperGap.clear();
  m_bWrapperGapTaken = false;
}

void tcTBXImporter::NoteIDsRead() {
  // A merge's too: the lines it read stand in its file's order.
  tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr;
  const tcIDAssigner* ids = m_pDoc ? m_pDoc->GetIDAssigner() : nullptr;
  if (!props || !ids) return;
  props->SetString(kTBXPropertiesGroup, kTBXIDsReadBelowProperty, std::to_wstring(ids->GetNextID()));
  std::vector<uint32_t> concepts =
      tTBXConceptIDsRead(m_bNewDocument ? std::wstring() : props->GetValue(kTBXPropertiesGroup, kTBXConceptIDsReadProperty, L""));
  for (const tcEntry* e : m_NewEntries) concepts.push_back(e->GetID());
  props->SetString(kTBXPropertiesGroup, kTBXConceptIDsReadProperty, tTBXConceptIDsReadText(concepts));
}

void tcTBXImporter::KeepWrapperLayout() {
  tcProperties* props = m_bNewDocument && m_pDoc ? m_pDoc->GetProperties() : nullptr;
  if (!props) return;
  std::wstring layout;
  bool own = false;  // other than the writer's line end somewhere
  for (int i = 0; i < 9; ++i) {
    const std::wstring& fallback = i == 3 || i == 4 ? m_aWrapperFallback[i - 3] : std::wstring();
    // A file of one concept has no run between concepts: a concept added
    // after it (the compare's, the user's) stands as the first one does.
    const bool likeFirst = i == 4 && !m_aWrapperLayoutMet[4] && fallback.empty() && m_aWrapperLayoutMet[3];
    const std::wstring gap = likeFirst ? m_aWrapperLayout[3]
                             : m_aWrapperLayoutMet[i] ? m_aWrapperLayout[i]
                             : fallback.empty()     ? std::wstring(L"\n")
                             : tcXMLLayout::IsNoLayout(fallback) ? std::wstring()
                                                                 : fallback;
    own = own || gap != L"\n";
    layout += (i ? L"|" : L"") + gap;
  }
  if (own) props->SetString(kTBXPropertiesGroup, kTBXLayoutProperty, layout);
  for (int i = 0; i < 9; ++i)
    if (!m_aWrapperMarkup[i].empty())
      props->SetString(kTBXPropertiesGroup, (kTBXRootMarkupProperty + std::to_wstring(i)).c_str(), m_aWrapperMarkup[i]);
  // Kept for every file (none: a file without white space in its
  // concepts), so that the writer writes the file's layout, not its own.
  m_Layout.Keep(*props, kTBXPropertiesGroup);
}

void tcTBXImporter::martifEnd() {
  m_nParsePosition = POS_OUTSIDE;
  m_bFinished = true;
  ApplyFinishingStyles();
}

void tcTBXImporter::Capture(const std::wstring& qname, const Attributes& attrs, const wchar_t* property) {
  // The header and the back matter are kept as written, in the document's
  // properties (not as entries); saving as TBX writes them back.
  m_nCaptureDepth = 1;
  m_sCaptureXML = StartTagXML(qname, attrs, KeptUnfit());
  m_nCaptureStartTagEnd = m_sCaptureXML.size();
  m_pCaptureProperty = property;
}

bool tcTBXImporter::KeepInnerMarkup(const std::wstring& markup) {
  if (m_nCaptureDepth > 0) {
    m_sCaptureXML += markup;
    return true;
  }
  if (m_pTermEntry) {
    tcNode* in = Top();
    if (m_nSkipLangSet != 0 || !in || !in->GetElement()) return false;
    // In a term's text: the term is kept as written, its text stays the
    // term.
    if (m_bInTerm) {
      if (!m_pTermLine) return false;
      StartTermXML();
      m_bTermElements = true;
      m_sTermXML += markup;
      return true;
    }
    // In a field's text.
    if (tcNode* field = FieldHolding(in)) return KeepTextAsWritten(field, in, markup);
    // Between the elements of the concept, a language set, a term group or
    // a grouping field.
    if (in != m_pConceptMarkupIn || m_sConceptMarkup == kXMLNoLayoutMark) m_sConceptMarkup.clear();
    m_pConceptMarkupIn = in;
    m_sConceptMarkup += markup;
    m_bConceptMarkupMore = true;
    return true;
  }
  // Between the concepts: kept before the next one, or at the body's end
  // (merged into a termbase, after its own there), with the white space
  // before, between and after them as written (tTBXMarkupBetweenConcepts).
  // Between the other tags of the root (before or after the header, the
  // text, the body or the back matter): kept in the place's stead
  // (kTBXRootMarkupProperty), as written with the white space around.
  // Merged into a termbase: those outside the file's body have no place
  // in the termbase, whose own stand there; the merge names them
  // (ReportMergedOutside).
  if (!m_bInBody && !m_bNewDocument) {
    m_MergedOutside.push_back(markup);
    return true;
  }
  if (!m_bInBody && (!m_pDictionary || m_bFinished)) return false;
  if (!m_bWrapperGapTaken)
    m_sPendingMarkup = m_sWrapperGap.empty() ? std::wstring(kXMLNoLayoutMark) : m_sWrapperGap;
  m_bWrapperGapTaken = true;
  m_sPendingMarkup += markup;
  return true;
}

tcNode* tcTBXImporter::FieldHolding(tcNode* in) {
  auto isField = [&](const tcNode* n) {
    return n && n->GetElement() && n != m_pTermEntry && n != m_pTermLine && !IsGroupingElementType(n->GetElement());
  };
  // The outermost of the fields that hold text around in.
  if (!isField(in) || !in->GetElement()->AllowsPCDATA()) return nullptr;
  tcNode* field = in;
  while (isField(field->GetParent()) && field->GetParent()->GetElement()->AllowsPCDATA()) field = field->GetParent();
  return field;
}

void tcTBXImporter::WriteContentNode(std::wstring& out, const tcNode& n) const {
  if (m_pDoc) tTBXFieldContentPiece(*m_pDoc, teTBXContentPiece::Node, &n, std::wstring(), FileDeclaresXML11(), out);
}

void tcTBXImporter::WriteContentStartTag(std::wstring& out, const tcNode& n) const {
  if (m_pDoc) tTBXFieldContentPiece(*m_pDoc, teTBXContentPiece::StartTag, &n, std::wstring(), FileDeclaresXML11(), out);
}

void tcTBXImporter::WriteContentText(std::wstring& out, const std::wstring& markup) const {
  if (m_pDoc) tTBXFieldContentPiece(*m_pDoc, teTBXContentPiece::Text, nullptr, markup, FileDeclaresXML11(), out);
}

void tcTBXImporter::PlaceTextAsWritten(tcNode& holder, const std::wstring& xml) {
  if (tcAttribute* a = EnsureAttribute(kXMLTextAsWrittenAttribute, holder.GetElement())) {
    holder.SetAttributeDisplayByString(a, tTextToPercentMarkup(xml), true, L",");
    HideAttributeNamed(holder.GetElement(), kXMLTextAsWrittenAttribute);
  }
}

void tcTBXImporter::CaptureEnd() {
  tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr;
  if (m_bNewDocument && props) {
    props->SetString(kTBXPropertiesGroup, m_pCaptureProperty, m_sCaptureXML);
    m_pDoc->UpdatePropertiesBlock();
  } else if (props && m_pCaptureProperty == kTBXBackProperty) {
    // Merged: the file's back matter holds what its concepts refer to (the
    // responsible persons of their transactions, ...). A termbase without
    // one takes it; one with its own keeps that, and the load says that
    // the file's was not merged.
    if (props->GetValue(kTBXPropertiesGroup, kTBXBackProperty, L"").empty()) {
      props->SetString(kTBXPropertiesGroup, kTBXBackProperty, m_sCaptureXML);
      m_pDoc->UpdatePropertiesBlock();
    } else {
      AddLoadProblem(teReportSeverity::Warning, loc::Tr("IMPORT_TBX_BACK_NOT_MERGED"));
    }
  }
  m_sCaptureXML.clear();
}

void tcTBXImporter::termEntry(const Attributes& attrs, const XMLCh* qname) {
  ++m_nFileEntries;
  m_sConceptLang = AttrByQName(attrs, "xml:lang");
  if (!m_pCurrentlanguage) {
    NoteDropped(qname);
    m_CurrentParentStack.push_back(nullptr);
    return;
  }
  if (!m_pEntryElement) m_pEntryElement = m_pDoc->GetDTD()->GetElementByID(4);
  tcNode* n = m_pEntryElement ? m_pDoc->AllocateElement(m_pEntryElement, true, false) : nullptr;
  if (!n || !n->IsKindOfClass(NODE_ENTRY)) {
    if (n) m_pDoc->DeleteTreeFromMem(n);
    m_CurrentParentStack.push_back(nullptr);
    return;
  }
  tcEntry* entry = static_cast<tcEntry*>(n);
  // The concept's id (links back to the source termbase) is kept, not shown.
  // A file refused while they are read (too many kinds of attribute) takes
  // the entry, not yet in its section, with it.
  try {
    CopyAttributes(entry, attrs);
  } catch (...) {
    m_pDoc->DeleteTreeFromMem(entry);
    throw;
  }
  HideAttributeNamed(entry->GetElement(), L"id");
  KeepOwnPrefix(entry, qname, m_sRootPrefix);
  for (const auto& ns : m_MergedNamespaces) {
    bool own = false;
    for (XMLSize_t i = 0, count = attrs.getLength(); i < count && !own; ++i)
      own = tXMLChToWide(attrs.getQName(i)) == ns.first;
    if (!own)
      if (tcAttribute* a = EnsureAttribute(ns.first, entry->GetElement()))
        entry->SetAttributeDisplayByString(a, tTextToPercentMarkup(ns.second), true, L",");
  }
  if (!m_sPendingMarkup.empty()) {
    if (tcAttribute* a = EnsureAttribute(kXMLMarkupBeforeAttribute, entry->GetElement())) {
      entry->SetAttributeS(a, m_sPendingMarkup);
      HideAttributeNamed(entry->GetElement(), kXMLMarkupBeforeAttribute);
    }
    m_sPendingMarkup.clear();
  }
  // Imported entries are new and changed: a database document stores them
  // with the next save, and their homonyms are numbered as new ones.
  entry->SetChanged(true, false);
  entry->SetNew(true);
  m_pCurrentlanguage->AddChildLast(entry);
  if (!m_NewEntries.empty() && m_nLastNewEntryID >= entry->GetID()) m_bNewEntryIDsAscend = false;
  m_nLastNewEntryID = entry->GetID();
  m_NewEntries.push_back(entry);
  m_ConceptLanguages.clear();
  ++m_nEntries;
  m_pTermEntry = entry;
  m_pTextTarget = entry;
  m_CurrentParentStack.push_back(entry);
}

void tcTBXImporter::termEntryEnd() {
  tcNode* n = Top();
  Pop();
  m_sConceptLang.clear();
  if (n && n == m_pTermEntry && !m_NewEntries.empty() && m_NewEntries.back() == n)
    FinishClosedEntry(static_cast<tcEntry*>(n));
  m_pTermEntry = nullptr;  // what follows the concept is not in it
  m_sConceptMarkup.clear();
  m_pConceptMarkupIn = nullptr;
}

bool tcTBXImporter::CanFinishAtClose(const tcEntry* entry) {
  // Nothing of the file reaches a closed concept again; what the end of the
  // import still does to it is left to then: joining text nodes (they are
  // deleted), values of a list (they make the list's items, in the order of
  // the entries), and lines of an element type the finishing styles delete.
  for (const tcNode* child : entry->GetChildren()) {
    const tcElement* e = child->GetElement();
    if (!e) continue;
    const tsElementFacts& facts = FactsOf(e);
    if (!facts.term) continue;
    if (facts.term->IsList() || facts.goesAtEnd) return false;
    if (MayHoldTextNodes(child))
      for (const tcNode* t : child->GetChildren())
        if (t->IsClass(NODE_TEXTNODE)) return false;
  }
  return true;
}

void tcTBXImporter::FinishClosedEntry(tcEntry* entry) {
  const size_t k = m_NewEntries.size() - 1;
  m_EntryState.resize(k + 1, kOpen);
  if (!CanFinishAtClose(entry)) return;
  FinishEntryTerms(entry, m_sText);
  m_EntryState[k] = kFinished;
  // Its homonym number is read now, while the entry is at hand, for the sort
  // at the end (a file may give one by the attribute's name).
  if (entry->GetHomNum() != 0) m_NumberedEntries.push_back((uint32_t)k);
  if (!m_bEntryKeys || !m_pBulkSection) return;
  // The keys are made for the section's language as the first finished
  // entry found it; the sort at the end uses none of them if the section's
  // language is another by then. This thread reads the headword; the key
  // and the headword as kept are made on a thread of their own, beside the
  // parse (TakeEntryKeys takes them at the end).
  if (!m_bEntryKeysLanguage) {
    m_sEntryKeysLanguage = tGetXMLLang(m_pBulkSection);
    m_bEntryKeysLanguage = true;
  }
  if (!m_pEntryKeyThread) m_pEntryKeyThread = std::make_unique<tcHeadwordKeyThread>(m_sEntryKeysLanguage);
  if (k > UINT32_MAX / 2 || !m_pBulkSection->AppendEntrySortText(entry, m_pEntryKeyThread->Text((uint32_t)k))) {
    m_bEntryKeys = false;
    m_pEntryKeyThread.reset();
    return;
  }
  m_pEntryKeyThread->Add();
}

void tcTBXImporter::TakeEntryKeys() {
  if (!m_pEntryKeyThread) return;  // no entry keyed
  tsHeadwordKeys made;
  const bool ok = m_pEntryKeyThread->Finish(made);
  m_pEntryKeyThread.reset();
  if (!ok) {
    m_bEntryKeys = false;
    return;
  }
  m_EntryKeys = std::move(made.keys);
  m_EntryKeyEnds = std::move(made.keyEnds);
  m_EntryHeadwords = std::move(made.headwords);
  m_EntryHeadwordEnds = std::move(made.headwordEnds);
  m_EntryKeyEnds.resize(m_NewEntries.size(), (uint32_t)m_EntryKeys.size());
  m_EntryHeadwordEnds.resize(m_NewEntries.size(), (uint32_t)m_EntryHeadwords.size());
  for (size_t k = 0; k < made.flags.size() && k < m_EntryState.size(); ++k) {
    const uint8_t flag = made.flags[k];
    if (!(flag & tsHeadwordKeys::kKeyed)) continue;
    if (flag & tsHeadwordKeys::kEmpty)
      m_EntryState[k] = kFinishedNoHeadword;
    else if (flag & tsHeadwordKeys::kKept)
      m_EntryState[k] = kFinishedHeadwordKept;
  }
}

void tcTBXImporter::FinishEntryTerms(tcEntry* entry, std::wstring& joined) {
  bool haveLemma = false;
  for (tcNode* child : entry->GetChildren()) {
    tcAttribute* termAttr = TermAttributeOf(child->GetElement());
    if (!termAttr) continue;
    const bool held = HoldsTermText(child);
    bool hasTextNodes = false;
    if (MayHoldTextNodes(child))
      for (const tcNode* t : child->GetChildren()) hasTextNodes = hasTextNodes || t->IsClass(NODE_TEXTNODE);
    joined.clear();
    if (held && !hasTextNodes) {
      // The text is in place: it is read only for the headword.
      if (haveLemma) continue;
      if (const tcPackedValue* v = child->GetStoredPacked(termAttr->GetID()))
        tUnpackTextAppend(joined, v->data(), v->size());
    } else {
      if (held)
        if (const tcPackedValue* v = child->GetStoredPacked(termAttr->GetID()))
          tUnpackTextAppend(joined, v->data(), v->size());
      if (hasTextNodes)
        for (tcNode* t : std::vector<tcNode*>(child->GetChildren()))
          if (t->IsClass(NODE_TEXTNODE)) {
            joined += static_cast<tcText*>(t)->GetTextW();
            child->RemoveChild(t);
            m_pDoc->DeleteTreeFromMem(t);
          }
      child->SetAttributeDisplayByString(termAttr, joined, true, L",");
    }
    if (!joined.empty() && !haveLemma) {
      entry->SetLemmaSign(joined);
      haveLemma = true;
    }
  }
}

void tcTBXImporter::auxInfo(const Attributes& attrs) {
  m_CurrentParentStack.push_back(AddElementNode(L"auxInfo", attrs, 0));
}

void tcTBXImporter::auxInfoEnd() { Pop(); }

void tcTBXImporter::langSet(const Attributes& attrs, const XMLCh* qname) {
  if (m_nSkipLangSet != 0) {  // a language set inside one passed over
    ++m_nSkipLangSet;
    return;
  }
  // One pass over the attributes: the language, the id, and whether there
  // are others (kept as XML text below).
  const XMLCh* langValue = nullptr;
  const XMLCh* idValue = nullptr;
  bool otherAttributes = false;
  // Where the language and the id stand among the attributes, for the
  // order they were written in.
  XMLSize_t langAt = kNotAmongAttributes, idAt = kNotAmongAttributes;
  for (XMLSize_t i = 0, n = attrs.getLength(); i < n; ++i) {
    const XMLCh* q = attrs.getQName(i);
    if (tXMLNameIs(q, "xml:lang")) {
      if (langAt == kNotAmongAttributes) langAt = i;
      if (!langValue) langValue = attrs.getValue(i);
    } else if (tXMLNameIs(q, "id")) {
      if (idAt == kNotAmongAttributes) idAt = i;
      if (!idValue) idValue = attrs.getValue(i);
    } else {
      otherAttributes = true;
    }
  }
  // A language named as a language set before goes to the same language
  // element (kept by the attribute's text, so no string is made for it).
  const size_t langLength = langValue ? std::char_traits<char16_t>::length((const char16_t*)langValue) : 0;
  tcElement* known = langValue ? m_LanguagesByValue.Find(langValue, langLength) : nullptr;
  std::wstring spelling;  // the file's spelling of a language it spelt otherwise before
  if (known) {
    m_pLanguageElement = known;
  } else {
    std::wstring lang;
    if (langValue) {
      lang = tXMLChToWide(langValue);
      if (!m_bLoadAllLanguages && !m_LanguagesToLoad.count(tMakeLower(lang))) {
        ++m_nSkipLangSet;
        m_bPartialLoad = true;
        return;
      }
    } else {
      // A language set naming no language is in the language of its concept
      // or of the file (xml:lang is inherited), else undetermined.
      lang = !m_sConceptLang.empty() ? m_sConceptLang : !m_sRootLang.empty() ? m_sRootLang : L"und";
    }
    tcElement* e = nullptr;
    auto it = m_LanguageElements.find(lang);
    if (it != m_LanguageElements.end()) e = it->second;
    if (!e) {
      e = m_pDoc->GetDTD()->FindElementByName(lang);
      // An element of that name that is no language is a field's (<hi>
      // for Hindi, "hi"): the language has an element of its own.
      if (e && !e->FindAttributeByName(L"Term")) {
        e = m_pDoc->GetDTD()->FindElementByName(LanguageElementName(lang));
        if (e && !e->FindAttributeByName(L"Term")) e = nullptr;
      }
      // Merged into a termbase, a language set goes to the language with
      // the same code ("en-US" for "en-us"), else to the one that shares its
      // primary subtag ("en-US" for "en"), which the load report names.
      teLanguageMatch how = teLanguageMatch::None;
      if (!e && m_bMergeIntoExisting) e = tFindTermLanguage(m_pDoc, lang, false, &how);
      if (e && how == teLanguageMatch::Primary)
        AddLoadProblem(teReportSeverity::Info,
                       loc::TrFill("IMPORT_TBX_LANGUAGE_MERGED", {lang, e->GetName(), tTermLanguageCode(e)}));
      // Language tags ignore letter case: "EN-gb" after "en-GB" is the
      // same language, whose lines keep the file's spelling to write it.
      if (!e && !m_bMergeIntoExisting) {
        e = tFindTermLanguage(m_pDoc, lang, false, &how);
        if (e && (how != teLanguageMatch::Exact || !e->FindAttributeByName(L"Term"))) e = nullptr;
      }
      if (!e) e = CreateLanguageElement(lang);
      m_LanguageElements[lang] = e;
    }
    m_pLanguageElement = e;
    const std::wstring code = e ? tTermLanguageCode(e) : std::wstring();
    if (langValue && e && code != lang && tStrToLower(code) == tStrToLower(lang)) spelling = lang;
    if (langValue && e && spelling.empty() && m_LanguagesByValue.Size() < kLanguagesByValueLimit)
      m_LanguagesByValue.Add(langValue, langLength, e);
  }
  m_bNoTermYet = true;
  ++m_nTerms;
  tcNode* parent = Top();
  tcNode* line = parent && m_pLanguageElement ? m_pDoc->AllocateElement(m_pLanguageElement, true, false) : nullptr;
  if (line) {
    // A second language set of a language in one concept stays a set of
    // its own where it stood (saving writes it so).
    const bool further = parent == m_pTermEntry &&
                         std::find(m_ConceptLanguages.begin(), m_ConceptLanguages.end(), m_pLanguageElement) !=
                             m_ConceptLanguages.end();
    if (further) {
      parent->AddChildLast(line);
      if (tcAttribute* a = EnsureAttribute(kTBXLangSetStartAttribute, line->GetElement())) {
        line->SetAttributeDisplayByString(a, L"1", true, L",");
        HideAttributeNamed(line->GetElement(), kTBXLangSetStartAttribute);
      }
    } else {
      parent->AddChildOrdered(line);
      if (parent == m_pTermEntry) m_ConceptLanguages.push_back(m_pLanguageElement);
    }
    m_pTermLine = line;
    // The language set's id goes with its first term line, and so do its
    // other attributes (a tool's), as XML text.
    if (idValue)
      if (tcAttribute* a = EnsureAttribute(kTBXLangSetIDAttribute, line->GetElement())) {
        line->SetAttributeDisplayByString(a, tTextToPercentMarkup(tXMLChToWide(idValue)), true, L",");
        HideAttributeNamed(line->GetElement(), kTBXLangSetIDAttribute);
      }
    KeepOwnPrefix(line, qname, m_sRootPrefix, kTBXLangSetPrefixAttribute);
    if (!spelling.empty())
      if (tcAttribute* a = EnsureAttribute(kTBXLangSetSpellingAttribute, line->GetElement())) {
        line->SetAttributeDisplayByString(a, tTextToPercentMarkup(spelling), true, L",");
        HideAttributeNamed(line->GetElement(), kTBXLangSetSpellingAttribute);
      }
    if (otherAttributes) {
      const std::wstring others = AttributesXML(attrs, KeptUnfit(), {"xml:lang", "id"});
      if (!others.empty())
        if (tcAttribute* a = EnsureAttribute(kTBXLangSetAttributesAttribute, line->GetElement())) {
          line->SetAttributeDisplayByString(a, tTextToPercentMarkup(others), true, L",");
          HideAttributeNamed(line->GetElement(), kTBXLangSetAttributesAttribute);
        }
    }
    // Saving writes xml:lang, the id and the others in this order, unless
    // the file had another (told from where the two stand, without the
    // order's text for every language set that has that order).
    const bool orderAsSaved = langAt == 0 && (idAt == kNotAmongAttributes || idAt == 1);
    if (langAt != kNotAmongAttributes && !orderAsSaved) {
      const std::wstring order = AttributeOrder(attrs, true);
      std::wstring written = L"l";
      if (order.find(L'i') != std::wstring::npos) written += L'i';
      written.append(order.size() - written.size(), L'o');
      KeepAttributeOrder(line, kTBXLangSetOrderAttribute, order, written);
    }
  }
  if (!line && (m_CurrentParentStack.empty() || m_CurrentParentStack.back())) NoteDropped(qname);
  m_pTextTarget = line;
  m_CurrentParentStack.push_back(line);
}

void tcTBXImporter::KeepAttributeOrder(tcNode* line, const wchar_t* name, const std::wstring& order,
                                       const std::wstring& written) {
  if (order == written) return;
  if (tcAttribute* a = EnsureAttribute(name, line->GetElement())) {
    line->SetAttributeDisplayByString(a, order, true, L",");
    HideAttributeNamed(line->GetElement(), name);
  }
}

void tcTBXImporter::langSetEnd() {
  if (m_nSkipLangSet != 0)
    --m_nSkipLangSet;
  else
    Pop();
}

// A tig or ntig is kept as a node under its term line: it holds the term's
// own fields (the line itself holds the language set's), and saving writes
// the form the file used.
void tcTBXImporter::ntig(const Attributes& attrs, const wchar_t* name, const XMLCh* qname) {
  m_CurrentParentStack.push_back(AddElementNode(name, attrs, 0));
  KeepOwnPrefix(m_CurrentParentStack.back(), qname, m_sRootPrefix);
}

void tcTBXImporter::ntigEnd() {
  tcNode* n = Top();
  Pop();
  if (n) CreateDefaultStyleOnce(n->GetElement(), Top() ? Top()->GetElement() : nullptr);
}

void tcTBXImporter::term(const Attributes& attrs, const XMLCh* qname) {
  m_bTermOpenedLine = false;
  if (!m_pTermEntry) {  // a term outside any concept is not kept
    if (m_CurrentParentStack.empty() || m_CurrentParentStack.back()) NoteDropped(qname);
    return;
  }
  if (!m_pTermLine || m_pTermLine->GetParent() != m_pTermEntry) {
    // No term line of this concept yet (a term outside a language set).
    if (!m_pLanguageElement) {
      AddLoadProblem(teReportSeverity::Error,
                     loc::TrFill("IMPORT_TBX_TERM_UNKNOWN_PARENT", {tFromUTF8(kSupportAddress)}));
      std::string msg = std::string("Unknown term element parent. (If you're unsuccessful in importing this data, "
                                    "please send a copy or a sample to ") +
                        kSupportAddress + " for assistance.)";
      throw SAXException(msg.c_str());
    }
    tcNode* line = m_pDoc->AllocateElement(m_pLanguageElement, true, false);
    m_pTermEntry->AddChildOrdered(line);
    m_CurrentParentStack.push_back(line);
    m_pTermLine = line;
    m_bTermOpenedLine = true;
    m_bNoTermYet = false;
  } else if (m_bNoTermYet) {
    m_bNoTermYet = false;
  } else {
    SplitTermLine();
  }
  // A term's own language (a regional variant of its set's) is kept beside
  // the line's, which stays its language set's.
  bool hasLang = false;
  const std::wstring termLang = AttrByQName(attrs, "xml:lang", &hasLang);
  const tcAttribute* lineLang = hasLang ? m_pTermLine->GetElement()->FindAttributeByName(L"xml:lang") : nullptr;
  const bool lineHasLang = lineLang && m_pTermLine->HasAttribute(lineLang);
  const std::wstring setLang = lineHasLang ? m_pTermLine->GetAttributeDisplayAsString(lineLang, L",") : std::wstring();
  CopyAttributes(m_pTermLine, attrs);
  HideAttributeNamed(m_pTermLine->GetElement(), L"id");
  KeepOwnPrefix(m_pTermLine, qname, m_sRootPrefix);
  if (hasLang) {
    if (const tcAttribute* a = m_pTermLine->GetElement()->FindAttributeByName(L"xml:lang")) {
      if (lineHasLang)
        m_pTermLine->SetAttributeDisplayByString(a, setLang, true, L",");
      else
        m_pTermLine->RemoveAttribute(a->GetID());
    }
    if (tcAttribute* a = EnsureAttribute(kTBXTermLangAttribute, m_pTermLine->GetElement())) {
      m_pTermLine->SetAttributeDisplayByString(a, tTextToPercentMarkup(termLang), true, L",");
      HideAttributeNamed(m_pTermLine->GetElement(), kTBXTermLangAttribute);
    }
    // Saving writes the term's xml:lang after its other attributes, unless
    // the file had it elsewhere.
    const std::wstring order = AttributeOrder(attrs, false);
    KeepAttributeOrder(m_pTermLine, kTBXTermLangOrderAttribute, order, std::wstring(order.size() - 1, L'o') + L'l');
  }
  m_pTextTarget = m_pTermLine;
  m_bInTerm = true;
  m_sTermRaw.clear();
  m_bTermMarkup = false;
  m_bTermElements = false;
  m_nTermMarkupDepth = 0;
}

void tcTBXImporter::StartTermXML() {
  if (m_bTermMarkup) return;
  m_sTermXML =
      tXMLEscaped(tXMLChToWide((const XMLCh*)m_sTermRaw.data(), m_sTermRaw.size()), teXMLPlace::Text, KeptUnfit());
  m_bTermMarkup = true;
}

void tcTBXImporter::TermMarkupStart(const XMLCh* qname, const Attributes& attrs) {
  StartTermXML();
  m_bTermElements = true;
  m_sTermXML += StartTagXML(tXMLChToWide(qname), attrs, KeptUnfit());
  ++m_nTermMarkupDepth;
  m_pTextTarget = m_pTermLine;  // the markup's text is the term's
}

void tcTBXImporter::TermMarkupEnd(const XMLCh* qname) {
  m_sTermXML += L"</" + tXMLChToWide(qname) + L">";
  --m_nTermMarkupDepth;
  m_pTextTarget = m_pTermLine;
}

tcNode* tcTBXImporter::CopyNodeShallow(const tcNode* n) {
  if (!n) return nullptr;
  tcNode* copy = m_pDoc->AllocateElement(n->GetElement(), true, false);
  if (!copy) return nullptr;
  for (int i = 0; i < n->GetNumAttributes(); ++i) {
    tcAttribute* a = n->GetAttributeDescriptor(i);
    // The markup kept around the element stands once, where it was.
    if (!a || !n->HasAttribute(a) || a->GetName() == kXMLMarkupBeforeAttribute || a->GetName() == kXMLMarkupEndAttribute ||
        a->GetName() == kTBXMarkupBeforeTermAttribute)
      continue;
    if (a->GetType() == ATTR_CDATA)
      copy->SetAttributeDisplayByString(a, n->GetAttributeDisplayAsString(a, L","), true, L",");
    else if (a->GetType() == ATTR_NDATA)
      copy->SetAttributeI(a, n->GetAttributeI(a));
  }
  return copy;
}

// A further term in one language set: a further tig (or termSec) becomes a
// new term line at the end of the concept, a further ntig moves with its
// content into a term line of its own.
void tcTBXImporter::SplitTermLine() {
  std::vector<tcNode*> holding;  // top of the stack first
  while (!m_CurrentParentStack.empty()) {
    holding.push_back(m_CurrentParentStack.back());
    m_CurrentParentStack.pop_back();
  }
  tcNode* moved = nullptr;
  tcNode* movedParent = nullptr;
  for (size_t i = 0; i < holding.size(); ++i) {
    tcNode* n = holding[i];
    if (n && (n->GetElementName() == L"ntig" || n->GetElementName() == L"tig" || n->GetElementName() == L"termSec")) {
      moved = n;
      movedParent = i + 1 < holding.size() ? holding[i + 1] : nullptr;
    }
  }
  size_t k = holding.size();
  bool entryMet = false;
  while (k > 0) {
    tcNode* n = holding[--k];
    m_CurrentParentStack.push_back(n);
    if (n == m_pTermEntry) {
      entryMet = true;
      break;
    }
  }
  if (!entryMet) return;
  // holding[k-1] .. holding[0]: the nodes above the entry, outer first.
  std::vector<tcNode*> rest(holding.rend() - (std::ptrdiff_t)k, holding.rend());
  if (m_pTermLine->GetNumChildren() > 0 || HoldsTermText(m_pTermLine)) {
    tcNode* line = m_pDoc->AllocateElement(m_pLanguageElement, true, false);
    m_pTermEntry->AddChildLast(line);
    m_CurrentParentStack.push_back(line);
    m_pTermLine = line;
    if (!rest.empty()) rest.erase(rest.begin());
  }
  if (moved && movedParent) moved->RemoveNode();
  bool seenMoved = false, movedAdded = false;
  for (tcNode* n : rest) {
    tcNode* top = Top();
    if (n == moved && moved) {
      if (top) {
        top->AddChildOrdered(moved);
        movedAdded = true;
      }
      m_CurrentParentStack.push_back(moved);
      seenMoved = true;
    } else if (seenMoved) {
      m_CurrentParentStack.push_back(n);
    } else {
      tcNode* copy = CopyNodeShallow(n);
      if (copy && top) top->AddChildLast(copy);
      m_CurrentParentStack.push_back(copy);
    }
  }
  if (moved && movedParent && !movedAdded) {
    // The group left the stack: its subtree is not kept.
    for (auto& s : m_CurrentParentStack)
      if (s && (s == moved || s->IsDescendantOf(moved))) s = nullptr;
    if (m_pOpenAtStart && (m_pOpenAtStart == moved || m_pOpenAtStart->IsDescendantOf(moved))) {
      m_pOpenAtStart = nullptr;
      m_bOpenAtStartDropped = true;
    }
    if (m_pConceptMarkupIn && (m_pConceptMarkupIn == moved || m_pConceptMarkupIn->IsDescendantOf(moved)))
      m_pConceptMarkupIn = nullptr;
    m_pDoc->DeleteTreeFromMem(moved);
  }
}

void tcTBXImporter::termEnd() {
  m_bInTerm = false;
  // A term with markup keeps it as written ("termMarkup"); one whose only
  // markup is a CDATA section keeps that where no view shows it.
  const wchar_t* kept = m_bTermElements ? kTBXTermMarkupAttribute : kTBXTermAsWrittenAttribute;
  if (m_bTermMarkup && m_pTermLine && m_pTermEntry)
    if (tcAttribute* a = EnsureAttribute(kept, m_pTermLine->GetElement())) {
      m_pTermLine->SetAttributeDisplayByString(a, tTextToPercentMarkup(m_sTermXML), true, L",");
      HideAttributeNamed(m_pTermLine->GetElement(), kept);
    }
  m_bTermMarkup = false;
  m_bTermElements = false;
  m_sTermXML.clear();
  if (m_bTermOpenedLine) Pop();
  m_bTermOpenedLine = false;
}

namespace {
// Elements that group other elements: white space directly inside them is
// layout. White space inside any other element (mixed content) is text.
// TBX gives them no text of their own: their type takes text only where a
// file has some in one (characters).
bool IsGroupingElementName(const std::wstring& name) {
  static const wchar_t* const kNames[] = {L"tig",          L"ntig",         L"termGrp",   L"descripGrp",
                                          L"adminGrp",     L"transacGrp",   L"termNoteGrp", L"termCompList",
                                          L"termCompGrp",  L"refObjectSec", L"refObject", L"auxInfo",
                                          L"termSec"};
  for (const wchar_t* n : kNames)
    if (EqualsNoCase(name, n)) return true;
  return false;
}
}  // namespace

tcNode* tcTBXImporter::AddElementNode(const std::wstring& name, const Attributes& attrs, uint32_t id) {
  tcDebugInfo scope("n");
  tcNode* parent = Top();
  if (!parent || !parent->GetElement()) return nullptr;
  tcDTD* dtd = m_pDoc->GetDTD();
  tcElement* e = dtd->FindElementByName(name);
  if (!e) {
    e = id != 0 ? dtd->GetElementByID(id) : NewElement(name, true);
    if (!e) return nullptr;
    if (!IsGroupingElementName(e->GetName())) tEnsureElementAllowsPCDATA(e);
  }
  return AddElementNodeOf(e, attrs, id);
}

tcElement* tcTBXImporter::ElementNamed(const XMLCh* name) {
  const size_t n = std::char_traits<char16_t>::length((const char16_t*)name);
  if (tcElement* known = m_ElementNames.Find(name, n)) return known;
  const std::wstring wide = tXMLChToWide(name, n);
  tcElement* e = m_pDoc->GetDTD()->FindElementByName(wide);
  if (e && e->FindAttributeByName(L"Term")) {
    // A language named by its code, and a field's element of the same name
    // (<hi> after Hindi, "hi"): the language takes a name of its own (its
    // code stays its xml:lang), the field the element's name. That holds
    // for a language this import made and for the termbase's own one that a
    // merge meets (its code fixed, so its terms keep their language); the
    // load report names the rename of the termbase's.
    const bool ours = m_CreatedElements.count(e) > 0;
    if ((ours || !tTermLanguageCode(e).empty()) && !m_pDoc->GetDTD()->FindElementByName(LanguageElementName(wide))) {
      e->SetName(LanguageElementName(wide));
      if (!ours)
        AddLoadProblem(teReportSeverity::Info,
                       loc::TrFill("IMPORT_TBX_LANGUAGE_RENAMED", {wide, tTermLanguageCode(e), e->GetName(), wide}));
      e = nullptr;
    }
  }
  if (!e) {
    e = NewElement(wide, true);
    if (!e) return nullptr;
    if (!IsGroupingElementName(wide)) tEnsureElementAllowsPCDATA(e);
  }
  m_ElementNames.Add(name, n, e);
  return e;
}

void tcTBXImporter::TakeElementNamedOnly(tcElement* e) {
  if (!e) return;
  m_CreatedElements.insert(e);
  if (!IsGroupingElementName(e->GetName())) tEnsureElementAllowsPCDATA(e);
}

tcAttribute* tcTBXImporter::CachedAttribute(tcElement* e, const XMLCh* name) {
  const size_t n = std::char_traits<char16_t>::length((const char16_t*)name);
  for (const tsNamedAttribute& k : m_AttributeNames)
    if (k.element == e && k.name.size() == n &&
        std::char_traits<char16_t>::compare(k.name.data(), (const char16_t*)name, n) == 0)
      return k.attribute;
  tcAttribute* a = e->FindAttributeByName(tXMLChToWide(name, n));
  if (a) m_AttributeNames.push_back({e, std::u16string((const char16_t*)name, n), a});
  return a;
}


const tcTBXImporter::tsElementFacts& tcTBXImporter::FactsOf(const tcElement* e) {
  const uint32_t id = e->GetID();
  if (id < kFactsByIDLimit && id < m_FactsByID.size() && m_FactsByID[id] != 0) {
    const tsElementFacts& f = m_ElementFacts[m_FactsByID[id] - 1];
    if (f.element == e) return f;
  }
  for (const tsElementFacts& f : m_ElementFacts)
    if (f.element == e) return f;
  const std::wstring& name = e->GetName();
  m_ElementFacts.push_back({e, e->FindAttributeByName(L"Term"), IsGroupingElementName(name), name == L"term"});
  if (id < kFactsByIDLimit) {
    if (id >= m_FactsByID.size()) m_FactsByID.resize(id + 1, 0);
    m_FactsByID[id] = (uint32_t)m_ElementFacts.size();
  }
  return m_ElementFacts.back();
}

tcAttribute* tcTBXImporter::TermAttributeOf(const tcElement* e) { return e ? FactsOf(e).term : nullptr; }

bool tcTBXImporter::IsGroupingElementType(const tcElement* e) { return e && FactsOf(e).grouping; }

void tcTBXImporter::DropNameCaches() {
  m_ElementNames.Clear();
  m_LanguagesByValue.Clear();
  m_AttributeNames.clear();
  m_ElementFacts.clear();
  m_FactsByID.clear();
  m_Styled.clear();
  for (tsStyled& s : m_RecentStyled) s = tsStyled{};
  m_HiddenAttributes.clear();
}

void tcTBXImporter::CreateDefaultStyleOnce(tcElement* e, tcElement* parent) {
  if (!e) return;
  const tsStyled styled{e, parent, e->GetNumAttributes()};
  tsStyled& recent = m_RecentStyled[RecentStyledSlot(styled)];
  if (recent == styled) return;
  const bool fresh = m_Styled.insert(styled).second;
  recent = styled;
  if (fresh) CreateDefaultStyle(e, parent);
}

bool tcTBXImporter::HoldsTermText(const tcNode* line) const {
  if (!line) return false;
  return m_TermTextLines.Has(line->GetID());
}

bool tcTBXImporter::AppendTermText(const XMLCh* chars, XMLSize_t length) {
  // The text of a term, in a term line that is a child of its concept
  // (endDocument reads those lines) and holds no text node; and text right
  // after it in such a line, which would have joined the same text node.
  tcNode* line = m_pTextTarget;
  const bool held = HoldsTermText(line);
  const bool inTerm = m_bInTerm && line == m_pTermLine && m_pTermEntry && line->GetParent() == m_pTermEntry;
  if (!inTerm && !held) return false;
  tcAttribute* term = TermAttributeOf(line->GetElement());
  if (!term || term->IsList()) return false;
  const uint32_t id = line->GetID();
  if (id >= tcNodeMarks::kLimit) return false;
  const tcChildList& kids = line->GetChildren();
  for (const tcNode* c : kids)
    if (c->IsClass(NODE_TEXTNODE)) return false;
  const tcNode* last = kids.empty() ? nullptr : kids.back();
  const bool textIsLast = held && m_pTermTextLine == line && m_pTermTextLastChild == last &&
                          m_nTermTextChildren == (int)kids.size();
  if (!inTerm && !textIsLast) return false;  // a text node after the new children
  // Where a text node would have been made, its node ID is used up all
  // the same: every node keeps the ID it had with text nodes.
  if (!textIsLast) m_pDoc->AssignID();
  // The text is collected and stored once, at the next element boundary
  // (FlushTermText): a term arriving in many pieces (entity references)
  // costs linear time.
  if (m_pTermPendingLine != line) {
    FlushTermText();
    m_pTermPendingLine = line;
    m_nTermPendingAttribute = term->GetID();
  }
  tAppendXMLChAsPackedMarkup(m_sTermPending, chars, length, m_bReplaceNewlines);
  if (!held) m_TermTextLines.Mark(id);
  m_pTermTextLine = line;
  m_pTermTextLastChild = last;
  m_nTermTextChildren = (int)kids.size();
  return true;
}

void tcTBXImporter::FlushTermText() {
  tcNode* line = m_pTermPendingLine;
  m_pTermPendingLine = nullptr;
  if (!line || m_sTermPending.empty()) return;
  if (const tcPackedValue* v = line->GetStoredPacked(m_nTermPendingAttribute)) {
    m_sPacked.assign(v->data(), v->size());
    m_sPacked += m_sTermPending;
    line->SetStoredPacked(m_nTermPendingAttribute, m_sPacked);
  } else {
    line->SetStoredPacked(m_nTermPendingAttribute, m_sTermPending);
  }
  m_sTermPending.clear();
}

tcNode* tcTBXImporter::AddElementNodeOf(tcElement* e, const Attributes& attrs, uint32_t id) {
  tcNode* parent = Top();
  if (!e || !parent || !parent->GetElement()) return nullptr;
  tcNode* node = id != 0 ? m_pDoc->AllocateElementByID(id, true, false) : m_pDoc->AllocateElement(e, true, false);
  if (!node) return nullptr;
  // In the file's order: a field's inline elements stand between its texts,
  // a term's notes before its other fields as the file has them.
  parent->AddChildLast(node);
  if (parent->GetElement()->FindChildByID(e->GetID()) < 0)
    AddElementChild(m_pDoc, parent->GetElement(), e, CHILD_ZEROORMORE, 0);
  CopyAttributes(node, attrs);
  m_pTextTarget = node;
  return node;
}

void tcTBXImporter::CopyAttributes(tcNode* node, const Attributes& attrs) {
  if (!node || !node->GetElement()) return;
  tcElement* e = node->GetElement();
  const XMLSize_t n = attrs.getLength();
  if (n == 0) return;
  node->ReserveAttributes(node->GetAttributeValues().size() + n);
  // A term line holding its term text: endDocument gives its "Term" that
  // text whatever the file says, so a "Term" of the file is not kept.
  const tcAttribute* heldTerm = HoldsTermText(node) ? TermAttributeOf(e) : nullptr;
  int empty = 0;
  for (XMLSize_t i = 0; i < n; ++i) {
    // Attributes by their qualified names: xml:lang stays xml:lang, a
    // namespace declaration stays one.
    const XMLCh* local = attrs.getQName(i);
    const XMLCh* v = attrs.getValue(i);
    const size_t length = std::char_traits<char16_t>::length((const char16_t*)v);
    // An undeclared default namespace: kept in the attribute that says so.
    static const std::u16string kNoNamespace(kXMLNoNamespaceAttribute,
                                             kXMLNoNamespaceAttribute + std::wcslen(kXMLNoNamespaceAttribute));
    const bool undeclared = length == 0 && tXMLNameIs(local, "xmlns");
    if (undeclared) {
      local = reinterpret_cast<const XMLCh*>(kNoNamespace.c_str());
      v = reinterpret_cast<const XMLCh*>(u"1");
    }
    // An empty value: kept in its place, holding the attribute's name.
    std::u16string emptyName, emptyHolder;
    size_t valueLength = undeclared ? 1 : length;
    if (length == 0 && !undeclared) {
      emptyName = reinterpret_cast<const char16_t*>(local);
      const std::wstring holder = kXMLEmptyAttributePrefix + std::to_wstring(++empty);
      emptyHolder.assign(holder.begin(), holder.end());
      local = reinterpret_cast<const XMLCh*>(emptyHolder.c_str());
      v = reinterpret_cast<const XMLCh*>(emptyName.c_str());
      valueLength = emptyName.size();
    }
    tcAttribute* a = CachedAttribute(e, local);
    if (!a) {
      CountNewAttribute();
      a = tCreateAttribute(m_pDoc, e, tXMLChToWide(local),
                           emptyName.empty() ? AttributeDataType(tXMLChToWide(attrs.getType(i))) : ATTR_CDATA);
      if (!a) continue;
      // An id or a list of values the file's DTD declares for a format's
      // element it does not declare itself (an internal subset's own).
      ApplyDeclaredTypeOfElementless(e, a);
      for (int s = 0; s < m_pDoc->GetNumStyleSets(); ++s)
        m_pDoc->GetStyleSet(s)->GetOrder().AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)a->GetID(), true);
      // A concept's own attribute (a workflow state, a date) stands on a
      // line of its own above the concept's fields, not run into the first.
      tsStyleValues look;
      if (e->GetID() == 4) look.sAfterI = L"%n";
      tAddStyleAttribute(m_pDoc, e, a, look);
    }
    if (a == heldTerm) continue;
    if (a->IsList()) {
      m_sText.clear();
      tAppendXMLChAsMarkup(m_sText, v, valueLength);
      node->SetAttributeDisplayByString(a, m_sText, true, L",");
    } else {
      node->SetStoredPacked(a->GetID(), tPackXMLChAsMarkup(m_sPackRoom, v, valueLength));
    }
  }
}

bool tcTBXImporter::OwnsElement(const tcElement* e) const {
  return e && (m_bNewDocument || m_CreatedElements.count(e) > 0);
}

tcElement* tcTBXImporter::NewElement(const std::wstring& name, bool notify) {
  tcElement* e = m_pDoc->GetDTD()->FindElementByName(name);
  if (e) return e;
  CountNewElement();
  e = tAddElement(m_pDoc, name, notify);
  if (e) m_CreatedElements.insert(e);
  return e;
}

// ---------------------------------------------------------------------------
// IO types

namespace {
// The importer after its options dialog; none when the user cancelled it.
tcIO* WithTBXOptions(bool iate) {
  if (tAskImportOptions(tPreferenceStore(), kGroup) &&
      !tService<tiImportWindows>().PropertiesDialog(tPreferenceStore(), loc::Tr("IMPORT_TBX_OPTIONS_TITLE"), kGroup,
                                                    tTBXOptionsNote(iate))) {
    kwLog(L"TBX Import Options cancelled: nothing is imported");
    return nullptr;
  }
  return new tcTBXImporter;
}
}  // namespace

tcIO* AllocateIO_TBXImporter() { return WithTBXOptions(false); }
tcIO* AllocateIO_TBXImporter_IATE() { return WithTBXOptions(true); }

namespace {
bool SelectTBX(wchar_t* buffer) {
  std::wstring path =
      tImportFileOpen(loc::Tr("FILETYPE_TBX") + L" (*.tbx)|*.tbx|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*");
  if (path.empty() || !wxFileExists(path)) return false;
  return tImportCopyDatasource(path, buffer);
}
}  // namespace

bool SelectDataSource_TBXImporter(const tcDocument*, tiReporter&, wchar_t* buffer) {
  tcDebugInfo scope("SelectDataSource_TBXImporter");
  return SelectTBX(buffer);
}

bool SelectDataSource_TBXImporter_IATE(const tcDocument*, tiReporter&, wchar_t* buffer) {
  tcDebugInfo scope("SelectDataSource_TBXImporter_IATE");
  return SelectTBX(buffer);
}

// ---------------------------------------------------------------------------
// Saving

int tcTBXImporter::Save(std::vector<tcEntry*>&) { return SaveWith(nullptr); }

int tcTBXImporter::SaveWith(tcProgress* progress) {
  tcDebugInfo scope("tcTBXImporter::Save");
  kwLog(L"tcTBXImporter::Save");
  if (!m_pDoc || m_sDatasource.empty()) return -1;
  // What the file's spelling tells is written back as the file had it.
  m_pDoc->FinishPendingRead();
  const std::wstring refusal = tInterchangeSaveRefusal(*m_pDoc, teInterchange::TBX);
  if (!refusal.empty()) {
    AddSaveProblem(teReportSeverity::Error, refusal);
    return -1;
  }
  if (IsIncompleteLoad() && !tConfirmSaveOverIncompleteLoad(*this, m_sDatasource)) return -1;
  // References to the internal subset's entities go as their text: told
  // before the file is written.
  const std::wstring entities = tEntityReferencesQuestion(*m_pDoc, kTBXPropertiesGroup, m_sDatasource);
  if (!entities.empty() && !tReporterOf(this).Ask(entities, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), true)) {
    AddSaveProblem(teReportSeverity::Error, loc::TrFill("INTERCHANGE_NOTHING_WRITTEN_ENTITIES", {m_sDatasource}));
    return -1;
  }
  // Written through a temporary file beside the target and renamed, so the
  // file keeps its mode (a new one gets the user's usual mode).
  size_t dropped = 0, leftOut = 0;
  std::wstring why, formWarning, linksNotice;
  tsKeptMarkupDropped markupDropped;
  bool cancelled = false;
  const int result = OutputTBX(m_pDoc, m_sDatasource, &dropped, &leftOut, &why, &formWarning, &markupDropped,
                               &linksNotice, progress, &cancelled);
  if (result < 0 && cancelled) {
    // The user's Cancel: told as what was asked for, not as a failure.
    AddSaveCancelled();
  } else if (result < 0) {
    AddSaveProblem(teReportSeverity::Error, why.empty() ? loc::TrFill("INTERCHANGE_COULD_NOT_WRITE", {m_sDatasource})
                                                       : tCouldNotSaveText(m_sDatasource, why));
  } else {
    m_bPartialLoad = m_bIncomplete = m_bStoppedEarly = false;  // the file now holds what the document holds
    // Every entry went into the file: none is changed or new against it.
    tClearEntriesEditedMarks(m_pDoc);
    if (!linksNotice.empty()) AddSaveProblem(teReportSeverity::Warning, linksNotice);
    if (const std::wstring plain = tTBXReferenceTypesWrittenPlainText(*m_pDoc); !plain.empty())
      AddSaveProblem(teReportSeverity::Warning, plain);
    if (const std::wstring fields = tTBXFieldsWrittenAsTheyStandText(*m_pDoc); !fields.empty())
      AddSaveProblem(teReportSeverity::Warning, fields);
    if (dropped) AddSaveProblem(teReportSeverity::Warning, tInterchangeLeftOutText(dropped));
    if (leftOut) AddSaveProblem(teReportSeverity::Warning, tTBXLeftOutText(leftOut));
    if (!formWarning.empty()) AddSaveProblem(teReportSeverity::Warning, formWarning);
    if (markupDropped.count) AddSaveProblem(teReportSeverity::Warning, tKeptMarkupDroppedText(markupDropped));
    if (markupDropped.elements) AddSaveProblem(teReportSeverity::Warning, tKeptElementsDroppedText(markupDropped));
    if (!entities.empty()) {
      AddSaveProblem(teReportSeverity::Warning, tEntityReferencesWrittenText(*m_pDoc, kTBXPropertiesGroup));
      tForgetEntityReferences(*m_pDoc, kTBXPropertiesGroup);
    }
    if (const std::wstring cut = tSpellingsCutSaveText(*m_pDoc, kTBXPropertiesGroup); !cut.empty())
      AddSaveProblem(teReportSeverity::Warning, cut);
  }
  return result;
}

int tcTBXImporter::SaveAs(const std::wstring& path, tcProgress* progress) {
  const std::wstring old = m_sDatasource;
  const bool partial = m_bPartialLoad, incomplete = m_bIncomplete, stoppedEarly = m_bStoppedEarly;
  // A different file holds everything that was loaded.
  if (wxFileName(path).GetFullPath() != wxFileName(m_sDatasource).GetFullPath())
    m_bPartialLoad = m_bIncomplete = m_bStoppedEarly = false;
  m_sDatasource = path;
  const int result = SaveWith(progress);
  if (result < 0) {
    // Cancelled or failed: the document is still the file it was, and the
    // next Save goes there, asking as it would have.
    m_sDatasource = old;
    m_bPartialLoad = partial, m_bIncomplete = incomplete, m_bStoppedEarly = stoppedEarly;
  }
  return result;
}
