// The structure from document-type declarations: element and attribute
// declarations, internal entities and the metadata comments.
#include <memory>

#include <xercesc/sax/Locator.hpp>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "import/XMLEntityResolver.h"
#include "import/XMLImporter.h"
#include "import/XMLFileForm.h"

// Turns the parser's DTD callbacks into the document's structure. startDTD decides from the root
// name whether the file is in the own format, and the element, attribute and comment handlers
// branch on that, so it has to run before them. Element declarations first fix the names of the
// structure elements and then relate children to parents; a metadata comment is held in four
// member pointers until an attributeDecl uses it up. For a new own-format document the declared
// names are also recorded, and endDTD uses them to drop leftover attributes and restore the
// declared order.
XERCES_CPP_NAMESPACE_USE

namespace {

bool Contains(const std::wstring& s, const wchar_t* part) { return s.find(part) != std::wstring::npos; }

// The value stored for an entity another program's file declares, from the
// replacement text the parser gives. An entity value is stored as the text
// it stands for, but in a replacement text a reference to a predefined
// entity stays unexpanded ("AT&amp;T" for "AT&T"): the five are read once,
// left to right, unless the text holds markup, which is kept as it is. The
// predefined entities themselves keep their one character whatever the
// file declares (XML fixes them; "&#38;#38;" is the usual declaration).
std::wstring ForeignEntityValue(const std::wstring& name, const std::wstring& replacement) {
  static const struct {
    const wchar_t* name;
    const wchar_t* value;
  } kPredefined[] = {{L"amp", L"&"}, {L"lt", L"<"}, {L"gt", L">"}, {L"quot", L"\""}, {L"apos", L"'"}};
  // A predefined name returns here, before its replacement text is looked at, so "amp" gives "&"
  // even when the file declares something else for it.
  for (const auto& p : kPredefined)
    if (name == p.name) return p.value;
  // Unescaping a text with markup would turn its "&lt;" into a "<" that could no longer be told
  // from a real tag, so such a text is returned untouched.
  if (replacement.find(L'<') != std::wstring::npos) return replacement;
  return tXMLUnescaped(replacement);
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty string gives one empty piece. The
// result therefore has at least one item, which is what lets OwnStructureElementDecl call back()
// on it without a test.
std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> out;
  size_t start = 0;
  // The loop runs one step past the last character so that the final piece is pushed too. The end
  // test has to stay first in the condition, as it keeps s[i] from being read there.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}

std::wstring Without(std::wstring s, wchar_t c) {
  s.erase(std::remove(s.begin(), s.end(), c), s.end());
  return s;
}

// Content-model group tree.
struct tsModelGroup {
  std::wstring sText;  // leaves only
  // Subgroups and the runs of text between them, in the order they stand in the model; empty for a
  // leaf.
  std::vector<std::unique_ptr<tsModelGroup>> aChildren;
};

// Cuts a content model at its outermost brackets and recurses into each piece. "(a,b+,(c|d)*)"
// becomes a root with one child, which in turn has the leaves "a,b+," and "c|d". The separators
// left at the ends of a leaf give empty parts when it is split later, and RelateModelPart passes
// over those.
std::unique_ptr<tsModelGroup> ParseModel(const std::wstring& t, int depthLimit) {
  auto g = std::make_unique<tsModelGroup>();
  // Bounds the recursion for deeply nested models. What is left becomes one leaf with its brackets
  // still in it, which is why GenericElementDecl strips brackets from each part again.
  if (depthLimit <= 0) {
    g->sText = t;
    return g;
  }
  int depth = 0;
  size_t segStart = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == L'(') {
      // Only a bracket at depth 0 ends the text before it; deeper ones belong to the group being
      // scanned and are cut by the recursive call.
      if (depth == 0) {
        const std::wstring seg = t.substr(segStart, i - segStart);
        if (!seg.empty()) g->aChildren.push_back(ParseModel(seg, depthLimit - 1));
        segStart = i + 1;
      }
      ++depth;
    } else if (t[i] == L')') {
      if (depth == 1) {
        g->aChildren.push_back(ParseModel(t.substr(segStart, i - segStart), depthLimit - 1));
        segStart = i + 1;
      }
      --depth;
    }
  }
  if (g->aChildren.empty()) {
    g->sText = t;
  } else if (segStart < t.size()) {
    // The text after the last group is a leaf of its own, except when it is just the group's
    // repeat mark. In "(c|d)*" the "*" names no element, so it is dropped and the repetition of
    // the group as a whole is not recorded.
    const std::wstring rest = t.substr(segStart);
    if (rest != L"+" && rest != L"?" && rest != L"*") g->aChildren.push_back(ParseModel(rest, depthLimit - 1));
  }
  return g;
}

// The root (its own text) and then every leaf, in document order.
void CollectTexts(const tsModelGroup& g, std::vector<std::wstring>& out, bool root) {
  // The root is pushed even when it has children. Its text is then empty, which splits into one
  // empty part and relates nothing.
  if (root || g.aChildren.empty()) out.push_back(g.sText);
  for (const auto& c : g.aChildren) CollectTexts(*c, out, false);
}

// Maps the parser's default mode to the stored default type. A mode that holds none of the three
// words, such as an empty one, means that the declaration just gives a default value.
int DefaultTypeFromMode(const std::wstring& mode) {
  if (Contains(mode, L"REQUIRED")) return ATTRDEF_REQUIRED;
  if (Contains(mode, L"IMPLIED")) return ATTRDEF_IMPLIED;
  if (Contains(mode, L"FIXED")) return ATTRDEF_FIXED;
  return ATTRDEF_VALUE;
}

}  // namespace

// ---------------------------------------------------------------- comments

void tcXMLImporter::DiscardAttributeMetadata() {
  m_psMetaListName.reset();
  m_pnMetaDataType.reset();
  m_pnMetaDefaultType.reset();
  m_pbMetaRightToLeft.reset();
}

