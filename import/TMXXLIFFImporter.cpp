#include "import/TMXXLIFFImporter.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <mutex>
#include <set>

#include <wx/filename.h>

#include "common/FileTargets.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "common/Reporters.h"
#include "import/ImportOpening.h"
#include "import/InterchangeSave.h"
#include "import/XMLFileForm.h"

XERCES_CPP_NAMESPACE_USE

const wchar_t* const kInterchangePrefixProperty = L"Prefix";
const wchar_t* const kInterchangePrologProperty = L"Prolog";
const wchar_t* const kInterchangeRootTagProperty = L"RootStartTag";
const wchar_t* const kInterchangeEmptyTagProperty = L"EmptyElementEnd";
const wchar_t* const kInterchangeEmptyEndTagProperty = L"EmptyWithEndTag";
const wchar_t* const kInterchangeQuoteProperty = L"AttributeQuote";
const wchar_t* const kInterchangeReferencesProperty = L"CharacterReferences";
const wchar_t* const kInterchangeSpellingsProperty = L"SpellingsAsWritten";
const wchar_t* const kInterchangeSpellingsCutProperty = L"SpellingsCut";
const wchar_t* const kInterchangeGreaterThanProperty = L"GreaterThan";
const wchar_t* const kInterchangeEntityReferencesProperty = L"EntityReferences";
const wchar_t* const kInterchangeKeptEntitiesProperty = L"EntityReferencesKept";
const wchar_t* const kXLIFFRootLayoutProperty = L"RootLayout";
// The white space between two units of a TMX file's body, as the file had
// it between its first two: the writer puts it between any two.
const wchar_t* const kTMXUnitLayoutProperty = L"UnitLayout";
const wchar_t* const kInterchangeIDsReadBelowProperty = L"IDsReadBelow";
const wchar_t* const kXLIFFElementNameAttribute = L"nomyra-element";
const wchar_t* const kXMLUnprefixedAttribute = L"nomyra-unprefixed";

namespace {

// The translation units of the formats: XLIFF 1.x, XLIFF 2.x, TMX (asked
// at every start tag: by the length first).
bool IsUnitName(const std::wstring& name) {
  switch (name.size()) {
    case 2: return name[0] == L't' && name[1] == L'u';
    case 4: return name.compare(0, 4, L"unit", 4) == 0;
    case 10: return name.compare(0, 10, L"trans-unit", 10) == 0;
    default: return false;
  }
}

// The elements whose white space alone is text, not layout: the segments,
// sources, targets and notes and their inline elements, and a prop.
bool IsTextElementName(const std::wstring& name) {
  static const wchar_t* const kTextElements[] = {L"seg", L"source", L"target", L"note", L"seg-source", L"mrk",
                                                 L"g", L"sub", L"pc", L"hi", L"bpt", L"ept", L"ph", L"it", L"ut"};
  for (const wchar_t* t : kTextElements)
    if (name == t) return true;
  return false;
}

// The format's elements that hold elements alone, never text: white space
// between their children is layout even where xml:space="preserve" holds
// (that keeps the white space of the texts inside them).
bool HoldsElementsOnlyName(const std::wstring& name) {
  static const wchar_t* const kContainers[] = {L"tu", L"tuv", L"body", L"header", L"file", L"group", L"trans-unit",
                                               L"bin-unit", L"alt-trans", L"unit", L"segment", L"ignorable", L"notes"};
  for (const wchar_t* c : kContainers)
    if (name == c) return true;
  return false;
}

// What the program keeps on a node for itself, no attribute of the format:
// an entry's stamps, homonym number and incomplete mark, and its headword
// (a new entry's, typed in the list); a section's name, options and quick
// links (set in the document's properties).
bool IsProgramAttribute(const tcNode& n, const tcAttribute* a) {
  if (tIsBookkeepingAttribute(a)) return true;
  const uint32_t id = a->GetID();
  if (n.IsKindOfClass(NODE_ENTRY)) return id == 1;
  if (n.IsClass(NODE_SECTION)) return id == 1 || id == 2 || id == 4;
  return false;
}

class tcTreeWriter {
 public:
  // prefix: "p:" for the format's elements of a file that prefixed them;
  // form: the file's XML version, which says what becomes of characters
  // XML 1.0 cannot hold.
  tcTreeWriter(std::wstring prefix, tsInterchangeXMLForm& form) : m_sPrefix(std::move(prefix)), m_Form(form) {}

  // Without the comments and instructions the file kept around and inside
  // the elements (what a reader of the content is shown: they stay hidden
  // attributes of the nodes).
  void LeaveOutKeptMarkup() { m_bKeptMarkup = false; }

  // Names of the format's elements take the prefix; qualified names of
  // other vocabularies are as they are.
  std::wstring Name(const std::wstring& name) const {
    return m_sPrefix.empty() || name.find(L':') != std::wstring::npos ? name : m_sPrefix + name;
  }

  // n's attributes in the order the file gave them.
  void Attributes(std::wstring& out, const tcNode& n, const tcAttribute* skip = nullptr) const {
    tStoredAttributes(n, m_Stored);
    m_EmptyWritten.clear();
    for (const tcAttribute* a : m_Stored) {
      if (a == skip || a->GetName() == kXMLUnprefixedAttribute || a->GetName() == kXMLElementPrefixAttribute ||
          IsKeptMarkup(a) || IsProgramAttribute(n, a))
        continue;
      if (a->GetName() == kXMLNoNamespaceAttribute) {
        out += L" xmlns=\"\"";
        continue;
      }
      std::wstring value;
      const std::wstring empty = tXMLEmptyAttributeName(n, a);
      if (!empty.empty()) {
        // The file's empty attribute in its place, with the value given
        // since, if any (not written again in the place it was set).
        const tcAttribute* given = n.GetElement()->FindAttributeByName(empty);
        if (given && n.HasAttribute(given)) {
          value = n.GetAttributeDisplayAsString(given);
          m_EmptyWritten.push_back(given);
        }
        out += L" " + empty + L"=\"";
        m_Form.Escape(out, tPercentMarkupToText(value), true);
        out += L"\"";
        continue;
      }
      if (a->GetName().compare(0, std::wcslen(kXMLEmptyAttributePrefix), kXMLEmptyAttributePrefix) == 0 ||
          !tIsValidXMLName(a->GetName()) ||
          std::find(m_EmptyWritten.begin(), m_EmptyWritten.end(), a) != m_EmptyWritten.end())
        continue;
      out += L" " + a->GetName() + L"=\"";
      value = n.GetAttributeDisplayAsString(a);
      if (n.IsKindOfClass(NODE_ENTRY) && a->GetName() == L"id") value = EntryID(value);
      m_Form.Escape(out, tPercentMarkupToText(value), true);
      out += L"\"";
    }
  }

  static bool IsKeptMarkup(const tcAttribute* a) {
    return a->GetName() == kXMLMarkupBeforeAttribute || a->GetName() == kXMLMarkupEndAttribute ||
           a->GetName() == kXMLTextAsWrittenAttribute;
  }
  // The comments and instructions kept before or at the end of n, or in
  // its content as written (held in the percent markup, as every value).
  static std::wstring KeptMarkup(const tcNode& n, const wchar_t* name) {
    std::wstring out;
    Kept(n, name, out);
    return out;
  }

  // The ids of the entries (an XLIFF 2 <file>'s, which no other file of
  // the document may have): one a file written before has (a duplicated
  // entry, copied with the original's) is written with "-2", "-3" ...
  // after it, as no entry has it.
  void KeepEntryIDs(const tcDocument& doc) {
    for (int s = 0; s < doc.GetNumSections(); ++s)
      for (const tcNode* e : doc.GetSection(s)->GetChildren())
        if (const tcAttribute* a = e->GetElement() ? e->GetElement()->FindAttributeByName(L"id") : nullptr)
          if (e->HasAttribute(a)) m_EntryIDs.insert(e->GetAttributeDisplayAsString(a));
  }
  std::wstring EntryID(const std::wstring& id) const {
    if (id.empty() || m_WrittenEntryIDs.insert(id).second) return id;
    for (int n = 2;; ++n) {
      std::wstring other = id + L"-" + std::to_wstring(n);
      if (!m_EntryIDs.count(other) && m_WrittenEntryIDs.insert(other).second) return other;
    }
  }

  // A text (model percent markup) as the file's text.
  void Text(std::wstring& out, const std::wstring& markup) const { m_Form.Escape(out, tPercentMarkupToText(markup), false); }

  // like: the element n is laid out like where it keeps no run of its own
  // (tcXMLLayout::SiblingBefore).
  // placed: like is an element of the file laid out as its places, whose
  // places' runs n's elements take where they keep none (an element added
  // since, laid out as a unit of the file).
  void Node(std::wstring& out, const tcNode& n, const tcNode* like = nullptr, bool placed = false) const {
    switch (n.GetClassType()) {
      case NODE_TEXTNODE:
      case NODE_ERROR:
        Text(out, static_cast<const tcText&>(n).GetTextW());
        return;
      case NODE_CDATA:
        m_Form.CDATA(out, static_cast<const tcText&>(n).GetTextW());
        return;
      case NODE_REFERENCES:
        // A link between entries (made in the program) has no element in
        // the format: counted for the save's warning.
        m_nReferences += static_cast<const tcReferences&>(n).GetRefs().size();
        return;
      default:
        break;
    }
    const std::wstring name = StartTag(out, n);
    // Inside xml:space="preserve" white space is text, not layout.
    const size_t scopes = m_Preserve.size();
    const tcAttribute* space = n.GetElement() ? n.GetElement()->FindAttributeByName(L"xml:space") : nullptr;
    if (space && n.HasAttribute(space)) m_Preserve.push_back(n.GetAttributeDisplayAsString(space) == L"preserve");
    const bool layout = HoldsLayout(n);
    std::wstring end;
    if (m_bKeptMarkup && !Kept(n, Names().end, end) && layout && !(like && KeptRun(*like, Names().end, end))) {
      const tcNode& at = like && placed ? *like : n;
      const tcNode* last = LastElementRead(at);
      end = m_pLayout->RunAt({at.GetElement(), last ? last->GetElement() : nullptr, nullptr, tcXMLLayout::DepthOf(&at)});
    }
    // An element left empty but for comments or instructions (<seg><!-- x
    // --></seg>) keeps them as written: its content is not nothing.
    if (n.GetNumChildren() == 0 && end.empty() &&
        (!m_bKeptMarkup || KeptMarkup(n, kXMLTextAsWrittenAttribute).empty())) {
      out += L"/>";
      m_Preserve.resize(scopes);
      return;
    }
    out += L">";
    if (!TextAsWritten(out, n)) {
      const size_t at = out.size();
      Content(out, n, layout, like, placed);
      CarryKeptMarkup(out, at, n);
    }
    out += end;
    out += L"</" + name + L">";
    m_Preserve.resize(scopes);
  }

