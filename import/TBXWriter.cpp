// Writes a termbase as TBX, in the form the file was read in: the current
// ISO form (root "tbx", conceptEntry, langSec, termSec) or the older one
// (root "martif", termEntry, langSet, tig or ntig), with the root's name,
// prefix, attributes and DOCTYPE as they were. A concept (entry) has the id
// it came with (one without gets an id no other concept has); its fields
// are written first, then one language set per language (term lines of one
// language together, in the order the file had them, or for a termbase
// made here in the order they first occur; a line that began a further set
// of its language begins one again; a set added since the file was read
// where it stands among the concept's lines) holding the language set's
// fields (the children of its term lines other
// than their term group), then each term in its term group. The header and
// the back matter come from the document's properties where an import kept
// them; the entry "_MARTIF HEADER_" of termbases imported by earlier
// versions is written as the header too.
#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/Modify.h"
#include "common/Reporters.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "import/InterchangeSave.h"
#include "import/TBXImporter.h"
#include "import/TMXXLIFFImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLImporter.h"
#include "import/XMLLayout.h"
#include "import/XMLReaderFactory.h"

const wchar_t* const kTBXPropertiesGroup = L"/TBX";
const wchar_t* const kTBXHeaderProperty = L"Header";
const wchar_t* const kTBXBackProperty = L"Back";
const wchar_t* const kTBXRootProperty = L"RootAttributes";
const wchar_t* const kTBXRootElementProperty = L"RootElement";
const wchar_t* const kTBXTextAttributesProperty = L"TextAttributes";
const wchar_t* const kTBXBodyAttributesProperty = L"BodyAttributes";
const wchar_t* const kTBXBodyEndProperty = L"BodyEnd";
const wchar_t* const kTBXLayoutProperty = L"RootLayout";
const wchar_t* const kTBXRootMarkupProperty = L"RootMarkup";
const wchar_t* const kTBXIDsReadBelowProperty = L"IDsReadBelow";
const wchar_t* const kTBXConceptIDsReadProperty = L"ConceptIDsRead";

std::vector<uint32_t> tTBXConceptIDsRead(const std::wstring& text) {
  std::vector<uint32_t> ids;
  uint64_t at = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t end = std::min(text.find(L',', i), text.size());
    uint64_t step = 0;
    for (size_t k = i; k < end; ++k) {
      if (text[k] < L'0' || text[k] > L'9') return {};
      step = step * 10 + (uint64_t)(text[k] - L'0');
      if (step > UINT32_MAX) return {};
    }
    if (end == i || (!ids.empty() && step == 0)) return {};
    at += step;
    if (at > UINT32_MAX) return {};
    ids.push_back((uint32_t)at);
    i = end + 1;
  }
  return ids;
}

std::wstring tTBXConceptIDsReadText(std::vector<uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::wstring text;
  text.reserve(4 * ids.size());
  uint32_t last = 0;
  for (uint32_t id : ids) {
    if (!text.empty()) text += L',';
    tAppendDecimal(text, id - last);
    last = id;
  }
  return text;
}

bool tTBXKeptRun(const tcNode& n, const std::wstring& name, std::wstring& run) {
  const tcAttribute* a = n.GetElement() ? n.GetElement()->FindAttributeByName(name) : nullptr;
  if (!a || !n.HasAttribute(a)) return false;
  std::wstring kept = n.GetAttributeDisplayAsString(a);
  if (tcXMLLayout::IsNoLayout(kept))
    kept.clear();
  else if (!tcXMLLayout::IsRun(kept))
    return false;
  run = std::move(kept);
  return true;
}

int tTBXFieldBefore(const tcNode& parent, int index) {
  const tcElement* type = parent.GetChild(index)->GetElement();
  int any = -1;
  for (int i = index - 1; i >= 0; --i) {
    const tcNode* c = parent.GetChild(i);
    if (!c->IsElementNode() || tIsTermLine(c) || tIsTermGroup(c)) continue;
    if (c->GetElement() == type) return i;
    if (any < 0) any = i;
  }
  return any;
}

namespace {

// Whether the file wrote group on one line: every element of it but the
// one at index (and its term) written against the tag before it, with the
// run it keeps or, keeping none, with its place's in layout.
bool OnOneLine(const tcXMLLayout& layout, const tcNode& group, const tcElement* line, int index, uint32_t depth) {
  static const std::wstring beforeName{kXMLMarkupBeforeAttribute}, termName{kTBXMarkupBeforeTermAttribute};
  tcXMLLayout::tsPlace place;
  place.parent = group.GetElement();
  place.depth = depth;
  place.name = line;
  std::wstring run;
  const auto against = [&](const tcNode& keeper, const std::wstring& name) {
    if (tTBXKeptRun(keeper, name, run)) return run.empty();
    const tcAttribute* a = keeper.GetElement()->FindAttributeByName(name);
    // A comment or instruction before it, else its place's run.
    return !(a && keeper.HasAttribute(a)) && layout.RunAt(place).empty();
  };
  if (!against(group, termName)) return false;
  place.prev = line;
  for (int i = 0; i < group.GetNumChildren(); ++i) {
    const tcNode* c = group.GetChild(i);
    if (!c->IsElementNode()) continue;
    place.name = c->GetElement();
    if (i != index && !against(*c, beforeName)) return false;
    place.prev = c->GetElement();
  }
  return true;
}

}  // namespace

bool tTBXRunLaidOutOtherwise(const tcXMLLayout& layout, const tcNode& group, const tcElement* line, int index,
                             uint32_t depth, std::wstring& run) {
  const int before = tcXMLLayout::SiblingBefore(&group, index);
  const tcNode* keeper = before >= 0 ? group.GetChild(before) : &group;
  static const std::wstring beforeName{kXMLMarkupBeforeAttribute}, termName{kTBXMarkupBeforeTermAttribute};
  std::wstring kept;
  if (!tTBXKeptRun(*keeper, before >= 0 ? beforeName : termName, kept)) return false;
  tcXMLLayout::tsPlace place;
  place.parent = group.GetElement();
  place.depth = depth;
  place.name = before >= 0 ? keeper->GetElement() : line;
  if (before >= 0) {
    place.prev = line;
    for (int i = before - 1; i >= 0; --i)
      if (group.GetChild(i)->IsElementNode()) {
        place.prev = group.GetChild(i)->GetElement();
        break;
      }
  }
  if (kept.empty() && OnOneLine(layout, group, line, index, depth)) {
    // A group the file wrote on one line goes on on that line, whatever
    // the layout says of the places elsewhere.
    run.clear();
    return true;
  }
  if (kept == layout.RunAt(place)) return false;
  run = kept;
  return true;
}

const wchar_t* tTBXMarkupBetweenConcepts(const std::wstring& kept) {
  if (kept.empty()) return nullptr;
  if (kept[0] == kXMLNoLayoutMark[0]) return kept.c_str() + 1;
  return tcXMLLayout::IsRun(kept.substr(0, 1)) ? kept.c_str() : nullptr;
}
const wchar_t* const kTBXPrologProperty = L"Prolog";
const wchar_t* const kTBXTermMarkupAttribute = L"termMarkup";
const wchar_t* const kTBXTermLangOrderAttribute = L"nomyra-term-lang-order";
const wchar_t* const kTBXMarkupBeforeTermAttribute = L"nomyra-markup-before-term";
const wchar_t* const kTBXTermAsWrittenAttribute = L"nomyra-term-as-written";
const wchar_t* const kTBXHeaderLemma = L"_MARTIF HEADER_";

namespace {

const wchar_t* const kHeaderLemma = kTBXHeaderLemma;

bool IsTermLine(const tcNode* n) { return tIsTermLine(n); }

// The attribute names the writer looks up or compares on every node, made
// once (a look-up by a literal would make the name each time).
struct tsKeptNames {
  const std::wstring markupBefore{kXMLMarkupBeforeAttribute}, markupEnd{kXMLMarkupEndAttribute},
      textAsWritten{kXMLTextAsWrittenAttribute}, markupBeforeTerm{kTBXMarkupBeforeTermAttribute},
      termMarkup{kTBXTermMarkupAttribute}, termAsWritten{kTBXTermAsWrittenAttribute}, termLang{kTBXTermLangAttribute},
      langSetID{kTBXLangSetIDAttribute}, langSetAttributes{kTBXLangSetAttributesAttribute},
      langSetStart{kTBXLangSetStartAttribute}, langSetSpelling{kTBXLangSetSpellingAttribute}, noNamespace{kXMLNoNamespaceAttribute}, elementPrefix{kXMLElementPrefixAttribute},
      langSetPrefix{kTBXLangSetPrefixAttribute}, langSetOrder{kTBXLangSetOrderAttribute},
      termLangOrder{kTBXTermLangOrderAttribute}, term{L"Term"}, id{L"id"},
      xmlLang{L"xml:lang"};
};
const tsKeptNames& Kept() {
  static const tsKeptNames names;
  return names;
}

bool IsNamed(const tcNode* n, const wchar_t* name) { return n->GetElement() && n->GetElement()->GetName() == name; }

// What the program keeps on an entry, no attribute of a concept in a file:
// the headword (attribute 1), the homonym number (6), the incomplete mark
// (8), the users and dates of its changes.
bool IsEntryBookkeeping(const tcAttribute* a) {
  const uint32_t id = a->GetID();
  const int def = a->GetDefType();
  return id == 1 || id == 6 || id == 8 || (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) ||
         a->GetName() == Kept().markupBefore || a->GetName() == Kept().markupEnd;
}

// The comments and instructions kept around an element (no attribute of it).
bool IsKeptMarkup(const tcAttribute* a) {
  const std::wstring& name = a->GetName();
  const tsKeptNames& kept = Kept();
  return name == kept.markupBefore || name == kept.markupEnd || name == kept.markupBeforeTerm ||
         name == kept.textAsWritten;
}

// Those kept on n in the attribute name, as written ("" for none).
// (kXMLNoLayoutMark: no white space where its place has some, "").
std::wstring KeptMarkup(const tcNode* n, const std::wstring& name) {
  const tcAttribute* a = n && n->GetElement() ? n->GetElement()->FindAttributeByName(name) : nullptr;
  std::wstring kept = a && n->HasAttribute(a) ? n->GetAttributeDisplayAsString(a) : std::wstring();
  if (tcXMLLayout::IsNoLayout(kept)) kept.clear();
  return kept;
}
// Whether n keeps something in the attribute name (the mark of no white
// space too).
bool KeepsMarkup(const tcNode* n, const std::wstring& name) {
  const tcAttribute* a = n && n->GetElement() ? n->GetElement()->FindAttributeByName(name) : nullptr;
  return a && n->HasAttribute(a);
}


const tcNode* FirstChildNamed(const tcNode* n, const wchar_t* name) {
  for (const tcNode* c : n->GetChildren())
    if (IsNamed(c, name)) return c;
  return nullptr;
}

// Whether some tig stands below n; ntig is set when an ntig stands before
// it (or anywhere, where none does). One walk, which stops at the first tig.
bool TigBelow(const tcNode* n, bool& ntig) {
  for (const tcNode* c : n->GetChildren()) {
    if (IsNamed(c, L"tig")) return true;
    ntig = ntig || IsNamed(c, L"ntig");
    if (TigBelow(c, ntig)) return true;
  }
  return false;
}
// Whether the termbase's term groups are in the older form's other kind:
// an ntig below n and no tig.
bool HoldsNtigsOnly(const tcNode* n) {
  bool ntig = false;
  return !TigBelow(n, ntig) && ntig;
}

// The data category of a field of a termbase made here (not read from a
// TBX file), where TBX-Basic has one: the element ("termNote", "descrip",
// "note") and its type; any other field is a termNote (or, on a concept, a
// descrip) of its own name.
struct tsDataCategory {
  const wchar_t* element;
  std::wstring type;
};
tsDataCategory DataCategoryOf(const std::wstring& field, bool concept) {
  static const struct {
    const wchar_t* field;
    const wchar_t* element;
    const wchar_t* type;
  } kKnown[] = {
      {L"PartOfSpeech", L"termNote", L"partOfSpeech"}, {L"UsageRegister", L"termNote", L"register"},
      {L"Pronunciation", L"termNote", L"pronunciation"}, {L"Gender", L"termNote", L"grammaticalGender"},
      {L"TermType", L"termNote", L"termType"},        {L"Definition", L"descrip", L"definition"},
      {L"Context", L"descrip", L"context"},           {L"Subject", L"descrip", L"subjectField"},
      {L"Source", L"admin", L"source"},               {L"Note", L"note", L""},
      {L"Notes", L"note", L""},
  };
  for (const auto& k : kKnown)
    if (field == k.field) return {k.element, k.type};
  return {concept ? L"descrip" : L"termNote", field};
}

// The names of a TBX form: the ISO form (root "tbx") or the older one
// ("martif"), with the prefix the file gave the TBX vocabulary, if any.
struct tsTBXForm {
  bool iso = false;
  std::wstring prefix;  // "p:" or ""
  // A name of the vocabulary with the prefix; names of other vocabularies
  // (qualified already) as they are.
  std::wstring Name(const std::wstring& name) const {
    return prefix.empty() || name.find(L':') != std::wstring::npos ? name : prefix + name;
  }
};

class tcTBXWriter {
 public:
  // xml: the file's XML version, which says what becomes of characters XML
  // 1.0 cannot hold.
  // fieldsAsDataCategories: the termbase was made here, not read from a TBX
  // file: its fields are written as TBX data categories (termNote, descrip,
  // note), not as attributes no TBX reader knows.
  tcTBXWriter(const tsTBXForm& form, bool ntigForm, const tsInterchangeXMLForm& xml, bool fieldsAsDataCategories)
      : m_Form(form), m_bNtigForm(ntigForm), m_XML(xml), m_bDataCategories(fieldsAsDataCategories) {
    const auto name = [&](const wchar_t* n) {
      std::string out;
      PutTo(out, m_Form.Name(n));
      return out;
    };
    m_Names = {name(L"term"),    name(L"termSec"), name(L"tig"), name(L"ntig"),
               name(L"termGrp"), name(form.iso ? L"langSec" : L"langSet"), name(form.iso ? L"conceptEntry" : L"termEntry")};
  }