void tcXMLImporter::startDTD(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) {
  tcDebugInfo scope("xSDTD");
  if (m_pResolver && systemId && *systemId) m_pResolver->ExpectDTD(tXMLUnescapeXMLCh(systemId));
  // Kept for saving back in the format: the external identifier, and the
  // internal subset as the declarations of the file (endDTD closes it).
  m_sProlog += L"<!DOCTYPE " + tXMLChToWide(name) + ExternalID(publicId, systemId);
  m_bInDTD = true;
  m_nDTDEntityDepth = 0;
  m_sInternalSubset.clear();
  if (TextFromXML(name) == L"halvorlexicon") m_bOwnFormat = true;
}

namespace {
// A literal of a declaration: in double quotes, unless it holds one.
std::wstring DeclQuoted(const std::wstring& v) {
  return v.find(L'"') == std::wstring::npos ? L"\"" + v + L"\"" : L"'" + v + L"'";
}
// A value as a declaration's literal whose reading gives the value again:
// the characters a literal gives a meaning (the quote, "&", "%" in an
// entity's value, "<" in an attribute's default) as character references.
// An entity's value is its replacement text, whose references to other
// entities are read where the entity is used: "&" written as "&#38;" reads
// back as that "&".
std::wstring DeclLiteral(const std::wstring& v) {
  std::wstring out = L"\"";
  for (wchar_t c : v) switch (c) {
      case L'"': out += L"&#34;"; break;
      case L'&': out += L"&#38;"; break;
      case L'%': out += L"&#37;"; break;
      case L'<': out += L"&#60;"; break;
      default: out += c;
    }
  return out + L"\"";
}
}  // namespace

std::wstring tcXMLImporter::ExternalID(const XMLCh* publicId, const XMLCh* systemId) {
  const std::wstring pub = tXMLChToWide(publicId), sys = tXMLChToWide(systemId);
  if (!pub.empty()) return L" PUBLIC " + DeclQuoted(pub) + L" " + DeclQuoted(sys);
  if (!sys.empty()) return L" SYSTEM " + DeclQuoted(sys);
  return std::wstring();
}

void tcXMLImporter::externalEntityDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) {
  const std::wstring n = tXMLChToWide(name);
  if (!n.empty() && n[0] != L'%') m_DeclaredEntities.insert(n);
  if (InInternalSubset() && !n.empty())
    m_sInternalSubset += L"<!ENTITY " + (n[0] == L'%' ? L"% " + n.substr(1) : n) + ExternalID(publicId, systemId) + L">\n";
}

void tcXMLImporter::notationDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId) {
  if (!InInternalSubset()) return;
  std::wstring id = ExternalID(publicId, systemId);
  // A notation may name its public identifier alone.
  if (id.empty() && publicId && *publicId) id = L" PUBLIC " + DeclQuoted(tXMLChToWide(publicId));
  m_sInternalSubset += L"<!NOTATION " + tXMLChToWide(name) + id + L">\n";
}

void tcXMLImporter::unparsedEntityDecl(const XMLCh* name, const XMLCh* publicId, const XMLCh* systemId,
                                       const XMLCh* notationName) {
  m_DeclaredEntities.insert(tXMLChToWide(name));
  if (InInternalSubset())
    m_sInternalSubset += L"<!ENTITY " + tXMLChToWide(name) + ExternalID(publicId, systemId) + L" NDATA " +
                         tXMLChToWide(notationName) + L">\n";
}

void tcXMLImporter::processingInstruction(const XMLCh* target, const XMLCh* data) {
  if (m_bRootEnded && !m_bOwnFormat) {
    // After the document element: written back there.
    m_sEpilog += L"<?" + tXMLChToWide(target) + (data && *data ? L" " + tXMLChToWide(data) : L"") + L"?>\n";
    return;
  }
  if (m_bRootSeen) {
    // The tree holds no processing instructions: one inside the document
    // is not kept, and the load says so once.
    if (!m_bOwnFormat &&
        KeepInnerMarkup(L"<?" + tXMLChToWide(target) + (data && *data ? L" " + tXMLChToWide(data) : L"") + L"?>"))
      return;
    if (!m_bOwnFormat) NoteInstructionNotKept(tXMLChToWide(target));
    return;
  }
  std::wstring& to = m_bInDTD ? m_sInternalSubset : m_sProlog;
  if (m_bInDTD && !InInternalSubset()) return;
  to += L"<?" + tXMLChToWide(target);
  if (data && *data) to += L" " + tXMLChToWide(data);
  to += L"?>\n";
}

void tcXMLImporter::endDTD() {
  if (m_bInDTD) {
    if (!m_sInternalSubset.empty()) m_sProlog += L" [\n" + m_sInternalSubset + L"]";
    m_sProlog += L">\n";
    m_bInDTD = false;
    m_sInternalSubset.clear();
  }
  if (m_pDoc)
    for (const std::wstring& n : m_ElementsNamedInModels)
      if (!m_ElementDeclNames.count(n))
        if (tcElement* e = FindElementNamed(n)) TakeElementNamedOnly(e);
  m_ElementsNamedInModels.clear();
  m_ElementDeclNames.clear();
  // The attributes of an element the DTD never declared: with the structure
  // taken from the elements, the element comes with its first instance and
  // each attribute with the first that carries it, of its declared type
  // (ApplyDeclaredTypeOfElementless); otherwise they cannot be added.
  if (!m_bStructureFromElements && m_pDoc)
    for (const auto& [element, decls] : m_PendingAttributeDecls)
      for (const tsAttributeDecl& d : decls)
        ForeignAttributeDecl(m_pDoc->GetDTD()->FindElementByName(element), element, d);
  if (m_bStructureFromElements)
    for (auto& [element, decls] : m_PendingAttributeDecls) {
      std::vector<tsAttributeDecl>& kept = m_ElementlessAttributeDecls[element];
      kept.insert(kept.end(), decls.begin(), decls.end());
    }
  m_PendingAttributeDecls.clear();
  // A new document took the structure skeleton of the family; an own-format
  // file declares its structure completely, so the skeleton's attributes
  // that the file does not declare go. Attributes in their declared order.
  if (!m_bOwnFormat || !m_bNewDocument || !m_pDoc || m_DeclaredElements.empty()) return;
  for (uint32_t id : {1u, 2u, 4u}) {
    tcElement* e = m_pDoc->GetDTD()->GetElementByID(id);
    if (!e) continue;
    const std::vector<std::wstring>& declared = m_DeclaredAttributes[e->GetName()];
    for (int i = e->GetNumAttributes() - 1; i >= 0; --i) {
      tcAttribute* a = e->GetAttribute(i);
      if (std::find(declared.begin(), declared.end(), a->GetName()) == declared.end()) e->DeleteAttribute(a);
    }
  }
  ForgetAttributeNames();
  tcDTD* dtd = m_pDoc->GetDTD();
  int next = 0;
  for (const std::wstring& n : m_DeclaredElements) {
    const int at = dtd->GetElementIndex(dtd->FindElementByName(n));
    if (at < 0 || at < next) continue;
    for (int k = at; k > next; --k) dtd->SwopElements(k, k - 1);
    ++next;
  }
  for (auto& kv : m_DeclaredAttributes) {
    tcElement* e = m_pDoc->GetDTD()->FindElementByName(kv.first);
    if (!e) continue;
    int next = 0;
    for (const std::wstring& n : kv.second) {
      tcAttribute* a = e->FindAttributeByName(n);
      const int at = a ? e->FindAttributeIndex(a) : -1;
      if (at < 0 || at < next) continue;
      for (int k = at; k > next; --k) e->SwopAttributes(k, k - 1);
      ++next;
    }
  }
}

