#include "import/XMLImporter.h"

#include <algorithm>
#include <cstdarg>
#include <stdexcept>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <type_traits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "common/DocumentHelpers.h"
#include "common/PreferenceStore.h"
#include "common/Reporters.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/PackedChar.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "import/InterchangeSave.h"
#include "import/TMXXLIFFImporter.h"
#include "import/SAXPipeline.h"
#include "import/XMLEntityResolver.h"

XERCES_CPP_NAMESPACE_USE

// ---------------------------------------------------------------- text helpers

std::wstring tXMLChToWide(const XMLCh* s, size_t len) {
  std::wstring out;
  tAppendXMLChAsWide(out, s, len);
  return out;
}

// A length of npos means that the text ends at its zero unit; a null text adds nothing.
void tAppendXMLChAsWide(std::wstring& out, const XMLCh* s, size_t len) {
  if (!s) return;
  if (len == std::wstring::npos) {
    len = 0;
    while (s[len]) ++len;
  }
  out.reserve(out.size() + len);
  for (size_t i = 0; i < len; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its
      // partner is not combined and goes through unchanged. One wchar_t must be able to hold the
      // whole code point.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    out += (wchar_t)c;
  }
}

// Carriage returns are copied as they are and only the pieces between them are converted: "a\rb"
// is the markup of "a", the carriage return and the markup of "b". A text that ends in one
// finishes with an empty piece.
std::wstring tXMLTextToPercentMarkup(const std::wstring& text) {
  if (text.find(L'\r') == std::wstring::npos) return tTextToPercentMarkup(text);
  std::wstring out;
  for (size_t from = 0;;) {
    const size_t cr = text.find(L'\r', from);
    out += tTextToPercentMarkup(text.substr(from, cr == std::wstring::npos ? std::wstring::npos : cr - from));
    if (cr == std::wstring::npos) return out;
    out += L'\r';
    from = cr + 1;
  }
}

// Converts and escapes in one pass: "50%" and a line feed give "50%%%n" when lineBreaks is set,
// and "50%%" with the raw line feed when it is not. The length must be the real one, since npos
// has no special meaning here.
void tAppendXMLChAsMarkup(std::wstring& out, const XMLCh* s, size_t len, bool lineBreaks) {
  if (!s) return;
  out.reserve(out.size() + len);
  for (size_t i = 0; i < len; ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c == u'%') {
      out += L"%%";
      continue;
    } else if (lineBreaks && c == u'\n') {
      out += L"%n";
      continue;
    }
    out += (wchar_t)c;
  }
}

namespace {

// At most three bytes a UTF-16 unit (a pair makes four of two units), and
// a markup pair of two bytes stands for one unit.
constexpr size_t kPackedBytesPerUnit = 3;

// Packs the text into d, which has room for kPackedBytesPerUnit bytes a
// unit; gives the end of what it wrote.
char* PackXMLChInto(char* d, const XMLCh* s, size_t len, bool lineBreaks) {
#ifdef __SSE2__
  // Eight units at a time while they are ASCII that needs no markup (most
  // text): each unit's low byte is its packed byte. After eight that do not
  // pass, eight go one by one, so text of other scripts costs little more.
  const __m128i zero = _mm_setzero_si128();
  const __m128i high = _mm_set1_epi16((short)0xFF80);
  const __m128i percent = _mm_set1_epi16('%');
  const __m128i lf = _mm_set1_epi16(lineBreaks ? '\n' : '%');
  // Two mask bits set for each unit that passes.
  auto passing = [&](__m128i v) {
    const __m128i plain = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
    const __m128i marked =
        _mm_or_si128(_mm_cmpeq_epi16(v, percent), _mm_cmpeq_epi16(v, lf));
    return _mm_movemask_epi8(_mm_andnot_si128(marked, plain));
  };
  size_t oneByOneUntil = 0;
#endif
  for (size_t i = 0; i < len; ++i) {
#ifdef __SSE2__
    if (i >= oneByOneUntil) {
      while (i + 8 <= len) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        if (passing(v) != 0xFFFF) {
          oneByOneUntil = i + 8;
          break;
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(v, v));
        d += 8;
        i += 8;
      }
      if (i + 4 <= len && i >= oneByOneUntil) {
        // Four more, the same way (short texts are common).
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + i));
        if ((passing(v) & 0xFF) == 0xFF) {
          const int four = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
          std::memcpy(d, &four, 4);
          d += 4;
          i += 4;
        } else {
          oneByOneUntil = i + 4;
        }
      }
      if (i >= len) break;
    }
#endif
    uint32_t c = s[i];
    if (c < 0x80) {
      if (c == u'%') {
        *d++ = '%';
        *d++ = '%';
      } else if (lineBreaks && c == u'\n') {
        *d++ = '%';
        *d++ = 'n';
      } else {
        *d++ = (char)c;
      }
      continue;
    }
    // A surrogate pair is one character; the rest of the BMP, lone
    // surrogates included, as they are.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    d = tPackCharInto(c, d);
  }
  return d;
}

}  // namespace

void tAppendXMLChAsPackedMarkup(std::string& out, const XMLCh* s, size_t len, bool lineBreaks) {
  if (!s) return;
  const size_t start = out.size();
  out.resize(start + kPackedBytesPerUnit * len);
  char* d = PackXMLChInto(&out[start], s, len, lineBreaks);
  out.resize((size_t)(d - out.data()));
}

std::string_view tPackXMLChAsMarkup(std::string& room, const XMLCh* s, size_t len, bool lineBreaks) {
  if (!s) return {};
  // Only grown: a shorter text than the longest so far writes over bytes
  // already there instead of having the string zero them first.
  if (room.size() < kPackedBytesPerUnit * len) room.resize(kPackedBytesPerUnit * len);
  char* d = PackXMLChInto(room.data(), s, len, lineBreaks);
  return std::string_view(room.data(), (size_t)(d - room.data()));
}

// A carriage return is not layout, in agreement with DropAsLayout. An empty text counts as layout.
bool tXMLChIsLayout(const XMLCh* s, size_t len) {
  size_t i = 0;
#ifdef __SSE2__
  // Eight units at a time: the indentation of a file is a line break and a
  // dozen spaces or so, and every run of text between elements is asked.
  const __m128i space = _mm_set1_epi16(' '), tab = _mm_set1_epi16('\t'), lf = _mm_set1_epi16('\n');
  for (; i + 8 <= len; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i layout =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, tab)), _mm_cmpeq_epi16(v, lf));
    if (_mm_movemask_epi8(layout) != 0xFFFF) return false;
  }
#endif
  for (; i < len; ++i)
    if (s[i] != u' ' && s[i] != u'\t' && s[i] != u'\n') return false;
  return true;
}

namespace {
// Compares unit by unit without building a string. The unsigned conversion keeps a narrow
// character above 0x7F from being sign-extended into a different unit.
template <class C>
bool NameIsExactly(const XMLCh* name, const C* text) {
  if (!name) return false;
  size_t i = 0;
  // A name that ends early differs from the text at its zero unit, so the loop stops there and
  // does not read past the end.
  for (; text[i]; ++i)
    if (name[i] != (XMLCh)(std::make_unsigned_t<C>)text[i]) return false;
  // The name must end where the text does: "entryid" matches all of "entry" but goes on with "i",
  // so it is not equal.
  return name[i] == 0;
}
}  // namespace

bool tXMLNameIs(const XMLCh* name, const char* ascii) { return NameIsExactly(name, ascii); }
bool tXMLNameIs(const XMLCh* name, const wchar_t* text) { return NameIsExactly(name, text); }

namespace {
// ASCII letters are lowered without the locale; for other characters the result of towlower
// depends on it.
wint_t NameLower(uint32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  return towlower((wint_t)c);
}
}  // namespace

bool tXMLNameIsNoCase(const XMLCh* name, const char* ascii) {
  if (!name) return false;
  size_t i = 0;
  for (; ascii[i]; ++i) {
    const uint32_t c = name[i];
    const uint32_t a = (unsigned char)ascii[i];
    if (c == a) continue;  // most names are written as the constant
    // The test for zero catches a name shorter than the constant before anything after its end is
    // read.
    if (!c || NameLower(c) != NameLower(a)) return false;
  }
  return name[i] == 0;
}

// "&amp;quot;" becomes "&quot;" in the first pass and a quotation mark in the second. "&amp;lt;"
// stays "&lt;", because the second pass is limited to the two quote entities.
std::wstring tXMLUnescapeXMLCh(const XMLCh* s, size_t len) {
  // Every entity once, then the quotes once more, as files of that time
  // were read.
  return tXMLUnescaped(tXMLUnescaped(tXMLChToWide(s, len)), kXMLEntityApos | kXMLEntityQuot);
}

std::u16string tWideToXMLCh(const std::wstring& s) {
  std::u16string out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    uint32_t u = (uint32_t)c;
    if (u >= 0x10000) {
      // The reverse of the joining in tAppendXMLChAsWide: 0x1F600 leaves 0xF600, whose upper part
      // 0x3D gives D83D and whose lower ten bits 0x200 give DE00.
      u -= 0x10000;
      out += (char16_t)(0xD800 + (u >> 10));
      out += (char16_t)(0xDC00 + (u & 0x3FF));
    } else {
      out += (char16_t)u;
    }
  }
  return out;
}

// The words are compared exactly, so "TRUE" is not among them. An unknown word raises the soft
// assertion and counts as false, which the caller cannot tell from a real "no".
bool tXMLStringToBool(const std::wstring& s) {
  static const wchar_t* const kTrue[] = {L"1", L"yes", L"y", L"true", L"t"};
  static const wchar_t* const kFalse[] = {L"0", L"no", L"n", L"false", L"f"};
  for (const wchar_t* t : kTrue)
    if (s == t) return true;
  for (const wchar_t* f : kFalse)
    if (s == f) return false;
  tSoftAssert(false, __FILE__, __LINE__, "0", L"ImportXML: not a boolean value");
  return false;
}