  // Wide text appended to UTF-8 in place (a surrogate pair that slipped in
  // joined, as tToUTF8 does).
  static void PutTo(std::string& out, const std::wstring& s) {
    if (!tAppendScalarsAsUTF8(out, s.data(), s.size())) out += tToUTF8(s);
  }
  void Put(const std::wstring& s) { PutTo(m_sOut, s); }

  // Model text (percent markup) as XML text of the file.
  std::wstring Text(const std::wstring& model, bool attribute) {
    std::wstring out;
    AppendText(out, model, attribute);
    return out;
  }
  void AppendText(std::wstring& out, const std::wstring& model, bool attribute) {
    m_XML.Escape(out, tPercentMarkupToText(model), attribute);
  }
  // The same straight into UTF-8 (the file's, or a piece's on its way
  // there), through a buffer the writer keeps.
  void PutTextTo(std::string& out, const std::wstring& model, bool attribute) {
    m_sText.clear();
    AppendText(m_sText, model, attribute);
    PutTo(out, m_sText);
  }
  void PutText(const std::wstring& model, bool attribute) { PutTextTo(m_sOut, model, attribute); }
  const tsInterchangeXMLForm& XML() const { return m_XML; }

  // Text kept as the file wrote it goes back as it stands only while it is
  // still well-formed: a script or the XML editor may have changed it.
  bool StillWellFormed(const std::wstring& xml) { return StillWellFormedUTF8(tToUTF8(xml)); }
  bool StillWellFormedUTF8(const std::string& xml) {
    if (!m_pCheck) m_pCheck = std::make_unique<tcXMLWellFormedCheck>();
    return m_pCheck->Check(xml, m_XML.xml11);
  }
  // Content of an element kept as the file wrote it: most of it is plainly
  // well-formed at a look (comments and instructions among the writer's own
  // text and tags); the rest goes to the parser.
  bool StillWellFormedContent(const std::wstring& content) {
    return tIsPlainlyWellFormedContent(content) || StillWellFormed(L"<x>" + content + L"</x>");
  }
  std::string& Out() { return m_sOut; }
  std::wstring N(const wchar_t* name) const { return m_Form.Name(name); }

  // What the writer makes of an attribute of the termbase, found once a
  // save for each of them.
  struct tsAttributeForm {
    bool never = false;        // no attribute of the file (a language set's start, kept markup)
    bool bookkeeping = false;  // what the program keeps on an entry
    bool noNamespace = false;  // written as xmlns=""
    bool id = false;           // written as "id"
    std::string name;          // as written
    bool empty = false;        // keeps a file's empty attribute (kXMLEmptyAttributePrefix)
  };
  const tsAttributeForm& FormOf(const tcAttribute* a) {
    auto found = m_AttributeForms.try_emplace(a);
    tsAttributeForm& form = found.first->second;
    if (found.second) {
      const std::wstring& name = a->GetName();
      form.never = name == Kept().langSetStart || name == Kept().langSetSpelling || name == Kept().elementPrefix ||
                   name == Kept().langSetPrefix || name == Kept().langSetOrder || name == Kept().termLangOrder ||
                   IsKeptMarkup(a);
      form.bookkeeping = IsEntryBookkeeping(a);
      form.noNamespace = name == Kept().noNamespace;
      const std::wstring written = name == Kept().xmlLang ? name : tMakeValidXMLName(name);
      form.id = written == Kept().id;
      PutTo(form.name, written);
      form.empty = name.compare(0, std::wcslen(kXMLEmptyAttributePrefix), kXMLEmptyAttributePrefix) == 0;
    }
    return form;
  }
  // The node's stored attributes as XML attributes, in the order the file
  // gave them, but those named in skip (and for an entry, what the program
  // keeps on it), appended to out.
  // id, where given, is written as the value of the node's id (made
  // unique already).
  void AttributesTo(std::string& out, const tcNode* n, std::initializer_list<std::wstring_view> skip,
                    bool entry = false, const std::wstring* id = nullptr) {
    tStoredAttributes(*n, m_Stored);
    m_EmptyWritten.clear();
    for (const tcAttribute* a : m_Stored) {
      const tsAttributeForm& form = FormOf(a);
      if (std::find(m_EmptyWritten.begin(), m_EmptyWritten.end(), a) != m_EmptyWritten.end()) continue;
      const std::wstring empty = form.empty ? tXMLEmptyAttributeName(*n, a) : std::wstring();
      bool skipped = form.never || (entry && form.bookkeeping) || (form.empty && empty.empty());
      for (const std::wstring_view s : skip) skipped = skipped || a->GetName() == s || (form.empty && empty == s);
      if (skipped) continue;
      if (form.noNamespace) {
        out += " xmlns=\"\"";
        continue;
      }
      if (form.empty) {
        // The file's empty attribute in its place, with the value given
        // since, if any (not written again in the place it was set).
        out += ' ';
        PutTo(out, empty);
        out += "=\"";
        const tcAttribute* given = n->GetElement()->FindAttributeByName(empty);
        if (given && n->HasAttribute(given)) {
          PutTextTo(out, n->GetAttributeDisplayAsString(given, L","), true);
          m_EmptyWritten.push_back(given);
        }
        out += '"';
        continue;
      }
      out += ' ';
      out += form.name;
      out += "=\"";
      if (form.id && id)
        PutTextTo(out, *id, true);
      else if (form.id && m_bRenameIDs)
        PutTextTo(out, IsInlineElement(n) ? CodeID(n, n->GetAttributeDisplayAsString(a, L","))
                                          : UniqueID(n->GetAttributeDisplayAsString(a, L",")),
                  true);
      else
        PutTextTo(out, n->GetAttributeDisplayAsString(a, L","), true);
      out += '"';
    }
  }
  void PutAttributes(const tcNode* n, std::initializer_list<std::wstring_view> skip, bool entry = false) {
    AttributesTo(m_sOut, n, skip, entry);
  }
  // An element's name as the file writes it, made once a save for each
  // element of the termbase.
  const std::string& ElementName(const tcNode* n) {
    const tcElement* e = n->GetElement();
    auto found = m_ElementNames.try_emplace(e);
    if (found.second) PutTo(found.first->second, m_Form.Name(tMakeValidXMLName(n->GetElementName())));
    // A name of its own (another vocabulary's) takes no prefix of ours.
    if (n->GetElementName().find(L':') != std::wstring::npos) return found.first->second;
    return OwnName(n, found.first->second);
  }
  // Puts the attributes written in out from at on (each ` name="value"`,
  // one letter of written each) in the order wanted, where wanted holds
  // the same letters; else leaves them as they are.
  static void Reorder(std::string& out, size_t at, std::string_view written, std::string_view wanted) {
    if (wanted.size() != written.size() || wanted == written ||
        !std::is_permutation(wanted.begin(), wanted.end(), written.begin()))
      return;
    std::vector<std::string_view> pieces;
    const std::string_view text = std::string_view(out).substr(at);
    for (size_t i = 0; i < text.size();) {
      const size_t open = text.find('"', i), close = open == text.npos ? open : text.find('"', open + 1);
      if (text[i] != ' ' || close == text.npos) return;
      pieces.push_back(text.substr(i, close + 1 - i));
      i = close + 1;
    }
    if (pieces.size() != written.size()) return;
    std::string ordered;
    std::vector<bool> used(pieces.size());
    for (const char letter : wanted)
      for (size_t i = 0; i < pieces.size(); ++i)
        if (!used[i] && written[i] == letter) {
          used[i] = true;
          ordered += pieces[i];
          break;
        }
    out.replace(at, text.size(), ordered);
  }
  // The order of attributes kept in attribute on n, as letters (empty for
  // none).
  static std::string KeptOrder(const tcNode* n, const std::wstring& attribute) {
    const tcAttribute* a = n->GetElement()->FindAttributeByName(attribute);
    std::string order;
    if (a && n->HasAttribute(a)) PutTo(order, n->GetAttributeDisplayAsString(a, L","));
    return order;
  }
  // The name (one of the vocabulary's as written, or an element's) that n
  // writes: under the prefix of its own kept in attribute (an element the
  // file wrote under a prefix other than the root's keeps it,
  // kXMLElementPrefixAttribute; a language set's is kept on its line,
  // kTBXLangSetPrefixAttribute), else name itself.
  const std::string& OwnName(const tcNode* n, const std::string& name, const std::wstring& attribute = Kept().elementPrefix) {
    const tcElement* e = n ? n->GetElement() : nullptr;
    if (!e) return name;
    auto known = m_OwnPrefix.try_emplace({e, &attribute});
    if (known.second) known.first->second = e->FindAttributeByName(attribute);
    const tcAttribute* own = known.first->second;
    if (!own || !n->HasAttribute(own)) return name;
    const std::wstring prefix = n->GetAttributeDisplayAsString(own);
    if (prefix.empty()) return name;
    auto found = m_PrefixedNames.try_emplace({prefix, name});
    if (found.second) {
      const size_t colon = name.find(':');
      std::string& written = found.first->second;
      PutTo(written, prefix);
      written += ':';
      written.append(name, colon == std::string::npos ? 0 : colon + 1, std::string::npos);
      if (!tIsValidXMLName(tFromUTF8(written))) written = name;
    }
    return found.first->second;
  }
  // What is kept on n in the attribute name (KeptMarkup) appended to out.
  void KeptMarkupTo(std::string& out, const tcNode* n, const std::wstring& name) {
    const tcAttribute* a = n && n->GetElement() ? n->GetElement()->FindAttributeByName(name) : nullptr;
    if (!a || !n->HasAttribute(a)) return;
    const std::wstring kept = n->GetAttributeDisplayAsString(a);
    if (!tcXMLLayout::IsNoLayout(kept)) PutRunTo(out, kept);
  }