  // Whether the white space alone between n's children is layout the
  // writer puts back: the file's layout is known, n stands in no
  // xml:space="preserve" and holds elements only (no text of its own), or
  // is a tool's or a module's element that holds text beside them (a
  // revision's item, "Die <pc>neue</pc> <pc>Datei</pc>"), whose white space
  // alone the import kept as layout, as it does in any element but a
  // segment's, a source's, a target's, a note's, their inline elements' and
  // a prop's.
  bool HoldsLayout(const tcNode& n) const {
    if (!m_pLayout || !m_bKeptMarkup || !n.GetElement()) return false;
    const bool preserved = !m_Preserve.empty() && m_Preserve.back();
    const std::wstring& name = n.GetElement()->GetName();
    if (preserved && !HoldsElementsOnlyName(name)) return false;
    for (const tcNode* c : n.GetChildren())
      if (c->IsClass(NODE_TEXTNODE) || c->IsClass(NODE_CDATA) || c->IsClass(NODE_ERROR))
        return !preserved && name != L"prop" && !IsTextElementName(name);
    return true;
  }
  // The layout of the file (tcXMLLayout): the runs by place.
  void SetLayout(const tcXMLLayout* layout) { m_pLayout = layout; }
  // The nodes read from the file have lower ids (0: not known).
  void SetIDsReadBelow(uint32_t id) { m_nIDsReadBelow = id; }
  // n's last element child of the file, after which its end tag stood
  // (elements added since after it leave the end as the file had it);
  // where all were added since, or it is not known, its last.
  const tcNode* LastElementRead(const tcNode& n) const {
    const tcNode* last = tcXMLLayout::LastElement(&n);
    if (m_nIDsReadBelow == 0 || !last || last->GetID() < m_nIDsReadBelow) return last;
    for (int i = n.GetNumChildren() - 1; i >= 0; --i) {
      const tcNode* c = n.GetChild(i);
      if (c->IsElementNode() && c->GetID() < m_nIDsReadBelow) return c;
    }
    return last;
  }

  // n's start tag, after what is kept before it, up to its ">" (not
  // written); gives the element's name.
  std::wstring StartTag(std::wstring& out, const tcNode& n) const {
    // An entry standing for another element of the XLIFF root has that
    // element's name.
    const tcElement* e = n.GetElement();
    const tcAttribute* other = n.IsKindOfClass(NODE_ENTRY) && e ? e->FindAttributeByName(kXLIFFElementNameAttribute)
                                                                 : nullptr;
    std::wstring name;
    if (other && n.HasAttribute(other)) name = n.GetAttributeDisplayAsString(other);
    if (!tIsValidXMLName(name)) {
      name = tMakeValidXMLName(n.GetElementName());
      const tcAttribute* unprefixed = e ? e->FindAttributeByName(kXMLUnprefixedAttribute) : nullptr;
      const tcAttribute* own = e ? e->FindAttributeByName(kXMLElementPrefixAttribute) : nullptr;
      const std::wstring prefix = own && n.HasAttribute(own) ? n.GetAttributeDisplayAsString(own) : std::wstring();
      if (!prefix.empty() && name.find(L':') == std::wstring::npos && tIsValidXMLName(prefix + L":" + name))
        name = prefix + L":" + name;
      else if (!unprefixed || !n.HasAttribute(unprefixed))
        name = Name(name);
    }
    if (m_bKeptMarkup && !m_bBeforeWritten) out += KeptMarkup(n, kXMLMarkupBeforeAttribute);
    m_bBeforeWritten = false;
    out += L"<" + name;
    Attributes(out, n, other);
    return name;
  }

  // The content of n: its children, each after the run of layout before
  // it (layout: n holds it) that it keeps, else its place's; of a
  // document kept before the places were, the unit layout between two
  // units with nothing kept before the second.
  // An element that keeps no run of its own is laid out like its sibling
  // before it where that keeps another run than its place's, and inside
  // an element laid out like another (like), each element like its
  // counterpart there (tcXMLLayout::SiblingBefore).
  void Content(std::wstring& out, const tcNode& n, bool layout = false, const tcNode* like = nullptr,
               bool placed = false) const {
    bool unitBefore = false;
    const tcNode* prev = nullptr;
    const uint32_t depth = layout ? tcXMLLayout::DepthOf(&n) : 0;
    for (int i = 0, count = n.GetNumChildren(); i < count; ++i) {
      const tcNode* c = n.GetChild(i);
      const bool unit = !m_pLayout && m_bUnitLayout && c->GetElement() && IsUnitName(c->GetElement()->GetName());
      if (unit && unitBefore && (!m_bKeptMarkup || KeptMarkup(*c, kXMLMarkupBeforeAttribute).empty()))
        out += m_sUnitLayout;
      unitBefore = unit;
      const tcNode* cLike = nullptr;
      bool cPlaced = placed;
      if (layout && c->IsElementNode()) {
        if (!Kept(*c, Names().before, out)) {
          cLike = like ? tcXMLLayout::Counterpart(like, &n, c) : LaidOutOtherwise(n, i);
          if (!cLike && !like && (cLike = PlacedModel(n, i))) cPlaced = true;
          if (cLike && placed && like && !KeptRun(*cLike, Names().before, out)) {
            out += m_pLayout->RunAt(tcXMLLayout::PlaceOf(cLike->GetParent(), cLike->FindOurIndex()));
          } else if (!cLike || !KeptRun(*cLike, Names().before, out)) {
            const tcXMLLayout::tsPlace place{n.GetElement(), prev ? prev->GetElement() : nullptr, c->GetElement(), depth};
            const std::wstring& run = m_pLayout->RunAt(place);
            // An element added to one the file wrote on one line, at a
            // place the file did not have, goes on on that line, whatever
            // the layout says of the places elsewhere.
            if (run.empty() || like || m_pLayout->Had(place) || !OnOneLine(n, i, depth)) out += run;
          }
        }
        m_bBeforeWritten = true;
        prev = c;
      }
      Node(out, *c, cLike, cPlaced);
    }
  }
  // For an element added since (parent's child at index, keeping no run
  // of its own): the nearest element of its type before it, else after
  // it, read from the file and laid out as its places, which it is laid
  // out as (a unit added is written as a unit of the file, whatever runs
  // the places of its own elements were first met with); null: none among
  // the kModelsLookedAt of its type on each side (units added to a file of
  // thousands whose units keep runs of their own look at a few each).
  static constexpr int kModelsLookedAt = 32;
  const tcNode* PlacedModel(const tcNode& parent, int index) const {
    const tcNode* c = parent.GetChild(index);
    if (!m_pLayout || m_nIDsReadBelow == 0 || c->GetID() < m_nIDsReadBelow || HoldsKeptRuns(*c)) return nullptr;
    int looked = 0;
    const auto model = [&](int i) {
      const tcNode* s = parent.GetChild(i);
      if (s->GetElement() != c->GetElement()) return false;
      ++looked;
      return s->GetID() < m_nIDsReadBelow && !HoldsKeptRuns(*s);
    };
    for (int i = index - 1; i >= 0 && looked < kModelsLookedAt; --i)
      if (model(i)) return parent.GetChild(i);
    looked = 0;
    for (int i = index + 1; i < parent.GetNumChildren() && looked < kModelsLookedAt; ++i)
      if (model(i)) return parent.GetChild(i);
    return nullptr;
  }
  // Whether n keeps a run at its end or an element inside it one before
  // it or at its end.
  static bool HoldsKeptRuns(const tcNode& n) {
    std::wstring run;
    if (Kept(n, Names().end, run)) return true;
    for (const tcNode* c : n.GetChildren())
      if (c->IsElementNode() && (Kept(*c, Names().before, run) || HoldsKeptRuns(*c))) return true;
    return false;
  }
  // Whether the file wrote n on one line: each of its elements but the one
  // at index, of which there is one at least, and its end tag written
  // against the tag before them, with the run they keep or, keeping none,
  // with their place's.
  bool OnOneLine(const tcNode& n, int index, uint32_t depth) const {
    const auto against = [&](const tcNode& keeper, const std::wstring& name, const tcXMLLayout::tsPlace& place) {
      std::wstring run;
      if (KeptRun(keeper, name, run)) return run.empty();
      // A comment or instruction there, else its place's run.
      return !Kept(keeper, name, run) && m_pLayout->RunAt(place).empty();
    };
    bool other = false;
    const tcNode* prev = nullptr;
    for (int i = 0; i < n.GetNumChildren(); ++i) {
      const tcNode* c = n.GetChild(i);
      if (!c->IsElementNode()) continue;
      if (i != index) {
        if (!against(*c, Names().before, {n.GetElement(), prev ? prev->GetElement() : nullptr, c->GetElement(), depth}))
          return false;
        other = true;
      }
      prev = c;
    }
    return other && against(n, Names().end, {n.GetElement(), prev ? prev->GetElement() : nullptr, nullptr, depth});
  }
  // The sibling before child in parent that keeps a run of white space
  // alone other than its place's (null: none).
  const tcNode* LaidOutOtherwise(const tcNode& parent, int index) const {
    return m_pLayout ? LaidOutOtherwise(*m_pLayout, parent, index) : nullptr;
  }
  static const tcNode* LaidOutOtherwise(const tcXMLLayout& layout, const tcNode& parent, int index) {
    const int before = tcXMLLayout::SiblingBefore(&parent, index);
    std::wstring run;
    if (before < 0 || !KeptRun(*parent.GetChild(before), Names().before, run)) return nullptr;
    return run != layout.RunAt(tcXMLLayout::PlaceOf(&parent, before)) ? parent.GetChild(before) : nullptr;
  }
  // The run of white space alone n keeps in the attribute name, appended
  // to out (nothing for kXMLNoLayoutMark); false where n keeps none, or
  // comments or instructions.
  static bool KeptRun(const tcNode& n, const std::wstring& name, std::wstring& out) {
    std::wstring kept;
    if (!Kept(n, name, kept) || !tcXMLLayout::IsRun(kept)) return false;
    out += kept;
    return true;
  }
  // What n keeps in the attribute name, appended to out (nothing for
  // kXMLNoLayoutMark); false where n keeps nothing there.
  static bool Kept(const tcNode& n, const std::wstring& name, std::wstring& out) {
    const tcAttribute* a = n.GetElement() ? n.GetElement()->FindAttributeByName(name) : nullptr;
    if (!a || !n.HasAttribute(a)) return false;
    const std::wstring kept = tPercentMarkupToText(n.GetAttributeDisplayAsString(a));
    if (!tcXMLLayout::IsNoLayout(kept)) out += kept;
    return true;
  }
  // The names of the kept runs, made once (looked up at every element).
  struct tsRunNames {
    const std::wstring before{kXMLMarkupBeforeAttribute}, end{kXMLMarkupEndAttribute};
  };
  static const tsRunNames& Names() {
    static const tsRunNames names;
    return names;
  }
  // What goes between two units (kTMXUnitLayoutProperty).
  void SetUnitLayout(const std::wstring& layout) {
    m_sUnitLayout = layout;
    m_bUnitLayout = true;
  }