// Takes an optional sign followed by digits only; blanks, a lone sign or an empty text fail. out
// is written only on success, so a caller's default survives a failure.
bool tXMLParseInt(const std::wstring& s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == L'-' || s[0] == L'+') {
    neg = s[0] == L'-';
    i = 1;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < L'0' || s[i] > L'9') return false;
    // Checked before multiplying, with room for the digit 9, so v * 10 plus a digit cannot
    // overflow. The largest value accepted is therefore 9223372036854775799.
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (s[i] - L'0');
  }
  out = neg ? -v : v;
  return true;
}

void tReadXMLImportOptions(tsXMLImportOptions& o) {
  // Reset first, so that without a preference store the caller gets the defaults and not values
  // left from an earlier use.
  o = tsXMLImportOptions();
  tcProperties* p = tPreferenceStore();
  if (!p) return;
  const std::wstring path = XMLIMPORT_OPTIONS_PATH;
  o.bAutoSort = p->GetBool(path, L"AutoSort", true);
  o.bPreferPCDATAToSecondChild = p->GetBool(path, L"PreferPCDATAToSecondChild", false);
  o.bVisibleLogging = p->GetBool(path, L"VisibleLogging", false);
  o.Preprocess.bRemoveLeadingWhitespace = p->GetBool(path, L"RemoveLeadingWhitespace", false);
  o.Preprocess.bCombineEntryLines = p->GetBool(path, L"CombineEntryLines", false);
  o.Preprocess.bStripEntryTags = p->GetBool(path, L"StripEntryTags", false);
  o.sStyleBetween = p->GetString(path, L"StyleBetween", L",");
}

// ---------------------------------------------------------------- life cycle

tcXMLImporter::tcXMLImporter() {
  // A failed start of the XML library does not leave the constructor as an exception. It is kept
  // here and LoadMerge reports it as a load problem.
  try {
    XMLPlatformUtils::Initialize();
  } catch (const XMLException& e) {
    m_bInitFailed = true;
    m_sInitError = tXMLUnescapeXMLCh(e.getMessage());
  }
}

tcXMLImporter::~tcXMLImporter() {
  // The reader and its helpers must be gone before the library is shut down. Terminate balances
  // the Initialize of the constructor, so it is left out when that one failed.
  DestroyReader();
  if (!m_bInitFailed) XMLPlatformUtils::Terminate();
}

int tcXMLImporter::OpenDatasource(const std::wstring& path) {
  m_sDatasource = path;
  // What a write-back of this file that was killed left beside it.
  if (!path.empty()) tClearSaveLeftovers(path);
  return 1;
}

std::wstring tcXMLImporter::GetDatasource() const { return m_sDatasource; }

int tcXMLImporter::LoadDictionary(int& counter) {
  tcDebugInfo scope("xL");
  tSOFTASSERT(GetDictionary() == nullptr, L"ImportXML: GetDictionary()==NULL");
  if (tSOFTASSERT(m_pDoc, L"ImportXML: m_pDoc")) return -1;
  BeginLoad();
  kwLog(L"XMLImporter:Load:sizeof(XMLCh)=%d", 2);
  m_pDoc->CreateEmptyPlovDTD();
  // A new document starts with one style set, as documents of the family
  // do; the first style set of an own-format file replaces it.
  if (m_pDoc->GetNumStyleSets() == 0) {
    tcStyles* set = new tcStyles(L"Default");
    set->SetDTD(m_pDoc->GetDTD());
    m_pDoc->AddStyleSet(set);
  }
  if (tcElement* lemma = m_pDoc->GetDTD()->FindElementByName(L"Lemma")) {
    tsStyleValues v;
    v.nB = v.nI = v.nU = v.nSup = v.nSub = 0;
    v.sColourF = L"000000";
    v.sColourB = L"FFFFFF";
    tAddStyleElement(m_pDoc, lemma, v);
    if (tcAttribute* sign = lemma->FindAttributeByName(L"LemmaSign"))
      for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
        m_pDoc->GetStyleSet(i)->GetOrder().AddElementOrderAttribute((int32_t)lemma->GetID(), (int32_t)sign->GetID(),
                                                                    true);
  }
  m_bNewDocument = true;
  return LoadMerge(counter);
}

void tcXMLImporter::CompleteNewDocumentStyles(tcInlineHolders* holders) {
  if (!m_pDoc || !m_pDoc->GetDTD()) return;
  tcInlineHolders own(m_pDoc);
  for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i)
    tCreateDefaultStyles(m_pDoc, m_pDoc->GetStyleSet(i), holders ? holders : &own);
}

void tcXMLImporter::BeginLoad() {
  if (!m_bLoadRan) return;
  ResetLoadState();
  ClearLoadErrors();
  m_bLoadRan = false;
}

void tcXMLImporter::ResetLoadState() {
  DestroyReader();
  m_AttributeNames = {};
  m_pTextAsWrittenIn = nullptr;
  m_sTextAsWritten = {};
  m_sTextAsWrittenCovers = {};
  m_bTextAsWrittenLost = false;
  m_TextAsWrittenAt = {};
  m_pLocator = nullptr;
  m_nParsePosition = POS_OUTSIDE;
  m_bFinished = false;
  m_bIncomplete = false;
  m_bStoppedEarly = false;
  m_nElementsAdded = 0;
  m_nAttributesAdded = 0;
  m_bParsing = false;
  m_bInCDATA = false;
  m_psDictionaryElement = {};
  m_psSectionElement = {};
  m_psEntryElement = {};
  m_sReferencesElement = L"References";
  m_pDictionary = nullptr;
  m_pCurrentlanguage = nullptr;
  m_pCurrentEntry = nullptr;
  m_PreserveSpaceStack = {};
  m_bPlainEscaping = false;
  m_bPlainStyleTexts = false;
  m_psMetaListName = {};
  m_pnMetaDataType = {};
  m_pnMetaDefaultType = {};
  m_pbMetaRightToLeft = {};
  m_bFileXML11 = false;
  m_sFileStandalone = {};
  m_NodeStack = {};
  m_PendingListBindings = {};
  m_bInSpecialTypes = false;
  m_bInReferences = false;
  m_bInDTDBlock = false;
  m_bInStyleSetBlock = false;
  m_bZeroWidthSpaces = false;
  m_bNewDocument = false;
  m_MergedEntries = {};
  m_bOwnFormat = false;
  m_bDocumentEnded = false;
  m_bListValuesByText = false;
  m_bAwaitDictionaryAttribute = true;
  m_sProlog = {};
  m_bInDTD = false;
  m_nDTDEntityDepth = 0;
  m_sInternalSubset = {};
  m_bRootSeen = false;
  m_bRootEnded = false;
  m_sEpilog = {};
  m_bInstructionDropped = false;
  m_bCommentDropped = false;
  m_bEntityNotReadTold = false;
  m_sRootNamespace = {};
  m_PendingAttributeDecls = {};
  m_ElementlessAttributeDecls = {};
  m_EntryElementKnown = {};
  m_sEntryElementKnown = {};
  for (auto& x : m_TagNames) x = {};
  for (auto& x : m_TagKeys) x = {};
  m_nTagNames = 0;
  m_nNextTagSlot = 0;
  m_bTagNamesDouble = false;
  m_bCancelled = false;
  m_pCurrentList = nullptr;
  m_pCurrentLabelSet = nullptr;
  m_pCurrentRefLabelSet = nullptr;
  m_DeclaredAttributes = {};
  m_DeclaredElements = {};
  m_ElementsNamedInModels = {};
  m_ElementDeclNames = {};
  m_bRefTypesReplaced = false;
  m_bRefLabelSetsReplaced = false;
  m_aSpecialTypes = {};
  m_pCurrentStyleSet = nullptr;
  m_pCurrentOrder = nullptr;
  m_pCurrentOrderElement = nullptr;
  m_pNumberingStyle = nullptr;
  m_bDefaultStyleSetReplaced = false;
  // Their memory too, not only their contents (an assignment of {} keeps a
  // vector's).
  LetGoOfOwnReadState();
  m_EntryWalk = {};
  m_pOtherWalkParent = nullptr;
  m_OtherWalk = {};
  for (auto& x : m_abScopePushed) x = {};
  m_KeepFileOrder = {};
  m_aBulkSections = {};
  m_nEntriesRead = 0;
  m_nStartTags = 0;
  m_LastProgress = {};
}

int tcXMLImporter::LoadMerge(int& counter) {
  tcDebugInfo scope("xM");
  BeginLoad();
  m_bLoadRan = true;
  if (m_bInitFailed) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_INIT_FAILED", {m_sInitError}));
    return -1;
  }
  if (!m_pDoc) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_NO_DOCUMENT"));
    return -1;
  }
  if (IsCancelledByReporter()) {
    AddLoadCancelled();
    return -1;
  }
  kwLog(L"XMLImporter:LoadMerge:sizeof(XMLCh)=%d", 2);
  // Merged into an open document, the file's names of its dictionary,
  // section and entry elements hold while it is read; the document's own
  // come back after, as its layout kept from a TBX file, its styles and
  // its exports name them (unless the file brought an element of that
  // name meanwhile).
  std::vector<std::pair<uint32_t, std::wstring>> ownNames;
  if (!m_bNewDocument && m_pDoc->GetDictionary())
    for (const uint32_t id : {1u, 2u, 4u})
      if (const tcElement* e = m_pDoc->GetDTD()->GetElementByID(id)) ownNames.emplace_back(id, e->GetName());
  ParseDatasource();
  bool renamed = false;
  for (const auto& [id, name] : ownNames) {
    tcElement* e = m_pDoc->GetDTD()->GetElementByID(id);
    if (!e || e->GetName() == name) continue;
    const tcElement* holder = m_pDoc->GetDTD()->FindElementByName(name);
    if (holder && holder != e) continue;
    e->SetName(name);
    renamed = true;
  }
  if (renamed) tDTDStructureHasChanged(m_pDoc, true, nullptr);
  // A cancel the parse did not see between entries still fails the load.
  if (!m_bCancelled && IsCancelledByReporter()) {
    m_bCancelled = true;
    m_bIncomplete = m_bStoppedEarly = true;
    AddLoadCancelled();
  }
  if (m_bCancelled) {
    MarkLoadCancelled();
    return -1;
  }
  return m_pDictionary ? 0 : -1;
}