  // A language set, term group or field copied from another place (a
  // script's or the tree's copy, a compare's merge) keeps the runs of the
  // place it came from, or the file's where that place was laid out like
  // the file: written among siblings laid out otherwise, each line of its
  // runs that begins at its own depth begins at theirs, each level below
  // as deep as a level is there. The lines of a run kept with comments
  // move with it; text never does (runs only pass here).
  struct tsRelay {
    bool on = false;
    std::string from, to;          // the indent it came with, its siblings'
    std::string fromStep, toStep;  // a level below each (empty: not known yet)
  };
  // The indent a run ends with (the blanks and tabs after its last line
  // end); false where it holds no line end or other text after it.
  static bool IndentOf(std::string_view run, std::string_view& indent) {
    const size_t end = run.rfind('\n');
    if (end == std::string_view::npos) return false;
    indent = run.substr(end + 1);
    return indent.find_first_not_of(" \t") == std::string_view::npos;
  }
  // The level below indent in deeper (a run one element down), where
  // deeper begins with indent.
  static std::string StepBelow(std::string_view indent, const std::string& deeper) {
    std::string_view below;
    if (!IndentOf(deeper, below) || below.size() <= indent.size() || below.substr(0, indent.size()) != indent)
      return {};
    return std::string(below.substr(indent.size()));
  }
  // Begins laying out what is written next at the depth of the siblings
  // whose run is sibling, where own (the run it would be written with)
  // begins a line at another depth; step is a level below sibling where
  // known. Whether it began.
  // inner is the run it would be written with before its first element
  // (a level below own).
  bool BeginRelay(const std::string& own, const std::string& sibling, std::string step, const std::string& inner) {
    std::string_view from, to;
    if (m_Relay.on || !IndentOf(own, from) || !IndentOf(sibling, to) || from == to) return false;
    if (step.empty() && !to.empty() && to.back() == '\t') step = "\t";
    m_Relay = {true, std::string(from), std::string(to), StepBelow(from, inner), std::move(step)};
    return true;
  }
  // The run c (an element in parent, depth below the concept) would be
  // written with first in parent: its own, else its place's.
  std::string OwnRunBefore(const tcNode* c, const tcElement* parent, uint32_t depth) {
    std::string run;
    if (!c) return run;
    if (KeepsMarkup(c, Kept().markupBefore))
      PutTo(run, KeptMarkup(c, Kept().markupBefore));
    else
      RunTo(run, nullptr, Kept().markupBefore, parent, nullptr, c->GetElement(), depth);
    return run;
  }
  static const tcNode* FirstElementIn(const tcNode* n) {
    for (const tcNode* c : n->GetChildren())
      if (c->IsElementNode()) return c;
    return nullptr;
  }
  void EndRelay() { m_Relay = {}; }
  // A run (or markup kept with its runs) appended to out, moved to the
  // depth of the siblings while a relay is on.
  void PutRunTo(std::string& out, const std::wstring& run) {
    if (!m_Relay.on) {
      PutTo(out, run);
      return;
    }
    std::string s;
    PutTo(s, run);
    PutRelaid(out, s);
  }
  void PutRelaid(std::string& out, std::string_view run) {
    tsRelay& r = m_Relay;
    for (size_t i = 0; i < run.size();) {
      const char ch = run[i++];
      out += ch;
      if (ch != '\n') continue;
      size_t j = i;
      while (j < run.size() && (run[j] == ' ' || run[j] == '\t')) ++j;
      const std::string_view indent = run.substr(i, j - i);
      i = j;
      if ((j < run.size() && run[j] != '<') || indent.substr(0, r.from.size()) != r.from) {
        out += indent;
        continue;
      }
      out += r.to;
      const std::string_view rest = indent.substr(r.from.size());
      if (rest.empty()) continue;
      // The first line below its own depth is one level down.
      if (r.fromStep.empty()) r.fromStep = rest;
      size_t levels = 0;
      while ((levels + 1) * r.fromStep.size() <= rest.size() &&
             rest.substr(levels * r.fromStep.size(), r.fromStep.size()) == r.fromStep)
        ++levels;
      if (levels * r.fromStep.size() != rest.size()) {
        out += rest;
        continue;
      }
      const std::string& step = r.toStep.empty() ? r.fromStep : r.toStep;
      for (size_t k = 0; k < levels; ++k) out += step;
    }
  }
  void PutKeptMarkup(const tcNode* n, const std::wstring& name) { KeptMarkupTo(m_sOut, n, name); }

  // The IDs the read of the file gave lie below this one (0: unknown,
  // every line counts as the file's).
  void SetIDsReadBelow(uint32_t id) { m_nIDsReadBelow = id; }
  // The IDs of the concepts the read gave (kTBXConceptIDsReadProperty),
  // ascending; KeepIDs takes them only while every concept read that is
  // still there is among them (IDs given anew, by a read of the own XML
  // format, make them none).
  void SetConceptIDsRead(std::vector<uint32_t> ids) { m_ConceptIDsRead = std::move(ids); }
  // The layout of the file inside its concepts (tcXMLLayout), when it was
  // kept: the runs by place.
  void SetLayout(const tcXMLLayout* layout) {
    m_pLayout = layout;
    m_bBeside = layout && !layout->Empty();
  }
  bool KeepsLayout() const { return m_pLayout != nullptr; }
  // The run before an element of the type name (null: parent's end tag)
  // after prev, in parent (standing for the element that holds it, depth
  // below the concept), appended to out, where n keeps none in the
  // attribute kept (n null: nothing kept).
  void RunTo(std::string& out, const tcNode* n, const std::wstring& kept, const tcElement* parent, const tcElement* prev,
             const tcElement* name, uint32_t depth) {
    if (!m_pLayout || (n && KeepsMarkup(n, kept))) return;
    PutRunTo(out, m_pLayout->RunAt({parent, prev, name, depth}));
  }
  void PutRun(const tcNode* n, const std::wstring& kept, const tcElement* parent, const tcElement* prev,
              const tcElement* name, uint32_t depth) {
    RunTo(m_sOut, n, kept, parent, prev, name, depth);
  }

  // The fields of a node of a termbase made here as data-category elements
  // (model text escaped); the program's own (dates, users) are left out.
  // Appended to out.
  void DataCategoriesTo(std::string& to, const tcNode* n, std::initializer_list<std::wstring_view> skip, bool concept) {
    std::string notes, others;
    for (int i = 0; i < n->GetNumAttributes(); ++i) {
      const tcAttribute* a = n->GetAttributeDescriptor(i);
      if (!a || !n->HasAttribute(a) || (concept && IsEntryBookkeeping(a)) || tIsKeptFileAttribute(a)) continue;
      const int def = a->GetDefType();
      if (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) continue;
      bool skipped = a->GetName() == L"xml:lang" || IsNamespaceDeclaration(a);
      for (const std::wstring_view k : skip) skipped = skipped || a->GetName() == k;
      const std::wstring value = n->GetAttributeDisplayAsString(a, L", ");
      if (skipped || value.empty()) continue;
      const tsDataCategory dc = DataCategoryOf(a->GetName(), concept);
      std::string element;
      PutTo(element, N(dc.element));
      std::string& out = std::wstring(dc.element) == L"termNote" ? others : notes;
      out += '<';
      out += element;
      if (!dc.type.empty()) {
        out += " type=\"";
        PutTextTo(out, dc.type, true);
        out += '"';
      }
      out += '>';
      PutTextTo(out, value, false);
      out += "</";
      out += element;
      out += '>';
    }
    // A term group holds its termNotes before its other fields.
    to += others;
    to += notes;
  }
  bool FieldsAsDataCategories() const { return m_bDataCategories; }

  // A namespace declaration kept on a node (a concept merged in from a
  // file whose root made it): a declaration wherever it is written, never
  // a field.
  static bool IsNamespaceDeclaration(const tcAttribute* a) {
    const std::wstring& name = a->GetName();
    return name.compare(0, 6, L"xmlns:") == 0;
  }
  void PutNamespaceDeclarations(const tcNode* n) {
    tStoredAttributes(*n, m_Stored);
    for (const tcAttribute* a : m_Stored) {
      if (!IsNamespaceDeclaration(a)) continue;
      m_sOut += ' ';
      Put(a->GetName());
      m_sOut += "=\"";
      PutText(n->GetAttributeDisplayAsString(a, L","), true);
      m_sOut += '"';
    }
  }

  void Node(const tcNode* n) {
    // A CDATA section of the file stays one.
    if (n->IsClass(NODE_CDATA)) {
      std::wstring section;
      m_XML.CDATA(section, static_cast<const tcText*>(n)->GetTextW());
      Put(section);
      return;
    }
    // Markup that did not parse (an error node) is kept as its text.
    if (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_ERROR)) {
      PutText(static_cast<const tcText*>(n)->GetTextW(), false);
      return;
    }
    if (!n->GetElement()) return;
    if (IsTermLine(n)) return;  // term lines are written by their langSet
    const std::string& name = StartTag(n);
    const size_t content = m_sOut.size();
    ContentOf(n);
    PutKeptMarkup(n, Kept().markupEnd);
    if (m_pLayout) {
      const tcNode* last = tcXMLLayout::LastElement(n);
      PutRun(n, Kept().markupEnd, n->GetElement(), last ? last->GetElement() : nullptr, nullptr, tcXMLLayout::DepthOf(n));
    }
    // Nothing inside: the element as the files write it, <x/> (inside a
    // content kept as the file had it, as the comparison with it expects).
    if (m_sOut.size() == content && m_nInKeptContent == 0) {
      m_sOut.back() = '/';
      m_sOut += '>';
      return;
    }
    m_sOut += "</";
    m_sOut += name;
    m_sOut += '>';
  }
  // n's start tag, after what is kept before it; gives the element's name.
  const std::string& StartTag(const tcNode* n) {
    const std::string& name = ElementName(n);
    PutKeptMarkup(n, Kept().markupBefore);
    m_sOut += '<';
    m_sOut += name;
    PutAttributes(n, {});
    m_sOut += '>';
    return name;
  }
  // The children of n, each after its run of layout.
  void Content(const tcNode* n) {
    if (!m_pLayout) {
      for (const tcNode* c : n->GetChildren()) Node(c);
      return;
    }
    const tcElement* prev = nullptr;
    const uint32_t depth = tcXMLLayout::DepthOf(n);
    for (const tcNode* c : n->GetChildren()) {
      if (c->IsElementNode() && !IsTermLine(c)) {
        PutRun(c, Kept().markupBefore, n->GetElement(), prev, c->GetElement(), depth);
        prev = c->GetElement();
      }
      Node(c);
    }
  }
  // The children of n as written, the ids as they are (none renamed, none
  // taken), with nothing of the writer's changed.
  std::wstring ContentAsHeld(const tcNode* n) {
    return AsHeld([&] { Content(n); });
  }
  // What write writes so, the writer as it was after.
  template <class Write>
  std::wstring AsHeld(Write write) {
    std::string out;
    std::swap(out, m_sOut);
    const tsInterchangeXMLForm xml = m_XML;
    const tsKeptMarkupDropped dropped = m_MarkupDropped;
    const size_t leftOut = m_nLeftOut;
    const bool rename = m_bRenameIDs;
    m_bRenameIDs = false;
    write();
    m_bRenameIDs = rename;
    std::swap(out, m_sOut);
    m_XML = xml;
    m_MarkupDropped = dropped;
    m_nLeftOut = leftOut;
    return tFromUTF8(out);
  }

  // A field's content (its text and inline elements) that held comments or
  // instructions goes back with them while it is the content the file had
  // (an element's id the writer gives another, as one written before has
  // it, in its place); a changed one is written as it is now, and the save
  // says what was left out. Writes the content either way.
  void ContentOf(const tcNode* n) {
    const tcAttribute* a = n->GetElement()->FindAttributeByName(Kept().textAsWritten);
    if (!a || !n->HasAttribute(a)) {
      Content(n);
      return;
    }
    const std::wstring kept = tPercentMarkupToText(n->GetAttributeDisplayAsString(a, L","));
    // Written as the writer writes it now (what it leaves out counted, the
    // ids it gives taken), then compared with the kept content.
    const size_t at = m_sOut.size();
    const size_t renamed = m_nRenamed, noted = m_MarkupDropped.count;
    // Compared with the content as the file had it, which the writer's long
    // form of an empty element matches.
    ++m_nInKeptContent;
    Content(n);
    --m_nInKeptContent;
    const std::string_view written(m_sOut.data() + at, m_sOut.size() - at);
    // The content as written is most often the content as the writer
    // writes it with comments and instructions between (as the import
    // keeps it, no id given another): then it goes back as it stands,
    // straight into the file. Else it goes back while its text and tags
    // are the termbase's (ids as they are), with the tags written now.
    const bool between = m_nRenamed == renamed && tsInterchangeXMLForm::IsWithMarkupBetween(kept, written);
    const std::wstring now = between ? std::wstring() : tFromUTF8(std::string(written));
    if ((between || m_XML.TextOf(kept, true) == m_XML.TextOf(m_nRenamed == renamed ? now : ContentAsHeld(n), true)) &&
        StillWellFormedContent(kept)) {
      if (between) {
        m_sOut.resize(at);
        if (!tAppendScalarsAsUTF8(m_sOut, kept.data(), kept.size())) Put(kept);
        return;
      }
      std::wstring withTags;
      if (tsInterchangeXMLForm::WithTagsOf(kept, now, withTags)) {
        m_sOut.resize(at);
        Put(withTags);
      } else if (tHoldsCommentOrInstruction(kept)) {
        m_MarkupDropped.Note(tInterchangePlainText(*n, false));
      }
      return;
    }
    // Changed since: the comments and instructions where its text is as it
    // was go back there (while the kept content is well-formed, as above).
    // Noted before what the content itself noted when some had to be left out.
    if (tHoldsCommentOrInstruction(kept)) {
      std::wstring carried;
      const size_t left = StillWellFormedContent(kept)
                              ? tsInterchangeXMLForm::CarryUnchangedMarkup(kept, tFromUTF8(m_sOut.substr(at)), carried)
                              : 1;
      if (!carried.empty()) {
        m_sOut.resize(at);
        Put(carried);
      }
      if (left) {
        if (noted == 0 && m_MarkupDropped.count > 0) m_MarkupDropped.first = tInterchangePlainText(*n, false);
        m_MarkupDropped.Note(tInterchangePlainText(*n, false));
      }
    }
  }
  const tsKeptMarkupDropped& MarkupDropped() const { return m_MarkupDropped; }