// Returns true when the comment was a format mark, so that comment() does not go on to read it as
// attribute metadata. The first two marks count in files of either kind, the later ones only once
// startDTD has seen the own format.
bool tcXMLImporter::TakeFormatMark(const std::wstring& raw) {
  if (Contains(raw, L"ExportListValuesByText: ON")) {
    m_bListValuesByText = true;
    return true;
  }
  if (Contains(raw, L"UseZeroWidthSpacesToPreventConversionOfPCDataToElements: ON")) {
    m_bZeroWidthSpaces = true;
    return true;
  }
  // Own-format marks written before the declarations.
  if (m_bOwnFormat && Contains(raw, L"PlainTextEscaping: ON")) {
    m_bPlainEscaping = true;
    return true;
  }
  if (m_bOwnFormat && Contains(raw, L"PlainStyleTexts: ON")) {
    m_bPlainStyleTexts = true;
    return true;
  }
  static const wchar_t kTypeMark[] = L"DocumentType:";
  if (m_bOwnFormat && raw.find(kTypeMark) != std::wstring::npos) {
    // The type is whatever follows the mark, trimmed: "DocumentType: X " gives "X". The mark is
    // consumed in each case, but the type is set only on a new document and only when it isn't
    // empty.
    std::wstring type = raw.substr(raw.find(kTypeMark) + wcslen(kTypeMark));
    tStrTrim(type);
    if (m_bNewDocument && m_pDoc && !type.empty()) m_pDoc->SetDocumentType(type);
    return true;
  }
  return false;
}

void tcXMLImporter::ReadAttributeMetadata(const std::wstring& raw) {
  DiscardAttributeMetadata();
  std::wstring text = raw;
  tStrTrim(text);
  std::vector<std::wstring> fields;
  tStrTok(text, fields, L",", L'"');
  if (fields.size() != 4) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_METADATA_VALUES", {raw}));
    return;
  }
  static const struct {
    const wchar_t* word;
    int type;
  } kTypes[] = {{L"CDATA", ATTR_CDATA},    {L"LDATA", ATTR_LIST},  {L"LNDATA", ATTR_LISTN},
                {L"LNSDATA", ATTR_LISTNS}, {L"NDATA", ATTR_NDATA}, {L"LUASCRIPTDATA", ATTR_LUASCRIPT}};
  int type = -1;
  for (const auto& t : kTypes)
    if (Contains(fields[0], t.word)) {
      type = t.type;
      break;
    }
  if (type < 0) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_METADATA_DATA_TYPE", {raw}));
    return;
  }
  std::wstring list = fields[1];
  tStrTrim(list);
  if (list == L"NONE") list.clear();
  static const wchar_t* const kDefs[] = {
      L"#NORMAL",    L"#REQUIRED",    L"#IMPLIED",     L"#FIXED",       L"#AUTONUMBER",  L"#SOUNDFILE", L"#IMAGEFILE",
      L"#VIDEOFILE", L"#USERCREATED", L"#USERCHANGED", L"#DATECREATED", L"#DATECHANGED", L"#HYPERLINK"};
  int def = -1;
  for (int i = 0; i < (int)(sizeof kDefs / sizeof kDefs[0]); ++i)
    if (Contains(fields[2], kDefs[i])) {
      def = i;
      break;
    }
  if (def < 0) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_METADATA_TYPE", {raw}));
    return;
  }
  bool rtl;
  if (Contains(fields[3], L"ltr"))
    rtl = false;
  else if (Contains(fields[3], L"rtl"))
    rtl = true;
  else {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_METADATA_ORIENTATION", {raw}));
    return;
  }
  m_pnMetaDataType = std::make_unique<int32_t>(type);
  m_psMetaListName = std::make_unique<std::wstring>(list);
  m_pnMetaDefaultType = std::make_unique<int32_t>(def);
  m_pbMetaRightToLeft = std::make_unique<bool>(rtl);
}

void tcXMLImporter::NoteInstructionNotKept(const std::wstring& target) {
  if (m_bInstructionDropped) return;
  m_bInstructionDropped = true;
  AddLoadProblem(teReportSeverity::Warning,
                 loc::TrFill("IMPORT_INSTRUCTIONS_NOT_KEPT",
                             {target, std::to_wstring(m_pLocator ? (long long)m_pLocator->getLineNumber() : 0LL)}));
}

void tcXMLImporter::NoteCommentNotKept() {
  if (m_bCommentDropped) return;
  m_bCommentDropped = true;
  AddLoadProblem(teReportSeverity::Warning,
                 loc::TrFill("IMPORT_COMMENTS_NOT_KEPT",
                             {std::to_wstring(m_pLocator ? (long long)m_pLocator->getLineNumber() : 0LL)}));
}

void tcXMLImporter::NoteContentEntityNotRead(const std::wstring& systemId) {
  m_bIncomplete = true;
  if (m_bEntityNotReadTold) return;
  m_bEntityNotReadTold = true;
  AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_EXTERNAL_ENTITY_NOT_READ", {systemId}));
}