// ---------------------------------------------------------------- XML version

const wchar_t* const kXMLVersionProperty = L"XMLVersion";
const wchar_t* const kXMLStandaloneProperty = L"XMLStandalone";
const wchar_t* const kXMLEpilogProperty = L"Epilog";
const wchar_t* const kXMLEpilogRunsProperty = L"EpilogRuns";
const wchar_t* const kXMLTrailingSpaceProperty = L"TrailingSpace";
const wchar_t* const kXMLEmptyAttributePrefix = L"nomyra-empty-";

std::wstring tXMLEmptyAttributeName(const tcNode& n, const tcAttribute* a) {
  static const std::wstring prefix = kXMLEmptyAttributePrefix;
  if (!a || a->GetName().compare(0, prefix.size(), prefix) != 0) return std::wstring();
  const std::wstring name = n.GetAttributeDisplayAsString(a);
  return tIsValidXMLName(name) ? name : std::wstring();
}
const wchar_t* const kXMLTextAsWrittenAttribute = L"nomyra-text-as-written";

bool tHoldsCommentOrInstruction(const std::wstring& xml) {
  // Outside CDATA sections (text holds no "<" but there).
  for (size_t i = xml.find(L'<'); i != std::wstring::npos; i = xml.find(L'<', i + 1)) {
    if (xml.compare(i, 4, L"<!--") == 0 || xml.compare(i, 2, L"<?") == 0) return true;
    if (xml.compare(i, 9, L"<![CDATA[") == 0) {
      i = xml.find(L"]]>", i + 9);
      if (i == std::wstring::npos) return false;
    }
  }
  return false;
}

std::wstring tKeptMarkupDroppedText(const tsKeptMarkupDropped& dropped) {
  if (dropped.count == 0) return std::wstring();
  if (dropped.count == 1) return loc::TrFill("INTERCHANGE_COMMENTS_DROPPED_ONE", {dropped.first});
  return loc::TrFill("INTERCHANGE_COMMENTS_DROPPED_MANY", {std::to_wstring(dropped.count), dropped.first});
}

std::wstring tKeptElementsDroppedText(const tsKeptMarkupDropped& dropped) {
  if (dropped.elements == 0) return std::wstring();
  if (dropped.elements == 1) return loc::TrFill("INTERCHANGE_INLINE_DROPPED_ONE", {dropped.firstWithElements});
  return loc::TrFill("INTERCHANGE_INLINE_DROPPED_MANY", {std::to_wstring(dropped.elements), dropped.firstWithElements});
}

tsInterchangeXMLForm tInterchangeXMLForm(const tcDocument& doc, const wchar_t* group) {
  tsInterchangeXMLForm form;
  tcProperties* props = doc.GetProperties();
  form.xml11 = props && props->GetValue(group, kXMLVersionProperty, L"") == L"1.1";
  const std::wstring standalone = props ? props->GetValue(group, kXMLStandaloneProperty, L"") : std::wstring();
  if (standalone == L"yes" || standalone == L"no") form.standalone = standalone;
  return form;
}

void tsInterchangeXMLForm::CDATA(std::wstring& out, const std::wstring& text) {
  const teXMLUnfit unfit = xml11 ? teXMLUnfit::Reference : teXMLUnfit::Drop;
  for (wchar_t c : text)
    if (tNeedsEscapeOutsideCDATA(c, unfit)) {
      Escape(out, text, false);
      return;
    }
  out += L"<![CDATA[";
  size_t from = 0;
  for (size_t p; (p = text.find(L"]]>", from)) != std::wstring::npos; from = p + 2)
    out.append(text, from, p + 2 - from) += L"]]><![CDATA[";
  out.append(text, from, std::wstring::npos);
  out += L"]]>";
}

namespace {

// XML content as written, construct by construct, each up to its own end
// (a comment's or an instruction's text may hold ">"): f(kind, at, inner,
// next) with kind one of 'c' (a run of text up to the next "<"), 's' (a CDATA section),
// '!' (a comment), '?' (a processing instruction), '<' (a tag); the
// construct stands in [at, next), a section's text in [at + 9, inner).
template <class F>
void ForEachConstruct(const std::wstring& xml, F&& f) {
  for (size_t i = 0; i < xml.size();) {
    const wchar_t* close = xml.compare(i, 9, L"<![CDATA[") == 0 ? L"]]>"
                           : xml.compare(i, 4, L"<!--") == 0    ? L"-->"
                           : xml.compare(i, 2, L"<?") == 0      ? L"?>"
                           : xml[i] == L'<'                     ? L">"
                                                                : nullptr;
    if (!close) {
      const size_t end = std::min(xml.find(L'<', i + 1), xml.size());
      f(L'c', i, end, end);
      i = end;
      continue;
    }
    const size_t open = close[0] == L']' ? 9 : close[0] == L'-' ? 4 : close[0] == L'?' ? 2 : 1;
    const size_t end = std::min(xml.find(close, i + open), xml.size());
    const size_t next = std::min(end + wcslen(close), xml.size());
    f(open == 9 ? L's' : open == 4 ? L'!' : open == 2 ? L'?' : L'<', i, end, next);
    i = next;
  }
}

}  // namespace

std::wstring tsInterchangeXMLForm::TextOf(const std::wstring& xml, bool tags) const {
  std::wstring out;
  size_t startTagEnd = std::wstring::npos;  // out's size after a start tag nothing has followed yet
  ForEachConstruct(xml, [&](wchar_t kind, size_t at, size_t inner, size_t next) {
    if (kind == L'c') {
      out.append(xml, at, next - at);
    } else if (kind == L's') {
      tAppendXMLEscaped(out, xml.substr(at + 9, inner - at - 9), teXMLPlace::Text,
                        xml11 ? teXMLUnfit::Reference : teXMLUnfit::Drop);
    } else if (kind == L'<' && tags) {
      const bool endTag = xml.compare(at, 2, L"</") == 0;
      if (endTag && startTagEnd == out.size() && startTagEnd > 0) {
        out.insert(out.size() - 1, L"/");
        startTagEnd = std::wstring::npos;
        return;
      }
      out.append(xml, at, next - at);
      const bool empty = next - at >= 3 && xml.compare(next - 2, 2, L"/>") == 0;
      startTagEnd = !endTag && !empty ? out.size() : std::wstring::npos;
    }
  });
  return out;
}

bool tsInterchangeXMLForm::WithTagsOf(const std::wstring& kept, const std::wstring& written, std::wstring& out) {
  std::vector<std::pair<size_t, size_t>> tags;  // written's tags: where each starts, its length
  ForEachConstruct(written, [&](wchar_t kind, size_t at, size_t, size_t next) {
    if (kind == L'<') tags.emplace_back(at, next - at);
  });
  size_t tag = 0;
  bool fits = true;
  out.clear();
  ForEachConstruct(kept, [&](wchar_t kind, size_t at, size_t, size_t next) {
    if (kind != L'<') {
      out.append(kept, at, next - at);
    } else if (tag < tags.size()) {
      out.append(written, tags[tag].first, tags[tag].second);
      ++tag;
    } else {
      fits = false;
    }
  });
  return fits && tag == tags.size();
}

bool tsInterchangeXMLForm::IsWithMarkupBetween(const std::wstring& kept, std::string_view written) {
  std::string piece;
  size_t at = 0;
  bool fits = true;
  ForEachConstruct(kept, [&](wchar_t kind, size_t from, size_t, size_t next) {
    if (!fits || kind == L'!' || kind == L'?') return;
    piece.clear();
    fits = tAppendScalarsAsUTF8(piece, kept.data() + from, next - from) && written.compare(at, piece.size(), piece) == 0;
    at += piece.size();
  });
  return fits && at == written.size();
}

namespace {

// Whether the comment or instruction xml[at, next) is whole, as the parser
// gave it: a comment that ends as one and holds no "--", an instruction
// named, not the declaration, that ends as one.
// How many characters two texts share at their start (head) and then at
// their end (tail, never reaching into the head): what lies between is
// the change from one to the other.
std::pair<size_t, size_t> UnchangedEnds(const std::wstring& before, const std::wstring& after) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t head = 0;
  while (head < shorter && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  return {head, tail};
}

bool IsWholeMarkup(const std::wstring& xml, wchar_t kind, size_t at, size_t next) {
  if (kind == L'!')
    return next - at >= 7 && xml.compare(next - 3, 3, L"-->") == 0 &&
           xml.substr(at + 4, next - at - 7).find(L"--") == std::wstring::npos &&
           (next - at == 7 || xml[next - 4] != L'-');
  if (next - at < 5 || xml.compare(next - 2, 2, L"?>") != 0) return false;
  size_t end = at + 2;
  while (end < next - 2 && !std::iswspace(xml[end])) ++end;
  const std::wstring target = xml.substr(at + 2, end - at - 2);
  return !target.empty() && tIsValidXMLName(target) && target != L"xml" && target != L"XML";
}

}  // namespace