  // The id a concept came with (empty for none).
  static std::wstring ConceptID(const tcEntry* e) {
    const tcAttribute* idAttr = e->GetElement() ? e->GetElement()->FindAttributeByName(L"id") : nullptr;
    return idAttr ? e->GetAttributeDisplayAsString(idAttr) : std::wstring();
  }
  // The ids the elements of the concepts have: a concept without one gets
  // an id none of them has, and so does an element whose id one written
  // before has (a concept or term the user duplicated, copied with its
  // ids).
  void KeepIDs(const std::vector<const tcEntry*>& concepts) {
    for (const tcEntry* e : concepts) KeepIDsBelow(e);
    // The concepts the termbase's cross-references point at: each is
    // written with an id for their refs' targets.
    std::set<uint32_t> written;
    for (const tcEntry* e : concepts) written.insert(e->GetID());
    m_Referred.clear();
    for (const tcEntry* e : concepts)
      for (const tcNode* c : e->GetChildren())
        if (c->IsClass(NODE_REFERENCES))
          for (const tcRef& r : static_cast<const tcReferences*>(c)->GetRefs())
            if (written.count(r.idEntry)) m_Referred.insert(r.idEntry);
    m_ConceptIDs.clear();
    for (const tcEntry* e : concepts) m_ConceptIDs.push_back(e->GetID());
    std::sort(m_ConceptIDs.begin(), m_ConceptIDs.end());
    if (m_nIDsReadBelow == 0) m_ConceptIDsRead.clear();
    for (size_t i = 0; i < m_ConceptIDs.size() && !m_ConceptIDsRead.empty() && m_ConceptIDs[i] < m_nIDsReadBelow; ++i)
      if (!std::binary_search(m_ConceptIDsRead.begin(), m_ConceptIDsRead.end(), m_ConceptIDs[i]))
        m_ConceptIDsRead.clear();
  }
  void KeepIDsBelow(const tcNode* n) {
    if (const tcElement* e = n->GetElement())
      for (const wchar_t* name : {L"id", kTBXLangSetIDAttribute})
        if (const tcAttribute* a = e->FindAttributeByName(name))
          if (n->HasAttribute(a)) m_UsedIDs.insert(n->GetAttributeDisplayAsString(a));
    for (const tcNode* c : n->GetChildren()) KeepIDsBelow(c);
  }
  // The id as written: as it is the first time, then with "-2", "-3" ...
  // until it is one no element has. The number goes on from the last one
  // given for the id (those before it are taken for good), so a file whose
  // fields all number their codes from 1 is written in linear time.
  std::wstring UniqueID(const std::wstring& id) {
    if (id.empty() || m_WrittenIDs.insert(id).second) return id;
    ++m_nRenamed;
    int& n = m_NextSuffix.try_emplace(id, 2).first->second;
    for (;; ++n) {
      std::wstring other = id + L"-" + std::to_wstring(n);
      if (!m_UsedIDs.count(other) && m_WrittenIDs.insert(other).second) return other;
    }
  }

  // Whether n is one of the elements of a field's text (a code, a
  // highlight, a foreign phrase), by its local name.
  static bool IsInlineElement(const tcNode* n) {
    std::wstring name = n->GetElementName();
    if (const size_t colon = name.find(L':'); colon != name.npos) name.erase(0, colon + 1);
    return name == L"bpt" || name == L"ept" || name == L"ph" || name == L"hi" || name == L"foreign";
  }
  // The id of an element of a field's text as written. Codes are numbered
  // within their field or concept, so two concepts of a file often both
  // hold a code "1": an element the file gave keeps its id as the file has
  // it. One added since the read (a field copied, a concept duplicated)
  // gets an id no element written has, as the concepts' elements do.
  std::wstring CodeID(const tcNode* n, const std::wstring& id) {
    if (AddedSince(n)) return UniqueID(id);
    m_WrittenIDs.insert(id);
    return id;
  }

  void Entry(const tcEntry* e) {
    // A concept made here (New entry: term lines only, none of them in a
    // group of the file) is laid out as the concept written before it:
    // its language sets and term groups take that one's runs.
    if (m_bBeside) m_Beside = MadeHere(e) ? m_LastBeside : tsBeside{};
    std::wstring id = UniqueID(ConceptID(e));
    // A concept the file gave no id is written without one: the older
    // form's termEntry needs none, and another tool's file without ids
    // stays as it was. The current form's conceptEntry must have one; a
    // concept made here (in a termbase made here, or added since the file
    // was read) gets one in either form.
    if (id.empty() && (m_Form.iso || m_bDataCategories || AddedSince(e) || m_Referred.count(e->GetID()))) {
      // "c" and the node's ID, unless a concept has that id already (a
      // file's ids often have that form).
      const std::wstring base = L"c" + std::to_wstring(e->GetID());
      id = base;
      for (int n = 2; m_UsedIDs.count(id) || m_WrittenIDs.count(id); ++n) id = base + L"-" + std::to_wstring(n);
      m_UsedIDs.insert(id);
      m_WrittenIDs.insert(id);
    }
    m_WrittenConceptIDs[e->GetID()] = id;
    // All the file had before the concept where it kept that (its
    // comments and instructions with the white space around them, or its
    // own run); comments and instructions kept alone (the run of the place
    // before them, a line end after them).
    const std::wstring before = KeptMarkup(e, Kept().markupBefore);
    if (const wchar_t* whole = tTBXMarkupBetweenConcepts(before)) {
      Put(whole);
    } else if (!before.empty()) {
      Put(before);
      m_sOut += '\n';
    }
    // The concept's other attributes follow its id, or stand around it in
    // the file's order where the file gave it (a DOM that writes namespace
    // declarations first); the program's own (headword, time stamps,
    // homonym number) are no attributes of the file.
    const bool idInPlace = !m_bDataCategories && !id.empty() && !ConceptID(e).empty();
    if (m_bBeside) RunBefore(m_sOut, m_sOut.size(), m_sConceptRun);
    m_sOut += '<';
    m_sOut += OwnName(e, m_Names.entry);
    if (!id.empty() && !idInPlace) {
      m_sOut += " id=\"";
      PutText(id, true);
      m_sOut += '"';
    }
    if (m_bDataCategories) {
      PutNamespaceDeclarations(e);
      m_sOut += '>';
      DataCategoriesTo(m_sOut, e, {L"id"}, true);
      m_sOut += '\n';
    } else {
      if (idInPlace)
        AttributesTo(m_sOut, e, {}, true, &id);
      else
        PutAttributes(e, {L"id"}, true);
      m_sOut += m_pLayout ? ">" : ">\n";
    }
    // Concept fields (text directly under the entry is layout). Term lines
    // of one language are one language set, in the order the language
    // first occurs; a line that began a further set of its language in the
    // file begins a further set here too.
    struct tsGroup {
      std::wstring code;
      std::vector<const tcNode*> lines;
    };
    std::vector<tsGroup> groups;
    std::map<std::wstring, size_t> current;  // the group of a language taking lines now
    const tcElement* prev = nullptr;  // the element written last in the concept (its layout)
    for (int i = 0, count = e->GetNumChildren(); i < count; ++i) {
      const tcNode* c = e->GetChild(i);
      if (!c->GetElement()) {
        LeaveOutText(c);
        continue;
      }
      if (!IsTermLine(c)) {
        const bool relay = FieldRun(*e, i, Kept().markupBefore, e->GetElement(), prev, 0);
        prev = c->GetElement();
        if (c->IsClass(NODE_REFERENCES))
          CrossReferences(*static_cast<const tcReferences*>(c));
        else
          Node(c);
        if (relay) EndRelay();
        continue;
      }
      const tcAttribute* lang = c->GetElement()->FindAttributeByName(Kept().xmlLang);
      std::wstring code = lang ? c->GetAttributeDisplayAsString(lang) : std::wstring();
      if (code.empty()) code = c->GetElementName();
      const tcAttribute* start = c->GetElement()->FindAttributeByName(Kept().langSetStart);
      auto it = current.find(code);
      if (it == current.end() || (start && !c->GetAttributeDisplayAsString(start).empty())) {
        current[code] = groups.size();
        groups.push_back({code, {}});
        it = current.find(code);
      }
      groups[it->second].lines.push_back(c);
    }
    // A concept's term lines stand in the termbase's language order; the
    // language sets of a file go back in the file's order (their lines'
    // IDs were given as it was read), which a reader may take for source
    // and target.
    // A set holding no line read in this concept (lines added since the
    // file was read: a compare's merge, the tree's copy; or lines moved in
    // from other concepts by a drag or a script), and every set of a
    // concept made since, goes where it was put: after the set before it
    // among the concept's term lines, first where none is.
    if (!m_bDataCategories) {
      // IDs were given in the file's order: the lines read in a concept
      // have IDs above its own and below the next concept's read, one
      // deleted since too where the read's concepts are kept; a line moved
      // in from another concept keeps the ID it had there. A concept that
      // lost every line it read then holds sets of moved lines alone, each
      // where it stands. Where the read's concepts are not kept (a file
      // read by an earlier version) and no line of a concept read from the
      // file is so (IDs given again by another reader, the own XML
      // format's), its sets go by their lines' IDs, those added since where
      // they were put.
      const uint32_t conceptID = e->GetID();
      const uint32_t readBelow = m_nIDsReadBelow;
      const std::vector<uint32_t>& concepts = m_ConceptIDsRead.empty() ? m_ConceptIDs : m_ConceptIDsRead;
      uint32_t nextRead = readBelow;
      const auto next = std::upper_bound(concepts.begin(), concepts.end(), conceptID);
      if (next != concepts.end()) nextRead = std::min(nextRead, *next);
      auto readHere = [&](const tcNode* line) { return line->GetID() > conceptID && line->GetID() < nextRead; };
      const bool conceptRead = !AddedSince(e);
      bool byRange = readBelow != 0;
      if (byRange && conceptRead && m_ConceptIDsRead.empty()) {
        byRange = false;
        for (const tsGroup& g : groups) byRange = byRange || std::any_of(g.lines.begin(), g.lines.end(), readHere);
      }
      auto first = [&](const tsGroup& g) {
        uint32_t id = UINT32_MAX, any = UINT32_MAX;
        for (const tcNode* line : g.lines) {
          any = std::min(any, line->GetID());
          if (byRange ? conceptRead && readHere(line) : line->GetID() > conceptID) id = std::min(id, line->GetID());
        }
        return id == UINT32_MAX && !byRange ? any : id;
      };
      auto added = [&](const tsGroup& g) {
        return readBelow != 0 && (byRange ? first(g) == UINT32_MAX : first(g) >= readBelow);
      };
      auto byFirst = [&](const tsGroup& a, const tsGroup& b) { return first(a) < first(b); };
      if (std::none_of(groups.begin(), groups.end(), added)) {
        std::stable_sort(groups.begin(), groups.end(), byFirst);
      } else {
        std::vector<tsGroup> placed;
        for (const tsGroup& g : groups)
          if (!added(g)) placed.push_back(g);
        std::stable_sort(placed.begin(), placed.end(), byFirst);
        size_t front = 0;  // the added sets put before every set of the file so far
        for (size_t i = 0; i < groups.size(); ++i) {
          if (!added(groups[i])) continue;
          const tcNode* lineBefore = i > 0 && !groups[i - 1].lines.empty() ? groups[i - 1].lines.front() : nullptr;
          auto it = std::find_if(placed.begin(), placed.end(), [&](const tsGroup& p) {
            return lineBefore && !p.lines.empty() && p.lines.front() == lineBefore;
          });
          const size_t at = it != placed.end() ? (size_t)(it - placed.begin()) + 1 : front++;
          placed.insert(placed.begin() + (std::ptrdiff_t)at, groups[i]);
        }
        groups = std::move(placed);
      }
    }
    // A concept made since that holds more than term lines made here (a
    // field added to a concept of New entry's): its first set, where that
    // is one made here, is laid out like the sets of the concept written
    // before it, as in a concept of such lines alone, not on one line.
    if (m_bBeside && !m_Beside.set && m_LastBeside.set && AddedSince(e) && !groups.empty() &&
        SetMadeHere(groups.front().lines))
      m_Beside = m_LastBeside;
    const bool madeHere = m_bBeside && m_Beside.set && MadeHere(e);  // laid out as the one before
    for (const tsGroup& g : groups) LangSet(g.code, g.lines, e->GetElement(), prev);
    PutKeptMarkup(e, Kept().markupEnd);
    if (madeHere)
      m_sOut += m_Beside.conceptEnd;
    else
      PutRun(e, Kept().markupEnd, e->GetElement(), prev, nullptr, 0);
    if (m_bBeside) RunBefore(m_sOut, m_sOut.size(), m_Beside.conceptEnd);
    m_sOut += "</";
    m_sOut += OwnName(e, m_Names.entry);
    m_sOut += '>';
    if (m_bBeside && m_Beside.set && m_Beside.group) m_LastBeside = m_Beside;
  }
  // A concept's cross-references to other concepts of the termbase, as TBX
  // writes one: a ref of the type crossReference whose target is the
  // concept's id and whose text is its first term. The id is the one the
  // concept is written with, known once every concept is written
  // (PutCrossReferenceTargets). A reference to an entry no longer in the
  // termbase points nowhere and is not written.
  void CrossReferences(const tcReferences& refs) {
    const std::string name = tToUTF8(N(L"ref"));
    // Each after the run the first stands after.
    std::string run;
    RunBefore(m_sOut, m_sOut.size(), run);
    bool first = true;
    for (int i = 0; i < refs.GetNumRefEntries(); ++i) {
      const uint32_t to = refs.GetRefEntryID(i);
      const tcEntry* target = m_Referred.count(to) ? refs.GetRefEntry(i) : nullptr;
      if (!target) continue;
      if (!first) m_sOut += run;
      first = false;
      std::wstring term;
      for (int k = 0; term.empty() && k < target->GetNumChildren(); ++k)
        if (IsTermLine(target->GetChild(k))) term = target->GetChild(k)->GetAttributeSByName(Kept().term);
      if (term.empty()) term = target->GetLemmaSignL();
      m_sOut += '<';
      m_sOut += name;
      m_sOut += " type=\"crossReference\" target=\"";
      m_TargetsToPut.emplace_back(m_sOut.size(), to);
      m_sOut += "\">";
      PutText(term, false);
      m_sOut += "</";
      m_sOut += name;
      m_sOut += '>';
    }
  }
  // The ids of the concepts the refs written point at, in their places.
  void PutCrossReferenceTargets() {
    for (auto it = m_TargetsToPut.rbegin(); it != m_TargetsToPut.rend(); ++it) {
      std::string id;
      PutTextTo(id, m_WrittenConceptIDs[it->second], true);
      m_sOut.insert(it->first, id);
    }
    m_TargetsToPut.clear();
  }
  // The run before a concept made here is the one the concept written
  // before it stood after (a blank line that set the file's first two
  // concepts apart is none of its own); false where none was written.
  bool PutRunOfConceptBefore(const tcEntry* e) {
    if (!m_bBeside || m_sConceptRun.empty() || !MadeHere(e)) return false;
    m_sOut += m_sConceptRun;
    return true;
  }
  // Whether the node was made after the file was read (false where that
  // is not known: every node counts as the file's).
  bool AddedSince(const tcNode* n) const { return m_nIDsReadBelow != 0 && n->GetID() >= m_nIDsReadBelow; }
  // Whether the term lines of a language set are all lines the file had no
  // group for, and one holds a term.
  static bool TermsWithoutGroups(const std::vector<const tcNode*>& lines) {
    bool term = false;
    for (const tcNode* line : lines) {
      if (TermGroupOf(line)) return false;
      const tcAttribute* a = line->GetElement()->FindAttributeByName(Kept().term);
      term = term || (a && line->HasAttribute(a));
    }
    return term;
  }
  // The same, with nothing kept before or after them: a set the user made
  // here.
  static bool SetMadeHere(const std::vector<const tcNode*>& lines) {
    for (const tcNode* line : lines)
      if (KeepsMarkup(line, Kept().markupBefore) || KeepsMarkup(line, Kept().markupEnd)) return false;
    return TermsWithoutGroups(lines);
  }
  // Whether the concept e holds only term lines the file had no group for,
  // with nothing kept of the file before or in them.
  bool MadeHere(const tcEntry* e) const {
    if (!AddedSince(e) || e->GetNumChildren() == 0) return false;
    for (const tcNode* c : e->GetChildren()) {
      if (!c->GetElement()) continue;
      if (!IsTermLine(c) || TermGroupOf(c) || KeepsMarkup(c, Kept().markupBefore) || KeepsMarkup(c, Kept().markupEnd))
        return false;
    }
    return true;
  }