void tcXMLImporter::NoteEntitiesOfTheDTDNotRead() {
  std::wstring names;
  int missing = 0;
  for (const std::wstring& name : tXMLEntityReferencesIn(m_sDatasource)) {
    if (m_DeclaredEntities.count(name)) continue;
    // The first few are named; the count says the rest.
    if (++missing <= 8) names += (names.empty() ? L"[" : L", [") + name + L"]";
  }
  if (missing == 0) return;
  m_bIncomplete = true;
  const std::wstring& dtd = m_pResolver->DTDSystemId();
  AddLoadProblem(teReportSeverity::Error,
                 missing == 1
                     ? loc::TrFill("IMPORT_DTD_ENTITY_NOT_READ_ONE", {names, dtd})
                     : loc::TrFill("IMPORT_DTD_ENTITIES_NOT_READ_MANY", {std::to_wstring(missing), names, dtd}));
}

namespace {

bool HoldsOpen(const tcNode* n, const tcNode* open) {
  for (; open; open = open->GetParent())
    if (open == n) return true;
  return false;
}

// True when model percent markup ends in a lone "%" (an odd run of them):
// what comes after it may make a code of it, so the text is no place to
// go on from.
bool EndsInLonePercent(const std::wstring& markup) {
  size_t run = 0;
  for (size_t i = markup.size(); i > 0 && markup[i - 1] == L'%'; --i) ++run;
  return run % 2 == 1;
}

}  // namespace

size_t tcXMLImporter::WrittenSince(const tcNode& holder, const tcNode* open, std::wstring& tail,
                                   tsWrittenCursor& at) const {
  tail.clear();
  at = tsWrittenCursor();
  const tsWrittenCursor& was = m_TextAsWrittenAt;
  // The deepest level written as before: each below the holder still the
  // last child of the one above, holding open (the writer goes into it),
  // and no child put in among those written whole.
  int level = -1;
  for (size_t i = 0; i < was.levels.size(); ++i) {
    const tsWrittenLevel& l = was.levels[i];
    if (i == 0) {
      if (l.node != &holder) break;
    } else {
      const tsWrittenLevel& up = was.levels[i - 1];
      if (up.children != up.node->GetNumChildren() - 1 || up.node->GetChild(up.children) != l.node ||
          !HoldsOpen(l.node, open))
        break;
    }
    if (l.children > l.node->GetNumChildren() || (l.children > 0 && l.node->GetChild(l.children - 1) != l.lastWhole))
      break;
    level = (int)i;
  }
  const tcNode* n = &holder;
  int index = 0;
  size_t from = 0, textFrom = 0;
  if (level >= 0) {
    const tsWrittenLevel& l = was.levels[level];
    at.levels.assign(was.levels.begin(), was.levels.begin() + level);
    n = l.node;
    index = l.children;
    from = l.mark;
    // The text written last goes on where it stopped (text is only ever
    // added to its end while it is read).
    if (level + 1 == (int)was.levels.size() && was.text && index < n->GetNumChildren() &&
        n->GetChild(index) == was.text && was.text->GetClassType() == NODE_TEXTNODE &&
        static_cast<const tcText*>(was.text)->GetPackedText().size() >= was.textBytes) {
      from = m_sTextAsWrittenCovers.size();
      textFrom = was.textBytes;
    }
  }
  std::wstring markup;
  for (;;) {
    const int count = n->GetNumChildren();
    tsWrittenLevel l;
    l.node = n;
    bool into = false;
    for (; index < count; ++index) {
      const tcNode* c = n->GetChild(index);
      const bool last = index + 1 == count;
      if (last && open && HoldsOpen(c, open)) {
        l.children = index;
        l.lastWhole = index > 0 ? n->GetChild(index - 1) : nullptr;
        l.mark = from + tail.size();
        at.levels.push_back(l);
        WriteContentStartTag(tail, *c);
        n = c;
        index = 0;
        into = true;
        break;
      }
      if (c->GetClassType() == NODE_TEXTNODE) {
        const std::string_view packed = static_cast<const tcText*>(c)->GetPackedText();
        const size_t skip = textFrom;
        textFrom = 0;
        if (last) {
          l.children = index;
          l.lastWhole = index > 0 ? n->GetChild(index - 1) : nullptr;
          // Before the text: its start when written whole now.
          l.mark = skip ? was.levels.back().mark : from + tail.size();
        }
        markup = tUnpackText(packed.substr(skip));
        WriteContentText(tail, markup);
        if (last) {
          at.levels.push_back(l);
          // Gone on from next time while it ends between two characters.
          if (!EndsInLonePercent(markup)) {
            at.text = c;
            at.textBytes = packed.size();
          }
          return from;
        }
        continue;
      }
      textFrom = 0;
      WriteContentNode(tail, *c);
    }
    if (into) continue;
    l.children = count;
    l.lastWhole = count > 0 ? n->GetChild(count - 1) : nullptr;
    l.mark = from + tail.size();
    at.levels.push_back(l);
    return from;
  }
}

bool tcXMLImporter::KeepTextAsWritten(tcNode* holder, tcNode* in, const std::wstring& markup) {
  if (holder != m_pTextAsWrittenIn) {
    EndTextAsWritten(false);
    m_pTextAsWrittenIn = holder;
  }
  if (m_bTextAsWrittenLost) return false;
  std::wstring tail;
  tsWrittenCursor at;
  const size_t from = WrittenSince(*holder, in, tail, at);
  std::wstring& covers = m_sTextAsWrittenCovers;
  if (tail.compare(0, covers.size() - from, covers, from, std::wstring::npos) != 0) {
    m_bTextAsWrittenLost = true;
    return false;
  }
  m_sTextAsWritten.append(tail, covers.size() - from, std::wstring::npos) += markup;
  covers.resize(from);
  covers += tail;
  m_TextAsWrittenAt = std::move(at);
  return true;
}