  // A segment's, a note's or a prop's content that held comments or
  // instructions goes back with them while it is the content the file had
  // (its text and inline elements); a changed one is written as it is now,
  // and the save says what was left out.
  bool TextAsWritten(std::wstring& out, const tcNode& n) const {
    const std::wstring kept = m_bKeptMarkup ? KeptMarkup(n, kXMLTextAsWrittenAttribute) : std::wstring();
    if (kept.empty()) return false;
    // The content as it would be written (what it leaves out counted where
    // it is).
    tsInterchangeXMLForm probe = m_Form;
    std::wstring content;
    tcTreeWriter(m_sPrefix, probe).Content(content, n);
    if (m_Form.TextOf(kept, true) == m_Form.TextOf(content, true)) {
      out += kept;
      m_Form = probe;
      return true;
    }
    return false;
  }
  // A changed segment's, note's or prop's content, written from at in out:
  // the comments and instructions it held where its text is as it was go
  // back there; the save says so of those that had to be left out.
  void CarryKeptMarkup(std::wstring& out, size_t at, const tcNode& n) const {
    const std::wstring kept = m_bKeptMarkup ? KeptMarkup(n, kXMLTextAsWrittenAttribute) : std::wstring();
    if (kept.empty() || !tHoldsCommentOrInstruction(kept)) return;
    std::wstring carried;
    const size_t left = tsInterchangeXMLForm::CarryUnchangedMarkup(kept, out.substr(at), carried);
    out.replace(at, std::wstring::npos, carried);
    if (left) m_MarkupDropped.Note(tInterchangePlainText(n, true));
  }
 private:
  std::wstring m_sPrefix;
  tsInterchangeXMLForm& m_Form;
  bool m_bKeptMarkup = true;
  std::wstring m_sUnitLayout;
  bool m_bUnitLayout = false;
  const tcXMLLayout* m_pLayout = nullptr;
  uint32_t m_nIDsReadBelow = 0;
  mutable std::vector<bool> m_Preserve;      // the xml:space scopes open (preserve or not)
  mutable bool m_bBeforeWritten = false;     // the next start tag's layout before it is out
  std::set<std::wstring> m_EntryIDs;                  // the entries' ids
  mutable std::vector<const tcAttribute*> m_Stored;   // a node's attributes, in order
  mutable std::vector<const tcAttribute*> m_EmptyWritten;  // given since, written in an empty one's place
  mutable std::set<std::wstring> m_WrittenEntryIDs;  // those written so far

 public:
  mutable size_t m_nReferences = 0;  // cross-references met, not written
  mutable tsKeptMarkupDropped m_MarkupDropped;  // kept comments that no longer fit their text
};

// The writer's text of out from from on (a file's elements, or a part of
// their content) spelt as the file spells its markup: empty elements ended,
// values quoted, entities, characters and a greater-than sign referred to as
// it does (its properties under group; prolog its DOCTYPE's, which declares
// the entities).
// quotesFrom: where the values' quotes begin to be the file's (past the
// root's start tag, which the file's ways are not told from and which is
// written as the file had it).
void WriteInTheFilesSpelling(std::wstring& out, size_t from, tcProperties* props, const wchar_t* group,
                             const std::wstring& prolog, size_t quotesFrom = 0) {
  if (!props) return;
  // Empty elements ended as the file ended them.
  if (props->GetValue(group, kInterchangeEmptyTagProperty, L"") == L" />") tWriteEmptyTagsWithBlank(out, from);
  if (props->PropertyExists(group, kInterchangeEmptyEndTagProperty))
    tWriteEmptyElementsWithEndTag(out, from, props->GetValue(group, kInterchangeEmptyEndTagProperty, L""));
  // Values in the quotes the file gave them.
  if (props->GetValue(group, kInterchangeQuoteProperty, L"") == L"'")
    tWriteValuesInSingleQuotes(out, std::max(from, quotesFrom));
  // The internal subset's entities the file always wrote as references, so
  // written (before the characters, which their texts may hold).
  if (props->PropertyExists(group, kInterchangeKeptEntitiesProperty))
    tWriteEntityReferences(out, from, prolog, props->GetValue(group, kInterchangeKeptEntitiesProperty, L""));
  // Characters the file always wrote as references, so written.
  if (props->PropertyExists(group, kInterchangeReferencesProperty))
    tWriteCharactersAsReferences(out, from, props->GetValue(group, kInterchangeReferencesProperty, L""));
  // A greater-than sign as it is, where the file wrote it so.
  if (props->GetValue(group, kInterchangeGreaterThanProperty, L"") == L">") tWriteGreaterThanAsIs(out, from);
}

// The document's tree as the format's XML, in the file's form.
std::string GenerateTree(const tcDocument& doc, const wchar_t* group, tsInterchangeXMLForm& form, size_t& references,
                         tsKeptMarkupDropped& markupDropped) {
  const bool xliff = doc.DocumentTypeIs(L"XLIFF");
  std::wstring out = form.Declaration();
  tcProperties* props = doc.GetProperties();
  const std::wstring prolog = props ? props->GetValue(group, kInterchangePrologProperty, L"") : std::wstring();
  const std::wstring prefix = props ? props->GetValue(group, kInterchangePrefixProperty, L"") : std::wstring();
  out += prolog;
  const size_t rootAt = out.size();
  tcTreeWriter w(prefix.empty() ? prefix : prefix + L":", form);
  if (props && props->PropertyExists(group, kTMXUnitLayoutProperty))
    w.SetUnitLayout(props->GetValue(group, kTMXUnitLayoutProperty, L""));
  // The layout inside the root, by place (kept since, else the unit
  // layout above).
  tcXMLLayout layout;
  if (layout.Read(doc, group)) w.SetLayout(&layout);
  if (props)
    w.SetIDsReadBelow((uint32_t)std::wcstoul(props->GetValue(group, kInterchangeIDsReadBelowProperty, L"").c_str(), nullptr, 10));
  w.KeepEntryIDs(doc);
  const tcLanguage* section = doc.GetSection(0);
  if (!section) return tToUTF8(out);
  // The entries of every section (a section added in the document's
  // properties holds entries of the file too), in the file's order (an
  // XLIFF file's <file> elements, whose entries share one key, come from a
  // database in whatever order its server hands them over).
  if (xliff) {
    // The layout between the root's tags as the file had it (the root's
    // own elements in their places; one added on a line of its own), and
    // the file's end after the root; a document not read from a file has
    // each element on a line.
    const std::wstring kept = props ? props->GetValue(group, kXLIFFRootLayoutProperty, L"") : std::wstring();
    std::vector<std::wstring> layout;
    if (props && props->PropertyExists(group, kXLIFFRootLayoutProperty))
      for (size_t from = 0;;) {
        const size_t bar = kept.find(L'|', from);
        layout.push_back(kept.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from));
        if (bar == std::wstring::npos) break;
        from = bar + 1;
      }
    out += L"<" + w.Name(L"xliff");
    w.Attributes(out, *section);
    out += L">";
    size_t i = 0;
    for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
      out += i + 1 < layout.size() ? layout[i] : std::wstring(L"\n");
      ++i;
      w.Node(out, *e);
    }
    out += layout.empty() ? std::wstring(L"\n") : layout.back();
    out += tcTreeWriter::KeptMarkup(*section, kXMLMarkupEndAttribute);
    out += L"</" + w.Name(L"xliff") + L">";
  } else {
    // A TMX file's root is its one entry (any other on a line of its own).
    bool first = true;
    for (const tcEntry* e : tEntriesInTheOrderMade(doc)) {
      if (!first) out += L"\n";
      first = false;
      w.Node(out, *e);
    }
  }
  // The root's start tag as the file laid it out, while it holds the same
  // attributes.
  const std::wstring keptTag = props ? props->GetValue(group, kInterchangeRootTagProperty, L"") : std::wstring();
  if (!keptTag.empty() && out.compare(rootAt, 1, L"<") == 0) {
    size_t end = rootAt + 1;
    for (wchar_t quote = 0; end < out.size() && (quote || out[end] != L'>'); ++end)
      if (out[end] == L'"') quote = quote ? 0 : L'"';
    if (end < out.size()) {
      const std::wstring written = out.substr(rootAt, end + 1 - rootAt);
      const std::wstring tag = tStartTagAsWritten(written, keptTag);
      if (tag != written) out.replace(rootAt, written.size(), tag);
    }
  }
  WriteInTheFilesSpelling(out, rootAt, props, group, prolog, tEndOfTag(out, rootAt));
  // Each text and tag the file spelt otherwise than most of it, as it did.
  if (props && props->PropertyExists(group, kInterchangeSpellingsProperty))
    tWriteSpellingsAsWritten(out, rootAt, props->GetValue(group, kInterchangeSpellingsProperty, L""));
  out += tInterchangeFileEnd(props, group);
  references = w.m_nReferences;
  markupDropped = w.m_MarkupDropped;
  return tToUTF8(out);
}