size_t tsInterchangeXMLForm::CarryUnchangedMarkup(const std::wstring& kept, const std::wstring& written,
                                                  std::wstring& out) {
  // The kept content without its comments and instructions, and where each
  // stood in it.
  std::wstring plain;
  std::vector<std::pair<size_t, std::wstring>> markup;  // the place in plain, the construct
  size_t broken = 0;
  ForEachConstruct(kept, [&](wchar_t kind, size_t at, size_t, size_t next) {
    if (kind == L'!' || kind == L'?') {
      if (IsWholeMarkup(kept, kind, at, next))
        markup.emplace_back(plain.size(), kept.substr(at, next - at));
      else
        ++broken;
    } else {
      plain.append(kept, at, next - at);
    }
  });
  out = written;
  if (markup.empty()) return broken;
  // The runs that are as they were: the same characters before the first
  // change and after the last.
  const auto [head, tail] = UnchangedEnds(plain, written);
  // The places of written where a construct may stand: between two
  // constructs, and in a text anywhere but inside a reference.
  std::vector<bool> place(written.size() + 1, false);
  ForEachConstruct(written, [&](wchar_t kind, size_t at, size_t, size_t next) {
    place[at] = true;
    if (kind != L'c') return;
    bool reference = false;
    for (size_t i = at; i < next; ++i) {
      if (!reference) place[i] = true;
      if (written[i] == L'&') reference = true;
      else if (written[i] == L';') reference = false;
    }
  });
  place[written.size()] = true;
  size_t left = broken, shift = 0;
  for (const auto& [at, construct] : markup) {
    size_t to = std::wstring::npos;
    // Beside a run that is as it was (one that stood only beside the
    // change, at the start or the end of a text rewritten whole, has none).
    if (head > 0 && at <= head)
      to = at;
    else if (tail > 0 && plain.size() - at <= tail)
      to = written.size() - (plain.size() - at);
    if (to == std::wstring::npos || !place[to]) {
      ++left;
      continue;
    }
    out.insert(to + shift, construct);
    shift += construct.size();
  }
  return left;
}

bool tHoldsElementTag(const std::wstring& xml) {
  bool tag = false;
  ForEachConstruct(xml, [&](wchar_t kind, size_t, size_t, size_t) { tag = tag || kind == L'<'; });
  return tag;
}

bool tsInterchangeXMLForm::CarryMarkupAroundChange(const std::wstring& kept, const std::wstring& text,
                                                   std::wstring& out) const {
  // The kept content's pieces, each with the characters of its text
  // ([from, to) of old): a run of text, a CDATA section (as escaped text,
  // taken whole), or markup that holds none.
  // And how many elements it stands in; whether it is an element's tag.
  struct tsPiece {
    size_t at, next, from, to;
    bool text;
    int depth;
    bool tag;
  };
  std::vector<tsPiece> pieces;
  std::wstring old;
  int depth = 0;
  ForEachConstruct(kept, [&](wchar_t kind, size_t at, size_t inner, size_t next) {
    const size_t from = old.size();
    if (kind == L'c')
      old.append(kept, at, next - at);
    else if (kind == L's')
      tAppendXMLEscaped(old, kept.substr(at + 9, inner - at - 9), teXMLPlace::Text,
                        xml11 ? teXMLUnfit::Reference : teXMLUnfit::Drop);
    const bool endTag = kind == L'<' && kept.compare(at, 2, L"</") == 0;
    if (endTag) --depth;
    pieces.push_back({at, next, from, old.size(), kind == L'c' || kind == L's', depth, kind == L'<'});
    if (kind == L'<' && !endTag && kept.compare(next - 2, 2, L"/>") != 0) ++depth;
  });
  const auto [head, tail] = UnchangedEnds(old, text);
  const size_t from = head, to = old.size() - tail;  // the characters changed, in old
  const std::wstring added = text.substr(head, text.size() - tail - head);
  if (from == to) {
    // Only added: inside a run of text, or before the first construct or
    // after the last; beside an element, comment or instruction its place
    // (inside or outside, before or after) is not known.
    for (size_t i = 0; i < pieces.size(); ++i) {
      const tsPiece& p = pieces[i];
      if (p.at >= kept.size() || kept[p.at] == L'<') continue;
      if ((p.from < from && from < p.to) || (from == p.from && i == 0) || (from == p.to && i + 1 == pieces.size())) {
        out = kept;
        out.insert(p.at + (from - p.from), added);
        return TextOf(out) == text;
      }
    }
    // Between a run of text and an element beside it (its start or end
    // tag): the letters continue the run that stands outside the element,
    // as a word processor continues plain text typed at the edge of a
    // superscript. Between two elements, or two runs in as many elements,
    // their place is not known.
    const auto run = [&](const tsPiece& p) { return p.text && kept[p.at] != L'<'; };
    size_t left = pieces.size(), right = pieces.size();
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (run(pieces[i]) && pieces[i].to == from) left = i;
      if (run(pieces[i]) && pieces[i].from == from && right == pieces.size()) right = i;
    }
    if (left == pieces.size() || right == pieces.size() || left > right) return false;
    if (std::none_of(pieces.begin() + (std::ptrdiff_t)left, pieces.begin() + (std::ptrdiff_t)right,
                     [](const tsPiece& p) { return p.tag; }))
      return false;
    if (pieces[left].depth == pieces[right].depth) return false;
    out = kept;
    out.insert(pieces[left].depth < pieces[right].depth ? pieces[left].next : pieces[right].at, added);
    return TextOf(out) == text;
  }
  // The place in kept of old's character at, inside a run of text (a CDATA
  // section only at its edges); npos where there is none.
  const auto place = [&](size_t at, bool start) {
    for (const tsPiece& p : pieces) {
      if (!p.text || at < p.from || at > p.to || (start ? at == p.to : at == p.from)) continue;
      if (kept.compare(p.at, 9, L"<![CDATA[") == 0) return at == p.from ? p.at : at == p.to ? p.next : std::wstring::npos;
      return p.at + (at - p.from);
    }
    return std::wstring::npos;
  };
  const size_t first = place(from, true), last = place(to, false);
  if (first == std::wstring::npos || last == std::wstring::npos || first > last) return false;
  // Between them only text: no element, comment or instruction among the
  // characters changed.
  for (const tsPiece& p : pieces)
    if (!p.text && p.at >= first && p.next <= last) return false;
  out = kept.substr(0, first) + added + kept.substr(last);
  return TextOf(out) == text;
}

std::wstring tInterchangePlainText(const tcNode& node, bool codeMarkers) {
  std::wstring text;
  for (const tcNode* c : node.GetChildren())
    if (c->IsClass(NODE_CDATA))
      text += static_cast<const tcText*>(c)->GetTextW();
    else if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_ERROR))
      text += tPercentMarkupToText(static_cast<const tcText*>(c)->GetTextW());
    else if (tsSegmentRun code; !codeMarkers && tTBXCodeMarker(c, code))
      text += code.text;
    else if (!codeMarkers || !tAppendNativeCodeMarker(c, text))
      text += tInterchangePlainText(*c, codeMarkers);
  return text;
}

bool tsInterchangeXMLForm::TextChildren(std::wstring& out, const tcNode& node, std::wstring* plain) {
  for (const tcNode* c : node.GetChildren()) {
    const bool section = c->IsClass(NODE_CDATA);
    if (!section && !c->IsClass(NODE_TEXTNODE) && !c->IsClass(NODE_ERROR)) return false;
    const std::wstring& model = static_cast<const tcText*>(c)->GetTextW();
    const std::wstring text = section ? model : tPercentMarkupToText(model);
    if (plain) *plain += text;
    if (section)
      CDATA(out, text);
    else
      Escape(out, text, false);
  }
  return true;
}

void tKeepInterchangeEpilogRuns(tcProperties& props, const wchar_t* group, const std::wstring& path,
                                const tsXMLFileForm& form) {
  std::vector<std::wstring> runs;
  if (!tReadXMLFileEpilogRuns(path, form, runs) ||
      std::all_of(runs.begin(), runs.end(), [](const std::wstring& r) { return r == L"\n"; }))
    return;
  std::wstring kept;
  for (size_t i = 0; i < runs.size(); ++i) kept += (i ? L"|" : L"") + runs[i];
  props.SetString(group, kXMLEpilogRunsProperty, kept);
}

std::wstring tInterchangeFileEnd(tcProperties* props, const wchar_t* group) {
  const std::wstring epilog = props ? props->GetValue(group, kXMLEpilogProperty, L"") : std::wstring();
  // Each comment and instruction after the root after the run the file had
  // before it, while the epilog holds as many as it had runs.
  if (props && props->PropertyExists(group, kXMLEpilogRunsProperty)) {
    const std::wstring kept = props->GetValue(group, kXMLEpilogRunsProperty, L"");
    std::vector<std::wstring> runs(1);
    for (const wchar_t c : kept)
      if (c == L'|')
        runs.emplace_back();
      else
        runs.back() += c;
    std::wstring end;
    size_t item = 0, at = 0;
    while (at < epilog.size()) {
      if (epilog[at] == L'\n') {
        ++at;
        continue;
      }
      const bool comment = epilog.compare(at, 4, L"<!--") == 0;
      const size_t close = comment ? epilog.find(L"-->", at + 4) : epilog.find(L"?>", at + 2);
      if ((!comment && epilog.compare(at, 2, L"<?") != 0) || close == std::wstring::npos || item >= runs.size()) {
        item = runs.size() + 1;
        break;
      }
      const size_t next = close + (comment ? 3 : 2);
      end += runs[item++] + epilog.substr(at, next - at);
      at = next;
    }
    if (item == runs.size()) return end + props->GetValue(group, kXMLTrailingSpaceProperty, L"\n");
  }
  if (!props || !props->PropertyExists(group, kXMLTrailingSpaceProperty)) return L"\n" + epilog;
  // The comments and instructions after the root, each on a line, end as
  // the file ended.
  std::wstring end;
  if (!epilog.empty()) end = L"\n" + epilog.substr(0, epilog.size() - (epilog.back() == L'\n' ? 1 : 0));
  return end + props->GetValue(group, kXMLTrailingSpaceProperty, L"");
}

void tKeepInterchangeXMLVersion(tcDocument& doc, const wchar_t* group, bool xml11, const std::wstring& standalone) {
  if (tcProperties* props = doc.GetProperties()) {
    if (xml11)
      props->SetString(group, kXMLVersionProperty, L"1.1");
    else if (props->PropertyExists(group, kXMLVersionProperty))
      props->SetString(group, kXMLVersionProperty, L"");
    if (!standalone.empty() || props->PropertyExists(group, kXMLStandaloneProperty))
      props->SetString(group, kXMLStandaloneProperty, standalone);
  }
}

void tcXMLImporter::KeepEpilog(const wchar_t* group) {
  tcProperties* props = m_bNewDocument && m_pDoc ? m_pDoc->GetProperties() : nullptr;
  if (props && (!m_sEpilog.empty() || props->PropertyExists(group, kXMLEpilogProperty)))
    props->SetString(group, kXMLEpilogProperty, m_sEpilog);
}

