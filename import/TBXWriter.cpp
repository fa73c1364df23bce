// Writes a termbase as TBX, in the form the file was read in: the current
// ISO form (root "tbx", conceptEntry, langSec, termSec) or the older one
// (root "martif", termEntry, langSet, tig or ntig), with the root's name,
// prefix, attributes and DOCTYPE as they were. A concept (entry) has the id
// it came with (one without gets an id no other concept has); its fields
// are written first, then one language set per language (term lines of one
// language together, in the order the file had them, or for a termbase
// made here in the order they first occur; a line that began a further set
// of its language begins one again) holding the language set's
// fields (the children of its term lines other
// than their term group), then each term in its term group. The header and
// the back matter come from the document's properties where an import kept
// them; the entry "_MARTIF HEADER_" of termbases imported by earlier
// versions is written as the header too.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/XMLEscape.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"
#include "import/XMLFileForm.h"
#include "import/XMLReaderFactory.h"

const wchar_t* const kTBXPropertiesGroup = L"/TBX";
const wchar_t* const kTBXHeaderProperty = L"Header";
const wchar_t* const kTBXBackProperty = L"Back";
const wchar_t* const kTBXRootProperty = L"RootAttributes";
const wchar_t* const kTBXRootElementProperty = L"RootElement";
const wchar_t* const kTBXTextAttributesProperty = L"TextAttributes";
const wchar_t* const kTBXBodyAttributesProperty = L"BodyAttributes";
const wchar_t* const kTBXBodyEndProperty = L"BodyEnd";
const wchar_t* const kTBXPrologProperty = L"Prolog";
const wchar_t* const kTBXTermMarkupAttribute = L"termMarkup";
const wchar_t* const kTBXTermLangAttribute = L"termLang";
const wchar_t* const kTBXMarkupBeforeTermAttribute = L"nomyra-markup-before-term";
const wchar_t* const kTBXTermAsWrittenAttribute = L"nomyra-term-as-written";