// The TMX and XLIFF elements whose children the formats order.
const std::vector<tsChildOrder>& FormatChildOrders() {
  static const std::vector<tsChildOrder> orders = {
      // TMX
      {L"tmx", {{L"header", 0}, {L"body", 1}}},
      {L"tu", {{L"note", 0}, {L"prop", 0}, {L"tuv", 1}}},
      {L"tuv", {{L"note", 0}, {L"prop", 0}, {L"seg", 1}}},
      // XLIFF 1.2 (a tool's elements after a unit's own children) and 2 (a
      // module's or a tool's before a file's, a group's or a unit's notes)
      {L"file",
       {{L"header", 0}, {L"skeleton", 0}, {L"notes", 2}, {L"body", 3}, {L"unit", 3}, {L"group", 3}},
       false,
       1},
      {L"header", {{L"skl", 0}, {L"phase-group", 1}}},
      {L"trans-unit",
       {{L"source", 0}, {L"seg-source", 1}, {L"target", 2}, {L"context-group", 3}, {L"count-group", 3},
        {L"prop-group", 3}, {L"note", 3}, {L"alt-trans", 3}},
       false,
       4},
      {L"alt-trans",
       {{L"source", 0}, {L"seg-source", 1}, {L"target", 2}, {L"context-group", 3}, {L"note", 3}, {L"prop-group", 3}},
       false,
       4},
      {L"bin-unit", {{L"bin-source", 0}, {L"bin-target", 1}, {L"context-group", 2}, {L"count-group", 2},
                     {L"prop-group", 2}, {L"note", 2}, {L"trans-unit", 2}}},
      {L"group",
       {{L"context-group", 0}, {L"count-group", 0}, {L"prop-group", 0}, {L"note", 0}, {L"notes", 1},
        {L"group", 2}, {L"trans-unit", 2}, {L"bin-unit", 2}, {L"unit", 2}},
       false,
       0},
      // XLIFF 2
      {L"unit", {{L"notes", 1}, {L"originalData", 2}, {L"segment", 3}, {L"ignorable", 3}}, false, 0},
      {L"segment", {{L"source", 0}, {L"target", 1}}},
      {L"ignorable", {{L"source", 0}, {L"target", 1}}},
  };
  return orders;
}

}  // namespace

std::string tGenerateTMXXLIFF(const tcDocument& doc, size_t* dropped, size_t* references,
                              tsKeptMarkupDropped* markupDropped) {
  const bool xliff = doc.DocumentTypeIs(L"XLIFF");
  const wchar_t* group = xliff ? L"/XLIFF" : L"/TMX";
  tsInterchangeXMLForm form = tInterchangeXMLForm(doc, group);
  size_t links = 0;
  tsKeptMarkupDropped kept;
  const std::string out = GenerateTree(doc, group, form, links, kept);
  if (dropped) *dropped = form.count.dropped;
  if (references) *references = links;
  if (markupDropped) *markupDropped = kept;
  return out;
}

namespace {

// Whether a writer's text holds an item a file's spellings know (a start
// tag, or a text not of white space alone).
bool HoldsSpeltItem(const std::wstring& xml) {
  for (size_t i = 0; i < xml.size(); ++i) {
    const wchar_t c = xml[i];
    if (c == L'<') {
      if (i + 1 < xml.size() && xml[i + 1] != L'/' && xml[i + 1] != L'!' && xml[i + 1] != L'?') return true;
      const size_t end = xml.find(L'>', i);
      if (end == std::wstring::npos) return false;
      i = end;
    } else if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') {
      return true;
    }
  }
  return false;
}

// The kept items of a document's spellings, read once for its fields, a
// part of the document while its spellings stay the same: while their
// property's stamp is, without a look at the text; after a change of it,
// while the text's size and hash are (a save that stored the same text
// again). Null where the document keeps none.
class tcFieldSpellings : public tiDocumentPart {
 public:
  std::shared_ptr<const tcKeptSpellingsIndex> For(tcProperties& props, const wchar_t* group) {
    // The stamp before the text: a change in between is read at the next.
    const uint64_t stamp = props.ValueStamp(group, kInterchangeSpellingsProperty);
    {
      std::lock_guard<std::mutex> hold(m_Lock);
      if (m_bRead && m_nStamp == stamp && m_pProps == &props && m_Group == group) return m_pIndex;
    }
    const std::wstring spellings = props.GetValue(group, kInterchangeSpellingsProperty, L"");
    uint64_t hash = 1469598103934665603ull;
    for (const wchar_t c : spellings) hash = (hash ^ static_cast<uint32_t>(c)) * 1099511628211ull;
    std::lock_guard<std::mutex> hold(m_Lock);
    if (!m_bRead || m_nHash != hash || m_nSize != spellings.size()) {
      m_pIndex = spellings.empty() ? nullptr : tReadKeptSpellings(spellings);
      m_nHash = hash;
      m_nSize = spellings.size();
    }
    m_bRead = true;
    m_nStamp = stamp;
    m_pProps = &props;
    m_Group = group;
    return m_pIndex;
  }

 private:
  std::mutex m_Lock;
  std::shared_ptr<const tcKeptSpellingsIndex> m_pIndex;
  bool m_bRead = false;
  uint64_t m_nStamp = 0;
  const tcProperties* m_pProps = nullptr;
  std::wstring m_Group;
  uint64_t m_nHash = 0;
  size_t m_nSize = 0;
};

const char kFieldSpellingsPart = 0;

std::unique_ptr<tiDocumentPart> MakeFieldSpellings() { return std::make_unique<tcFieldSpellings>(); }

}  // namespace

std::wstring tInterchangeContentXML(const tcDocument& doc, const tcNode& node, int firstChild) {
  const wchar_t* group = doc.DocumentTypeIs(L"XLIFF") ? L"/XLIFF" : L"/TMX";
  tsInterchangeXMLForm form = tInterchangeXMLForm(doc, group);
  tcProperties* props = doc.GetProperties();
  const std::wstring prefix = props ? props->GetValue(group, kInterchangePrefixProperty, L"") : std::wstring();
  tcTreeWriter w(prefix.empty() ? prefix : prefix + L":", form);
  w.LeaveOutKeptMarkup();
  const bool text = node.IsClass(NODE_TEXTNODE) || node.IsClass(NODE_CDATA) || node.IsClass(NODE_ERROR);
  std::wstring out;
  if (text)
    w.Node(out, node);
  else
    for (int i = std::max(0, firstChild); i < node.GetNumChildren(); ++i) w.Node(out, *node.GetChild(i));
  // As the saved file spells it: a greater-than sign, values in single
  // quotes, a code written empty with an end tag as the file has them.
  const std::wstring prolog = props ? props->GetValue(group, kInterchangePrologProperty, L"") : std::wstring();
  WriteInTheFilesSpelling(out, 0, props, group, prolog);
  // And each text and tag the file spelt otherwise than most of it, as the
  // save writes it: found by what it says between its neighbours, the item
  // before the content (the start tag of the element holding it, or its
  // sibling before) and the one after it (its sibling after, or the next
  // start tag of the document).
  const tcNode* holder = text ? node.GetParent() : &node;
  if (!props || out.empty() || !holder || !holder->GetElement()) return out;
  const std::shared_ptr<const tcKeptSpellingsIndex> kept =
      static_cast<tcFieldSpellings*>(doc.GetPart(&kFieldSpellingsPart, MakeFieldSpellings))->For(*props, group);
  if (!kept) return out;
  const int first = text ? node.FindOurIndex() : std::max(0, firstChild);
  const int past = text ? first + 1 : holder->GetNumChildren();
  std::wstring before;
  w.StartTag(before, *holder);
  before += L">";
  for (int i = 0; i < first; ++i) w.Node(before, *holder->GetChild(i));
  WriteInTheFilesSpelling(before, 0, props, group, prolog);
  std::wstring after;
  // The nodes after the content in the document's order, up to the first
  // that writes an item: an element's start tag is that item.
  const auto putNext = [&](const tcNode& n) {
    if (!n.GetElement() || n.IsClass(NODE_TEXTNODE) || n.IsClass(NODE_CDATA) || n.IsClass(NODE_ERROR)) {
      w.Node(after, n);
      return;
    }
    w.StartTag(after, n);
    after += n.GetNumChildren() == 0 ? L"/>" : L">";
  };
  for (int i = past; i < holder->GetNumChildren() && !HoldsSpeltItem(after); ++i) putNext(*holder->GetChild(i));
  for (const tcNode* n = holder; n && !n->IsKindOfClass(NODE_ENTRY) && !HoldsSpeltItem(after);) {
    const tcNode* parent = n->GetParent();
    if (!parent) break;
    const int at = n->FindOurIndex();
    if (at >= 0 && at + 1 < parent->GetNumChildren()) {
      n = parent->GetChild(at + 1);
      putNext(*n);
    } else {
      n = parent;
    }
  }
  WriteInTheFilesSpelling(after, 0, props, group, prolog);
  // The unit that holds the content, whose start tag tells which unit's a
  // kept item was.
  const tcNode* unit = holder;
  while (unit && !(unit->GetElement() && IsUnitName(unit->GetElement()->GetName())) && !unit->IsKindOfClass(NODE_ENTRY))
    unit = unit->GetParent();
  std::wstring unitTag;
  const bool inUnit = unit && unit->GetElement() && IsUnitName(unit->GetElement()->GetName());
  if (inUnit) {
    w.StartTag(unitTag, *unit);
    unitTag += unit->GetNumChildren() == 0 ? L"/>" : L">";
    WriteInTheFilesSpelling(unitTag, 0, props, group, prolog);
  }
  // The items of a unit before this one whose start tag the file kept, as
  // the save writes it (its layout and the comments it keeps).
  tcXMLLayout layout;
  std::unique_ptr<tsInterchangeXMLForm> savedForm;
  std::unique_ptr<tcTreeWriter> saved;
  const auto savedWriter = [&]() -> tcTreeWriter& {
    if (!saved) {
      savedForm = std::make_unique<tsInterchangeXMLForm>(tInterchangeXMLForm(doc, group));
      saved = std::make_unique<tcTreeWriter>(prefix.empty() ? prefix : prefix + L":", *savedForm);
      if (layout.Read(doc, group)) saved->SetLayout(&layout);
      if (props)
        saved->SetIDsReadBelow(
            (uint32_t)std::wcstoul(props->GetValue(group, kInterchangeIDsReadBelowProperty, L"").c_str(), nullptr, 10));
    }
    return *saved;
  };
  const auto itemsOfUnit = [&](const std::wstring& keptTag) -> size_t {
    const tcNode* parent = inUnit ? unit->GetParent() : nullptr;
    if (!parent) return 0;
    constexpr int kUnitsLookedAt = 64;
    for (int i = unit->FindOurIndex() - 1, looked = 0; i >= 0 && looked < kUnitsLookedAt; --i) {
      const tcNode* sibling = parent->GetChild(i);
      if (!sibling->GetElement() || !IsUnitName(sibling->GetElement()->GetName())) continue;
      ++looked;
      std::wstring tag;
      w.StartTag(tag, *sibling);
      tag += sibling->GetNumChildren() == 0 ? L"/>" : L">";
      WriteInTheFilesSpelling(tag, 0, props, group, prolog);
      if (!tSameItem(tag, keptTag)) continue;
      std::wstring whole;
      savedWriter().Node(whole, *sibling);
      return tItemCount(whole);
    }
    return 0;
  };
  // The whole unit, what of it stands before the content (the start tags
  // down to the holder's, each with the children before the next), and how
  // many items the save writes of it.
  const auto unitAsWritten = [&](std::wstring& unitText, std::wstring& unitBefore) -> size_t {
    if (!inUnit) return 0;
    w.Node(unitText, *unit);
    WriteInTheFilesSpelling(unitText, 0, props, group, prolog);
    std::vector<const tcNode*> down;
    for (const tcNode* n = holder; n && n != unit; n = n->GetParent()) down.push_back(n);
    const tcNode* upper = unit;
    for (auto n = down.rbegin(); n != down.rend(); upper = *n++) {
      w.StartTag(unitBefore, *upper);
      unitBefore += L">";
      for (int i = 0; i < (*n)->FindOurIndex(); ++i) w.Node(unitBefore, *upper->GetChild(i));
    }
    WriteInTheFilesSpelling(unitBefore, 0, props, group, prolog);
    unitBefore += before;
    std::wstring whole;
    savedWriter().Node(whole, *unit);
    return tItemCount(whole);
  };
  // What stands before the holder's start tag, back to its part of the
  // file (an XLIFF <file> from its start tag on, a memory's header and
  // body): the siblings before each element on the way up, then its
  // parent's start tag, as far as the items of a kept text's surroundings
  // reach (a few more).
  const auto preceding = [&]() -> std::wstring {
    constexpr size_t kItemsWritten = 16;
    std::vector<std::wstring> pieces;  // the nearest first
    size_t items = 0;
    for (const tcNode* n = holder; n && !n->IsKindOfClass(NODE_ENTRY) && items < kItemsWritten;) {
      const tcNode* parent = n->GetParent();
      if (!parent) break;
      for (int i = n->FindOurIndex() - 1; i >= 0 && items < kItemsWritten; --i) {
        std::wstring piece;
        w.Node(piece, *parent->GetChild(i));
        items += tItemCount(piece);
        pieces.push_back(std::move(piece));
      }
      if (parent->IsKindOfClass(NODE_ENTRY) && !(doc.DocumentTypeIs(L"XLIFF") && parent->GetElement())) break;
      std::wstring tag;
      w.StartTag(tag, *parent);
      pieces.push_back(tag + L">");
      ++items;
      n = parent;
    }
    std::wstring text;
    for (auto p = pieces.rbegin(); p != pieces.rend(); ++p) text += *p;
    return text;
  };
  return tPartSpeltAsWritten(before + out + after, before.size(), before.size() + out.size(), *kept, unitTag,
                             itemsOfUnit, unitAsWritten, preceding);
}