std::wstring tInterchangeLeftOutText(size_t dropped) {
  if (dropped == 0) return std::wstring();
  return loc::TrFill("INTERCHANGE_CONTROL_CHARACTERS_LEFT_OUT", {std::to_wstring(dropped)});
}

// ---------------------------------------------------------------- parser

SAX2XMLReader* tcXMLImporter::CreateReader() {
  if (m_pReader) {
    ChooseScanner();
    return m_pReader->Get();
  }
  m_bFileXML11 = false;
  m_sFileStandalone.clear();
  std::wstring folder = m_sDatasource;
  const size_t slash = folder.find_last_of(L'/');
  folder = slash == std::wstring::npos ? std::wstring(L".") : folder.substr(0, slash + 1);
  // Entities are read through the local-only resolver; the parser itself
  // never fetches one and bounds their expansion (see XMLReaderFactory.h).
  m_pResolver = std::make_unique<tcXMLEntityResolver>(folder, this);
  m_bEntityNotReadTold = false;
  m_DeclaredEntities.clear();
  m_pResolver->OnEntityNotRead([this](const std::wstring& systemId) {
    if (!m_bInDTD) NoteContentEntityNotRead(systemId);
  });
  m_pReader = std::make_unique<tcXMLReader>(m_pResolver.get());
  m_pReader->LetHandlerResolveNamespaces(true);
  m_pGate = std::make_unique<tcContentGate>(*this);
  const int64_t bytes = tGetFileSizeW(m_sDatasource);
  m_pEntityBudget = std::make_unique<tcXMLEntityBudget>(bytes > 0 ? (uint64_t)bytes : 0);
  SAX2XMLReader* reader = m_pReader->Get();
  reader->setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
  reader->setContentHandler(m_pGate.get());
  reader->setErrorHandler(this);
  reader->setDTDHandler(this);
  reader->setLexicalHandler(this);
  reader->setDeclarationHandler(this);
  ChooseScanner();
  return reader;
}

void tcXMLImporter::ChooseScanner() {
  tcXMLEntityResolver* resolver = m_pResolver.get();
  m_pReader->ChooseScannerFor(m_sDatasource,
                              [resolver](const std::wstring& systemId) { return resolver->ReadsDTDAsEmptyUntold(systemId); });
}

void tcXMLImporter::DestroyReader() {
  if (m_pReader) {
    m_bFileXML11 = m_pReader->DeclaresXML11();
    m_sFileStandalone = m_pReader->Standalone();
  }
  m_pReader.reset();
  m_pResolver.reset();
  m_pGate.reset();
  m_pEntityBudget.reset();
}

std::wstring tcXMLImporter::OutOfMemoryText() const {
  if (m_pReader && m_pReader->RefusedLargeBlock())
    return loc::TrFill("IMPORT_ITEM_TOO_LONG", {std::to_wstring(kXMLParseMaxItemChars / 1000000)});
  return loc::TrFill("IMPORT_OUT_OF_MEMORY", {m_sDatasource});
}

bool tcXMLImporter::ParseDatasource() {
  bool ran = false;
  // Elements found for another parse (another document's structure) hold no more.
  for (tsTagName& t : m_TagNames) t.known = {};
  m_EntryElementKnown = {};
  if (!SourceOpensForReading()) {
    m_bIncomplete = m_bStoppedEarly = true;
    return false;
  }
  try {
    SAX2XMLReader* reader = CreateReader();
    const std::u16string path = tWideToXMLCh(m_sDatasource);
    // A cancelled import stops after the event that saw it.
    tcParseScope parsing(*this);
    tParseXMLFile(reader, (const XMLCh*)path.c_str(), tGetFileSizeW(m_sDatasource), [this] { return m_bCancelled; });
    ran = true;
  } catch (const tcXMLParseStop&) {
    ran = true;  // the reason is a load error already
  } catch (const OutOfMemoryException&) {
    AddLoadProblem(teReportSeverity::Error, OutOfMemoryText());
  } catch (const XMLException& e) {
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_FATAL_ERROR_IN_FILE", {m_sDatasource, tXMLUnescapeXMLCh(e.getMessage())}));
  } catch (const SAXParseException& e) {
    fatalError(e);
  } catch (const SAXException& e) {
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_FATAL_ERROR_IN_FILE", {m_sDatasource, tXMLUnescapeXMLCh(e.getMessage())}));
  } catch (const std::bad_alloc&) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_OUT_OF_MEMORY", {m_sDatasource}));
  } catch (const std::length_error&) {
    // A start tag or a text past what the reader can hold (4 G letters).
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_TEXT_TOO_LONG", {m_sDatasource}));
  }
  if (!ran) m_bIncomplete = m_bStoppedEarly = true;
  if (ran && m_pResolver && m_pResolver->DTDNotRead()) NoteEntitiesOfTheDTDNotRead();
  DestroyReader();
  // Sections filled in bulk are sorted once, also after an abandoned parse;
  // a merge abandoned or cancelled keeps what it read, its homonyms numbered
  // as a whole merge's are.
  for (tcLanguage* s : m_aBulkSections) s->EndBulkInsert();
  NumberMergedHomonyms();
  m_aBulkSections.clear();
  if (m_bCancelled) {
    m_bIncomplete = m_bStoppedEarly = true;
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_CANCELLED_KEPT"));
  }
  // Also after a parse that ended before the document's end.
  LetGoOfOwnReadState();
  return ran;
}

// ---------------------------------------------------------------- the gate

void tcXMLImporter::tcContentGate::StopWhenAbandoned() {
  // Nothing after an abandoned part is read: no text lands in what was
  // open, and the parser does no more work.
  if (m_Owner.m_bFinished && m_Owner.m_bIncomplete) throw tcXMLParseStop();
}

bool tcXMLImporter::tcContentGate::FirstNamespaceError() {
  if (m_nAskedXerces == 0) {
    const std::u16string path = tWideToXMLCh(m_Owner.m_sDatasource);
    m_nAskedXerces = tXMLFirstNamespaceError((const XMLCh*)path.c_str(), m_XercesError) ? 1 : -1;
  }
  return m_nAskedXerces > 0;
}

void tcXMLImporter::tcContentGate::NamespaceError() {
  if (!FirstNamespaceError()) return;
  // Xerces tells a tag's error where it meets it, at the latest at the
  // tag's end; this gate sees the tag once it has ended.
  const XMLFileLoc line = m_pLocator ? m_pLocator->getLineNumber() : 0;
  const XMLFileLoc column = m_pLocator ? m_pLocator->getColumnNumber() : 0;
  if (m_pLocator && (m_XercesError.line > line || (m_XercesError.line == line && m_XercesError.column > column)))
    return;
  m_Owner.fatalError(SAXParseException((const XMLCh*)m_XercesError.message.c_str(),
                                       (const XMLCh*)m_XercesError.publicId.c_str(),
                                       (const XMLCh*)m_XercesError.systemId.c_str(), m_XercesError.line,
                                       m_XercesError.column));
  throw tcXMLParseStop();
}

SAXParseException tcXMLImporter::tcContentGate::ResolvedFatalError(const SAXParseException& e) {
  if (!m_bResolving || !FirstNamespaceError()) return e;
  return SAXParseException((const XMLCh*)m_XercesError.message.c_str(), (const XMLCh*)m_XercesError.publicId.c_str(),
                           (const XMLCh*)m_XercesError.systemId.c_str(), m_XercesError.line, m_XercesError.column);
}

void tcXMLImporter::tcContentGate::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                                               const Attributes& given) {
  StopWhenAbandoned();
  const Attributes* resolved = &given;
  if (m_bResolving) {
    if (!m_Scope.Open(qname, given, m_Owner.m_pReader && m_Owner.m_pReader->DeclaresXML11())) NamespaceError();
    for (size_t i = 0, n = m_Scope.Declared(); i < n; ++i)
      m_Owner.startPrefixMapping(m_Scope.DeclaredPrefix(i), m_Scope.DeclaredURI(i));
    uri = m_Scope.URI();
    localname = m_Scope.LocalName();
    resolved = &m_Scope.Attributes();
  }
  const Attributes& attrs = *resolved;
  if (m_nDepth == 0 && !m_Owner.m_bRootSeen) {
    m_Owner.m_bRootSeen = true;
    m_Owner.m_sRootNamespace = uri ? reinterpret_cast<const char16_t*>(uri) : u"";
  }
  if (m_nDepth >= kXMLImportMaxDepth)
    m_Owner.StopParse(loc::TrFill("IMPORT_NESTED_TOO_DEEP", {std::to_wstring(kXMLImportMaxDepth)}));
  ++m_nDepth;
  if (m_Owner.m_pEntityBudget) {
    uint64_t chars = 0;
    for (XMLSize_t i = 0, n = attrs.getLength(); i < n; ++i)
      if (const XMLCh* v = attrs.getValue(i)) chars += std::char_traits<char16_t>::length((const char16_t*)v);
    std::wstring reason;
    if (!m_Owner.m_pEntityBudget->AttributeChars(chars, reason)) m_Owner.StopParse(reason);
  }
  m_Owner.startElement(uri, localname, qname, attrs);
}

void tcXMLImporter::tcContentGate::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
  StopWhenAbandoned();
  if (m_nDepth > 0 && --m_nDepth == 0) m_Owner.m_bRootEnded = true;
  if (!m_bResolving) return m_Owner.endElement(uri, localname, qname);
  const int colon = XMLString::indexOf(qname, chColon);
  m_Owner.endElement(m_Scope.URI(), colon >= 0 ? qname + colon + 1 : qname, qname);
  m_Scope.Close([&](const XMLCh* prefix) { m_Owner.endPrefixMapping(prefix); });
}