void tcXMLImporter::TextElementEnded(const tcNode& element) {
  if (!m_pTextAsWrittenIn || m_bTextAsWrittenLost || &element == m_pTextAsWrittenIn || element.GetNumChildren() != 0)
    return;
  const tcNode* p = element.GetParent();
  while (p && p != m_pTextAsWrittenIn) p = p->GetParent();
  if (!p) return;
  // Only where the last markup stood in it, after its start tag.
  const std::wstring& covers = m_sTextAsWrittenCovers;
  std::wstring tail;
  tsWrittenCursor at;
  size_t from = WrittenSince(*m_pTextAsWrittenIn, &element, tail, at);
  if (from + tail.size() != covers.size() || covers.compare(from, std::wstring::npos, tail) != 0 || covers.empty() ||
      covers.back() != L'>')
    return;
  from = WrittenSince(*m_pTextAsWrittenIn, element.GetParent(), tail, at);
  // Written with an end tag of its own: the content goes on from there.
  if (tail.compare(0, covers.size() - from, covers, from, std::wstring::npos) == 0) return;
  const size_t lt = covers.rfind(L'<');
  if (lt == std::wstring::npos || tail.size() != covers.size() - from + 1 ||
      tail.compare(0, covers.size() - 1 - from, covers, from, covers.size() - 1 - from) != 0 ||
      tail.compare(tail.size() - 2, 2, L"/>") != 0)
    return;
  const size_t nameEnd = covers.find_first_of(L" \t\n/>", lt + 1);
  m_sTextAsWritten += L"</" + covers.substr(lt + 1, nameEnd - lt - 1) + L">";
  m_sTextAsWrittenCovers.resize(from);
  m_sTextAsWrittenCovers += tail;
  m_TextAsWrittenAt = std::move(at);
}

void tcXMLImporter::EndTextAsWritten(bool kept) {
  if (!m_pTextAsWrittenIn) return;
  bool placed = false;
  if (kept && !m_bTextAsWrittenLost) {
    std::wstring tail;
    tsWrittenCursor at;
    const size_t from = WrittenSince(*m_pTextAsWrittenIn, nullptr, tail, at);
    const std::wstring& covers = m_sTextAsWrittenCovers;
    // What came after may take back what was written so far: then the
    // markup has no place.
    if (tail.compare(0, covers.size() - from, covers, from, std::wstring::npos) == 0) {
      PlaceTextAsWritten(*m_pTextAsWrittenIn, m_sTextAsWritten.append(tail, covers.size() - from, std::wstring::npos));
      placed = true;
    }
  }
  // What it took is left out, and the load says so (the text between holds
  // no "<" but in a CDATA section).
  if (!placed) {
    if (m_sTextAsWritten.find(L"<!--") != std::wstring::npos) NoteCommentNotKept();
    const size_t pi = m_sTextAsWritten.find(L"<?");
    if (pi != std::wstring::npos)
      NoteInstructionNotKept(m_sTextAsWritten.substr(pi + 2, m_sTextAsWritten.find_first_of(L" ?", pi + 2) - pi - 2));
  }
  m_pTextAsWrittenIn = nullptr;
  m_sTextAsWritten.clear();
  m_sTextAsWrittenCovers.clear();
  m_TextAsWrittenAt = tsWrittenCursor();
  m_bTextAsWrittenLost = false;
}

void tcXMLImporter::PlaceTextAsWritten(tcNode& holder, const std::wstring& xml) {
  if (tcAttribute* a = CreateAttribute(holder.GetElement(), kXMLTextAsWrittenAttribute, ATTRDEF_IMPLIED, ATTR_CDATA))
    holder.SetAttributeS(a, tTextToPercentMarkup(xml));
}

void tcXMLImporter::comment(const XMLCh* chars, const XMLSize_t length) {
  tcDebugInfo scope("xC");
  if (m_bRootEnded && !m_bOwnFormat) {
    // After the document element: written back there.
    m_sEpilog += L"<!--" + tXMLChToWide(chars, length) + L"-->\n";
    return;
  }
  if (m_bRootSeen && !m_bOwnFormat) {
    // The tree holds no comments: one inside another program's document is
    // not kept, and the load says so once.
    if (!KeepInnerMarkup(L"<!--" + tXMLChToWide(chars, length) + L"-->")) NoteCommentNotKept();
    return;
  }
  // Another program's comments before the document element and in its
  // internal subset are written back where they stood.
  if (!m_bOwnFormat && (!m_bInDTD || InInternalSubset()))
    (m_bInDTD ? m_sInternalSubset : m_sProlog) += L"<!--" + tXMLChToWide(chars, length) + L"-->\n";
  const std::wstring raw = tXMLUnescapeXMLCh(chars, length);
  if (TakeFormatMark(raw) || !Contains(raw, L"ATTDATA")) return;
  ReadAttributeMetadata(raw);
}

// ---------------------------------------------------------------- elements

bool tcXMLImporter::RelateModelPart(const std::wstring& element, std::wstring part, bool pcdata) {
  tStrTrim(part);
  if (part.empty()) return true;
  if (element.empty()) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_NO_PARENT_ELEMENT", {part, element}));
    return false;
  }
  tcElement* parent = m_pDoc->GetDTD()->FindElementByName(element);
  int constraint = CHILD_ONE;
  if (pcdata) {
    constraint = CHILD_ZEROORMORE;
    if (!part.empty() && (part.back() == L'*' || part.back() == L'+' || part.back() == L'?')) part.pop_back();
  } else if (part.back() == L'*') {
    constraint = CHILD_ZEROORMORE;
    part.pop_back();
  } else if (part.back() == L'+') {
    constraint = CHILD_ONEORMORE;
    part.pop_back();
  } else if (part.back() == L'?') {
    constraint = CHILD_ZEROORONE;
    part.pop_back();
  }
  tStrTrim(part);
  if (part.empty() || part == L"#PCDATA") return true;
  if (!m_bOwnFormat && !FindElementNamed(part)) m_ElementsNamedInModels.push_back(part);
  EnsureElement(part, parent, nullptr, constraint);
  return true;
}