namespace {

const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";

bool IsTermLine(const tcNode* n) { return tIsTermLine(n); }

bool IsNamed(const tcNode* n, const wchar_t* name) { return n->GetElement() && n->GetElementName() == name; }

// What the program keeps on an entry, no attribute of a concept in a file:
// the headword (attribute 1), the homonym number (6), the incomplete mark
// (8), the users and dates of its changes.
bool IsEntryBookkeeping(const tcAttribute* a) {
  const uint32_t id = a->GetID();
  const int def = a->GetDefType();
  return id == 1 || id == 6 || id == 8 || (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) ||
         a->GetName() == kXMLMarkupBeforeAttribute || a->GetName() == kXMLMarkupEndAttribute;
}

// The comments and instructions kept around an element (no attribute of it).
bool IsKeptMarkup(const tcAttribute* a) {
  const std::wstring& name = a->GetName();
  return name == kXMLMarkupBeforeAttribute || name == kXMLMarkupEndAttribute || name == kTBXMarkupBeforeTermAttribute ||
         name == kXMLTextAsWrittenAttribute;
}

// Those kept on n in the attribute name, as written ("" for none).
std::wstring KeptMarkup(const tcNode* n, const wchar_t* name) {
  const tcAttribute* a = n && n->GetElement() ? n->GetElement()->FindAttributeByName(name) : nullptr;
  return a && n->HasAttribute(a) ? n->GetAttributeDisplayAsString(a) : std::wstring();
}


const tcNode* FirstChildNamed(const tcNode* n, const wchar_t* name) {
  for (const tcNode* c : n->GetChildren())
    if (IsNamed(c, name)) return c;
  return nullptr;
}

bool HasDescendantNamed(const tcNode* n, const wchar_t* name) {
  for (const tcNode* c : n->GetChildren())
    if (IsNamed(c, name) || HasDescendantNamed(c, name)) return true;
  return false;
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
      : m_Form(form), m_bNtigForm(ntigForm), m_XML(xml), m_bDataCategories(fieldsAsDataCategories) {}

  // Wide text appended to the file's UTF-8 in place (a surrogate pair
  // that slipped in joined, as tToUTF8 does).
  void Put(const std::wstring& s) {
    if (!tAppendScalarsAsUTF8(m_sOut, s.data(), s.size())) m_sOut += tToUTF8(s);
  }

  // Model text (percent markup) as XML text of the file.
  std::wstring Text(const std::wstring& model, bool attribute) {
    std::wstring out;
    AppendText(out, model, attribute);
    return out;
  }
  void AppendText(std::wstring& out, const std::wstring& model, bool attribute) {
    m_XML.Escape(out, tPercentMarkupToText(model), attribute);
  }
  // The same straight into the file, through a buffer the writer keeps.
  void PutText(const std::wstring& model, bool attribute) {
    m_sText.clear();
    AppendText(m_sText, model, attribute);
    Put(m_sText);
  }
  const tsInterchangeXMLForm& XML() const { return m_XML; }

  // Text kept as the file wrote it goes back as it stands only while it is
  // still well-formed: a script or the XML editor may have changed it.
  bool StillWellFormed(const std::wstring& xml) {
    if (!m_pCheck) m_pCheck = std::make_unique<tcXMLWellFormedCheck>();
    return m_pCheck->Check(tToUTF8(xml), m_XML.xml11);
  }
  // Content of an element kept as the file wrote it: most of it is plainly
  // well-formed at a look (comments and instructions among the writer's own
  // text and tags); the rest goes to the parser.
  bool StillWellFormedContent(const std::wstring& content) {
    return tIsPlainlyWellFormedContent(content) || StillWellFormed(L"<x>" + content + L"</x>");
  }
  std::string& Out() { return m_sOut; }
  std::wstring N(const wchar_t* name) const { return m_Form.Name(name); }

  // The node's stored attributes as XML attributes, in the order the file
  // gave them, but those named in skip (and for an entry, what the program
  // keeps on it).
  std::wstring Attributes(const tcNode* n, std::initializer_list<const wchar_t*> skip, bool entry = false) {
    std::wstring out;
    tStoredAttributes(*n, m_Stored);
    for (const tcAttribute* a : m_Stored) {
      bool skipped = a->GetName() == kTBXLangSetStartAttribute || IsKeptMarkup(a) || (entry && IsEntryBookkeeping(a));
      for (const wchar_t* s : skip) skipped = skipped || a->GetName() == s;
      if (skipped) continue;
      if (a->GetName() == kXMLNoNamespaceAttribute) {
        out += L" xmlns=\"\"";
        continue;
      }
      const std::wstring name = a->GetName() == L"xml:lang" ? a->GetName() : tMakeValidXMLName(a->GetName());
      std::wstring value = n->GetAttributeDisplayAsString(a, L",");
      if (name == L"id" && m_bRenameIDs) value = UniqueID(value);
      out += L' ';
      out += name;
      out += L"=\"";
      AppendText(out, value, true);
      out += L'"';
    }
    return out;
  }

  // The fields of a node of a termbase made here as data-category elements
  // (model text escaped); the program's own (dates, users) are left out.
  std::wstring DataCategories(const tcNode* n, std::initializer_list<const wchar_t*> skip, bool concept) {
    std::wstring notes, others;
    for (int i = 0; i < n->GetNumAttributes(); ++i) {
      const tcAttribute* a = n->GetAttributeDescriptor(i);
      if (!a || !n->HasAttribute(a) || (concept && IsEntryBookkeeping(a)) || tIsKeptFileAttribute(a)) continue;
      const int def = a->GetDefType();
      if (def >= ATTRDEF_USERCREATED && def <= ATTRDEF_DATECHANGED) continue;
      bool skipped = a->GetName() == L"xml:lang" || IsNamespaceDeclaration(a);
      for (const wchar_t* k : skip) skipped = skipped || a->GetName() == k;
      const std::wstring value = n->GetAttributeDisplayAsString(a, L", ");
      if (skipped || value.empty()) continue;
      const tsDataCategory dc = DataCategoryOf(a->GetName(), concept);
      const std::wstring element = N(dc.element);
      std::wstring& out = std::wstring(dc.element) == L"termNote" ? others : notes;
      out += L"<" + element + (dc.type.empty() ? std::wstring() : L" type=\"" + Text(dc.type, true) + L"\"") + L">" +
             Text(value, false) + L"</" + element + L">";
    }
    // A term group holds its termNotes before its other fields.
    return others + notes;
  }
  bool FieldsAsDataCategories() const { return m_bDataCategories; }

  // A namespace declaration kept on a node (a concept merged in from a
  // file whose root made it): a declaration wherever it is written, never
  // a field.
  static bool IsNamespaceDeclaration(const tcAttribute* a) {
    const std::wstring& name = a->GetName();
    return name.compare(0, 6, L"xmlns:") == 0;
  }
  std::wstring NamespaceDeclarations(const tcNode* n) {
    std::wstring out;
    tStoredAttributes(*n, m_Stored);
    for (const tcAttribute* a : m_Stored) {
      if (IsNamespaceDeclaration(a))
        out += L" " + a->GetName() + L"=\"" + Text(n->GetAttributeDisplayAsString(a, L","), true) + L"\"";
    }
    return out;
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
    const std::wstring name = StartTag(n);
    ContentOf(n);
    Put(KeptMarkup(n, kXMLMarkupEndAttribute));
    m_sOut += "</";
    Put(name);
    m_sOut += '>';
  }
  // n's start tag, after what is kept before it; gives the element's name.
  std::wstring StartTag(const tcNode* n) {
    const std::wstring name = m_Form.Name(tMakeValidXMLName(n->GetElementName()));
    Put(KeptMarkup(n, kXMLMarkupBeforeAttribute));
    m_sOut += '<';
    Put(name);
    Put(Attributes(n, {}));
    m_sOut += '>';
    return name;
  }
  // The children of n. With open (a node under n still being read), what
  // the file has given of them so far: the elements from n's last child
  // down to open are written up to their content, without their end tags.
  void Content(const tcNode* n, const tcNode* open = nullptr) {
    int i = 0;
    for (const tcNode* c : n->GetChildren())
      if (++i == n->GetNumChildren() && open && Holds(c, open)) {
        StartTag(c);
        Content(c, open);
      } else {
        Node(c);
      }
  }
  static bool Holds(const tcNode* n, const tcNode* in) {
    for (; in; in = in->GetParent())
      if (in == n) return true;
    return false;
  }
  // The children of n as written, the ids as they are (none renamed, none
  // taken), with nothing of the writer's changed.
  std::wstring ContentAsHeld(const tcNode* n, const tcNode* open = nullptr) {
    std::string out;
    std::swap(out, m_sOut);
    const tsInterchangeXMLForm xml = m_XML;
    const tsKeptMarkupDropped dropped = m_MarkupDropped;
    const size_t leftOut = m_nLeftOut;
    const bool rename = m_bRenameIDs;
    m_bRenameIDs = false;
    Content(n, open);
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
    const tcAttribute* a = n->GetElement()->FindAttributeByName(kXMLTextAsWrittenAttribute);
    if (!a || !n->HasAttribute(a)) {
      Content(n);
      return;
    }
    const std::wstring kept = tPercentMarkupToText(n->GetAttributeDisplayAsString(a, L","));
    // Written as the writer writes it now (what it leaves out counted, the
    // ids it gives taken), then compared with the kept content.
    const size_t at = m_sOut.size();
    const size_t renamed = m_nRenamed, noted = m_MarkupDropped.count;
    Content(n);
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
    // Noted before what the content itself noted.
    if (tHoldsCommentOrInstruction(kept)) {
      if (noted == 0 && m_MarkupDropped.count > 0) m_MarkupDropped.first = tInterchangePlainText(*n, false);
      m_MarkupDropped.Note(tInterchangePlainText(*n, false));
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

  void Entry(const tcEntry* e) {
    std::wstring id = UniqueID(ConceptID(e));
    if (id.empty()) {
      // "c" and the node's ID, unless a concept has that id already (a
      // file's ids often have that form).
      const std::wstring base = L"c" + std::to_wstring(e->GetID());
      id = base;
      for (int n = 2; m_UsedIDs.count(id) || m_WrittenIDs.count(id); ++n) id = base + L"-" + std::to_wstring(n);
      m_UsedIDs.insert(id);
      m_WrittenIDs.insert(id);
    }
    const std::wstring entryName = N(m_Form.iso ? L"conceptEntry" : L"termEntry");
    // The comments and instructions the file had before the concept.
    const std::wstring before = KeptMarkup(e, kXMLMarkupBeforeAttribute);
    if (!before.empty()) Put(before + L"\n");
    // The concept's other attributes follow its id; the program's own
    // (headword, time stamps, homonym number) are no attributes of the file.
    if (m_bDataCategories)
      Put(L"<" + entryName + L" id=\"" + Text(id, true) + L"\"" + NamespaceDeclarations(e) + L">" +
          DataCategories(e, {L"id"}, true) + L"\n");
    else
      Put(L"<" + entryName + L" id=\"" + Text(id, true) + L"\"" + Attributes(e, {L"id"}, true) + L">\n");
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
    for (const tcNode* c : e->GetChildren()) {
      if (!c->GetElement()) {
        LeaveOutText(c);
        continue;
      }
      if (!IsTermLine(c)) {
        Node(c);
        continue;
      }
      const tcAttribute* lang = c->GetElement()->FindAttributeByName(L"xml:lang");
      std::wstring code = lang ? c->GetAttributeDisplayAsString(lang) : std::wstring();
      if (code.empty()) code = c->GetElementName();
      const tcAttribute* start = c->GetElement()->FindAttributeByName(kTBXLangSetStartAttribute);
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
    // IDs were given as it was read; a line added later comes after), which
    // a reader may take for source and target.
    if (!m_bDataCategories) {
      auto first = [](const tsGroup& g) {
        uint32_t id = UINT32_MAX;
        for (const tcNode* line : g.lines) id = std::min(id, line->GetID());
        return id;
      };
      std::stable_sort(groups.begin(), groups.end(),
                       [&](const tsGroup& a, const tsGroup& b) { return first(a) < first(b); });
    }
    for (const tsGroup& g : groups) LangSet(g.code, g.lines);
    Put(KeptMarkup(e, kXMLMarkupEndAttribute) + L"</" + entryName + L">\n");
  }

  void LangSet(const std::wstring& code, const std::vector<const tcNode*>& group) {
    std::wstring id, others;
    for (const tcNode* line : group) {
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(kTBXLangSetIDAttribute))
        if (id.empty()) id = line->GetAttributeDisplayAsString(a);
      // Kept as the file wrote them: XML text already.
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(kTBXLangSetAttributesAttribute))
        if (others.empty()) others = tPercentMarkupToText(line->GetAttributeDisplayAsString(a, L","));
    }
    id = UniqueID(id);
    const std::wstring name = N(m_Form.iso ? L"langSec" : L"langSet");
    // The comments and instructions before the set and at its end, kept on
    // its lines.
    std::wstring before, end;
    for (const tcNode* line : group) {
      before += KeptMarkup(line, kXMLMarkupBeforeAttribute);
      end += KeptMarkup(line, kXMLMarkupEndAttribute);
    }
    Put(before);
    const size_t start = m_sOut.size();
    const std::wstring tag =
        L"<" + name + L" xml:lang=\"" + Text(code, true) + L"\"" + (id.empty() ? L"" : L" id=\"" + Text(id, true) + L"\"");
    if (!others.empty() && !StillWellFormed(tag + others + L"/>")) others.clear();
    Put(tag + others + L">");
    const size_t content = m_sOut.size();
    for (const tcNode* line : group)
      for (const tcNode* c : line->GetChildren())
        if (!c->GetElement())
          LeaveOutText(c);
        else if (!IsTermGroup(c))
          Node(c);
    for (const tcNode* line : group) TermGroup(line);
    // Empty lines of a language (a concept's placeholders) are no language
    // set of the file.
    if (m_sOut.size() == content && id.empty() && others.empty() && end.empty()) {
      m_sOut.resize(start);
      return;
    }
    Put(end + L"</" + name + L">\n");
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

  void TermGroup(const tcNode* line) {
    const tcAttribute* termAttr = line->GetElement()->FindAttributeByName(L"Term");
    const std::wstring text = Text(line->GetAttributeDisplayAsString(termAttr), false);
    // A term read with markup in it is written as it was while its text is
    // the same.
    std::wstring content = text;
    for (const wchar_t* kept : {kTBXTermMarkupAttribute, kTBXTermAsWrittenAttribute})
      if (const tcAttribute* m = line->GetElement()->FindAttributeByName(kept))
        if (line->HasAttribute(m)) {
          const std::wstring markup = tPercentMarkupToText(line->GetAttributeDisplayAsString(m, L","));
          if (m_XML.TextOf(markup) == text && StillWellFormedContent(markup))
            content = markup;
          else if (tHoldsCommentOrInstruction(markup))
            m_MarkupDropped.Note(tPercentMarkupToText(line->GetAttributeDisplayAsString(termAttr)));
          break;
        }
    std::wstring attributes, fields;
    if (m_bDataCategories) {
      // A term's id stays the term's.
      if (const tcAttribute* id = line->GetElement()->FindAttributeByName(L"id"))
        if (line->HasAttribute(id))
          attributes = L" id=\"" + Text(UniqueID(line->GetAttributeDisplayAsString(id)), true) + L"\"";
      fields = DataCategories(line, {L"Term", L"id"}, false);
    }
    else
      attributes = Attributes(line, {L"Term", L"xml:lang", kTBXLangSetIDAttribute, kTBXLangSetAttributesAttribute,
                                     kTBXTermMarkupAttribute, kTBXTermAsWrittenAttribute, kTBXTermLangAttribute});
    if (const tcAttribute* lang = line->GetElement()->FindAttributeByName(kTBXTermLangAttribute))
      if (line->HasAttribute(lang))
        attributes += L" xml:lang=\"" + Text(line->GetAttributeDisplayAsString(lang, L","), true) + L"\"";
    const tcNode* group = TermGroupOf(line);
    // The comments and instructions before the term in its group.
    const tcNode* holder = !group ? line : IsNamed(group, L"ntig") ? FirstChildNamed(group, L"termGrp") : group;
    const std::wstring term = KeptMarkup(holder, kTBXMarkupBeforeTermAttribute) + L"<" + N(L"term") + attributes + L">" +
                              content + L"</" + N(L"term") + L">";
    // A line of a language set that held fields and no term has no term to
    // write.
    if (!group && content.empty() && attributes.empty() && fields.empty()) return;
    const std::wstring termAndFields = term + fields;
    if (group && !IsNamed(group, L"ntig")) {
      // tig or termSec: the term, then the term's fields. A group merged in
      // from a file of the other form is written in this file's form: a
      // termSec as a tig, a tig as a termSec (the same content).
      std::wstring name = group->GetElementName();
      if (m_Form.iso != (name == L"termSec")) name = m_Form.iso ? L"termSec" : L"tig";
      name = N(name.c_str());
      Put(KeptMarkup(group, kXMLMarkupBeforeAttribute) + L"<" + name + Attributes(group, {}) + L">" + term);
      for (const tcNode* c : group->GetChildren()) Node(c);
      Put(KeptMarkup(group, kXMLMarkupEndAttribute) + L"</" + name + L">");
    } else if (group && m_Form.iso) {
      // An ntig merged in from a file of the older form: a termSec holds
      // the term, its termGrp's fields and then the others.
      const tcNode* grp = FirstChildNamed(group, L"termGrp");
      std::wstring attributes = Attributes(group, {});
      if (attributes.empty() && grp) attributes = Attributes(grp, {});
      Put(L"<" + N(L"termSec") + attributes + L">" + term);
      if (grp)
        for (const tcNode* c : grp->GetChildren()) Node(c);
      for (const tcNode* c : group->GetChildren())
        if (c != grp) Node(c);
      Put(L"</" + N(L"termSec") + L">");
    } else if (group) {
      const tcNode* ntig = group;
      Put(KeptMarkup(ntig, kXMLMarkupBeforeAttribute) + L"<" + N(L"ntig") + Attributes(ntig, {}) + L">");
      const tcNode* grp = FirstChildNamed(ntig, L"termGrp");
      if (grp) {
        Put(KeptMarkup(grp, kXMLMarkupBeforeAttribute) + L"<" + N(L"termGrp") + Attributes(grp, {}) + L">" + term);
        for (const tcNode* c : grp->GetChildren()) Node(c);
        Put(KeptMarkup(grp, kXMLMarkupEndAttribute) + L"</" + N(L"termGrp") + L">");
      } else {
        Put(L"<" + N(L"termGrp") + L">" + term + L"</" + N(L"termGrp") + L">");
      }
      for (const tcNode* c : ntig->GetChildren())
        if (c != grp) Node(c);
      Put(KeptMarkup(ntig, kXMLMarkupEndAttribute) + L"</" + N(L"ntig") + L">");
    } else if (m_Form.iso) {
      Put(L"<" + N(L"termSec") + L">" + termAndFields + L"</" + N(L"termSec") + L">");
    } else if (m_bNtigForm) {
      Put(L"<" + N(L"ntig") + L"><" + N(L"termGrp") + L">" + termAndFields + L"</" + N(L"termGrp") + L"></" + N(L"ntig") +
          L">");
    } else {
      Put(L"<" + N(L"tig") + L">" + termAndFields + L"</" + N(L"tig") + L">");
    }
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
  bool m_bRenameIDs = true;             // false while writing a content as the termbase holds it
  size_t m_nRenamed = 0;                // ids written as another so far
  std::string m_sOut;
  std::wstring m_sText;  // a text escaped on its way into m_sOut
  std::unique_ptr<tcXMLWellFormedCheck> m_pCheck;  // made when first needed
  std::vector<const tcAttribute*> m_Stored;        // a node's attributes, in order
};

bool IsLegacyHeader(const tcEntry* e) { return e && e->GetLemmaSignL() == kHeaderLemma; }

// The form the file was read in: its root's name (and prefix), given in
// rootName ("martif" for a termbase made here).
tsTBXForm FormOf(const tcDocument& doc, std::wstring* rootName = nullptr) {
  tcProperties* props = doc.GetProperties();
  std::wstring root = props ? props->GetString(kTBXPropertiesGroup, kTBXRootElementProperty, L"") : std::wstring();
  if (root.empty()) root = L"martif";
  tsTBXForm form;
  const size_t colon = root.find(L':');
  if (colon != std::wstring::npos) form.prefix = root.substr(0, colon + 1);
  form.iso = root.substr(colon == std::wstring::npos ? 0 : colon + 1) == L"tbx";
  if (rootName) *rootName = root;
  return form;
}

}  // namespace

std::string tGenerateTBX(const tcDocument& doc, int* entries, size_t* dropped, size_t* leftOut,
                         tsKeptMarkupDropped* markupDropped) {
  if (entries) *entries = 0;
  if (leftOut) *leftOut = 0;
  const tcDictionary* dict = doc.GetDictionary();
  if (!dict) return std::string();
  tcProperties* props = doc.GetProperties();
  auto prop = [&](const wchar_t* name) {
    return props ? props->GetString(kTBXPropertiesGroup, name, L"") : std::wstring();
  };
  std::wstring rootName;
  const tsTBXForm form = FormOf(doc, &rootName);
  // A termbase read from a TBX file keeps its root's name; one made here
  // has none, and its fields are no attributes of the file.
  bool madeHere = prop(kTBXRootElementProperty).empty() && prop(kTBXRootProperty).empty();
  for (int s = 0; madeHere && s < doc.GetNumSections(); ++s)
    for (int i = 0; madeHere && i < doc.GetSection(s)->GetNumEntries(); ++i)
      madeHere = !IsLegacyHeader(doc.GetSection(s)->GetEntry(i));
  tcTBXWriter w(form, HasDescendantNamed(dict, L"ntig") && !HasDescendantNamed(dict, L"tig"),
                tInterchangeXMLForm(doc, kTBXPropertiesGroup), madeHere);
  std::wstring root = prop(kTBXRootProperty);
  if (root.empty()) {
    const tcLanguage* first = doc.GetSection(0);
    std::wstring lang = first ? first->GetAttributeSByName(L"xml:lang") : std::wstring();
    if (lang.empty()) lang = L"en";
    root = L" type=\"TBX\" xml:lang=\"" + w.Text(lang, true) + L"\"";
  }
  w.Put(w.XML().Declaration());
  w.Put(prop(kTBXPrologProperty));
  w.Put(L"<" + rootName + root + L">\n");
  const std::wstring header = prop(kTBXHeaderProperty);
  // One pass sorts the entries into concepts and the header entries of
  // earlier versions.
  std::vector<const tcEntry*> concepts, legacyHeader;
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i)
      if (const tcEntry* e = doc.GetSection(s)->GetEntry(i))
        (IsLegacyHeader(e) ? legacyHeader : concepts).push_back(e);
  // The concepts in the order they had in the file, new ones after: a
  // section lists them by term, but their IDs were given in the order the
  // file was read and every entry made later gets a higher one.
  std::stable_sort(concepts.begin(), concepts.end(),
                   [](const tcEntry* a, const tcEntry* b) { return a->GetID() < b->GetID(); });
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
  w.Put(L"\n<" + w.N(L"text") + prop(kTBXTextAttributesProperty) + L">\n<" + w.N(L"body") +
        prop(kTBXBodyAttributesProperty) + L">\n");
  for (const tcEntry* e : concepts) w.Entry(e);
  const std::wstring bodyEnd = prop(kTBXBodyEndProperty);
  if (!bodyEnd.empty()) w.Put(bodyEnd + L"\n");
  w.Put(L"</" + w.N(L"body") + L">\n");
  const std::wstring back = prop(kTBXBackProperty);
  if (!back.empty()) w.Put(back + L"\n");
  w.Put(L"</" + w.N(L"text") + L">\n</" + rootName + L">\n");
  w.Put(prop(kXMLEpilogProperty));
  if (entries) *entries = (int)concepts.size();
  if (dropped) *dropped = w.XML().count.dropped;
  if (leftOut) *leftOut = w.LeftOut();
  if (markupDropped) *markupDropped = w.MarkupDropped();
  return std::move(w.Out());
}

std::wstring tTBXFieldContent(const tcDocument& doc, const tcNode& field, const tcNode* open, bool xml11) {
  tsInterchangeXMLForm xml;
  xml.xml11 = xml11;
  tcTBXWriter w(FormOf(doc), false, xml, false);
  return w.ContentAsHeld(&field, open);
}

std::wstring tTBXLeftOutText(size_t texts) {
  if (texts == 0) return std::wstring();
  return L"Warning: " + std::to_wstring(texts) +
         (texts == 1 ? L" text stands directly in a concept or a term line, where a TBX file has no place for it; it was"
                     : L" texts stand directly in a concept or a term line, where a TBX file has no place for them; they "
                       L"were") +
         L" not written.";
}

int OutputTBX(tcDocument* doc, const std::wstring& path, size_t* dropped, size_t* leftOut, std::wstring* why,
              std::wstring* formWarning, tsKeptMarkupDropped* markupDropped) {
  if (!doc || !doc->GetDictionary()) return -1;
  int entries = 0;
  // In the form of the file the termbase was read from (a termbase made
  // here: UTF-8 with line feeds).
  const std::string xml =
      tEncodeXMLFile(tGenerateTBX(*doc, &entries, dropped, leftOut, markupDropped), tInterchangeFileForm(*doc, kTBXPropertiesGroup),
                     formWarning);
  std::wstring error;
  if (!tWriteFileAtomically(path, xml, error)) {
    if (why) *why = error;
    return -1;
  }
  return entries;
}
