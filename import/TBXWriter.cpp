// Writes a termbase as TBX: one termEntry per entry, one langSet with a tig
// per term line (an element type with a "Term" attribute), every other node
// as an element of its type's name with its attributes and text. The entry
// "_MARTIF HEADER_" becomes the martifHeader.
#include <cstdio>
#include <string>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "import/TBXImporter.h"

namespace {

const wchar_t* const kHeaderLemma = L"_MARTIF HEADER_";

class tcTBXWriter {
 public:
  explicit tcTBXWriter(FILE* f) : m_f(f) {}
  void Put(const std::wstring& s) { m_sBuf += tToUTF8(s); Flush(false); }
  void Flush(bool all) {
    if (all || m_sBuf.size() > 65536) {
      if (fwrite(m_sBuf.data(), 1, m_sBuf.size(), m_f) != m_sBuf.size()) m_bError = true;
      m_sBuf.clear();
    }
  }
  bool Failed() const { return m_bError; }

  std::wstring Attributes(const tcNode* n, bool skipTermFields) {
    std::wstring out;
    for (int i = 0; i < n->GetNumAttributes(); ++i) {
      const tcAttribute* a = n->GetAttributeDescriptor(i);
      if (!a || !n->HasAttribute(a)) continue;
      if (skipTermFields && (a->GetName() == L"Term" || a->GetName() == L"xml:lang")) continue;
      std::wstring name = a->GetName() == L"xml:lang" ? a->GetName() : tMakeValidXMLName(a->GetName());
      out += L" " + name + L"=\"" + tEscapeXMLCharacters(n->GetAttributeDisplayAsString(a, L",")) + L"\"";
    }
    return out;
  }

  void Node(const tcNode* n) {
    if (n->IsClass(NODE_TEXTNODE) || n->IsClass(NODE_CDATA)) {
      Put(tEscapeXMLCharacters(static_cast<const tcText*>(n)->GetTextW()));
      return;
    }
    if (!n->GetElement() || n->IsClass(NODE_ERROR)) return;
    if (n->GetElement()->FindAttributeByName(L"Term")) return TermLine(n);
    std::wstring name = tMakeValidXMLName(n->GetElementName());
    Put(L"<" + name + Attributes(n, false) + L">");
    for (const tcNode* c : n->GetChildren()) Node(c);
    Put(L"</" + name + L">");
  }

  void TermLine(const tcNode* n) {
    const tcAttribute* lang = n->GetElement()->FindAttributeByName(L"xml:lang");
    std::wstring code = lang ? n->GetAttributeDisplayAsString(lang) : std::wstring();
    if (code.empty()) code = n->GetElementName();
    const tcAttribute* term = n->GetElement()->FindAttributeByName(L"Term");
    Put(L"<langSet xml:lang=\"" + tEscapeXMLCharacters(code) + L"\"><tig><term" + Attributes(n, true) + L">" +
        tEscapeXMLCharacters(n->GetAttributeDisplayAsString(term)) + L"</term>");
    for (const tcNode* c : n->GetChildren()) Node(c);
    Put(L"</tig></langSet>\n");
  }

 private:
  FILE* m_f;
  std::string m_sBuf;
  bool m_bError = false;
};

}  // namespace

int OutputTBX(tcDocument* doc, const std::wstring& path) {
  if (!doc || !doc->GetDictionary()) return -1;
  FILE* f = fopen(tToUTF8(path).c_str(), "wb");
  if (!f) return -1;
  tcTBXWriter w(f);
  tcLanguage* first = doc->GetSection(0);
  std::wstring lang = first ? first->GetAttributeSByName(L"xml:lang") : std::wstring();
  if (lang.empty()) lang = L"en";
  w.Put(L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"" + tEscapeXMLCharacters(lang) +
        L"\">\n<martifHeader>");
  int entries = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
      tcEntry* e = doc->GetSection(s)->GetEntry(i);
      if (e && e->GetLemmaSignL() == kHeaderLemma)
        for (const tcNode* c : e->GetChildren()) w.Node(c);
    }
  w.Put(L"</martifHeader>\n<text>\n<body>\n");
  for (int s = 0; s < doc->GetNumSections(); ++s)
    for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) {
      tcEntry* e = doc->GetSection(s)->GetEntry(i);
      if (!e || e->GetLemmaSignL() == kHeaderLemma) continue;
      w.Put(L"<termEntry id=\"c" + std::to_wstring(e->GetID()) + L"\">\n");
      for (const tcNode* c : e->GetChildren()) w.Node(c);
      w.Put(L"</termEntry>\n");
      ++entries;
    }
  w.Put(L"</body>\n</text>\n</martif>\n");
  w.Flush(true);
  bool ok = !w.Failed() && fclose(f) == 0;
  return ok ? entries : -1;
}