void tKeepMarkupBeforeLeavingNode(tcDocument& doc, const tcNode& node) {
  if (!(doc.DocumentTypeIs(L"XLIFF") || doc.DocumentTypeIs(L"TMX")) || node.IsClass(NODE_ENTRY)) return;
  tcNode* parent = node.GetParent();
  std::wstring before;
  if (!parent || !parent->GetElement() || !tcTreeWriter::Kept(node, kXMLMarkupBeforeAttribute, before) ||
      tcXMLLayout::IsRun(before))
    return;
  // The run right before the node's tag goes with it.
  const size_t last = before.find_last_not_of(L" \t\r\n");
  before.erase(last + 1);
  const wchar_t* group = doc.DocumentTypeIs(L"XLIFF") ? L"/XLIFF" : L"/TMX";
  tcXMLLayout layout;
  const bool laidOut = layout.Read(doc, group);
  tcNode* next = nullptr;
  for (int i = node.FindOurIndex() + 1; i < parent->GetNumChildren() && !next; ++i)
    if (parent->GetChild(i)->IsElementNode()) next = parent->GetChild(i);
  // After it, what the element after it keeps before it, else the run the
  // file had between the two (its place's after the node); at the end of
  // the parent, what stood before the parent's end tag.
  tcNode* keeper = next ? next : parent;
  const wchar_t* name = next ? kXMLMarkupBeforeAttribute : kXMLMarkupEndAttribute;
  std::wstring after;
  if (!tcTreeWriter::Kept(*keeper, name, after) && laidOut) {
    tcXMLLayout::tsPlace place;
    place.parent = parent->GetElement();
    place.prev = node.GetElement();
    place.name = next ? next->GetElement() : nullptr;
    place.depth = tcXMLLayout::DepthOf(parent);
    after = layout.RunAt(place);
  }
  if (tcAttribute* a = tCreateAttribute(&doc, keeper->GetElement(), name))
    keeper->SetAttributeS(a, tTextToPercentMarkup(before + after));
}

bool tInterchangeEndRun(const tcDocument& doc, const tcNode& node, std::wstring& run) {
  if (!(doc.DocumentTypeIs(L"XLIFF") || doc.DocumentTypeIs(L"TMX")) || !node.GetElement()) return false;
  tcXMLLayout layout;
  if (!layout.Read(doc, doc.DocumentTypeIs(L"XLIFF") ? L"/XLIFF" : L"/TMX")) return false;
  const tcNode* last = tcXMLLayout::LastElement(&node);
  run = layout.RunAt({node.GetElement(), last ? last->GetElement() : nullptr, nullptr, tcXMLLayout::DepthOf(&node)});
  return true;
}

tcTMXXLIFFImporterBase::tcTMXXLIFFImporterBase(const tsFormat& format) : m_Format(format) {
  m_bIDAttributeIsNodeID = false;
  m_bKeepCDATA = true;
  m_bStructureFromElements = true;
  // Segments, sources, targets and notes are translators' text: their line
  // breaks and tabs are data.
  m_bPlainTextFile = true;
  m_bTextIsData = true;
  m_bKeepEmptyAttributes = true;
}

tcTMXImporter::tcTMXImporter() : tcTMXXLIFFImporterBase({L"tmx", L"TMX", L"tmxdoc", true, L"/TMX"}) {
  tcDebugInfo scope("tcTMXImporter::tcTMXImporter");
  m_Options.sStyleBetween = L"%n%n";
}

tcXLIFFImporter::tcXLIFFImporter() : tcTMXXLIFFImporterBase({L"xliff", L"XLIFF", L"xliff", false, L"/XLIFF"}) {}

void tcTMXXLIFFImporterBase::ResetLoadState() {
  tcXMLImporter::ResetLoadState();
  m_pLayoutElement = nullptr;
  m_nLayoutElementChanges = 0;
  m_bLayoutElement = false;
  m_Layout = {};
  m_bUnitLayoutKept = false;
  m_sPendingMarkup = {};
  m_pPendingParent = nullptr;
  m_bRootStarted = false;
  m_sRootGap = {};
  m_RootLayout = {};
  m_bRootPrefixed = false;
  m_sRootPrefix.clear();
  m_sExtensionEntry = {};
  m_nFileUnits = 0;
  m_nUnitsKept = 0;
  m_TextElements = {};
  m_nTextElementsChanges = 0;
}

int tcTMXXLIFFImporterBase::LoadDictionary(int& counter) {
  const int result = tcXMLImporter::LoadDictionary(counter);
  // A segment's codes hold the other tool's formatting: placed, their text
  // not shown (their markers are), what a subflow in them says shown.
  // A segment's text reads in its order, its inline elements in place.
  // One look at the tree for both steps and every style set.
  tcInlineHolders inlines(m_pDoc);
  if (m_pDoc && m_pDoc->GetDTD())
    for (int i = 0; i < m_pDoc->GetNumStyleSets(); ++i) {
      for (const wchar_t* code : {L"bpt", L"ept", L"it", L"ut", L"ph"})
        tPlaceAsNativeCode(*m_pDoc->GetStyleSet(i), m_pDoc->GetDTD()->FindElementByName(code));
      tPlaceInlineElementsInText(m_pDoc, *m_pDoc->GetStyleSet(i), &inlines);
      // The codes' own data, which their markers stand for.
      tPlaceOutOfSight(*m_pDoc->GetStyleSet(i), m_pDoc->GetDTD()->FindElementByName(L"originalData"));
    }
  CompleteNewDocumentStyles(&inlines);
  return result;
}

int tcTMXXLIFFImporterBase::LoadMerge(int& counter) {
  const int result = tcXMLImporter::LoadMerge(counter);
  KeepEpilog(m_Format.group);
  EnsureAddableElements();
  // A child added later goes where the format puts it.
  if (m_pDoc && m_pDoc->GetDTD()) tOrderChildRelations(*m_pDoc->GetDTD(), FormatChildOrders());
  // Every translation unit of the file must have reached the tree; one
  // that did not makes the load incomplete (saving over the file asks).
  if (m_pCurrentlanguage && m_nUnitsKept < m_nFileUnits) {
    m_bIncomplete = true;
    AddLoadProblem(teReportSeverity::Error,
                   loc::TrFill("IMPORT_UNITS_NOT_ALL_READ", {std::to_wstring(m_nFileUnits), std::to_wstring(m_nUnitsKept)}));
  }
  return result;
}