// Relates the children a model names to the declared element. Mixed models are read straight from
// the text, others through ParseModel and CollectTexts. EMPTY and ANY name no children, so just
// the element itself is made.
void tcXMLImporter::GenericElementDecl(const std::wstring& name, const std::wstring& modelIn) {
  if (m_bIgnoreElementDecls) return;
  tcElement* e = EnsureElement(name, nullptr, nullptr, CHILD_ZEROORMORE);
  const std::wstring model = Without(modelIn, L' ');
  if (model == L"EMPTY" || model == L"ANY" || !e) return;
  if (Contains(model, L"#PCDATA")) {
    tEnsureElementAllowsPCDATA(e);
    // Skips the 8 characters of "(#PCDATA" and leaves off the last one. "(#PCDATA|a|b)*" has 14,
    // so 5 are taken, "|a|b)", and removing the brackets gives "|a|b". A plain "(#PCDATA)" has 9
    // and leaves nothing to relate.
    std::wstring rest = model.size() > 9 ? model.substr(8, model.size() - 9) : std::wstring();
    rest = Without(Without(rest, L'('), L')');
    for (const std::wstring& part : Split(rest, L'|'))
      if (!RelateModelPart(name, part, true)) return;
    return;
  }
  std::unique_ptr<tsModelGroup> root = ParseModel(model, 64);
  std::vector<std::wstring> texts;
  CollectTexts(*root, texts, true);
  for (const std::wstring& text : texts) {
    // The tree has no way to say "one of these", so a choice is treated like mixed content: the
    // element may hold text and each alternative may occur any number of times.
    if (Contains(text, L"|")) {
      tEnsureElementAllowsPCDATA(e);
      for (const std::wstring& part : Split(text, L'|'))
        if (!RelateModelPart(name, Without(Without(part, L'('), L')'), true)) return;
    } else {
      for (const std::wstring& part : Split(text, L','))
        if (!RelateModelPart(name, Without(Without(part, L'('), L')'), false)) return;
    }
  }
}

void tcXMLImporter::RenameStructureElement(uint32_t id, const std::wstring& name) {
  if (tcElement* e = m_pDoc->GetDTD()->GetElementByID(id)) e->SetName(name);
}

// Another program's DTD doesn't say which elements play which part, so the order of declaration
// decides: the first declared name goes to structure element 1, the second to element 2, and their
// models are not read. Later declarations are handled as ordinary elements.
void tcXMLImporter::ForeignElementDecl(const std::wstring& name, const std::wstring& model) {
  if (!m_psDictionaryElement) {
    m_psDictionaryElement = std::make_unique<std::wstring>(name);
    RenameStructureElement(1, name);
    return;
  }
  if (!m_psSectionElement) {
    m_psSectionElement = std::make_unique<std::wstring>(name);
    RenameStructureElement(2, name);
    return;
  }
  GenericElementDecl(name, model);
}

// Follows the nesting from the outside in: the halvorlexicon model names the dictionary element,
// that one's model names the section element, and the section's model names the entry element.
// Each step needs the name found by the one before, so parents have to be declared before their
// children. Returns true when the declaration was used up here; the entry element's own
// declaration returns false and is then read like that of any other element.
bool tcXMLImporter::OwnStructureElementDecl(const std::wstring& name, const std::wstring& model) {
  if (name == L"halvorlexicon") {
    std::vector<std::wstring> parts = Split(model, L',');
    // The dictionary element is the last part of the sequence. Its text still ends with the
    // closing bracket, which pop_back removes.
    std::wstring last = parts.back();
    if (!last.empty()) last.pop_back();
    if (last.empty()) return true;
    m_psDictionaryElement = std::make_unique<std::wstring>(last);
    RenameStructureElement(1, last);
    return true;
  }
  // Takes the name out of a model with one repeated child by dropping the opening bracket and the
  // last two characters: "(Entry*)" gives "Entry". A model shorter than three characters gives an
  // empty name.
  auto inner = [](const std::wstring& m) { return m.size() >= 3 ? m.substr(1, m.size() - 3) : std::wstring(); };
  if (m_psDictionaryElement && name == *m_psDictionaryElement) {
    const std::wstring section = inner(model);
    if (section.empty()) return true;
    m_psSectionElement = std::make_unique<std::wstring>(section);
    RenameStructureElement(2, section);
    return true;
  }
  if (m_psSectionElement && name == *m_psSectionElement) {
    const std::wstring entry = inner(model);
    if (entry.empty()) return true;
    m_psEntryElement = std::make_unique<std::wstring>(entry);
    RenameStructureElement(4, entry);
    return true;
  }
  return false;
}

bool tcXMLImporter::RelateDeclaredChildren(tcElement* e, const std::wstring& name, const std::wstring& model,
                                           std::vector<std::wstring>& declaredChildren) {
  tcDTD* dtd = m_pDoc->GetDTD();
  std::vector<std::wstring> parts;
  bool pcdata = false;
  if (Contains(model, L"#PCDATA")) {
    pcdata = true;
    tEnsureElementAllowsPCDATA(e);
    std::wstring rest = model.size() > 10 ? model.substr(8, model.size() - 10) : std::wstring();
    parts = Split(rest, L'|');
  } else {
    parts = Split(Without(Without(model.substr(1), L')'), L'('), L',');
  }
  for (std::wstring part : parts) {
    tStrTrim(part);
    if (part.empty()) continue;
    std::wstring child = part;
    if (!pcdata && (child.back() == L'*' || child.back() == L'+' || child.back() == L'?')) child.pop_back();
    declaredChildren.push_back(child);
    std::wstring bare = part;
    if (!bare.empty()) bare.pop_back();
    if (bare == L"reftypegroup" || bare == L"reflemma") {
      // The declared element holds cross-reference groups: it is the
      // references container (structure element 6).
      m_sReferencesElement = name;
      if (name != L"References" && e->GetID() != 6 && m_bNewDocument) {
        if (tcElement* old = dtd->GetElementByID(6)) {
          DeleteElementHelper(m_pDoc, old);
          ForgetAttributeNames();
        }
        if (!dtd->GetElementByID(6)) {
          e->SetID(6);
          e->SetClass(NODE_REFERENCES);
          e->EnableFlags(ELEMENTFLAG_NODELETE);
        }
      }
      continue;
    }
    if (!RelateModelPart(name, part, pcdata)) return false;
  }
  return true;
}