  // The run before the field at index in parent (a concept, depth 0, or
  // a term line standing as its language set, depth 1), after prev there:
  // its own, else, where the field keeps none (added since), the run of
  // the field before it in parent that keeps one, else of the first
  // element written after the fields (a language set in a concept, a term
  // group in a set) that keeps one, else its place's. So a field added to
  // a concept laid out otherwise than the file's first is laid out like
  // its siblings. A field copied from another place whose run begins a
  // line at another depth than that one is written at that depth, inside
  // too (a relay, which the caller ends after the field: true).
  bool FieldRun(const tcNode& parent, int index, const std::wstring& kept, const tcElement* in, const tcElement* prev,
                uint32_t depth) {
    const tcNode* c = parent.GetChild(index);
    if (!m_pLayout) return false;
    std::wstring like;
    const int before = tTBXFieldBefore(parent, index);
    // Only a field added since (or copied in) is laid out like another:
    // one of the file stands as its place or its own run has it.
    const bool since = AddedSince(c);
    const bool beside = since && (before >= 0 ? tTBXKeptRun(*parent.GetChild(before), kept, like)
                                              : FirstAfterFieldsRun(parent, kept, like));
    const bool keeps = KeepsMarkup(c, kept);
    bool relay = false;
    if (m_bBeside && since) {
      std::string own, sibling;
      const tcXMLLayout::tsPlace place{in, prev, c->GetElement(), depth};
      PutTo(own, keeps ? KeptMarkup(c, kept) : m_pLayout->RunAt(place));
      PutTo(sibling, beside ? like : m_pLayout->RunAt(place));
      relay = BeginRelay(own, sibling, {}, OwnRunBefore(FirstElementIn(c), c->GetElement(), tcXMLLayout::DepthOf(c)));
    }
    if (!keeps && beside && relay)
      Put(like);
    else if (!keeps && beside)
      PutRunTo(m_sOut, like);
    else if (!keeps)
      PutRun(c, kept, in, prev, c->GetElement(), depth);
    return relay;
  }
  // The run the first element written after parent's fields keeps before
  // it: its first language set's (kept on a line), or its first term
  // group's; false where that keeps none.
  static bool FirstAfterFieldsRun(const tcNode& parent, const std::wstring& kept, std::wstring& run) {
    for (const tcNode* c : parent.GetChildren())
      if (IsTermLine(c) || IsTermGroup(c)) return tTBXKeptRun(*c, kept, run);
    return false;
  }

  // Whether the concept e keeps the run of white space before it (one that
  // differs from the run between the first two concepts), not comments.
  static bool KeepsOwnRun(const tcEntry* e) {
    const tcAttribute* a = e->GetElement() ? e->GetElement()->FindAttributeByName(Kept().markupBefore) : nullptr;
    return a && e->HasAttribute(a) && tTBXMarkupBetweenConcepts(e->GetAttributeDisplayAsString(a));
  }

