// Writes a termbase as TBX. A concept (entry) is a termEntry with the id it
// came with; its fields are written first, then one langSet per language
// (term lines of one language together, in the order they first occur)
// holding the language set's fields (the children of its term lines other
// than their tig or ntig), then each term in its tig or ntig/termGrp. The
// header and the root's attributes come from the document's properties
// where an import kept them; the entry "_MARTIF HEADER_" of termbases
// imported by earlier versions is written as the header too.
#include <map>
#include <string>
#include <vector>

#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"

const wchar_t* const kTBXPropertiesGroup = L"/TBX";
const wchar_t* const kTBXHeaderProperty = L"Header";
const wchar_t* const kTBXRootProperty = L"RootAttributes";
const wchar_t* const kTBXLangSetIDAttribute = L"langSetId";

namespace {

const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";

// Model text (percent markup) as XML text of the file.
std::wstring Text(const std::wstring& model, bool attribute) {
  return tEscapeXMLText(tPercentMarkupToText(model), attribute);
}

bool IsTermLine(const tcNode* n) { return n->GetElement() && n->GetElement()->FindAttributeByName(L"Term"); }

bool IsNamed(const tcNode* n, const wchar_t* name) { return n->GetElement() && n->GetElementName() == name; }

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

class tcTBXWriter {
 public:
  explicit tcTBXWriter(bool ntigForm) : m_bNtigForm(ntigForm) {}

  void Put(const std::wstring& s) { m_sOut += tToUTF8(s); }
  std::string& Out() { return m_sOut; }

  // The node's stored attributes as XML attributes, but those named in skip.
  std::wstring Attributes(const tcNode* n, std::initializer_list<const wchar_t*> skip) {
    std::wstring out;
    for (int i = 0; i < n->GetNumAttributes(); ++i) {
      const tcAttribute* a = n->GetAttributeDescriptor(i);
      if (!a || !n->HasAttribute(a)) continue;
      bool skipped = false;
      for (const wchar_t* s : skip) skipped = skipped || a->GetName() == s;
      if (skipped) continue;
      const std::wstring name = a->GetName() == L"xml:lang" ? a->GetName() : tMakeValidXMLName(a->GetName());
      out += L" " + name + L"=\"" + Text(n->GetAttributeDisplayAsString(a, L","), true) + L"\"";
    }
    return out;
  }

  void Node(const tcNode* n) {
    if (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)) {
      Put(Text(static_cast<const tcText*>(n)->GetTextW(), false));
      return;
    }
    if (!n->GetElement() || n->IsClass(NODE_ERROR)) return;
    if (IsTermLine(n)) return;  // term lines are written by their langSet
    const std::wstring name = tMakeValidXMLName(n->GetElementName());
    Put(L"<" + name + Attributes(n, {}) + L">");
    for (const tcNode* c : n->GetChildren()) Node(c);
    Put(L"</" + name + L">");
  }

  void Entry(const tcEntry* e) {
    const tcAttribute* idAttr = e->GetElement() ? e->GetElement()->FindAttributeByName(L"id") : nullptr;
    std::wstring id = idAttr ? e->GetAttributeDisplayAsString(idAttr) : std::wstring();
    if (id.empty()) id = L"c" + std::to_wstring(e->GetID());
    Put(L"<termEntry id=\"" + Text(id, true) + L"\">\n");
    // Concept fields (text directly under the entry is layout).
    std::vector<std::wstring> languages;
    std::map<std::wstring, std::vector<const tcNode*>> lines;
    for (const tcNode* c : e->GetChildren()) {
      if (!c->GetElement()) continue;
      if (!IsTermLine(c)) {
        Node(c);
        continue;
      }
      const tcAttribute* lang = c->GetElement()->FindAttributeByName(L"xml:lang");
      std::wstring code = lang ? c->GetAttributeDisplayAsString(lang) : std::wstring();
      if (code.empty()) code = c->GetElementName();
      if (!lines.count(code)) languages.push_back(code);
      lines[code].push_back(c);
    }
    for (const std::wstring& code : languages) LangSet(code, lines[code]);
    Put(L"</termEntry>\n");
  }

  void LangSet(const std::wstring& code, const std::vector<const tcNode*>& group) {
    std::wstring id;
    for (const tcNode* line : group)
      if (const tcAttribute* a = line->GetElement()->FindAttributeByName(kTBXLangSetIDAttribute))
        if (id.empty()) id = line->GetAttributeDisplayAsString(a);
    Put(L"<langSet xml:lang=\"" + Text(code, true) + L"\"" + (id.empty() ? L"" : L" id=\"" + Text(id, true) + L"\"") +
        L">");
    for (const tcNode* line : group)
      for (const tcNode* c : line->GetChildren())
        if (c->GetElement() && !IsNamed(c, L"tig") && !IsNamed(c, L"ntig")) Node(c);
    for (const tcNode* line : group) TermGroup(line);
    Put(L"</langSet>\n");
  }