void tcXMLImporter::OrderChildrenAsDeclared(tcElement* e, const std::vector<std::wstring>& declaredChildren) {
  tcDTD* dtd = m_pDoc->GetDTD();
  int next = 0;
  for (const std::wstring& c : declaredChildren) {
    tcElement* ce = dtd->FindElementByName(c);
    const int at = ce ? e->FindChild(ce) : -1;
    // A child that isn't related to e, or that already has its place, is passed over without using
    // up a position.
    if (at < 0 || at < next) continue;
    for (int k = at; k > next; --k) e->SwopChildElements(k, k - 1);
    ++next;
  }
}

void tcXMLImporter::elementDecl(const XMLCh* nameX, const XMLCh* modelX) {
  tcDebugInfo scope("xED");
  if (InInternalSubset()) m_sInternalSubset += L"<!ELEMENT " + tXMLChToWide(nameX) + L" " + tXMLChToWide(modelX) + L">\n";
  if (m_bIgnoreElementDecls || !m_pDoc) return;
  const std::wstring name = TextFromXML(nameX);
  const std::wstring model = Without(TextFromXML(modelX), L' ');
  if (!m_bOwnFormat) {
    m_ElementDeclNames.insert(name);
    ForeignElementDecl(name, model);
    ApplyPendingAttributeDecls(nameX);
    return;
  }
  if (m_bNewDocument) m_DeclaredElements.push_back(name);
  if (OwnStructureElementDecl(name, model) || !m_psEntryElement) return;
  if (name == L"reftypegroup" || name == L"reference" || name == L"reflemma" || name == L"refsense") return;
  tcElement* e = EnsureElement(name, nullptr, nullptr, CHILD_ZEROORMORE);
  if (model == L"EMPTY" || !e) return;
  std::vector<std::wstring> declaredChildren;
  if (!RelateDeclaredChildren(e, name, model, declaredChildren)) return;
  // A new document: the relations follow the declared order (the skeleton
  // may have brought some of them already).
  if (m_bNewDocument) OrderChildrenAsDeclared(e, declaredChildren);
}

// ---------------------------------------------------------------- attributes

void tcXMLImporter::ApplyEntryRoles(const std::wstring& element, tcAttribute* a) {
  if (!a) return;
  const std::wstring entry = m_psEntryElement ? *m_psEntryElement : std::wstring(L"Lemma");
  if (element != entry) return;
  const std::wstring& n = a->GetName();
  // Role 0 means that the name is not a special one, and flags of -1 that the attribute's flags
  // stay as they are.
  int role = 0, flags = -1;
  if (n == L"HomonymNumber" || n == L"hom\u00f3nimo_nro") {
    role = 6;
    flags = ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE;
  } else if (n == L"pronunciation" || n == L"pronunciaci\u00f3n") {
    role = 2;
  } else if (n == L"etimology" || n == L"etimolog\u00eda") {
    role = 5;
  }
  if (!role) return;
  a->SetRoleCode(role);
  // The role is also the attribute's ID in the entry element (the homonym
  // number is read as attribute 6), when that ID is free.
  tcElement* e = a->GetElement();
  if (a->GetID() != (uint32_t)role && e && !e->FindAttributeByID((uint32_t)role)) a->SetID((uint32_t)role);
  if (flags >= 0) a->SetFlags(flags);
}

void tcXMLImporter::ApplyPendingAttributeDecls(const XMLCh* elementNameX) {
  if (m_PendingAttributeDecls.empty()) return;
  const std::wstring elementName = tXMLUnescaped(tXMLChToWide(elementNameX));
  auto it = m_PendingAttributeDecls.find(elementName);
  if (it == m_PendingAttributeDecls.end()) return;
  const std::vector<tsAttributeDecl> decls = std::move(it->second);
  m_PendingAttributeDecls.erase(it);
  tcElement* e = m_pDoc->GetDTD()->FindElementByName(elementName);
  if (!e) return;
  for (const tsAttributeDecl& d : decls) ForeignAttributeDecl(e, elementName, d);
}

void tcXMLImporter::ForeignAttributeDecl(tcElement* e, const std::wstring& elementName,
                                         const tsAttributeDecl& d) {
  const std::wstring& attrName = d.name;
  const std::wstring& mode = d.mode;
  if (!e) {
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("IMPORT_DTD_ATTRIBUTE_NOT_ADDED", {attrName, elementName}));
    return;
  }
  const bool existed = e->FindAttributeByName(attrName) != nullptr;
  tcAttribute* a = CreateAttribute(e, attrName, DefaultTypeFromMode(mode), ATTR_CDATA);
  if (!a) return;
  ApplyDeclaredType(a, elementName, d, existed);
  if (!d.value.empty()) a->SetDefault(d.value);
  if (!existed) ApplyEntryRoles(elementName, a);
}

void tcXMLImporter::ApplyDeclaredType(tcAttribute* a, const std::wstring& elementName, const tsAttributeDecl& d,
                                      bool existed) {
  const std::wstring& type = d.type;
  static const wchar_t* const kTextTypes[] = {L"CDATA",  L"NMTOKEN", L"NMTOKENS", L"ID",      L"IDREF",
                                              L"IDREFS", L"ENTITY",  L"ENTITIES", L"NOTATION"};
  bool text = false;
  for (const wchar_t* t : kTextTypes) text = text || type == t;
  // Ids, the references to them and the names of entities and notations
  // are text the file links by: a replace leaves them (the search's
  // format-fixed values).
  static const wchar_t* const kNameTypes[] = {L"ID", L"IDREF", L"IDREFS", L"ENTITY", L"ENTITIES", L"NOTATION"};
  for (const wchar_t* t : kNameTypes)
    if (type == t) a->EnableFlags(ATTRFLAG_DTD_NAME);
  // An enumeration becomes a one-item list; an attribute that was there
  // before keeps its type (its values were stored under that type).
  if (!text && type.size() >= 2 && (!existed || a->IsList())) {
    if (!existed) a->SetType(ATTR_LIST);
    tcAttrList* list = a->GetList();
    if (!list) {
      list = tEnsureListExists(m_pDoc, elementName + L"_" + d.name);
      a->SetList(list);
    }
    const std::wstring inner = Without(Without(type.substr(1, type.size() - 2), L'('), L')');
    for (std::wstring item : Split(inner, L'|')) {
      tStrTrim(item);
      if (!item.empty()) Helper_AddListItem(m_pDoc, list, item);
    }
  }
}