  // A language set: the term lines of one language (in concept, after the
  // element prev there, which it becomes).
  void LangSet(const std::wstring& code, const std::vector<const tcNode*>& group, const tcElement* concept,
               const tcElement*& prev) {
    std::wstring id, others, spelling;
    std::string order;  // the file's order of the set's attributes
    const tcNode* prefixed = nullptr;  // the line that keeps the set's prefix of its own
    // A set holding lines of the file takes its fields from those: a line
    // copied in from another concept's set of the language brings none of
    // that set's. A set of lines added since alone (a term pasted where
    // its language had none) takes them from the first line holding them.
    // The spelling is its first line's where that line is of the file,
    // none there being the language's code: a line dragged in from a set
    // spelled "en-GB" does not respell the set "EN-gb" it joins.
    const bool ofTheFile = std::any_of(group.begin(), group.end(), [this](const tcNode* l) { return !AddedSince(l); });
    const bool spelledFirst = !group.empty() && !AddedSince(group.front());
    for (const tcNode* line : group) {
      if (ofTheFile && AddedSince(line)) continue;
      if (order.empty()) order = KeptOrder(line, Kept().langSetOrder);
      if (!prefixed && &OwnName(line, m_Names.langSet, Kept().langSetPrefix) != &m_Names.langSet) prefixed = line;
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(Kept().langSetID))
        if (id.empty()) id = line->GetAttributeDisplayAsString(a);
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(Kept().langSetSpelling))
        if (spelling.empty() && line->HasAttribute(a) && (!spelledFirst || line == group.front()))
          spelling = tPercentMarkupToText(line->GetAttributeDisplayAsString(a, L","));
      // Kept as the file wrote them: XML text already.
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(Kept().langSetAttributes))
        if (others.empty()) others = tPercentMarkupToText(line->GetAttributeDisplayAsString(a, L","));
    }
    id = UniqueID(id);
    const std::string& name = OwnName(prefixed, m_Names.langSet, Kept().langSetPrefix);
    // The comments and instructions before the set and at its end, kept on
    // its lines. A line after the first that keeps only a run came from a
    // set of its own (a synonym copied in from another concept): that
    // set's run is none of this one's.
    std::wstring before, end;
    bool keepsBefore = false, keepsEnd = false;
    for (const tcNode* line : group)
      for (const bool atEnd : {false, true}) {
        const std::wstring& name = atEnd ? Kept().markupEnd : Kept().markupBefore;
        std::wstring kept = KeptMarkup(line, name);
        if (line != group.front() && !tHoldsCommentOrInstruction(kept)) continue;
        (atEnd ? end : before) += kept;
        (atEnd ? keepsEnd : keepsBefore) |= KeepsMarkup(line, name);
      }
    // The set's element in the places of the layout: its language's.
    const tcElement* set = group.empty() ? nullptr : group.front()->GetElement();
    // A set of terms without a group of the file (a language the user
    // added to the concept: a set of the file without terms holds none) is
    // laid out like the set written before it in the concept, not as its
    // language stands in another concept.
    const bool added = m_bBeside && m_Beside.set && !keepsBefore && !keepsEnd && TermsWithoutGroups(group);
    // A set copied from another place (its groups from the file) whose
    // run begins a line at another depth than the set before it in the
    // concept is written at that set's depth.
    bool relay = false;
    if (m_bBeside && m_Beside.set && !added && !group.empty() && AddedSince(group.front())) {
      std::string own;
      if (keepsBefore)
        PutTo(own, before);
      else
        RunTo(own, nullptr, Kept().markupBefore, concept, prev, set, 0);
      std::string_view at;
      const std::string step = IndentOf(m_Beside.setBefore, at) && m_Beside.group
                                   ? StepBelow(at, m_Beside.groupBefore)
                                   : std::string();
      relay = BeginRelay(own, m_Beside.setBefore, step, OwnRunBefore(FirstElementIn(group.front()), set, 1));

    }
    const size_t runAt = m_sOut.size();
    if (added)
      m_sOut += m_Beside.setBefore;
    else if (!keepsBefore)
      PutRun(nullptr, Kept().markupBefore, concept, prev, set, 0);
    PutRunTo(m_sOut, before);
    const size_t start = m_sOut.size();
    const size_t setRun = m_bBeside ? RunFrom(m_sOut, start) : start;
    m_sOut += '<';
    m_sOut += name;
    const size_t attributesAt = m_sOut.size();
    m_sOut += " xml:lang=\"";
    // The language as the file spelt it, while it is still this language.
    PutText(!spelling.empty() && tStrToLower(spelling) == tStrToLower(code) ? spelling : code, true);
    m_sOut += '"';
    if (!id.empty()) {
      m_sOut += " id=\"";
      PutText(id, true);
      m_sOut += '"';
    }
    if (!others.empty()) {
      std::string tag(m_sOut, start);
      PutTo(tag, others);
      tag += "/>";
      if (StillWellFormedUTF8(tag))
        Put(others);
      else
        others.clear();
    }
    if (!order.empty()) {
      // In the file's order, while the set has the attributes it had.
      std::string written = id.empty() ? "l" : "li";
      written.append(static_cast<size_t>(std::count(order.begin(), order.end(), 'o')), 'o');
      Reorder(m_sOut, attributesAt, written, order);
    }
    m_sOut += '>';
    const size_t content = m_sOut.size();
    const tcElement* inSet = nullptr;  // the element written last in the set
    for (const tcNode* line : group)
      for (int i = 0, count = line->GetNumChildren(); i < count; ++i)
        if (const tcNode* c = line->GetChild(i); !c->GetElement()) {
          LeaveOutText(c);
        } else if (!IsTermGroup(c)) {
          bool relay = false;
          if (added && !KeepsMarkup(c, Kept().markupBefore))
            m_sOut += m_Beside.groupBefore;
          else
            relay = FieldRun(*line, i, Kept().markupBefore, set, inSet, 1);
          inSet = c->GetElement();
          Node(c);
          if (relay) EndRelay();
        }
    for (const tcNode* line : group) TermGroup(line, set, inSet);
    // Empty lines of a language (a concept's placeholders) are no language
    // set of the file.
    if (m_sOut.size() == content && id.empty() && others.empty() && end.empty()) {
      if (relay) EndRelay();
      m_sOut.resize(m_pLayout ? runAt : start);
      return;
    }
    if (added)
      m_sOut += m_Beside.setEnd;
    else if (!keepsEnd)
      PutRun(nullptr, Kept().markupEnd, set, inSet, nullptr, 1);
    PutRunTo(m_sOut, end);
    if (relay) EndRelay();
    if (m_bBeside) {
      m_Beside.setBefore.assign(m_sOut, setRun, start - setRun);
      RunBefore(m_sOut, m_sOut.size(), m_Beside.setEnd);
      m_Beside.set = true;
    }
    m_sOut += "</";
    m_sOut += name;
    m_sOut += m_pLayout ? ">" : ">\n";
    prev = set;
  }

  // The runs the language set and the term group written last in the
  // concept were written with: what a set or a group the user added since
  // (a term line without a group of the file) is laid out with.
  struct tsBeside {
    bool set = false, group = false;
    std::string setBefore, setEnd;                  // the set's
    std::string groupBefore, termBefore, groupEnd;  // a tig's, termSec's or ntig's
    std::string innerBefore, innerEnd;              // an ntig's termGrp
    std::string conceptEnd;                         // the concept's, before its end tag
  };
  // Where the white space out holds before at begins (its last line end,
  // where it holds one): the run before a tag, as written.
  static size_t RunFrom(const std::string& out, size_t at) {
    size_t from = at;
    while (from > 0 && (out[from - 1] == ' ' || out[from - 1] == '\t' || out[from - 1] == '\n' || out[from - 1] == '\r'))
      --from;
    for (size_t i = at; i > from; --i)
      if (out[i - 1] == '\n') return i - 1;
    return from;
  }
  static void RunBefore(const std::string& out, size_t at, std::string& run) {
    const size_t from = RunFrom(out, at);
    run.assign(out, from, at - from);
  }

  // Text directly in a concept or a term line (typed there in the tree)
  // has no place in TBX: counted for the save's warning.
  void LeaveOutText(const tcNode* n) {
    if (!n->IsClass(NODE_TEXTNODE) && !n->IsClass(NODE_CDATA) && !n->IsClass(NODE_ERROR)) return;
    std::wstring text = static_cast<const tcText*>(n)->GetTextW();
    tStrTrim(text);
    if (!text.empty()) ++m_nLeftOut;
  }
  size_t LeftOut() const { return m_nLeftOut; }

  static bool IsTermGroup(const tcNode* n) { return tIsTermGroup(n); }

  static const tcNode* TermGroupOf(const tcNode* line) {
    for (const tcNode* c : line->GetChildren())
      if (IsTermGroup(c)) return c;
    return nullptr;
  }

  // A term and its group, in the language set (standing as set in the
  // places of the layout) after the element prev there, which the group
  // becomes.
  void TermGroup(const tcNode* line, const tcElement* set, const tcElement*& prev) {
    const tsKeptNames& kept = Kept();
    const tcAttribute* termAttr = line->GetElement()->FindAttributeByName(kept.term);
    const std::wstring text = Text(line->GetAttributeDisplayAsString(termAttr), false);
    // A term read with markup in it is written as it was while its text is
    // the same.
    // A term changed since keeps its inline elements, comments and
    // instructions where its text is as it was: all of them while none
    // stood among the characters changed, else the comments and
    // instructions beside its text as it was, and the save says what went.
    std::wstring markup, carried;
    const std::wstring* content = &text;
    for (const std::wstring* name : {&kept.termMarkup, &kept.termAsWritten})
      if (const tcAttribute* m = line->GetElement()->FindAttributeByName(*name))
        if (line->HasAttribute(m)) {
          markup = tPercentMarkupToText(line->GetAttributeDisplayAsString(m, L","));
          const bool wellFormed = StillWellFormedContent(markup);
          if (m_XML.TextOf(markup) == text && wellFormed) {
            content = &markup;
            break;
          }
          if (wellFormed && m_XML.CarryMarkupAroundChange(markup, text, carried) &&
              StillWellFormedContent(carried)) {
            content = &carried;
            break;
          }
          carried.clear();
          const std::wstring now = tPercentMarkupToText(line->GetAttributeDisplayAsString(termAttr));
          if (tHoldsElementTag(markup)) m_MarkupDropped.NoteElements(now);
          if (tHoldsCommentOrInstruction(markup)) {
            const size_t left =
                wellFormed ? tsInterchangeXMLForm::CarryUnchangedMarkup(markup, text, carried) : 1;
            if (!carried.empty() && carried != text) content = &carried;
            if (left) m_MarkupDropped.Note(now);
          }
          break;
        }
    const tcNode* group = TermGroupOf(line);
    // A group copied from another place is written at the depth of the
    // group written before it in the concept, its term's run too.
    struct tsRelayScope {
      tcTBXWriter& writer;
      const bool on;
      ~tsRelayScope() {
        if (on) writer.EndRelay();
      }
    } relay{*this, group && RelayGroup(group, line, set, prev)};
    // The comments and instructions before the term in its group.
    const tcNode* holder = !group ? line : IsNamed(group, L"ntig") ? FirstChildNamed(group, L"termGrp") : group;
    // The term's element (and a termbase made here its fields) made ahead
    // of its group's start tag: the term's id is the first taken.
    std::string& term = m_sTerm;
    term.clear();
    // The term stands as its line's language in the places of the layout,
    // first in its group (a termGrp's in an ntig).
    if (group && m_pLayout) {
      const tcNode* in = IsNamed(group, L"ntig") ? holder : group;
      if (in) RunTo(term, holder, kept.markupBeforeTerm, in->GetElement(), nullptr, line->GetElement(), tcXMLLayout::DepthOf(in));
    }
    KeptMarkupTo(term, holder, kept.markupBeforeTerm);
    const size_t termRun = m_bBeside ? RunFrom(term, term.size()) : 0, termTag = term.size();
    const std::string& termName = OwnName(line, m_Names.term);
    term += '<';
    term += termName;
    const size_t attributesAt = term.size();
    std::string& fields = m_sFields;
    fields.clear();
    if (m_bDataCategories) {
      // A term's id stays the term's.
      if (const tcAttribute* id = line->GetElement()->FindAttributeByName(kept.id))
        if (line->HasAttribute(id)) {
          term += " id=\"";
          PutTextTo(term, UniqueID(line->GetAttributeDisplayAsString(id)), true);
          term += '"';
        }
      DataCategoriesTo(fields, line, {L"Term", L"id"}, false);
    }
    else
      AttributesTo(term, line, {kept.term, kept.xmlLang, kept.langSetID, kept.langSetAttributes, kept.termMarkup,
                                kept.termAsWritten, kept.termLang});
    if (const tcAttribute* lang = line->GetElement()->FindAttributeByName(kept.termLang))
      if (line->HasAttribute(lang)) {
        term += " xml:lang=\"";
        PutTextTo(term, line->GetAttributeDisplayAsString(lang, L","), true);
        term += '"';
        // Where the file wrote it, while the term has the attributes it had.
        const std::string order = KeptOrder(line, kept.termLangOrder);
        if (!order.empty()) {
          std::string written(static_cast<size_t>(std::count(order.begin(), order.end(), 'o')), 'o');
          Reorder(term, attributesAt, written + 'l', order);
        }
      }
    const bool attributes = term.size() != attributesAt;
    term += '>';
    PutTo(term, *content);
    term += "</";
    term += termName;
    term += '>';
    // A line of a language set that held fields and no term has no term to
    // write.
    if (!group && content->empty() && !attributes && fields.empty()) return;
    if (group && !IsNamed(group, L"ntig")) {
      // tig or termSec: the term, then the term's fields. A group merged in
      // from a file of the other form is written in this file's form: a
      // termSec as a tig, a tig as a termSec (the same content).
      const std::wstring& own = group->GetElement()->GetName();
      std::string other;
      const std::string* name = &m_Names.termSec;
      if (!m_Form.iso) {
        if (own == L"tig" || own == L"termSec") {
          name = &m_Names.tig;
        } else {
          PutTo(other, m_Form.Name(own));
          name = &other;
        }
      }
      name = &OwnName(group, *name);
      PutRun(group, kept.markupBefore, set, prev, group->GetElement(), 1);
      prev = group->GetElement();
      PutKeptMarkup(group, kept.markupBefore);
      if (m_bBeside) {
        RunBefore(m_sOut, m_sOut.size(), m_Beside.groupBefore);
        m_Beside.termBefore.assign(term, termRun, termTag - termRun);
      }
      m_sOut += '<';
      m_sOut += *name;
      PutAttributes(group, {});
      m_sOut += '>';
      m_sOut += term;
      const uint32_t depth = tcXMLLayout::DepthOf(group);
      const tcElement* endAfter = GroupContent(group, line, depth);
      PutRun(group, kept.markupEnd, group->GetElement(), endAfter, nullptr, depth);
      PutKeptMarkup(group, kept.markupEnd);
      if (m_bBeside) {
        RunBefore(m_sOut, m_sOut.size(), m_Beside.groupEnd);
        m_Beside.innerBefore.clear();
        m_Beside.innerEnd.clear();
        m_Beside.group = true;
      }
      PutEndTag(*name);
    } else if (group && m_Form.iso) {
      // An ntig merged in from a file of the older form: a termSec holds
      // the term, its termGrp's fields and then the others.
      const tcNode* grp = FirstChildNamed(group, L"termGrp");
      m_sOut += '<';
      m_sOut += m_Names.termSec;
      const size_t at = m_sOut.size();
      PutAttributes(group, {});
      if (m_sOut.size() == at && grp) PutAttributes(grp, {});
      m_sOut += '>';
      m_sOut += term;
      if (grp)
        for (const tcNode* c : grp->GetChildren()) Node(c);
      for (const tcNode* c : group->GetChildren())
        if (c != grp) Node(c);
      PutEndTag(m_Names.termSec);
    } else if (group) {
      const tcNode* ntig = group;
      PutRun(ntig, kept.markupBefore, set, prev, ntig->GetElement(), 1);
      prev = ntig->GetElement();
      PutKeptMarkup(ntig, kept.markupBefore);
      if (m_bBeside) {
        RunBefore(m_sOut, m_sOut.size(), m_Beside.groupBefore);
        m_Beside.termBefore.assign(term, termRun, termTag - termRun);
        m_Beside.innerBefore.clear();
        m_Beside.innerEnd.clear();
      }
      const std::string& ntigName = OwnName(ntig, m_Names.ntig);
      PutStartTag(ntigName, ntig);
      const tcNode* grp = FirstChildNamed(ntig, L"termGrp");
      const uint32_t depth = tcXMLLayout::DepthOf(ntig);
      const tcElement* inNtig = nullptr;
      if (grp) {
        PutRun(grp, kept.markupBefore, ntig->GetElement(), nullptr, grp->GetElement(), depth);
        inNtig = grp->GetElement();
        PutKeptMarkup(grp, kept.markupBefore);
        if (m_bBeside) RunBefore(m_sOut, m_sOut.size(), m_Beside.innerBefore);
        const std::string& grpName = OwnName(grp, m_Names.termGrp);
        PutStartTag(grpName, grp);
        m_sOut += term;
        const tcElement* endAfter = GroupContent(grp, line, depth + 1);
        PutRun(grp, kept.markupEnd, grp->GetElement(), endAfter, nullptr, depth + 1);
        PutKeptMarkup(grp, kept.markupEnd);
        if (m_bBeside) RunBefore(m_sOut, m_sOut.size(), m_Beside.innerEnd);
        PutEndTag(grpName);
      } else {
        PutStartTag(m_Names.termGrp);
        m_sOut += term;
        PutEndTag(m_Names.termGrp);
      }
      inNtig = GroupContent(ntig, line, depth, true, grp, inNtig);
      PutRun(ntig, kept.markupEnd, ntig->GetElement(), inNtig, nullptr, depth);
      PutKeptMarkup(ntig, kept.markupEnd);
      if (m_bBeside) {
        RunBefore(m_sOut, m_sOut.size(), m_Beside.groupEnd);
        m_Beside.group = true;
      }
      PutEndTag(ntigName);
    } else {
      // A term line of a termbase made here (or whose group was deleted):
      // the term and its fields in a group of the file's form.
      // In a file laid out, the group is laid out like the one written
      // last in the concept (a synonym the user added to a language set, a
      // language set added).
      const std::string& outer = m_Form.iso ? m_Names.termSec : m_bNtigForm ? m_Names.ntig : m_Names.tig;
      const bool ntig = !m_Form.iso && m_bNtigForm;
      const bool beside = m_bBeside && m_Beside.group;
      if (beside) m_sOut += m_Beside.groupBefore;
      PutStartTag(outer);
      if (ntig) {
        if (beside) m_sOut += m_Beside.innerBefore;
        PutStartTag(m_Names.termGrp);
      }
      if (beside) m_sOut += m_Beside.termBefore;
      m_sOut += term;
      m_sOut += fields;
      if (ntig) {
        if (beside) m_sOut += m_Beside.innerEnd;
        PutEndTag(m_Names.termGrp);
      }
      if (beside) m_sOut += m_Beside.groupEnd;
      PutEndTag(outer);
    }
  }
  // Whether a relay begins for the term group of the file group (of the
  // term line line), in the
  // set (standing as set in the places of the layout) after prev: where
  // its run begins a line at another depth than the group written before
  // it in the concept.
  bool RelayGroup(const tcNode* group, const tcNode* line, const tcElement* set, const tcElement* prev) {
    if (!m_bBeside || !m_Beside.group || !AddedSince(group)) return false;
    const std::wstring& before = Kept().markupBefore;
    std::string own;
    if (KeepsMarkup(group, before))
      PutTo(own, KeptMarkup(group, before));
    else
      RunTo(own, nullptr, before, set, prev, group->GetElement(), 1);
    std::string_view at;
    const std::string& inner = m_Beside.innerBefore.empty() ? m_Beside.termBefore : m_Beside.innerBefore;
    // Its first element: an ntig's termGrp, else the term.
    const uint32_t depth = tcXMLLayout::DepthOf(group);
    std::string first;
    if (IsNamed(group, L"ntig"))
      first = OwnRunBefore(FirstChildNamed(group, L"termGrp"), group->GetElement(), depth);
    else if (KeepsMarkup(group, Kept().markupBeforeTerm))
      PutTo(first, KeptMarkup(group, Kept().markupBeforeTerm));
    else
      RunTo(first, nullptr, Kept().markupBeforeTerm, group->GetElement(), nullptr, line->GetElement(), depth);
    return BeginRelay(own, m_Beside.groupBefore, IndentOf(m_Beside.groupBefore, at) ? StepBelow(at, inner) : "", first);
  }

  // The elements of a term group after its term (a tig, termSec or an
  // ntig's termGrp, depth below the concept), each after its run. An
  // element added since after one laid out otherwise is laid out like
  // that one, and the group's end is as the file had it, after its last
  // element of the file: that element's type is given (the term line's
  // where none).
  // In an ntig (ntig true), its termGrp is written before (written) and
  // the others follow it (first: the termGrp's type, null where it has
  // none).
  const tcElement* GroupContent(const tcNode* group, const tcNode* line, uint32_t depth, bool ntig = false,
                                const tcNode* written = nullptr, const tcElement* first = nullptr) {
    const std::wstring& before = Kept().markupBefore;
    const tcElement* in = ntig ? first : line->GetElement();
    const tcElement* endAfter = in;
    size_t lastTag = std::string::npos;  // where the element this wrote last begins in m_sOut
    for (int i = 0, count = group->GetNumChildren(); i < count; ++i) {
      const tcNode* c = group->GetChild(i);
      if (c == written) continue;
      if (c->IsElementNode()) {
        std::wstring like;
        const bool own = !m_pLayout || KeepsMarkup(c, before);
        bool added = !own && tTBXRunLaidOutOtherwise(*m_pLayout, *group, line->GetElement(), i, depth, like);
        if (added) {
          PutRunTo(m_sOut, like);
        } else if (!own && lastTag != std::string::npos &&
                   !m_pLayout->Had({group->GetElement(), in, c->GetElement(), depth})) {
          // At a place the file never had (a field added after the
          // group's last): laid out as the element before it in this
          // group, not as that place stands in another group.
          std::string run;
          RunBefore(m_sOut, lastTag, run);
          m_sOut += run;
          added = true;
        } else {
          PutRun(c, before, group->GetElement(), in, c->GetElement(), depth);
        }
        in = c->GetElement();
        if (!added) endAfter = in;
        lastTag = m_sOut.size();
      }
      Node(c);
    }
    return endAfter;
  }
  // A start tag of the vocabulary's name, with n's attributes (when given).
  void PutStartTag(const std::string& name, const tcNode* n = nullptr) {
    m_sOut += '<';
    m_sOut += name;
    if (n) PutAttributes(n, {});
    m_sOut += '>';
  }
  void PutEndTag(const std::string& name) {
    m_sOut += "</";
    m_sOut += name;
    m_sOut += '>';
  }

 private:
  tsTBXForm m_Form;
  bool m_bNtigForm;
  tsInterchangeXMLForm m_XML;
  bool m_bDataCategories;
  std::set<std::wstring> m_UsedIDs;     // every id of the concepts' elements
  std::set<std::wstring> m_WrittenIDs;  // the ids written so far
  std::map<std::wstring, int> m_NextSuffix;  // an id written again: the number to try next
  size_t m_nLeftOut = 0;                // texts with no place in TBX
  tsKeptMarkupDropped m_MarkupDropped;  // kept comments that no longer fit their text
  const tcXMLLayout* m_pLayout = nullptr;  // the file's layout in its concepts, when kept
  uint32_t m_nIDsReadBelow = 0;
  std::vector<uint32_t> m_ConceptIDs;   // the concepts' IDs, in order
  std::vector<uint32_t> m_ConceptIDsRead;  // those the read gave (SetConceptIDsRead), while they hold
  bool m_bRenameIDs = true;             // false while writing a content as the termbase holds it
  size_t m_nRenamed = 0;                // ids written as another so far
  int m_nInKeptContent = 0;             // depth inside contents kept as written
  std::string m_sOut;
  std::wstring m_sText;  // a text escaped on its way into m_sOut
  std::string m_sTerm;   // a term's element on its way into m_sOut
  std::string m_sFields; // a term's fields of a termbase made here, the same
  tsBeside m_Beside;     // the concept's last set and group, as written
  tsBeside m_LastBeside; // those of the last concept written that had both
  std::string m_sConceptRun;  // the run the concept written last stood after
  tsRelay m_Relay;       // a copy from another place being written at its siblings' depth
  bool m_bBeside = false;  // kept where the file was laid out (white space in its concepts)
  // The names of the vocabulary as written (with the file's prefix).
  struct {
    std::string term, termSec, tig, ntig, termGrp, langSet, entry;
  } m_Names;
  std::unordered_map<const tcAttribute*, tsAttributeForm> m_AttributeForms;
  std::unordered_map<const tcElement*, std::string> m_ElementNames;
  // Each element's attribute of a prefix of its own (OwnName), by the attribute's name.
  std::map<std::pair<const tcElement*, const std::wstring*>, const tcAttribute*> m_OwnPrefix;
  std::map<std::pair<std::wstring, std::string>, std::string> m_PrefixedNames;  // stable for a tag's end
  std::unique_ptr<tcXMLWellFormedCheck> m_pCheck;  // made when first needed
  std::vector<const tcAttribute*> m_Stored;        // a node's attributes, in order
  std::vector<const tcAttribute*> m_EmptyWritten;  // given since, written in an empty one's place
  std::set<uint32_t> m_Referred;                   // the concepts cross-references point at
  std::unordered_map<uint32_t, std::wstring> m_WrittenConceptIDs;  // each concept's id as written
  std::vector<std::pair<size_t, uint32_t>> m_TargetsToPut;  // where a ref's target goes, and its concept
};