void tcTMXXLIFFImporterBase::EnsureAddableElements() {
  if (!m_pDoc || !m_pDoc->GetDTD()) return;
  // A unit's note, target or prop, and an XLIFF 2 unit's notes; the
  // structure grows from the file's elements, so a file that holds none of
  // them (a prefixed XLIFF of a tool that writes no notes) would offer
  // none to add.
  static const struct {
    const wchar_t* parent;
    const wchar_t* child;
  } kAddable[] = {{L"tu", L"note"},         {L"tu", L"prop"},         {L"tuv", L"note"}, {L"tuv", L"prop"},
                  {L"trans-unit", L"target"}, {L"trans-unit", L"note"}, {L"unit", L"notes"},
                  {L"notes", L"note"},      {L"segment", L"target"}};
  for (const auto& a : kAddable) {
    tcElement* parent = m_pDoc->GetDTD()->FindElementByName(a.parent);
    if (!parent) continue;
    const bool text = std::wstring(a.child) != L"notes";
    if (tcElement* child = EnsureElement(a.child, parent, nullptr, CHILD_ZEROORMORE); child && text)
      tEnsureElementAllowsPCDATA(child);
  }
}

bool tcTMXXLIFFImporterBase::WhiteSpaceIsText(const tcNode* parent) const {
  const tcElement* e = parent ? parent->GetElement() : nullptr;
  if (!e) return false;
  // Asked for every run of layout between elements: the answer is kept per
  // element type while the structure's change count stays (a rename moves
  // it).
  const uint32_t changes = m_pDoc ? m_pDoc->GetDTD()->GetChangeCount() : 0;
  if (changes != m_nTextElementsChanges) {
    m_TextElements.clear();
    m_nTextElementsChanges = changes;
  }
  for (const auto& known : m_TextElements)
    if (known.first == e) return known.second;
  // A prop's value is text too, a blank one as well (<prop type="x"> </prop>).
  const bool text = IsTextElementName(e->GetName()) || e->GetName() == L"prop";
  if (m_TextElements.size() < 32) m_TextElements.emplace_back(e, text);
  return text;
}

void tcTMXXLIFFImporterBase::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                                         const Attributes& attrs) {
  if (m_bFinished || !m_pDoc) return;
  if (BetweenRootElements()) {
    m_RootLayout.push_back(m_sRootGap);
    m_sRootGap.clear();
  }
  // The white space before it is the parent's, in the parent's scope.
  tcNode* parent = OpenContainer();
  const bool layout = parent && HoldsLayoutInScope(parent);
  StartElementOf(uri, localname, qname, attrs);
  tcNode* opened = OpenContainer();
  const bool child = opened && opened != parent && opened->GetParent() == parent;
  // Comments and instructions before it go with it, and so does white
  // space that is not its place's.
  if (!m_sPendingMarkup.empty()) {
    if (opened && opened != m_pPendingParent && opened->GetParent() == m_pPendingParent) {
      if (layout && tcXMLLayout::IsRun(m_sPendingMarkup))
        KeepRun(parent, opened, true);
      else
        PlaceMarkup(opened, kXMLMarkupBeforeAttribute);
    }
  } else if (layout && child) {
    KeepRun(parent, opened, false);
  }
}

void tcTMXXLIFFImporterBase::StartElementOf(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                                           const Attributes& attrs) {
  const std::wstring& name = TagName(ElementNameOf(uri, localname, qname));
  const bool unit = IsUnitName(name);
  if (unit) ++m_nFileUnits;
  if (!m_bRootStarted && !tXMLNameIs(localname, m_Format.root))
    // Another format's file (a web page, a termbase): nothing of it is read.
    StopParse(tFormatCatalogText(loc::Tr("IMPORT_WRONG_DOCUMENT_ELEMENT"),
                                 {m_sDatasource, m_Format.docType, tXMLChToWide(qname), m_Format.root}));
  if (tXMLNameIs(localname, m_Format.root)) {
    if (!m_bRootStarted) RefuseVersionNotRead(attrs);
    // Only the document element starts the document; the same name further
    // down is a malformed file, not a new tree.
    if (m_bRootStarted)
      StopParse(loc::TrFill("IMPORT_SECOND_DOCUMENT_ELEMENT", {m_Format.root}));
    m_bRootStarted = true;
    StartRoot(attrs, qname);
  } else if (!m_Format.rootIsEntry && m_nParsePosition == POS_SECTION && name != L"file") {
    StartExtensionEntry(name, attrs);
  } else if (unit) {
    // A unit reaches the tree when the element opens as a node of its own.
    const std::wstring unit = name;  // TagName's text changes with the next name
    const size_t open = m_NodeStack.size();
    tcXMLImporter::startElement(uri, localname, qname, attrs);
    if (m_NodeStack.size() == open + 1 && m_NodeStack.back().pNode && m_NodeStack.back().sElement == unit) {
      ++m_nUnitsKept;
      if (InRootNamespace(uri)) KeepOwnPrefix(m_NodeStack.back().pNode, qname, m_sRootPrefix);
    }
  } else {
    const size_t open = m_NodeStack.size();
    tcXMLImporter::startElement(uri, localname, qname, attrs);
    // An element the file wrote without a prefix among prefixed ones keeps
    // that (and so its namespace) for the way back.
    if (m_NodeStack.size() == open + 1 && m_NodeStack.back().pNode) {
      if (m_bRootPrefixed && !HasPrefix(qname))
        MarkUnprefixed(m_NodeStack.back().pNode);
      else if (InRootNamespace(uri))
        KeepOwnPrefix(m_NodeStack.back().pNode, qname, m_sRootPrefix);
    }
  }
}

void tcTMXXLIFFImporterBase::RefuseVersionNotRead(const Attributes& attrs) {
  std::wstring version;
  for (XMLSize_t i = 0; i < attrs.getLength(); ++i)
    if (tXMLNameIs(attrs.getLocalName(i), L"version")) version = tXMLChToWide(attrs.getValue(i));
  // A file without a version is read as the versions read are (tools that
  // leave it out write one of them); TMX is read in its versions 1.x, XLIFF
  // in 1.x and 2.x.
  if (version.empty()) return;
  const bool read = version.compare(0, 2, L"1.") == 0 || version == L"1" ||
                    (!m_Format.rootIsEntry && (version.compare(0, 2, L"2.") == 0 || version == L"2"));
  if (read) return;
  StopParse(tFormatCatalogText(loc::Tr("IMPORT_VERSION_NOT_READ"),
                               {m_sDatasource, m_Format.docType, version,
                                m_Format.rootIsEntry ? std::wstring(L"1.x") : std::wstring(L"1.x, 2.x")}));
}

tcNode* tcTMXXLIFFImporterBase::OpenContainer() const {
  if (!m_NodeStack.empty()) return m_NodeStack.back().pNode;
  if (m_nParsePosition == POS_ENTRY || m_nParsePosition == POS_NODE) return m_pCurrentEntry;
  if (m_nParsePosition == POS_SECTION) return m_pCurrentlanguage;
  return nullptr;
}

template <class Write>
void tcTMXXLIFFImporterBase::WithContentWriter(Write write) const {
  tsInterchangeXMLForm form;
  form.xml11 = FileDeclaresXML11();
  tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr;
  const std::wstring prefix = props ? props->GetValue(m_Format.group, kInterchangePrefixProperty, L"") : std::wstring();
  tcTreeWriter writer(prefix.empty() ? prefix : prefix + L":", form);
  write(writer);
}

void tcTMXXLIFFImporterBase::WriteContentNode(std::wstring& out, const tcNode& n) const {
  WithContentWriter([&](tcTreeWriter& w) { w.Node(out, n); });
}

void tcTMXXLIFFImporterBase::WriteContentStartTag(std::wstring& out, const tcNode& n) const {
  WithContentWriter([&](tcTreeWriter& w) {
    w.StartTag(out, n);
    out += L">";
  });
}

void tcTMXXLIFFImporterBase::WriteContentText(std::wstring& out, const std::wstring& markup) const {
  WithContentWriter([&](tcTreeWriter& w) { w.Text(out, markup); });
}

tcNode* tcTMXXLIFFImporterBase::TextHolder(tcNode* in) const {
  if (!in || !in->GetElement()) return nullptr;
  if (in->GetElementName() == L"prop") return in;
  if (!WhiteSpaceIsText(in)) return nullptr;
  tcNode* holder = in;
  for (tcNode* p = in->GetParent(); p && p->GetElement() && WhiteSpaceIsText(p); p = p->GetParent()) holder = p;
  return holder;
}

const wchar_t* tcTMXXLIFFImporterBase::FileSpellingGroup() const { return m_Format.group; }

void tKeepInterchangeFileSpelling(tcDocument& doc, const wchar_t* group, tsXMLFileForm&& file) {
  tcProperties* props = doc.GetProperties();
  if (!props) return;
  tKeepInterchangeLineEnd(doc, group, file);
  if (file.emptyTagsEndWithBlank) props->SetString(group, kInterchangeEmptyTagProperty, L" />");
  if (!file.emptyWithEndTag.empty()) props->SetString(group, kInterchangeEmptyEndTagProperty, file.emptyWithEndTag);
  if (file.singleQuotes) props->SetString(group, kInterchangeQuoteProperty, L"'");
  if (!file.characterReferences.empty()) props->SetString(group, kInterchangeReferencesProperty, file.characterReferences);
  if (file.greaterThanAsIs) props->SetString(group, kInterchangeGreaterThanProperty, L">");
  if (!file.spellings.empty()) props->SetKeptText(group, kInterchangeSpellingsProperty, std::move(file.spellings));
  if (!file.entityReferences.empty()) props->SetString(group, kInterchangeEntityReferencesProperty, file.entityReferences);
  if (!file.entityReferencesKept.empty())
    props->SetString(group, kInterchangeKeptEntitiesProperty, file.entityReferencesKept);
}

bool tcTMXXLIFFImporterBase::KeepInnerMarkup(const std::wstring& markup) {
  tcNode* in = OpenContainer();
  // Inside a segment's, a note's or a prop's text it stays in the content
  // as written; the tree keeps the text whole, its inline elements as they
  // are.
  if (tcNode* holder = TextHolder(in)) return KeepTextAsWritten(holder, in, markup);
  if (!in || WhiteSpaceIsText(in)) return false;
  if (in != m_pPendingParent) m_sPendingMarkup.clear();
  m_pPendingParent = in;
  m_sPendingMarkup += markup;
  return true;
}