void tcXMLImporter::tcContentGate::characters(const XMLCh* chars, const XMLSize_t length) {
  StopWhenAbandoned();
  m_Owner.characters(chars, length);
}
void tcXMLImporter::tcContentGate::endDocument() { m_Owner.endDocument(); }
void tcXMLImporter::tcContentGate::ignorableWhitespace(const XMLCh* chars, const XMLSize_t length) {
  m_Owner.ignorableWhitespace(chars, length);
}
void tcXMLImporter::tcContentGate::processingInstruction(const XMLCh* target, const XMLCh* data) {
  if (m_bResolving && !tcXMLNamespaceScope::TargetSuits(target)) NamespaceError();
  m_Owner.processingInstruction(target, data);
}
void tcXMLImporter::tcContentGate::setDocumentLocator(const Locator* locator) {
  m_pLocator = locator;
  m_Owner.setDocumentLocator(locator);
}
void tcXMLImporter::tcContentGate::startDocument() {
  m_nDepth = 0;
  m_bResolving = m_Owner.m_pReader && m_Owner.m_pReader->HandlerResolvesNamespaces();
  m_Scope.Reset();
  m_nAskedXerces = 0;
  m_Owner.startDocument();
}
void tcXMLImporter::tcContentGate::startPrefixMapping(const XMLCh* prefix, const XMLCh* uri) {
  m_Owner.startPrefixMapping(prefix, uri);
}
void tcXMLImporter::tcContentGate::endPrefixMapping(const XMLCh* prefix) { m_Owner.endPrefixMapping(prefix); }
void tcXMLImporter::tcContentGate::skippedEntity(const XMLCh* name) { m_Owner.skippedEntity(name); }

void tcXMLImporter::startEntity(const XMLCh* name) {
  // The external subset is no part of the internal one; what a parameter
  // entity of the internal subset brings in is, as its declarations.
  if (m_bInDTD && IsExternalSubset(name)) ++m_nDTDEntityDepth;
  std::wstring reason;
  if (m_pEntityBudget && !m_pEntityBudget->StartEntity(name, reason)) StopParse(reason);
}

void tcXMLImporter::endEntity(const XMLCh* name) {
  if (m_bInDTD && m_nDTDEntityDepth > 0 && IsExternalSubset(name)) --m_nDTDEntityDepth;
  if (m_pEntityBudget) m_pEntityBudget->EndEntity(name);
}

bool tcXMLImporter::SourceOpensForReading() {
  std::wstring why;
  if (tFileOpensForReading(m_sDatasource, why)) return true;
  AddLoadProblem(teReportSeverity::Error, tFormatCatalogText(loc::Tr("IMPORT_FILE_NOT_READ"), {m_sDatasource, why}));
  return false;
}

void tcXMLImporter::StopParse(const std::wstring& reason) {
  AddLoadProblem(teReportSeverity::Error, reason);
  m_bFinished = true;
  m_bIncomplete = m_bStoppedEarly = true;
  throw tcXMLParseStop();
}

void tcXMLImporter::CountNewElement() {
  if (++m_nElementsAdded > kXMLImportMaxNewElements && m_bParsing)
    StopParse(loc::TrFill("IMPORT_TOO_MANY_ELEMENT_KINDS", {std::to_wstring(kXMLImportMaxNewElements)}));
}

void tcXMLImporter::CountNewAttribute() {
  if (++m_nAttributesAdded > kXMLImportMaxNewAttributes && m_bParsing)
    StopParse(loc::TrFill("IMPORT_TOO_MANY_ATTRIBUTE_KINDS", {std::to_wstring(kXMLImportMaxNewAttributes)}));
}