bool IsLegacyHeader(const tcEntry* e) { return e && e->GetLemmaSignL() == kHeaderLemma; }

// The form the file was read in: its root's name (and prefix), given in
// rootName ("martif" for a termbase made here).
tsTBXForm FormOf(const tcDocument& doc, std::wstring* rootName = nullptr) {
  tcProperties* props = doc.GetProperties();
  std::wstring root = props ? props->GetValue(kTBXPropertiesGroup, kTBXRootElementProperty, L"") : std::wstring();
  if (root.empty()) root = L"martif";
  tsTBXForm form;
  const size_t colon = root.find(L':');
  if (colon != std::wstring::npos) form.prefix = root.substr(0, colon + 1);
  form.iso = root.substr(colon == std::wstring::npos ? 0 : colon + 1) == L"tbx";
  if (rootName) *rootName = root;
  return form;
}

// The layout between the tags outside the concepts, as the file had it
// (kTBXLayoutProperty, kept): a line end at each place without it. The
// places: after the root's start tag, the header, the text's start tag and
// the body's; before the first concept (3), between two (4), after the
// last (5); after the body's end tag, the back matter and the text's end
// tag.
std::vector<std::wstring> LayoutGaps(const std::wstring& kept) {
  std::vector<std::wstring> gaps(9, L"\n");
  size_t i = 0;
  for (size_t from = 0; !kept.empty() && i < gaps.size(); ++i) {
    const size_t bar = kept.find(L'|', from);
    gaps[i] = kept.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
    if (bar == std::wstring::npos) break;
    from = bar + 1;
  }
  return gaps;
}

// Whether keeper, the concept after the deleted concept gone, may take the
// comments gone had before it: read whole, and checked out where a
// database keeps the document, as an edit of it would be. Refused (another
// user holds it, or the user may not edit concepts), the user is told that
// the comments go with the concept.
bool MayTakeMarkupOf(tcDocument& doc, const tcEntry& gone, tcEntry& keeper) {
  tcIO* io = tDocumentIO(&doc);
  bool invalidated = false;
  const bool read = !io || io->IsNodeLoaded(&keeper) || io->LoadEntry(&keeper, invalidated);
  if (read && tRequestModify(&keeper, 1, nullptr)) return true;
  const std::wstring holder = tEntryHeldBy(&doc, io, &keeper);
  tReporterOf(io).Message(teReportSeverity::Warning,
                          holder.empty() ? loc::TrFill("INTERCHANGE_TBX_COMMENTS_DELETED",
                                                       {tEntryNameForUser(&gone), tEntryNameForUser(&keeper)})
                                         : loc::TrFill("INTERCHANGE_TBX_COMMENTS_DELETED_HELD",
                                                       {tEntryNameForUser(&gone), tEntryNameForUser(&keeper), holder}));
  return false;
}

}  // namespace