void tcTMXXLIFFImporterBase::PlaceMarkup(tcNode* node, const wchar_t* name) {
  if (tcAttribute* a = CreateAttribute(node->GetElement(), name, ATTRDEF_IMPLIED, ATTR_CDATA))
    node->SetAttributeS(a, tTextToPercentMarkup(m_sPendingMarkup));
  m_sPendingMarkup.clear();
  m_pPendingParent = nullptr;
}

bool tcTMXXLIFFImporterBase::HasPrefix(const XMLCh* qname) {
  for (const XMLCh* p = qname; p && *p; ++p)
    if (*p == u':') return true;
  return false;
}

void tcTMXXLIFFImporterBase::MarkUnprefixed(tcNode* node) {
  if (tcAttribute* a = CreateAttribute(node->GetElement(), kXMLUnprefixedAttribute, ATTRDEF_IMPLIED, ATTR_CDATA))
    node->SetAttributeS(a, L"1");
}

void tcTMXXLIFFImporterBase::StartExtensionEntry(const std::wstring& name, const Attributes& attrs) {
  const std::wstring element = name;  // TagName's text changes with the next name
  StartEntryElement(L"file", attrs);
  if (!m_pCurrentEntry || m_nParsePosition != POS_ENTRY) return;
  tcElement* e = m_pCurrentEntry->GetElement();
  if (tcAttribute* a = CreateAttribute(e, kXLIFFElementNameAttribute, ATTRDEF_IMPLIED, ATTR_CDATA))
    m_pCurrentEntry->SetAttributeS(a, element);
  m_sExtensionEntry = element;
}

void tcTMXXLIFFImporterBase::endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) {
  // An element holding comments in its text keeps its content as written.
  if (m_pTextAsWrittenIn && OpenContainer() == m_pTextAsWrittenIn)
    EndTextAsWritten(true);
  else if (m_pTextAsWrittenIn && OpenContainer())
    TextElementEnded(*OpenContainer());
  // Comments and instructions after its last child stay at its end, and
  // so does white space that is not its place's.
  tcNode* closing = OpenContainer();
  const bool layout = closing && HoldsLayoutInScope(closing);
  if (!m_sPendingMarkup.empty() && closing == m_pPendingParent && m_pPendingParent) {
    if (layout && tcXMLLayout::IsRun(m_sPendingMarkup))
      KeepRun(closing, nullptr, true);
    else
      PlaceMarkup(m_pPendingParent, kXMLMarkupEndAttribute);
  } else if (layout) {
    KeepRun(closing, nullptr, false);
  }
  if (tXMLNameIs(localname, m_Format.root)) {
    if (m_bNewDocument && m_pDoc && m_pDoc->GetProperties()) {
      m_Layout.Keep(*m_pDoc->GetProperties(), m_Format.group);
      if (const tcIDAssigner* ids = m_pDoc->GetIDAssigner())
        m_pDoc->GetProperties()->SetString(m_Format.group, kInterchangeIDsReadBelowProperty,
                                           std::to_wstring(ids->GetNextID()));
    }
    if (BetweenRootElements()) {
      m_RootLayout.push_back(m_sRootGap);
      tcProperties* props = m_bNewDocument && m_pDoc ? m_pDoc->GetProperties() : nullptr;
      std::wstring layout;
      for (size_t i = 0; i < m_RootLayout.size(); ++i) layout += (i ? L"|" : L"") + m_RootLayout[i];
      if (props) props->SetString(m_Format.group, kXLIFFRootLayoutProperty, layout);
    }
    m_nParsePosition = POS_OUTSIDE;
    m_bFinished = true;
    return;
  }
  if (!m_sExtensionEntry.empty() && m_NodeStack.empty() &&
      (m_nParsePosition == POS_ENTRY || m_nParsePosition == POS_NODE) &&
      TagName(ElementNameOf(uri, localname, qname)) == m_sExtensionEntry) {
    // The end of an extension element standing as an entry.
    if (m_abScopePushed[POS_ENTRY] && !m_PreserveSpaceStack.empty()) m_PreserveSpaceStack.pop_back();
    m_abScopePushed[POS_ENTRY] = false;
    m_nParsePosition = POS_SECTION;
    m_sExtensionEntry.clear();
    return;
  }
  tcXMLImporter::endElement(uri, localname, qname);
}

bool tcTMXXLIFFImporterBase::BetweenRootElements() const {
  return !m_Format.rootIsEntry && m_bRootStarted && !m_bFinished && m_nParsePosition == POS_SECTION &&
         m_sExtensionEntry.empty() && m_NodeStack.empty();
}

void tcTMXXLIFFImporterBase::characters(const XMLCh* chars, const XMLSize_t length) {
  if (BetweenRootElements() && !m_bInCDATA && tXMLChIsLayout(chars, length)) {
    // After a comment or instruction it goes with that markup, which is
    // written back before the element it stands before.
    tAppendXMLChAsWide(m_sPendingMarkup.empty() ? m_sRootGap : m_sPendingMarkup, chars, length);
    return;
  }
  if (!m_bInCDATA && tXMLChIsLayout(chars, length) && KeepLayout(chars, length)) return;
  tcXMLImporter::characters(chars, length);
}

bool tcTMXXLIFFImporterBase::HoldsLayoutInScope(const tcNode* n) const {
  const bool preserved = !m_PreserveSpaceStack.empty() && m_PreserveSpaceStack.back();
  return HoldsLayout(n) && (!preserved || (n->GetElement() && HoldsElementsOnlyName(n->GetElement()->GetName())));
}

bool tcTMXXLIFFImporterBase::HoldsLayout(const tcNode* n) const {
  // Inside the root: the entries and their nodes that hold no text (a
  // prop, a segment, a source, a target, a note and their inline elements
  // do); white space under xml:space="preserve" is text as well. Asked at
  // every tag: the answer is kept for the element type last asked.
  const tcElement* e = n->GetElement();
  if (!e || n->IsClass(NODE_SECTION) || n->IsClass(NODE_DICTIONARY)) return false;
  const uint32_t changes = m_pDoc ? m_pDoc->GetDTD()->GetChangeCount() : 0;
  if (e == m_pLayoutElement && changes == m_nLayoutElementChanges) return m_bLayoutElement;
  m_pLayoutElement = e;
  m_nLayoutElementChanges = changes;
  m_bLayoutElement = e->GetName() != L"prop" && !WhiteSpaceIsText(n);
  return m_bLayoutElement;
}

void tcTMXXLIFFImporterBase::KeepRun(tcNode* parent, tcNode* opened, bool pending) {
  static const std::wstring none;
  const std::wstring& run = pending ? m_sPendingMarkup : none;
  if (!m_bNewDocument || !parent->GetElement()) {  // merged: the open document's layout
    m_sPendingMarkup.clear();
    m_pPendingParent = nullptr;
    return;
  }
  tcXMLLayout::tsPlace place;
  place.parent = parent->GetElement();
  place.depth = tcXMLLayout::DepthOf(parent);
  const tcNode* prev = opened ? tcXMLLayout::ElementBefore(parent, opened) : tcXMLLayout::LastElement(parent);
  place.prev = prev ? prev->GetElement() : nullptr;
  place.name = opened ? opened->GetElement() : nullptr;
  // An older reader of the document writes the run between the first two
  // units of a memory between any two.
  if (m_Format.rootIsEntry && !m_bUnitLayoutKept && opened && prev && opened->GetElement() &&
      IsUnitName(opened->GetElement()->GetName()) && IsUnitName(prev->GetElement()->GetName())) {
    if (tcProperties* props = m_pDoc ? m_pDoc->GetProperties() : nullptr)
      props->SetString(m_Format.group, kTMXUnitLayoutProperty, run);
    m_bUnitLayoutKept = true;
  }
  if (m_Layout.Meet(place, run)) {
    // Laid out as its place though the element before it keeps another
    // run: kept, so that the writer lays it out as it stands, not like
    // that element (as an element added since).
    const int before = m_Layout.AnyOtherRun() && opened && parent->GetNumChildren() > 0 && parent->GetLastChild() == opened
                           ? tcXMLLayout::SiblingBefore(parent, parent->GetNumChildren() - 1)
                           : -1;
    if (before >= 0 && m_Layout.KeepsOtherRun(parent->GetChild(before))) {
      if (run.empty()) m_sPendingMarkup = kXMLNoLayoutMark;
      PlaceMarkup(opened, kXMLMarkupBeforeAttribute);
      return;
    }
    m_sPendingMarkup.clear();
    m_pPendingParent = nullptr;
    return;
  }
  if (!pending) m_sPendingMarkup = kXMLNoLayoutMark;
  if (opened) m_Layout.NoteOtherRun(opened);
  PlaceMarkup(opened ? opened : parent, opened ? kXMLMarkupBeforeAttribute : kXMLMarkupEndAttribute);
}

bool tcTMXXLIFFImporterBase::KeepLayout(const XMLCh* chars, const XMLSize_t length) {
  // Between the elements inside the root that hold no text: kept with the
  // comments and instructions there, by its place or on the element that
  // follows or the one it ends.
  if (m_nParsePosition != POS_ENTRY && m_nParsePosition != POS_NODE) return false;
  tcNode* in = OpenContainer();
  if (!in || !HoldsLayoutInScope(in)) return false;
  if (in != m_pPendingParent) m_sPendingMarkup.clear();
  m_pPendingParent = in;
  tAppendXMLChAsWide(m_sPendingMarkup, chars, length);
  return true;
}