bool tcXMLImporter::ImportStep() {
  if (m_bCancelled) return false;
  if (IsCancelledByReporter()) {
    m_bCancelled = true;
    m_bFinished = true;
    return false;
  }
  const auto now = std::chrono::steady_clock::now();
  if (now - m_LastProgress < std::chrono::milliseconds(200)) return true;
  m_LastProgress = now;
  const std::wstring entries = std::to_wstring(m_nEntriesRead);
  const std::wstring text =
      m_pLocator ? loc::TrFill("IMPORT_XML_PROGRESS_AT_LINE",
                               {entries, std::to_wstring((long long)m_pLocator->getLineNumber())})
                 : loc::TrFill("IMPORT_XML_PROGRESS", {entries});
  if (!ReportProgress(text)) {
    m_bCancelled = true;
    m_bFinished = true;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- helpers

const std::wstring* tcXMLImporter::FindAttr(const tXMLAttrList& attrs, const std::wstring& name) {
  // Searched from the end, so of two equal names the later one wins. The pointer leads into the
  // list and is good only until the list changes.
  for (auto it = attrs.rbegin(); it != attrs.rend(); ++it)
    if (it->first == name) return &it->second;
  return nullptr;
}

bool tcXMLImporter::RequireAll(std::initializer_list<std::pair<const void*, const char*>> checks) {
  for (const auto& c : checks)
    if (!c.first) {
      AddLoadProblem(teReportSeverity::Error, loc::Tr(c.second));
      return false;
    }
  return true;
}

tcDictionary* tcXMLImporter::CreateDictionaryNode() {
  // One dictionary per import: a second one would replace the tree that
  // the open nodes and the sections filled in bulk point into.
  if (m_pDictionary) StopParse(loc::Tr("IMPORT_SECOND_DICTIONARY"));
  tcNode* root = m_pDoc->AllocateElementByID(1, true, false);
  if (!root || !root->IsClass(NODE_DICTIONARY)) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_DICTIONARY"));
    if (root) m_pDoc->DeleteTreeFromMem(root);
    AbandonParse();
    return nullptr;
  }
  tcDictionary* dict = static_cast<tcDictionary*>(root);
  m_pDoc->SetDictionary(dict);
  return dict;
}

// Converts an element name through a small cache, because the same few names return throughout a
// file. The result is a reference into the cache: it holds only until its slot is given to another
// name, so a name needed for longer must be copied.
const std::wstring& tcXMLImporter::TagName(const XMLCh* s) {
  const size_t n = s ? std::char_traits<char16_t>::length((const char16_t*)s) : 0;
  // The converted text depends on this mode, so a change of mode makes all cached names invalid.
  if (DoubleUnescaping() != m_bTagNamesDouble) {
    m_bTagNamesDouble = DoubleUnescaping();
    m_nTagNames = 0;
  }
  // Packs the length and the first three units into one number, so most slots are ruled out by a
  // single comparison. "entry" has length 5 and starts with 0x65, 0x6E, 0x74, which gives
  // 0x00050065006E0074.
  const uint64_t key = ((uint64_t)std::min<size_t>(n, 0xFFFF) << 48) | ((uint64_t)(n > 0 ? s[0] : 0) << 32) |
                       ((uint64_t)(n > 1 ? s[1] : 0) << 16) | (uint64_t)(n > 2 ? s[2] : 0);
  for (size_t i = 0; i < m_nTagNames; ++i) {
    if (m_TagKeys[i] != key) continue;
    const tsTagName& t = m_TagNames[i];
    // The key has already compared the first three units, so only the rest is left. The full
    // length is tested again because the key caps it at 0xFFFF.
    if (t.raw.size() == n && (n <= 3 || std::memcmp(t.raw.data() + 3, s + 3, (n - 3) * sizeof(XMLCh)) == 0))
      return t.name;
  }
  size_t slot;
  if (m_nTagNames < kTagNames) {
    slot = m_nTagNames++;
  } else {
    // When the cache is full, the slots are overwritten in turn.
    slot = m_nNextTagSlot;
    m_nNextTagSlot = (m_nNextTagSlot + 1) % kTagNames;
  }
  m_TagKeys[slot] = key;
  tsTagName& t = m_TagNames[slot];
  t.raw.assign(reinterpret_cast<const char16_t*>(s), n);
  t.name = TextFromXML(s, n);
  // The slot now stands for another name, so the element found for the old one must be forgotten.
  t.known = {};
  return t.name;
}

// The stored result holds as long as the DTD and its change count are the same. A failed search is
// kept too, and looked up again once the DTD has changed.
tcElement* tcXMLImporter::ElementOf(const std::wstring& name, tsKnownElement& known) {
  const tcDTD* dtd = m_pDoc->GetDTD();
  if (known.dtd != dtd || known.change != dtd->GetChangeCount()) {
    known.element = dtd->FindElementByName(name);
    known.dtd = dtd;
    known.change = dtd->GetChangeCount();
  }
  return known.element;
}

// Works for references returned by TagName. The name fields lie sizeof(tsTagName) apart, so a
// remainder means that the string is not one of them. A copy of a name lies elsewhere and gives
// null, and FindElementNamed then searches the DTD directly.
tcXMLImporter::tsKnownElement* tcXMLImporter::KnownElementOf(const std::wstring& name) {
  // By address: the slot whose name it is, if any.
  const uintptr_t at = (uintptr_t)&name, first = (uintptr_t)&m_TagNames[0].name;
  if (at < first || (at - first) % sizeof(tsTagName) != 0) return nullptr;
  const size_t i = (at - first) / sizeof(tsTagName);
  return i < m_nTagNames ? &m_TagNames[i].known : nullptr;
}

tcElement* tcXMLImporter::FindElementNamed(const std::wstring& name) {
  if (tsKnownElement* known = KnownElementOf(name)) return ElementOf(name, *known);
  return m_pDoc->GetDTD()->FindElementByName(name);
}

void tcXMLImporter::ReadAttributes(const Attributes& attrs, tXMLAttrList& out) const {
  const XMLSize_t n = attrs.getLength();
  out.reserve(out.size() + n);
  for (XMLSize_t i = 0; i < n; ++i) {
    out.emplace_back();
    ReadAttribute(attrs, i, out.back());
  }
}

// Reuses the strings of earlier elements to save allocations, and the list never shrinks. Entries
// from the returned count onwards may be left from another element, so callers must stop there.
size_t tcXMLImporter::ReadAttributesInto(const Attributes& attrs, tXMLAttrList& slots) const {
  const XMLSize_t n = attrs.getLength();
  if (slots.size() < n) slots.resize(n);
  for (XMLSize_t i = 0; i < n; ++i) ReadAttribute(attrs, i, slots[i]);
  return n;
}

void tcXMLImporter::ReadAttribute(const Attributes& attrs, size_t i, std::pair<std::wstring, std::wstring>& out) const {
  out.first.clear();
  tAppendXMLChAsWide(out.first, attrs.getQName(i));
  // Values of interchange files are plain text; the model's are in the
  // percent markup (an own-format file holds the model's text).
  if (m_bPlainTextFile && !DoubleUnescaping()) {
    const XMLCh* v = attrs.getValue(i);
    out.second.clear();
    tAppendXMLChAsMarkup(out.second, v, v ? std::char_traits<char16_t>::length((const char16_t*)v) : 0);
  } else {
    out.second = TextFromXML(attrs.getValue(i));
    if (m_bPlainTextFile) out.second = tXMLTextToPercentMarkup(out.second);
  }
}

// Any other value pushes nothing. endElement pops for the same two values, so the two tests must
// stay alike or the stack gets out of step.
void tcXMLImporter::PushSpaceMode(const std::wstring& value) {
  if (value == L"preserve")
    m_PreserveSpaceStack.push_back(true);
  else if (value == L"default")
    m_PreserveSpaceStack.push_back(false);
}

tcAttribute* tcXMLImporter::AttributeNamed(tcElement* e, const std::wstring& name) {
  tsAttributeNames& names = m_AttributeNames[e];
  if (names.count != e->GetNumAttributes()) {
    names.index.clear();
    names.count = e->GetNumAttributes();
    for (int i = 0; i < names.count; ++i) names.index.emplace(e->GetAttribute(i)->GetName(), i);
  }
  const auto found = names.index.find(name);
  if (found == names.index.end()) return nullptr;
  tcAttribute* a = e->GetAttribute(found->second);
  // Put in among the others by another hand: asked the long way.
  return a && a->GetName() == name ? a : e->FindAttributeByName(name);
}

void tcXMLImporter::KeepOwnPrefix(tcNode* node, const XMLCh* qname, const std::wstring& rootPrefix,
                                  const wchar_t* attribute) {
  if (!m_bNewDocument || !node || !node->GetElement() || !qname) return;
  // Most names have no prefix, or the root's: told from the parser's units
  // without a string made for every element.
  const char16_t* units = reinterpret_cast<const char16_t*>(qname);
  const size_t length = std::char_traits<char16_t>::length(units);
  const char16_t* unitColon = std::char_traits<char16_t>::find(units, length, u':');
  if (!unitColon) return;
  const size_t prefixUnits = (size_t)(unitColon - units);
  if (prefixUnits == rootPrefix.size() &&
      std::equal(units, unitColon, rootPrefix.begin(), [](char16_t u, wchar_t w) { return (wchar_t)u == w; }))
    return;
  const std::wstring q = tXMLChToWide(qname);
  const size_t colon = q.find(L':');
  if (colon == std::wstring::npos || (q.compare(0, colon, rootPrefix) == 0 && colon == rootPrefix.size())) return;
  if (tcAttribute* a = CreateAttribute(node->GetElement(), attribute, ATTRDEF_IMPLIED, ATTR_CDATA))
    node->SetAttributeS(a, q.substr(0, colon));
}

tcAttribute* tcXMLImporter::CreateAttribute(tcElement* e, const std::wstring& name, int defType, int type) {
  if (!e || name.empty()) return nullptr;
  if (tcAttribute* a = AttributeNamed(e, name)) return a;
  CountNewAttribute();
  tcAttribute* a = AddElementAttribute(m_pDoc, e, name, type, defType, nullptr, 0, 0, false, true);
  tsAttributeNames& names = m_AttributeNames[e];
  // Added at the end: the index goes on.
  if (a && names.count + 1 == e->GetNumAttributes() && e->GetAttribute(names.count) == a) {
    names.index.emplace(name, names.count);
    ++names.count;
  }
  return a;
}

tcAttribute* tcXMLImporter::EnsureAttribute(const std::wstring& name, tcElement* e) {
  tcDebugInfo scope("xCAIL");
  return CreateAttribute(e, name, ATTRDEF_IMPLIED, ATTR_CDATA);
}

void tcXMLImporter::VisibleLog(const wchar_t* fmt, ...) {
  if (!m_Options.bVisibleLogging) return;
  va_list ap;
  va_start(ap, fmt);
  wchar_t buf[2048];
  vswprintf(buf, sizeof buf / sizeof buf[0], fmt, ap);
  va_end(ap);
  kwLog(L"%ls", buf);
}

void tcXMLImporter::TakeFileID(tcNode* node, uint32_t id) {
  if (!node || !id || !m_pDoc) return;
  if (m_pDoc->FindNodeByID(id) && m_pDoc->FindNodeByID(id) != node) {
    kwLog(L"Node ID %u of the file is in use; the node keeps the ID %u", id, node->GetID());
    return;
  }
  // A document whose IDs come from a database or a server keeps an ID of
  // the file only where its store takes it, never one of the local range
  // (it would be stored, and a reader's session gives its own nodes those).
  // A file document keeps every ID, since the file's references may name it.
  tcIDAssigner* ids = m_pDoc->GetIDAssigner();
  if (ids && tIsSharedDocument(m_pDoc)) {
    if (!ids->TakeOutsideID(id)) {
      kwLog(L"Node ID %u of the file is not one the document's store hands out; the node keeps the ID %u", id,
            node->GetID());
      return;
    }
    node->SetID(id);
    return;
  }
  if (node->SetID(id) && ids) ids->NoteUsed(id);
}

std::wstring tcXMLImporter::FileAttributeName(const std::wstring& name) const {
  return m_bOwnFormat ? tDocumentAttributeName(name) : name;
}

std::wstring tcXMLImporter::ApplyTextRules(std::wstring text) const {
  if (m_bZeroWidthSpaces) {
    // At most one zero-width space is removed at each end. A text that is nothing but one is empty
    // after the first line, hence the second test for empty.
    if (!text.empty() && text.front() == 0x200B) text.erase(0, 1);
    if (!text.empty() && text.back() == 0x200B) text.pop_back();
  }
  if (!m_bPlainTextFile) return text;
  // The innermost xml:space setting decides, and text that is data as a whole keeps its white
  // space in any case.
  const bool preserve = m_bTextIsData || (!m_PreserveSpaceStack.empty() && m_PreserveSpaceStack.back());
  if (!preserve && text.find_first_of(L"\n\t") != std::wstring::npos) {
    // Layout inside the text: the run of white space around a line break
    // or tab becomes one blank (never nothing, which would glue words). A
    // carriage return is no layout: it came from a character reference.
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
      if (text[i] == L' ' || text[i] == L'\n' || text[i] == L'\t') {
        size_t j = i;
        bool breaks = false;
        while (j < text.size() && (text[j] == L' ' || text[j] == L'\n' || text[j] == L'\t')) {
          breaks = breaks || text[j] != L' ';
          ++j;
        }
        // A run of plain blanks stays as long as it is: "a", a blank, a line feed, "b", two
        // blanks, "c" becomes "a b  c".
        if (breaks)
          out += L' ';
        else
          out.append(text, i, j - i);
        i = j;
      } else {
        out += text[i++];
      }
    }
    text.swap(out);
  }
  // The markup comes last, because the steps above look for raw line feeds and tabs.
  return tXMLTextToPercentMarkup(text);
}

// White space alone is dropped unless the space mode is "preserve" or the element allows text.
// Since AppendText marks an element as allowing text, white space in later elements of that kind
// is kept.
bool tcXMLImporter::DropAsLayout(const tcNode* parent, const std::wstring& text) const {
  if (text.find_first_not_of(L" \n\t") != std::wstring::npos) return false;
  if (!m_PreserveSpaceStack.empty() && m_PreserveSpaceStack.back()) return false;
  return !parent || !parent->GetElement() || !parent->GetElement()->AllowsPCDATA();
}

void tcXMLImporter::AppendText(tcNode* parent, const std::wstring& text) {
  if (!parent || text.empty()) return;
  tcNode* last = parent->GetLastChild();
  if (last && last->IsClass(NODE_TEXTNODE)) {
    // Appended in place: a text arriving in many small runs (long texts,
    // entity references) costs linear time, not a copy per run.
    static_cast<tcText*>(last)->AppendText(text);
  } else {
    parent->AddChildLast(m_pDoc->AllocateTextNodeWithValue(text));
  }
  // An element that has received text must allow it in the DTD, or the document would contradict
  // its own structure. DropAsLayout asks for this same property.
  tEnsureElementAllowsPCDATA(parent->GetElement());
}

void tcXMLImporter::AppendXMLChAsMarkup(tcNode* parent, const XMLCh* chars, size_t length) {
  if (!parent || length == 0) return;
  tcNode* last = parent->GetLastChild();
  const std::string_view packed = tPackXMLChAsMarkup(m_sPackedScratch, chars, length);
  if (last && last->IsClass(NODE_TEXTNODE)) {
    static_cast<tcText*>(last)->AppendPackedText(packed);
  } else {
    tcText* text = m_pDoc->AllocateTextNode();
    text->SetPackedText(packed);
    parent->AddChildLast(text);
  }
  tEnsureElementAllowsPCDATA(parent->GetElement());
}

// ---------------------------------------------------------------- content