void tKeepMarkupBeforeLeavingConcept(tcDocument& doc, const tcEntry& concept) {
  tcProperties* props = doc.GetProperties();
  const std::wstring& beforeName = Kept().markupBefore;
  const std::wstring kept = KeptMarkup(&concept, beforeName);
  const wchar_t* whole = tTBXMarkupBetweenConcepts(kept);
  if (!props || !whole || tcXMLLayout::IsRun(whole)) return;
  // What stood before the concept but the run right before its tag ("-"
  // first where no white space came before the first comment).
  std::wstring markup = whole;
  markup.erase(markup.find_last_not_of(L" \t\r\n") + 1);
  if (kept[0] == kXMLNoLayoutMark[0]) markup.insert(0, kXMLNoLayoutMark);
  const std::vector<std::wstring> gaps = LayoutGaps(props->GetValue(kTBXPropertiesGroup, kTBXLayoutProperty, L""));
  // The concept after it as the writer writes them.
  const tcEntry* next = nullptr;
  bool found = false;
  for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
    if (!e || IsLegacyHeader(e)) continue;
    if (found) {
      next = e;
      break;
    }
    found = e == &concept;
  }
  if (!found) return;
  if (next) {
    // Before the concept after it (as now stored: the check-out may read it
    // again), with what it keeps there, else with the run the file had
    // between the two.
    const tcAttribute* a = next->GetElement() ? next->GetElement()->FindAttributeByName(beforeName) : nullptr;
    if (!a) return;
    tcEntry* keeper = const_cast<tcEntry*>(next);
    if (!MayTakeMarkupOf(doc, concept, *keeper)) return;
    const std::wstring own = KeptMarkup(keeper, beforeName);
    const wchar_t* ownWhole = tTBXMarkupBetweenConcepts(own);
    if (!own.empty() && !ownWhole) return;  // comments kept alone, as a program before this kept them
    keeper->SetAttributeS(a, markup + (ownWhole ? std::wstring(ownWhole) : gaps[4]));
    // Changed, so that a save that writes the changed concepts alone (a
    // database document's) keeps them there; its dates stay, as the user
    // changed nothing of it.
    keeper->SetChanged(true, false);
    doc.SetDirty();
    return;
  }
  // At the body's end, before what stands there, else the run the file had
  // after the last concept.
  const std::wstring end = props->GetValue(kTBXPropertiesGroup, kTBXBodyEndProperty, L"");
  const wchar_t* endWhole = tTBXMarkupBetweenConcepts(end);
  if (!end.empty() && !endWhole) return;
  props->SetString(kTBXPropertiesGroup, kTBXBodyEndProperty,
                   markup + (endWhole ? std::wstring(endWhole) : gaps[5]));
  doc.m_bPropertiesChanged = true;
  doc.SetDirty();
}

std::string tGenerateTBX(const tcDocument& doc, int* entries, size_t* dropped, size_t* leftOut,
                         tsKeptMarkupDropped* markupDropped) {
  if (entries) *entries = 0;
  if (leftOut) *leftOut = 0;
  const tcDictionary* dict = doc.GetDictionary();
  if (!dict) return std::string();
  tcProperties* props = doc.GetProperties();
  auto prop = [&](const wchar_t* name) {
    return props ? props->GetValue(kTBXPropertiesGroup, name, L"") : std::wstring();
  };
  std::wstring rootName;
  const tsTBXForm form = FormOf(doc, &rootName);
  // A termbase read from a TBX file keeps its root's name; one made here
  // has none, and its fields are no attributes of the file.
  bool madeHere = prop(kTBXRootElementProperty).empty() && prop(kTBXRootProperty).empty();
  for (int s = 0; madeHere && s < doc.GetNumSections(); ++s)
    for (int i = 0; madeHere && i < doc.GetSection(s)->GetNumEntries(); ++i)
      madeHere = !IsLegacyHeader(doc.GetSection(s)->GetEntry(i));
  tcTBXWriter w(form, HoldsNtigsOnly(dict),
                tInterchangeXMLForm(doc, kTBXPropertiesGroup), madeHere);
  // The layout inside the concepts as the file had it, where it was kept.
  tcXMLLayout layout;
  if (!madeHere && layout.Read(doc, kTBXPropertiesGroup)) w.SetLayout(&layout);
  if (!madeHere) {
    w.SetIDsReadBelow((uint32_t)std::wcstoul(prop(kTBXIDsReadBelowProperty).c_str(), nullptr, 10));
    w.SetConceptIDsRead(tTBXConceptIDsRead(prop(kTBXConceptIDsReadProperty)));
  }
  std::wstring root = prop(kTBXRootProperty);
  if (root.empty()) {
    const tcLanguage* first = doc.GetSection(0);
    std::wstring lang = first ? first->GetAttributeSByName(L"xml:lang") : std::wstring();
    if (lang.empty()) lang = L"en";
    root = L" type=\"TBX\" xml:lang=\"" + w.Text(lang, true) + L"\"";
  }
  w.Put(w.XML().Declaration());
  w.Put(prop(kTBXPrologProperty));
  std::vector<std::wstring> gaps = LayoutGaps(prop(kTBXLayoutProperty));
  // A place that held comments or instructions: all that stood there.
  for (size_t i = 0; props && i < gaps.size(); ++i) {
    const std::wstring markup = prop((kTBXRootMarkupProperty + std::to_wstring(i)).c_str());
    if (const wchar_t* whole = tTBXMarkupBetweenConcepts(markup)) gaps[i] = whole;
  }
  // The root's start tag as the file laid it out, while it holds the same
  // attributes.
  const size_t rootAt = w.Out().size();
  const std::wstring rootTag = L"<" + rootName + root + L">", keptTag = prop(kInterchangeRootTagProperty);
  w.Put((keptTag.empty() ? rootTag : tStartTagAsWritten(rootTag, keptTag)) + gaps[0]);
  const std::wstring header = prop(kTBXHeaderProperty);
  // One pass sorts the entries into concepts and the header entries of
  // earlier versions.
  // The concepts in the order they had in the file, new ones after: a
  // section lists them by term, but their IDs were given in the order the
  // file was read and every entry made later gets a higher one.
  std::vector<const tcEntry*> concepts, legacyHeader;
  for (const tcEntry* e : tEntriesInTheOrderMade(doc))
    if (e) (IsLegacyHeader(e) ? legacyHeader : concepts).push_back(e);
  w.KeepIDs(concepts);
  const std::wstring headerName = w.N(form.iso ? L"tbxHeader" : L"martifHeader");
  if (!header.empty()) {
    w.Put(header);
  } else if (!legacyHeader.empty()) {
    w.Put(L"<" + headerName + L">");
    for (const tcEntry* e : legacyHeader)
      for (const tcNode* c : e->GetChildren()) w.Node(c);
    w.Put(L"</" + headerName + L">");
  } else {
    w.Put(L"<" + headerName + L"><" + w.N(L"fileDesc") + L"><" + w.N(L"sourceDesc") + L"><" + w.N(L"p") +
          L">Nomyra</" + w.N(L"p") + L"></" + w.N(L"sourceDesc") + L"></" + w.N(L"fileDesc") + L"></" + headerName +
          L">");
  }
  w.Put(gaps[1] + L"<" + w.N(L"text") + prop(kTBXTextAttributesProperty) + L">" + gaps[2] + L"<" + w.N(L"body") +
        prop(kTBXBodyAttributesProperty) + L">");
  // Each concept after the run of its place, where it keeps none of its
  // own; the body's end after the last, or its comments and instructions
  // with all around them.
  const std::wstring bodyEnd = prop(kTBXBodyEndProperty);
  const wchar_t* bodyEndWhole = tTBXMarkupBetweenConcepts(bodyEnd);
  for (size_t i = 0; i < concepts.size(); ++i) {
    if (!w.KeepsOwnRun(concepts[i]) && (i == 0 || !w.PutRunOfConceptBefore(concepts[i]))) w.Put(gaps[i == 0 ? 3 : 4]);
    w.Entry(concepts[i]);
  }
  w.PutCrossReferenceTargets();
  if (bodyEndWhole)
    w.Put(bodyEndWhole);
  else
    w.Put(gaps[concepts.empty() ? 3 : 5] + bodyEnd + (bodyEnd.empty() ? L"" : L"\n"));
  w.Put(L"</" + w.N(L"body") + L">" + gaps[6]);
  const std::wstring back = prop(kTBXBackProperty);
  if (!back.empty()) w.Put(back + gaps[7]);
  w.Put(L"</" + w.N(L"text") + L">" + gaps[8] + L"</" + rootName + L">");
  // Empty elements ended as the file ended them (with an end tag, or
  // " />"), values in its quotes, the characters it wrote as references
  // and a greater-than sign it wrote as it is so written, and each text
  // and tag it spelt otherwise than most of it as it did; a file of none
  // of these forms is not gone through again.
  const bool blank = prop(kInterchangeEmptyTagProperty) == L" />";
  const std::wstring references = prop(kInterchangeReferencesProperty);
  const std::wstring endTagged = prop(kInterchangeEmptyEndTagProperty);
  const bool single = prop(kInterchangeQuoteProperty) == L"'";
  const bool greaterThan = prop(kInterchangeGreaterThanProperty) == L">";
  const std::wstring entities = prop(kInterchangeKeptEntitiesProperty);
  const std::wstring spellings = prop(kInterchangeSpellingsProperty);
  if (blank || !references.empty() || !endTagged.empty() || single || greaterThan || !entities.empty() ||
      !spellings.empty()) {
    std::string& out = w.Out();
    const size_t from = tFromUTF8(out.substr(0, rootAt)).size();
    std::wstring wide = tFromUTF8(out);
    if (!endTagged.empty()) tWriteEmptyElementsWithEndTag(wide, from, endTagged);
    if (blank) tWriteEmptyTagsWithBlank(wide, from);
    // Past the root's start tag, written as the file had it.
    if (single) tWriteValuesInSingleQuotes(wide, tEndOfTag(wide, from));
    if (!entities.empty()) tWriteEntityReferences(wide, from, prop(kTBXPrologProperty), entities);
    if (!references.empty()) tWriteCharactersAsReferences(wide, from, references);
    if (greaterThan) tWriteGreaterThanAsIs(wide, from);
    // Each text and tag the file spelt otherwise than most of it, as it did.
    if (!spellings.empty()) tWriteSpellingsAsWritten(wide, from, spellings);
    out = tToUTF8(wide);
  }
  w.Put(tInterchangeFileEnd(doc.GetProperties(), kTBXPropertiesGroup));
  if (entries) *entries = (int)concepts.size();
  if (dropped) *dropped = w.XML().count.dropped;
  if (leftOut) *leftOut = w.LeftOut();
  if (markupDropped) *markupDropped = w.MarkupDropped();
  return std::move(w.Out());
}

void tTBXFieldContentPiece(const tcDocument& doc, teTBXContentPiece piece, const tcNode* node, const std::wstring& text,
                           bool xml11, std::wstring& out) {
  tsInterchangeXMLForm xml;
  xml.xml11 = xml11;
  tcTBXWriter w(FormOf(doc), false, xml, false);
  out += w.AsHeld([&] {
    switch (piece) {
      case teTBXContentPiece::Node: w.Node(node); break;
      case teTBXContentPiece::StartTag: w.StartTag(node); break;
      case teTBXContentPiece::Text: w.PutText(text, false); break;
    }
  });
}

std::wstring tTBXLeftOutText(size_t texts) {
  if (texts == 0) return std::wstring();
  if (texts == 1) return loc::Tr("INTERCHANGE_TBX_TEXT_LEFT_OUT_ONE");
  return loc::TrFill("INTERCHANGE_TBX_TEXTS_LEFT_OUT_MANY", {std::to_wstring(texts)});
}

int OutputTBX(tcDocument* doc, const std::wstring& path, size_t* dropped, size_t* leftOut, std::wstring* why,
              std::wstring* formWarning, tsKeptMarkupDropped* markupDropped, std::wstring* linksNotice,
              tcProgress* progress, bool* cancelled) {
  if (!doc || !doc->GetDictionary()) return -1;
  int entries = 0;
  // In the form of the file the termbase was read from (a termbase made
  // here: UTF-8 with line feeds).
  const std::string xml =
      tEncodeXMLFile(tGenerateTBX(*doc, &entries, dropped, leftOut, markupDropped), tInterchangeFileForm(*doc, kTBXPropertiesGroup),
                     formWarning);
  // The bytes are made: a Cancel now still replaces nothing.
  if (progress && !progress->Pulse()) {
    if (cancelled) *cancelled = true;
    return -1;
  }
  std::wstring error;
  if (!tWriteFileAtomically(path, xml, error, -1, linksNotice)) {
    if (why) *why = error;
    return -1;
  }
  return entries;
}