void tcTMXXLIFFImporterBase::StartRoot(const Attributes& attrs, const XMLCh* qname) {
  tcDTD* dtd = m_pDoc->GetDTD();
  m_bUnitLayoutKept = false;
  m_Layout = tcXMLLayout();
  m_bRootPrefixed = HasPrefix(qname);
  {
    const std::wstring q = tXMLChToWide(qname);
    m_sRootPrefix = m_bRootPrefixed ? q.substr(0, q.find(L':')) : std::wstring();
  }
  if (m_bNewDocument)
    if (tcProperties* props = m_pDoc->GetProperties()) {
      // The root's prefix and what stands before the root, for saving back.
      if (!m_sRootPrefix.empty()) props->SetString(m_Format.group, kInterchangePrefixProperty, m_sRootPrefix);
      // The file's encoding, line ends and declaration, and its prolog as
      // written (else as the parser told it).
      m_pFileForm = MakeFileFormReader();
      tsXMLFileForm file;
      if (m_pFileForm->Head(file)) tKeepInterchangeFileForm(*m_pDoc, m_Format.group, file);
      // How the file ends after its root (a tool's file may have no line
      // end there); one line end, as the writers end a file without it, is
      // not kept.
      std::wstring tail;
      if (tReadXMLFileTail(m_sDatasource, file, tail) && tail != L"\n")
        props->SetString(m_Format.group, kXMLTrailingSpaceProperty, tail);
      tKeepInterchangeEpilogRuns(*props, m_Format.group, m_sDatasource, file);
      const std::wstring& prolog = file.prologRead ? file.prolog : m_sProlog;
      if (!prolog.empty()) props->SetString(m_Format.group, kInterchangePrologProperty, prolog);
      // Its root's start tag where the file laid it out otherwise than
      // the writer does (its namespaces on lines of their own).
      const std::wstring tag = tStartTagWorthKeeping(file.rootStartTag);
      if (!tag.empty()) props->SetString(m_Format.group, kInterchangeRootTagProperty, tag);
      tKeepInterchangeXMLVersion(*m_pDoc, m_Format.group, FileDeclaresXML11(), FileStandalone());
    }
  m_psDictionaryElement = std::make_unique<std::wstring>(L"xml");
  m_psSectionElement = std::make_unique<std::wstring>(m_Format.sectionName);
  if (m_Format.rootIsEntry) m_psEntryElement = std::make_unique<std::wstring>(m_Format.root);
  // A file merged into a document (a termbase) comes in as a section of
  // it: the document keeps its kind, and with it what its users may do,
  // and its structure's names.
  if (m_bNewDocument) {
    if (tcElement* e1 = dtd->GetElementByID(1)) e1->SetName(L"xml");
    if (tcElement* e2 = dtd->GetElementByID(2)) e2->SetName(m_Format.sectionName);
    if (m_Format.rootIsEntry)
      if (tcElement* e4 = dtd->GetElementByID(4)) e4->SetName(m_Format.root);
    m_pDoc->SetDocumentType(m_Format.docType);
  }
  tcDictionary* dict = m_bNewDocument ? nullptr : m_pDoc->GetDictionary();
  if (!dict) {
    dict = CreateDictionaryNode();
    if (!dict) return;
    m_pDoc->SetupDefaultSorting();
  }
  m_pDictionary = dict;
  m_pCurrentlanguage = dict->AddLanguage(L"", 0);
  if (!m_pCurrentlanguage) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("IMPORT_INTERNAL_NO_LANGUAGE"));
    AbandonParse();
    return;
  }
  m_nParsePosition = m_Format.rootIsEntry ? POS_ENTRY : POS_SECTION;
  tcNode* target = m_pCurrentlanguage;
  if (m_Format.rootIsEntry) {
    tcNode* entry = m_pDoc->AllocateElementByID(4, true, false);
    if (!entry) {
      AddLoadProblem(teReportSeverity::Error,
                     loc::Tr("IMPORT_INTERNAL_NO_ENTRY"));
      AbandonParse();
      return;
    }
    m_pCurrentEntry = entry;
    m_pCurrentlanguage->AddChildOrdered(entry);
    target = entry;
  }
  std::vector<std::pair<std::wstring, std::wstring>> all;
  ReadAttributes(attrs, all);
  int empty = 0;
  for (auto& kv : all) {
    if (kv.second.empty() && kv.first != L"xmlns") {  // kept in its place (kXMLEmptyAttributePrefix)
      kv.second = kv.first;
      kv.first = kXMLEmptyAttributePrefix + std::to_wstring(++empty);
    }
    if (tcAttribute* a = CreateAttribute(target->GetElement(), kv.first, ATTRDEF_IMPLIED, ATTR_CDATA))
      target->SetAttributeS(a, kv.second);
    if (kv.first == L"xml:space") PushSpaceMode(kv.second);
  }
}

int tcTMXXLIFFImporterBase::Save(std::vector<tcEntry*>&) { return SaveWith(nullptr); }

int tcTMXXLIFFImporterBase::SaveWith(tcProgress* progress) {
  if (!m_pDoc || m_sDatasource.empty()) return -1;
  // What the file's spelling tells is written back as the file had it.
  m_pDoc->FinishPendingRead();
  // Only what the format holds is written as it: a termbase as a TMX of
  // its concepts; anything else is refused, and the file stays as it was.
  const teInterchange format = m_Format.rootIsEntry ? teInterchange::TMX : teInterchange::XLIFF;
  const std::wstring refusal = tInterchangeSaveRefusal(*m_pDoc, format);
  if (!refusal.empty()) {
    AddSaveProblem(teReportSeverity::Error, refusal);
    return -1;
  }
  if (IsIncompleteLoad() && !tConfirmSaveOverIncompleteLoad(*this, m_sDatasource)) return -1;
  size_t dropped = 0, fieldsLeftOut = 0, attributesLeftOut = 0, references = 0;
  tsKeptMarkupDropped markupDropped;
  const std::string xml = m_pDoc->DocumentTypeIs(m_Format.docType)
                              ? tGenerateTMXXLIFF(*m_pDoc, &dropped, &references, &markupDropped)
                              : tGenerateTermbaseTMX(*m_pDoc, &dropped, &fieldsLeftOut, &attributesLeftOut);
  // What the format has no place for is told before the file is written:
  // No writes nothing. Without a user the file is written and the
  // warnings below say what it lacks, as a script's conversion expects.
  const std::wstring loss =
      tInterchangeLossQuestion(m_Format.docType, m_sDatasource, fieldsLeftOut, attributesLeftOut, references);
  if (!loss.empty() && !tReporterOf(this).Ask(loss, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), true)) {
    AddSaveProblem(teReportSeverity::Error,
                   loc::TrFill("INTERCHANGE_NOTHING_WRITTEN_NO_PLACE", {m_sDatasource, m_Format.docType}));
    return -1;
  }
  // References to the internal subset's entities go as their text: told
  // before the file is written, as that loss is.
  const bool ownFile = m_pDoc->DocumentTypeIs(m_Format.docType);
  const std::wstring entities = ownFile ? tEntityReferencesQuestion(*m_pDoc, m_Format.group, m_sDatasource) : L"";
  if (!entities.empty() && !tReporterOf(this).Ask(entities, g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), true)) {
    AddSaveProblem(teReportSeverity::Error, loc::TrFill("INTERCHANGE_NOTHING_WRITTEN_ENTITIES", {m_sDatasource}));
    return -1;
  }
  // Written back in the form of the file read (its encoding, byte order
  // mark, line ends and declaration); a termbase's memory is a new file.
  std::wstring error, formWarning, linksNotice;
  const std::string bytes = m_pDoc->DocumentTypeIs(m_Format.docType)
                                ? tEncodeXMLFile(xml, tInterchangeFileForm(*m_pDoc, m_Format.group), &formWarning)
                                : xml;
  // The bytes are made: a Cancel now still replaces nothing.
  if (progress && !progress->Pulse()) {
    AddSaveCancelled();
    return -1;
  }
  if (!tWriteFileAtomically(m_sDatasource, bytes, error, -1, &linksNotice)) {
    AddSaveProblem(teReportSeverity::Error, tCouldNotSaveText(m_sDatasource, error));
    return -1;
  }
  if (!linksNotice.empty()) AddSaveProblem(teReportSeverity::Warning, linksNotice);
  if (!formWarning.empty()) AddSaveProblem(teReportSeverity::Warning, formWarning);
  if (dropped) AddSaveProblem(teReportSeverity::Warning, tInterchangeLeftOutText(dropped));
  if (fieldsLeftOut) AddSaveProblem(teReportSeverity::Warning, tTermbaseTMXLeftOutText(fieldsLeftOut));
  if (attributesLeftOut)
    AddSaveProblem(teReportSeverity::Warning, tTermbaseTMXAttributesLeftOutText(attributesLeftOut));
  if (references)
    AddSaveProblem(teReportSeverity::Warning,
                   loc::TrFill(references == 1 ? "INTERCHANGE_REFERENCES_NOT_WRITTEN_ONE"
                                               : "INTERCHANGE_REFERENCES_NOT_WRITTEN_MANY",
                               {std::to_wstring(references), m_Format.docType}));
  if (markupDropped.count) AddSaveProblem(teReportSeverity::Warning, tKeptMarkupDroppedText(markupDropped));
  if (!entities.empty()) {
    AddSaveProblem(teReportSeverity::Warning, tEntityReferencesWrittenText(*m_pDoc, m_Format.group));
    tForgetEntityReferences(*m_pDoc, m_Format.group);
  }
  if (const std::wstring cut = tSpellingsCutSaveText(*m_pDoc, m_Format.group); !cut.empty())
    AddSaveProblem(teReportSeverity::Warning, cut);
  if (!m_Format.rootIsEntry && m_pDoc->DocumentTypeIs(m_Format.docType)) {
    if (const tsXLIFFSecondTargets second = tFindXLIFFSecondTargets(*m_pDoc); second.count)
      AddSaveProblem(teReportSeverity::Warning, tXLIFFSecondTargetsText(second));
    if (const tsXLIFFUnknownStates states = tFindXLIFFUnknownStates(*m_pDoc); states.count)
      AddSaveProblem(teReportSeverity::Warning, tXLIFFUnknownStatesText(states));
  }
  m_bIncomplete = m_bStoppedEarly = false;  // the file now holds what the document holds
  // Every entry went into the file: none is changed or new against it.
  tClearEntriesEditedMarks(m_pDoc);
  return 0;
}

int tcTMXXLIFFImporterBase::SaveAs(const std::wstring& name, tcProgress* progress) {
  const std::wstring old = m_sDatasource;
  const bool incomplete = m_bIncomplete, stoppedEarly = m_bStoppedEarly;
  // A different file holds everything that was loaded.
  if (wxFileName(name).GetFullPath() != wxFileName(m_sDatasource).GetFullPath())
    m_bIncomplete = m_bStoppedEarly = false;
  m_sDatasource = name;
  const int result = SaveWith(progress);
  if (result < 0) {
    // Cancelled or failed: the document is still the file it was, and the
    // next Save goes there, asking as it would have.
    m_sDatasource = old;
    m_bIncomplete = incomplete, m_bStoppedEarly = stoppedEarly;
  }
  return result;
}