void tcXMLImporter::ApplyDeclaredTypeOfElementless(tcElement* e, tcAttribute* a) {
  if (m_ElementlessAttributeDecls.empty() || !e || !a) return;
  const auto it = m_ElementlessAttributeDecls.find(e->GetName());
  if (it == m_ElementlessAttributeDecls.end()) return;
  for (const tsAttributeDecl& d : it->second)
    if (d.name == a->GetName()) return ApplyDeclaredType(a, it->first, d, false);
}

void tcXMLImporter::attributeDecl(const XMLCh* eNameX, const XMLCh* aNameX, const XMLCh* typeX, const XMLCh* modeX,
                                 const XMLCh* valueX) {
  tcDebugInfo scope("xAD");
  if (InInternalSubset()) {
    // The default's kind: "#IMPLIED", "#REQUIRED", "#FIXED", or none (the
    // parser may name none "null").
    std::wstring mode = tXMLChToWide(modeX);
    if (mode.empty() || mode[0] != L'#') mode.clear();
    m_sInternalSubset += L"<!ATTLIST " + tXMLChToWide(eNameX) + L" " + tXMLChToWide(aNameX) + L" " + tXMLChToWide(typeX);
    if (!mode.empty()) m_sInternalSubset += L" " + mode;
    if (valueX && mode != L"#IMPLIED" && mode != L"#REQUIRED") m_sInternalSubset += L" " + DeclLiteral(tXMLChToWide(valueX));
    m_sInternalSubset += L">\n";
  }
  if (m_bIgnoreAttributeDecls || !m_pDoc) return;
  const std::wstring elementName = tXMLUnescaped(tXMLChToWide(eNameX));
  const std::wstring attrName = FileAttributeName(TextFromXML(aNameX));
  const std::wstring type = TextFromXML(typeX);
  const std::wstring mode = TextFromXML(modeX);
  tcDTD* dtd = m_pDoc->GetDTD();
  tcElement* e = dtd->FindElementByName(elementName);
  if (m_bOwnFormat && m_bNewDocument) m_DeclaredAttributes[elementName].push_back(attrName);

  if (m_psMetaListName && m_pnMetaDataType && m_pnMetaDefaultType && m_pbMetaRightToLeft) {
    if (!e) {
      AddLoadProblem(teReportSeverity::Warning, loc::TrFill("IMPORT_DTD_ATTRIBUTE_NO_ELEMENT", {attrName, elementName}));
      DiscardAttributeMetadata();
      return;
    }
    if (attrName == L"hom\u00f3nimo_nro")
      if (tcAttribute* old = e->FindAttributeByName(L"HomonymNumber")) {
        DeleteAttributeHelper(m_pDoc, e, old);
        ForgetAttributeNames();
      }
    const bool existed = e->FindAttributeByName(attrName) != nullptr;
    tcAttribute* a = CreateAttribute(e, attrName, *m_pnMetaDefaultType, *m_pnMetaDataType);
    if (a) {
      if (!existed) ApplyEntryRoles(elementName, a);
      if (!m_psMetaListName->empty()) m_PendingListBindings.push_back({a, *m_psMetaListName});
      if (valueX) a->SetDefault(TextFromXML(valueX));
      if (*m_pbMetaRightToLeft) a->EnableFlags(ATTRFLAG_RTL);
    }
    DiscardAttributeMetadata();
    return;
  }

  if (!m_bOwnFormat) {
    const tsAttributeDecl d{attrName, type, mode, valueX ? TextFromXML(valueX) : std::wstring()};
    // A DTD may declare an element's attributes before the element: they
    // wait for its declaration (see endDTD for an element never declared).
    if (!e)
      m_PendingAttributeDecls[elementName].push_back(d);
    else
      ForeignAttributeDecl(e, elementName, d);
    return;
  }

  // Own format without metadata.
  if (attrName == m_sIDAttributeName) return;
  if (m_bAwaitDictionaryAttribute) {
    if (!m_psDictionaryElement || elementName != *m_psDictionaryElement) return;
    m_bAwaitDictionaryAttribute = false;
    if (e) CreateAttribute(e, attrName, DefaultTypeFromMode(mode), ATTR_CDATA);
    return;
  }
  if (!e) return;
  const bool existed = e->FindAttributeByName(attrName) != nullptr;
  tcAttribute* a = CreateAttribute(e, attrName, DefaultTypeFromMode(mode), ATTR_CDATA);
  if (!existed) ApplyEntryRoles(elementName, a);
}

// ---------------------------------------------------------------- entities

void tcXMLImporter::internalEntityDecl(const XMLCh* nameX, const XMLCh* valueX) {
  tcDebugInfo scope("xED");
  std::wstring reason;
  if (m_pEntityBudget && !m_pEntityBudget->Declare(nameX, valueX, reason)) StopParse(reason);
  if (nameX && *nameX && *nameX != u'%') m_DeclaredEntities.insert(tXMLChToWide(nameX));
  if (InInternalSubset()) {
    const std::wstring n = tXMLChToWide(nameX);
    if (!n.empty())
      m_sInternalSubset += L"<!ENTITY " + (n[0] == L'%' ? L"% " + n.substr(1) : n) + L" " +
                           DeclLiteral(tXMLChToWide(valueX)) + L">\n";
  }
  if (!m_pDoc) return;
  const std::wstring name = TextFromXML(nameX);
  if (name.empty() || name[0] == L'%' || name == L"plovdar__list__seperator") return;
  // The program's own files write each value so that its replacement text
  // is the value exactly.
  const std::wstring value = m_bOwnFormat ? TextFromXML(valueX) : ForeignEntityValue(name, TextFromXML(valueX));
  tcDTD* dtd = m_pDoc->GetDTD();
  if (tcEntity* existing = dtd->FindEntity(name)) {
    if (m_bNewDocument) existing->SetValue(value);
    return;
  }
  dtd->AddEntity(name, value);
}