  void TermGroup(const tcNode* line) {
    const tcAttribute* termAttr = line->GetElement()->FindAttributeByName(L"Term");
    const std::wstring term = L"<term" + Attributes(line, {L"Term", L"xml:lang", kTBXLangSetIDAttribute}) + L">" +
                              Text(line->GetAttributeDisplayAsString(termAttr), false) + L"</term>";
    const tcNode* tig = FirstChildNamed(line, L"tig");
    const tcNode* ntig = tig ? nullptr : FirstChildNamed(line, L"ntig");
    if (tig) {
      Put(L"<tig" + Attributes(tig, {}) + L">" + term);
      for (const tcNode* c : tig->GetChildren()) Node(c);
      Put(L"</tig>");
    } else if (ntig) {
      Put(L"<ntig" + Attributes(ntig, {}) + L">");
      const tcNode* grp = FirstChildNamed(ntig, L"termGrp");
      if (grp) {
        Put(L"<termGrp" + Attributes(grp, {}) + L">" + term);
        for (const tcNode* c : grp->GetChildren()) Node(c);
        Put(L"</termGrp>");
      } else {
        Put(L"<termGrp>" + term + L"</termGrp>");
      }
      for (const tcNode* c : ntig->GetChildren())
        if (c != grp) Node(c);
      Put(L"</ntig>");
    } else if (m_bNtigForm) {
      Put(L"<ntig><termGrp>" + term + L"</termGrp></ntig>");
    } else {
      Put(L"<tig>" + term + L"</tig>");
    }
  }

 private:
  bool m_bNtigForm;
  std::string m_sOut;
};

bool IsLegacyHeader(const tcEntry* e) { return e && e->GetLemmaSignL() == kHeaderLemma; }

}  // namespace

std::string tGenerateTBX(const tcDocument& doc, int* entries) {
  if (entries) *entries = 0;
  const tcDictionary* dict = doc.GetDictionary();
  if (!dict) return std::string();
  tcTBXWriter w(HasDescendantNamed(dict, L"ntig") && !HasDescendantNamed(dict, L"tig"));
  tcProperties* props = doc.GetProperties();
  std::wstring root = props ? props->GetString(kTBXPropertiesGroup, kTBXRootProperty, L"") : std::wstring();
  if (root.empty()) {
    const tcLanguage* first = doc.GetSection(0);
    std::wstring lang = first ? first->GetAttributeSByName(L"xml:lang") : std::wstring();
    if (lang.empty()) lang = L"en";
    root = L" type=\"TBX\" xml:lang=\"" + Text(lang, true) + L"\"";
  }
  w.Put(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif" + root + L">\n");
  const std::wstring header = props ? props->GetString(kTBXPropertiesGroup, kTBXHeaderProperty, L"") : std::wstring();
  // One pass sorts the entries into concepts and the header entries of
  // earlier versions.
  std::vector<const tcEntry*> concepts, legacyHeader;
  for (int s = 0; s < doc.GetNumSections(); ++s)
    for (int i = 0; i < doc.GetSection(s)->GetNumEntries(); ++i)
      if (const tcEntry* e = doc.GetSection(s)->GetEntry(i))
        (IsLegacyHeader(e) ? legacyHeader : concepts).push_back(e);
  if (!header.empty()) {
    w.Put(header);
  } else if (!legacyHeader.empty()) {
    w.Put(L"<martifHeader>");
    for (const tcEntry* e : legacyHeader)
      for (const tcNode* c : e->GetChildren()) w.Node(c);
    w.Put(L"</martifHeader>");
  } else {
    w.Put(L"<martifHeader><fileDesc><sourceDesc><p>Nomyra</p></sourceDesc></fileDesc></martifHeader>");
  }
  w.Put(L"\n<text>\n<body>\n");
  for (const tcEntry* e : concepts) w.Entry(e);
  w.Put(L"</body>\n</text>\n</martif>\n");
  if (entries) *entries = (int)concepts.size();
  return std::move(w.Out());
}

int OutputTBX(tcDocument* doc, const std::wstring& path) {
  if (!doc || !doc->GetDictionary()) return -1;
  int entries = 0;
  const std::string xml = tGenerateTBX(*doc, &entries);
  std::wstring error;
  if (!tWriteFileAtomically(path, xml, error)) return -1;
  return entries;
}