void tcXMLImporter::characters(const XMLCh* chars, const XMLSize_t length) {
  if (m_bFinished) return;
  if (m_bInCDATA) {
    if (m_nParsePosition != POS_ENTRY && m_nParsePosition != POS_NODE) return;
    // Text belongs to the innermost open node, or to the entry itself when no node is open.
    tcNode* parent = m_NodeStack.empty() ? m_pCurrentEntry : m_NodeStack.back().pNode;
    if (tSOFTASSERT(parent, L"ImportXML: pParent")) return;
    // CDATA is stored as written, without the white-space rules or the percent markup that
    // ordinary text gets.
    parent->AddChildLast(m_pDoc->AllocateCDataNode(tXMLChToWide(chars, length)));
    tEnsureElementAllowsPCDATA(parent->GetElement());
    return;
  }
  if (m_nParsePosition != POS_ENTRY && m_nParsePosition != POS_NODE) return;
  // A cross-reference group may name its target as text (for readers of
  // the file); the references are its IDs.
  if (m_bInReferences) return;
  const bool preserveTop = !m_PreserveSpaceStack.empty() && m_PreserveSpaceStack.back();
  // The short way works on the parser's own buffer, so it is closed to files whose text must be
  // unescaped again or trimmed of zero-width spaces.
  if (m_bPlainTextFile && (m_bTextIsData || preserveTop) && !m_bZeroWidthSpaces && !DoubleUnescaping()) {
    // Plain text whose white space is data: straight into the percent
    // markup (what TextFromXML, DropAsLayout and ApplyTextRules give).
    if (length == 0) return;
    tcNode* parent = m_NodeStack.empty() ? m_pCurrentEntry : m_NodeStack.back().pNode;
    if (!preserveTop && tXMLChIsLayout(chars, length) &&
        (!parent || !parent->GetElement() || !parent->GetElement()->AllowsPCDATA()) && !WhiteSpaceIsText(parent))
      return;
    AppendXMLChAsMarkup(parent, chars, length);
    return;
  }
  std::wstring raw = TextFromXML(chars, length);
  if (raw.empty()) return;
  tcNode* parent = m_NodeStack.empty() ? m_pCurrentEntry : m_NodeStack.back().pNode;
  // Tested on the raw text, before a line feed can turn into a blank or markup.
  if (DropAsLayout(parent, raw)) return;
  AppendText(parent, ApplyTextRules(std::move(raw)));
}

void tcXMLImporter::startCDATA() {
  // When CDATA sections are not kept as such, the flag stays off and characters treats their
  // content as ordinary text.
  if (m_bKeepCDATA) m_bInCDATA = true;
}

void tcXMLImporter::endCDATA() {
  if (m_bKeepCDATA) m_bInCDATA = false;
}

void tcXMLImporter::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
  const std::wstring& name = TagName(ElementNameOf(uri, localname, qname));
  // White-space scope of a node that carried xml:space.
  if (!m_PreserveSpaceStack.empty() && !m_NodeStack.empty()) {
    tcNode* top = m_NodeStack.back().pNode;
    if (tcElement* e = top ? top->GetElement() : nullptr)
      if (tcAttribute* a = e->FindAttributeByName(L"xml:space")) {
        const std::wstring v = top->GetAttributeDisplayAsString(a);
        if (v == L"preserve" || v == L"default") m_PreserveSpaceStack.pop_back();
      }
  }
  static const std::wstring specialTypes = L"specialtypes";  // compared by length first
  if (name == specialTypes) m_bInSpecialTypes = false;
  if (m_bOwnFormat) {
    if (name == L"styleset") {
      m_bInStyleSetBlock = false;
      return;
    }
    if (name == L"dtd") {
      m_bInDTDBlock = false;
      return;
    }
  }
  // The dictionary, section and entry elements close their white-space
  // scope (when they opened one) and move the position back.
  auto closeScope = [&](int level) {
    if (m_abScopePushed[level] && !m_PreserveSpaceStack.empty()) m_PreserveSpaceStack.pop_back();
    m_abScopePushed[level] = false;
  };
  if (m_psSectionElement && name == *m_psSectionElement) {
    closeScope(POS_SECTION);
    m_nParsePosition = POS_DICTIONARY;
    return;
  }
  if (m_psEntryElement && name == *m_psEntryElement) {
    if (m_bOwnFormat) KeepOwnNodeOrder();
    if (m_bOwnFormat) FinishOwnTexts(m_pCurrentEntry);
    if (m_pCurrentEntry) m_pCurrentEntry->FitChildren();
    closeScope(POS_ENTRY);
    m_nParsePosition = POS_SECTION;
    m_NodeStack.clear();
    return;
  }
  if (m_psDictionaryElement && name == *m_psDictionaryElement) {
    closeScope(POS_DICTIONARY);
    m_nParsePosition = POS_OUTSIDE;
    m_bFinished = true;
    return;
  }
  if (m_bInReferences) {
    if (name == m_sReferencesElement) m_bInReferences = false;
    if (name != L"reference" && name != L"reflemma" && name != L"refsense" && name != L"reftypegroup" &&
        !m_NodeStack.empty())
      m_NodeStack.pop_back();
    return;
  }
  if (m_nParsePosition == POS_NODE) {
    if (!m_NodeStack.empty()) {
      tcNode* closed = m_NodeStack.back().pNode;
      if (m_bOwnFormat) FinishOwnTexts(closed);
      // Its children are all there: the room the list grew for and did not
      // fill goes back to the store for the nodes still to come.
      if (closed) closed->FitChildren();
      Evt_NodeInserted.Trigger(this, closed);
      m_NodeStack.pop_back();
    } else {
      m_nParsePosition = POS_ENTRY;
    }
  }
}

void tcXMLImporter::FinishOwnTexts(tcNode* node) {
  // Whole now (the parser may have handed a text over in pieces): a
  // percent sign written once is the model's "%%".
  if (!node) return;
  for (tcNode* c : node->GetChildren())
    if (c->IsClass(NODE_TEXTNODE)) {
      tcText* t = static_cast<tcText*>(c);
      // Looking for the sign in the packed text is cheap and spares most texts the conversion. It
      // waits for the end of the element because a percent sign and the character after it may
      // arrive in separate runs.
      if (t->GetPackedText().find('%') != std::string_view::npos) t->SetText(tPercentMarkupFromFile(t->GetTextW()));
    }
}

namespace {

// The read of all of the file for its spelling, left until the window has
// shown the document.
class tcPendingFileSpelling : public tiPendingRead {
 public:
  tcPendingFileSpelling(std::unique_ptr<tcXMLFileFormReader> reader, const wchar_t* group)
      : m_pReader(std::move(reader)), m_pGroup(group) {}
  void Begin() override { m_pReader->Begin(); }
  void Finish(tcDocument& doc) override {
    tsXMLFileForm whole = m_pReader->Whole();
    m_pReader.reset();
    const std::wstring cut = whole.spellingsCut ? tSpellingsCutDetails(whole) : std::wstring();
    if (whole.Known()) tKeepInterchangeFileSpelling(doc, m_pGroup, std::move(whole));
    // The open is over: its next save tells what was not kept.
    if (!cut.empty() && doc.GetProperties()) {
      const bool changed = doc.m_bPropertiesChanged;
      doc.GetProperties()->SetString(m_pGroup, kInterchangeSpellingsCutProperty, cut);
      doc.m_bPropertiesChanged = changed;
    }
    kwLog(L"Load: the file's spelling kept");
  }

 private:
  std::unique_ptr<tcXMLFileFormReader> m_pReader;
  const wchar_t* m_pGroup;
};

}  // namespace

std::unique_ptr<tcXMLFileFormReader> tcXMLImporter::MakeFileFormReader() const {
  return std::make_unique<tcXMLFileFormReader>(m_sDatasource, !m_bSpellingAfterShow);
}

void tcXMLImporter::FinishFileForm() {
  if (!m_pFileForm) return;
  const wchar_t* group = FileSpellingGroup();
  if (!group || !m_pDoc) {
    m_pFileForm.reset();
    return;
  }
  if (m_bSpellingAfterShow) {
    m_pDoc->SetPendingRead(std::make_unique<tcPendingFileSpelling>(std::move(m_pFileForm), group));
    return;
  }
  tsXMLFileForm whole = m_pFileForm->Whole();
  m_pFileForm.reset();
  const std::wstring cut = whole.spellingsCut ? tSpellingsCutText(m_sDatasource, whole) : std::wstring();
  if (whole.Known()) tKeepInterchangeFileSpelling(*m_pDoc, group, std::move(whole));
  if (!cut.empty()) AddLoadProblem(teReportSeverity::Warning, cut);
}

void tcXMLImporter::endDocument() {
  tcDebugInfo scope("xEnd");
  FinishFileForm();
  KeepOwnEntryOrder();
  KeepIDsReadBelow();
  for (tcLanguage* s : m_aBulkSections) s->EndBulkInsert();
  NumberMergedHomonyms();
  m_aBulkSections.clear();
  ResolveReferences();
  LetGoOfOwnReadState();
  m_bDocumentEnded = true;
}

void tcXMLImporter::NumberMergedHomonyms() {
  // The file's numbers stand among its own entries; a headword the file
  // shares with entries the document held is numbered as the window numbers
  // a new homonym (tRenumberSectionHomonyms).
  if (m_MergedEntries.empty()) return;
  const tHomonymGroupFilter sharedWithTheDocument = tGroupsHoldingAnyOf(std::move(m_MergedEntries), false);
  m_MergedEntries = {};
  for (tcLanguage* section : m_aBulkSections)
    tRenumberSectionHomonyms(section, tReporterOf(this), sharedWithTheDocument);
}

// ---------------------------------------------------------------- errors

namespace {
// key: the catalogue's text of the kind of problem, the file, its line and
// column and the parser's message filled in.
std::wstring ParseErrorText(const char* key, const SAXParseException& e) {
  return loc::TrFill(key, {tXMLChToWide(e.getSystemId()), std::to_wstring((long long)e.getLineNumber()),
                           std::to_wstring((long long)e.getColumnNumber()), tXMLUnescapeXMLCh(e.getMessage())});
}
}  // namespace

void tcXMLImporter::warning(const SAXParseException& e) {
  AddLoadProblem(teReportSeverity::Warning, ParseErrorText("IMPORT_PARSE_WARNING", e));
}

void tcXMLImporter::error(const SAXParseException& e) {
  AddLoadProblem(teReportSeverity::Error, ParseErrorText("IMPORT_PARSE_ERROR", e));
}

void tcXMLImporter::fatalError(const SAXParseException& given) {
  const SAXParseException e = m_pGate ? m_pGate->ResolvedFatalError(given) : given;
  AddLoadProblem(teReportSeverity::Error, ParseErrorText("IMPORT_PARSE_FATAL_ERROR", e));
  m_bFinished = true;
  m_bIncomplete = m_bStoppedEarly = true;
}
