// The XML form of nodes: writer and tolerant parser.
//
// Form: <name id="N" attr="value"...>content</name>. Attribute values of
// list attributes are item texts; several items are joined by the list
// separator entity, which the parser splits on. Cross-reference nodes hold
// <ref entry="E" type="T" senses="S1 S2"></ref> children. A document
// attribute named like the node ID is written apart from it
// (tNodeXMLAttributeName: "id-attribute" for a TBX "id"). The parser never
// fails: markup it cannot take becomes error nodes holding the raw text.
// It reads no external entities and refuses document type declarations.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "fendcore/base/XMLEscape.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/NodeXMLCheck.h"
#include "fendcore/model/References.h"

namespace {
// What the writer passes down: node IDs or not, indented or not, and what
// becomes of characters XML cannot hold.
struct tsXMLForm {
  bool ids;
  bool pretty;
  teXMLUnfit unfit;
  // The fields whose values are not written (null: none).
  const std::vector<const tcAttribute*>* leaveOut = nullptr;
};

// A CDATA section holds its text raw; "]]>" closes it, so the text is cut
// there into sections of their own. For other readers a carriage return
// goes between two sections as a reference and unfit characters are left
// out, like in text.
void WriteCDATA(std::wstring& out, const std::wstring& t, const tsXMLForm& form) {
  out += L"<![CDATA[";
  const bool drop = form.unfit == teXMLUnfit::Drop;
  for (wchar_t c : t) {
    // What is written so far decides (a left-out character can bring "]]"
    // and ">" together); the section's opening never ends in "]".
    const size_t n = out.size();
    if (c == L'>' && out[n - 1] == L']' && out[n - 2] == L']') {
      out += L"]]><![CDATA[>";
    } else if (drop && c == L'\r') {
      out += L"]]>&#13;<![CDATA[";
    } else if (!drop || !tIsUnfitForXML(c)) {
      out += c;
    }
  }
  out += L"]]>";
}

bool HasTextChild(const tcNode* n) {
  for (tcNode* c : n->GetChildren())
    if (c->IsKindOfClass(NODE_TEXTNODE)) return true;
  return false;
}

// "id" followed by any number of "-attribute": the names that make way for
// the node ID.
bool IsIDName(const std::wstring& name) {
  static const std::wstring kMore = L"-attribute";
  if (name.compare(0, 2, L"id") != 0) return false;
  for (size_t at = 2; at < name.size(); at += kMore.size())
    if (name.compare(at, kMore.size(), kMore) != 0) return false;
  return true;
}

void WriteNode(const tcNode* n, std::wstring& out, const tsXMLForm& form, bool children, int depth);

void WriteChildren(const tcNode* n, std::wstring& out, const tsXMLForm& form, int depth) {
  bool indent = form.pretty && !HasTextChild(n);
  const tsXMLForm inner{form.ids, indent, form.unfit, form.leaveOut};
  for (tcNode* c : n->GetChildren()) {
    if (indent) {
      out += L'\n';
      out.append((size_t)(depth + 1) * 2, L' ');
    }
    WriteNode(c, out, inner, true, depth + 1);
  }
  if (n->IsClass(NODE_REFERENCES)) {
    for (const tcRef& r : static_cast<const tcReferences*>(n)->GetRefs()) {
      if (indent) {
        out += L'\n';
        out.append((size_t)(depth + 1) * 2, L' ');
      }
      out += L"<ref entry=\"" + std::to_wstring(r.idEntry) + L"\"";
      if (r.idRefType) out += L" type=\"" + std::to_wstring(r.idRefType) + L"\"";
      if (!r.aidSenses.empty()) {
        out += L" senses=\"";
        for (size_t i = 0; i < r.aidSenses.size(); ++i) out += (i ? L" " : L"") + std::to_wstring(r.aidSenses[i]);
        out += L"\"";
      }
      out += L"></ref>";
    }
  }
  if (indent && (n->GetNumChildren() > 0 ||
                 (n->IsClass(NODE_REFERENCES) && static_cast<const tcReferences*>(n)->GetNumRefEntries() > 0))) {
    out += L'\n';
    out.append((size_t)depth * 2, L' ');
  }
}

void WriteNode(const tcNode* n, std::wstring& out, const tsXMLForm& form, bool children, int depth) {
  switch (n->GetClassType()) {
    case NODE_ERROR:
      // The markup kept of what could not be read may hold a field left out.
      if (form.leaveOut && tErrorTextHiddenAmong(n, *form.leaveOut)) return;
      tAppendXMLEscaped(out, static_cast<const tcText*>(n)->GetTextW(), teXMLPlace::Text, form.unfit);
      return;
    case NODE_TEXTNODE:
      tAppendXMLEscaped(out, static_cast<const tcText*>(n)->GetTextW(), teXMLPlace::Text, form.unfit);
      return;
    case NODE_CDATA: WriteCDATA(out, static_cast<const tcText*>(n)->GetTextW(), form); return;
    default: break;
  }
  tcElement* e = n->GetElement();
  std::wstring name = e ? e->GetName() : L"node";
  out += L'<';
  out += name;
  if (form.ids) out += L" id=\"" + std::to_wstring(n->GetID()) + L"\"";
  if (e) {
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      tcAttribute* a = e->GetAttribute(i);
      if (!n->HasAttribute(a->GetID())) continue;
      if (form.leaveOut && std::find(form.leaveOut->begin(), form.leaveOut->end(), a) != form.leaveOut->end()) continue;
      // A headword kept as a term the reader may not see goes as he may
      // see it (tHeadwordForReader), or not at all.
      bool stands = true;
      std::wstring shown;
      if (form.leaveOut && !a->IsList() && a->GetID() == kHeadwordAttributeID && n->IsKindOfClass(NODE_ENTRY)) {
        const auto& hidden = *form.leaveOut;
        shown = tHeadwordForReader(
            static_cast<const tcEntry*>(n),
            [&hidden](const tcElement*, const tcAttribute* h) {
              return std::find(hidden.begin(), hidden.end(), h) != hidden.end();
            },
            &stands);
        if (!stands && shown.empty()) continue;
      }
      out += L' ';
      out += tNodeXMLAttributeName(a->GetName());
      out += L"=\"";
      if (!stands) {
        tAppendXMLEscaped(out, shown, teXMLPlace::Attribute, form.unfit);
      } else if (a->IsList()) {
        std::vector<uint32_t> idsv = n->GetAttributeListIDs(a);
        for (size_t k = 0; k < idsv.size(); ++k) {
          if (k) out += LIST_SEPARATOR_RAW;
          tAppendXMLEscaped(out, a->GetList() ? a->GetList()->GetTextFromID(idsv[k]) : std::wstring(),
                            teXMLPlace::Attribute, form.unfit);
        }
      } else {
        tAppendXMLEscaped(out, *n->GetStoredValue(a->GetID()), teXMLPlace::Attribute, form.unfit);
      }
      out += L'"';
    }
  }
  out += L'>';
  if (children) WriteChildren(n, out, form, depth);
  out += L"</";
  out += name;
  out += L'>';
}
}  // namespace

std::wstring tNodeXMLAttributeName(const std::wstring& documentName) {
  return IsIDName(documentName) ? documentName + L"-attribute" : documentName;
}

std::wstring tDocumentAttributeName(const std::wstring& xmlName) {
  return xmlName != L"id" && IsIDName(xmlName) ? xmlName.substr(0, xmlName.size() - 10) : xmlName;
}

std::wstring tcNode::GenerateXML(bool withIDs, bool withChildren, bool pretty, teXMLUnfit unfit) const {
  std::wstring out;
  WriteNode(this, out, tsXMLForm{withIDs, pretty, unfit}, withChildren, 0);
  return out;
}

std::wstring tcNode::GenerateXMLLeavingOut(const std::vector<const tcAttribute*>& leaveOut, bool withIDs,
                                          teXMLUnfit unfit) const {
  std::wstring out;
  tsXMLForm form{withIDs, false, unfit};
  form.leaveOut = &leaveOut;
  WriteNode(this, out, form, true, 0);
  return out;
}

std::wstring tcNode::GenerateXMLChildren(bool withIDs, bool pretty, teXMLUnfit unfit) const {
  std::wstring out;
  bool indent = pretty && !HasTextChild(this);
  for (tcNode* c : Kids()) {
    if (indent && !out.empty()) out += L'\n';
    WriteNode(c, out, tsXMLForm{withIDs, indent, unfit}, true, 0);
  }
  return out;
}

// ---------------------------------------------------------------- parser

namespace {
const int kMaxDepth = 256;

bool IsNameStartC(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':' || c >= 0xC0;
}
bool IsNameC(wchar_t c) { return IsNameStartC(c) || (c >= L'0' && c <= L'9') || c == L'-' || c == L'.'; }
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r'; }

}  // namespace

std::vector<std::wstring> tStartTagNames(const std::wstring& markup) {
  std::vector<std::wstring> names;
  for (size_t at = markup.find(L'<'); at != std::wstring::npos; at = markup.find(L'<', at + 1)) {
    size_t end = at + 1;
    if (end >= markup.size() || !IsNameStartC(markup[end])) continue;
    while (end < markup.size() && IsNameC(markup[end])) ++end;
    names.push_back(markup.substr(at + 1, end - at - 1));
  }
  return names;
}

namespace {

struct Parser {
  const std::wstring& s;
  size_t pos = 0;
  tcDocument* doc;
  const tcDTD* dtd;
  int errors = 0;
  // (node, wanted ID) in document order.
  std::vector<std::pair<tcNode*, uint32_t>> wanted;
  // Only checking: texts and errors take no IDs of the document.
  bool checking = false;
  tsXMLParseProblem first;
  // Noting what the structure lacks (a check given a lack): an element
  // type or field the structure does not know goes there, and an element
  // of such a type is read into a stand-in that takes text and any child.
  // topType: the type the nodes at the top go under.
  tsStructureLack* lack = nullptr;
  const tcElement* topType = nullptr;
  const tcNode* top = nullptr;
  std::vector<std::unique_ptr<tcLocalElementNode>> standIns;
  std::unordered_map<const tcNode*, size_t> standInType;  // index in lack->types

  Parser(const std::wstring& text, tcDocument* d) : s(text), doc(d), dtd(d ? d->GetDTD() : nullptr) {}

  bool StartsWith(const wchar_t* p) const { return s.compare(pos, std::wcslen(p), p) == 0; }

  tcNode* NewError(int code, const std::wstring& raw) {
    if (errors++ == 0) {
      // Where the raw text stands, looked for back from the parser's place
      // (an unclosed element's raw text is its missing end tag: none).
      const size_t end = std::min(pos, s.size());
      const size_t back = raw.empty() || raw.size() > end ? std::wstring::npos : s.rfind(raw, end - raw.size());
      first.code = code;
      first.text = raw;
      first.at = back != std::wstring::npos ? back : std::min(pos, s.size());
    }
    if (!doc || checking) return new tcErrorNode(code, raw);
    return doc->AllocateErrorNode(code, raw);
  }
  void AddError(tcNode* parent, int code, const std::wstring& raw) { parent->AddChildLast(NewError(code, raw)); }

  void AddText(tcNode* parent, const std::wstring& text, bool asCDATA) {
    if (text.empty()) return;
    if (lack) {
      // Text in an element of a new type: the type takes text, where it is
      // more than the blanks between its children.
      const auto s = standInType.find(parent);
      if (s != standInType.end() && (asCDATA || !std::all_of(text.begin(), text.end(), IsSpace)))
        lack->types[s->second].text = true;
    }
    tcElement* pe = parent->GetElement();
    bool textOK = !pe || pe->AllowsPCDATA() || parent->IsKindOfClass(NODE_TEXTNODE);
    if (!textOK && !asCDATA) {
      bool blank = std::all_of(text.begin(), text.end(), IsSpace);
      if (blank) return;
      AddError(parent, PARSEERROR_TEXT_NOT_ALLOWED, text);
      return;
    }
    tcText* t;
    const bool own = doc && !checking;
    if (asCDATA)
      t = own ? doc->AllocateCDataNode(text) : new tcCDATA(text);
    else
      t = own ? doc->AllocateTextNodeWithValue(text) : new tcText(text);
    parent->AddChildLast(t);
  }

  // Decodes one reference at pos ('&'); appends to out. Returns the error
  // code, or 0.
  int Reference(std::wstring& out, bool inAttr) {
    size_t semi = s.find(L';', pos + 1);
    if (semi == std::wstring::npos || semi - pos > 64) {
      ++pos;
      out += L'&';
      return PARSEERROR_UNKNOWN_ENTITY;
    }
    std::wstring name = s.substr(pos + 1, semi - pos - 1);
    std::wstring raw = s.substr(pos, semi - pos + 1);
    pos = semi + 1;
    if (!name.empty() && name[0] == L'#') {
      uint32_t v = 0;
      bool hex = name.size() > 1 && (name[1] == L'x' || name[1] == L'X');
      size_t i = hex ? 2 : 1;
      if (i >= name.size()) {
        out += raw;
        return PARSEERROR_BAD_CHARACTER_REFERENCE;
      }
      for (; i < name.size(); ++i) {
        wchar_t c = name[i];
        int d = c >= L'0' && c <= L'9' ? c - L'0' : hex && c >= L'a' && c <= L'f' ? c - L'a' + 10
                                                  : hex && c >= L'A' && c <= L'F' ? c - L'A' + 10
                                                                                  : -1;
        if (d < 0 || v > 0x10FFFF) {
          out += raw;
          return PARSEERROR_BAD_CHARACTER_REFERENCE;
        }
        v = v * (hex ? 16 : 10) + d;
      }
      if (v == 0 || tIsUnfitForXML((wchar_t)v)) {
        out += raw;
        return PARSEERROR_BAD_CHARACTER_REFERENCE;
      }
      out += (wchar_t)v;
      return 0;
    }
    if (name == L"lt") out += L'<';
    else if (name == L"gt") out += L'>';
    else if (name == L"amp") out += L'&';
    else if (name == L"quot") out += L'"';
    else if (name == L"apos") out += L'\'';
    else if (inAttr && raw == LIST_SEPARATOR_RAW) out += raw;
    else if (const tcEntity* e = dtd ? dtd->FindEntity(name) : nullptr) {
      std::wstring v = e->GetValue();
      dtd->ExpandEntities(v);  // bounded
      out += v;
    } else {
      out += raw;
      return PARSEERROR_UNKNOWN_ENTITY;
    }
    return 0;
  }

  std::wstring ReadName() {
    size_t st = pos;
    if (pos < s.size() && IsNameStartC(s[pos])) {
      ++pos;
      while (pos < s.size() && IsNameC(s[pos])) ++pos;
    }
    return s.substr(st, pos - st);
  }
  void SkipSpace() {
    while (pos < s.size() && IsSpace(s[pos])) ++pos;
  }
  // Raw text from st to the next '>' (included) or the end.
  std::wstring RawToGt(size_t st) {
    size_t gt = s.find(L'>', pos);
    pos = gt == std::wstring::npos ? s.size() : gt + 1;
    return s.substr(st, pos - st);
  }

  void SetAttr(tcNode* n, const std::wstring& name, const std::wstring& value, tcNode* errParent,
               const std::wstring& raw) {
    tcElement* e = n->GetElement();
    tcAttribute* a = e ? e->FindAttributeByName(name) : nullptr;
    if (!a && lack && e && Makeable(name)) {
      NoteField(e->GetName(), name);
      return;
    }
    if (!a) {
      AddError(errParent, PARSEERROR_UNKNOWN_ATTRIBUTE, raw);
      return;
    }
    if (n->HasAttribute(a->GetID())) {
      AddError(errParent, PARSEERROR_DUPLICATE_ATTRIBUTE, raw);
      return;
    }
    if (!a->IsList()) {
      n->SetStoredValue(a->GetID(), value);
      return;
    }
    bool ok;
    if (value.find(LIST_SEPARATOR_RAW) != std::wstring::npos || (a->GetList() && a->GetList()->FindByText(value) >= 0))
      ok = n->SetAttributeRaw(a, value);
    else
      ok = n->SetAttributeDisplayByString(a, value, false, L",");
    if (!ok) AddError(errParent, PARSEERROR_BAD_LIST_VALUE, raw);
  }

  static bool ParseUInt(const std::wstring& t, uint32_t& v) {
    if (t.empty() || t.size() > 10) return false;
    uint64_t x = 0;
    for (wchar_t c : t) {
      if (c < L'0' || c > L'9') return false;
      x = x * 10 + (c - L'0');
    }
    if (x == 0 || x > 0xFFFFFFFFull) return false;
    v = (uint32_t)x;
    return true;
  }

  void ParseRef(tcNode* parent, const std::vector<std::pair<std::wstring, std::wstring>>& attrs,
                const std::wstring& raw) {
    tcRef r;
    bool ok = true;
    for (const auto& kv : attrs) {
      if (kv.first == L"entry") {
        ok = ok && ParseUInt(kv.second, r.idEntry);
      } else if (kv.first == L"type") {
        uint32_t t = 0;
        if (!kv.second.empty() && kv.second != L"0") ok = ok && ParseUInt(kv.second, t);
        r.idRefType = t;
      } else if (kv.first == L"senses") {
        size_t st = 0;
        while (st < kv.second.size()) {
          size_t sp = kv.second.find(L' ', st);
          std::wstring part = kv.second.substr(st, sp == std::wstring::npos ? std::wstring::npos : sp - st);
          uint32_t id;
          if (!part.empty()) {
            if (ParseUInt(part, id))
              r.aidSenses.push_back(id);
            else
              ok = false;
          }
          if (sp == std::wstring::npos) break;
          st = sp + 1;
        }
      } else {
        ok = false;
      }
    }
    tcReferences* refs = static_cast<tcReferences*>(parent);
    if (!ok || r.idEntry == 0 || refs->HasRefEntry(r.idEntry)) {
      AddError(parent, PARSEERROR_BAD_ATTRIBUTE_SYNTAX, raw);
      return;
    }
    refs->AddRefEntry(r.idEntry, r.idRefType);
    for (uint32_t sid : r.aidSenses) refs->AddRefSense(r.idEntry, sid, r.idRefType);
  }

  // A start tag's attributes as read, the errors met in them (added to the
  // element's node once it is made), and whether the tag closes itself.
  struct tsStartTag {
    std::vector<std::pair<std::wstring, std::wstring>> attrs;
    std::vector<std::pair<int, std::wstring>> errors;
    bool selfClose = false;
  };

  // A quoted attribute value at pos (the quote) into v, references
  // decoded; false when the text ends or a '<' comes before the closing
  // quote.
  bool ReadQuotedValue(size_t ast, std::wstring& v, tsStartTag& tag) {
    const wchar_t q = s[pos++];
    while (pos < s.size()) {
      const wchar_t c = s[pos];
      if (c == q) {
        ++pos;
        return true;
      }
      if (c == L'<') break;
      if (c == L'&') {
        int err = Reference(v, true);
        if (err) tag.errors.push_back({err, s.substr(ast, pos - ast)});
        continue;
      }
      v += c;
      ++pos;
    }
    return false;
  }

  // One attribute at pos: kept, or its error noted (a missing '=' or
  // quote, a name given twice). False (the error added to parent) when the
  // tag is broken: no name where one must be.
  bool ReadAttribute(tcNode* parent, size_t st, tsStartTag& tag) {
    size_t ast = pos;
    std::wstring an = ReadName();
    if (an.empty()) {
      AddError(parent, PARSEERROR_BAD_TAG, RawToGt(st));
      return false;
    }
    SkipSpace();
    if (pos >= s.size() || s[pos] != L'=') {
      tag.errors.push_back({PARSEERROR_BAD_ATTRIBUTE_SYNTAX, s.substr(ast, pos - ast)});
      return true;
    }
    ++pos;
    SkipSpace();
    if (pos >= s.size() || (s[pos] != L'"' && s[pos] != L'\'')) {
      // Unquoted value: take it up to space or '>' and report it.
      while (pos < s.size() && !IsSpace(s[pos]) && s[pos] != L'>') ++pos;
      tag.errors.push_back({PARSEERROR_MISSING_QUOTE, s.substr(ast, pos - ast)});
      return true;
    }
    std::wstring v;
    if (!ReadQuotedValue(ast, v, tag)) {
      tag.errors.push_back({PARSEERROR_MISSING_QUOTE, s.substr(ast, pos - ast)});
      return true;
    }
    for (auto& kv : tag.attrs)
      if (kv.first == an) {
        tag.errors.push_back({PARSEERROR_DUPLICATE_ATTRIBUTE, s.substr(ast, pos - ast)});
        return true;
      }
    tag.attrs.push_back({an, v});
    return true;
  }

  // The attributes up to the tag's end ('>' or "/>", consumed). False (the
  // error added to parent) when the text ends first or the tag is broken.
  bool ReadAttributes(tcNode* parent, size_t st, tsStartTag& tag) {
    for (;;) {
      SkipSpace();
      if (pos >= s.size()) {
        AddError(parent, PARSEERROR_UNEXPECTED_EOF, s.substr(st));
        return false;
      }
      if (s[pos] == L'>') {
        ++pos;
        return true;
      }
      if (StartsWith(L"/>")) {
        pos += 2;
        tag.selfClose = true;
        return true;
      }
      if (!ReadAttribute(parent, st, tag)) return false;
    }
  }

  // A "ref" of a references node: its target; a ref has no content, so
  // the text to its end tag is skipped.
  void RefElement(tcNode* parent, const tsStartTag& tag, const std::wstring& startRaw) {
    ParseRef(parent, tag.attrs, startRaw);
    if (tag.selfClose) return;
    size_t end = s.find(L"</ref>", pos);
    if (end == std::wstring::npos)
      AddError(parent, PARSEERROR_UNCLOSED_ELEMENT, startRaw);
    else
      pos = end + 6;
  }

  // Whether a type or field of the name may be made: a valid name that is
  // not reserved.
  static bool Makeable(const std::wstring& name) { return tIsValidXMLName(name) && !tCheckReservedXMLName(name); }

  // The name of the type whose node parent is: a stand-in's new type, the
  // type at the top for the node parsed into.
  std::wstring TypeNameOf(const tcNode* parent) const {
    const auto s = standInType.find(parent);
    if (s != standInType.end()) return lack->types[s->second].name;
    const tcElement* e = parent == top ? topType : parent->GetElement();
    return e ? e->GetName() : std::wstring();
  }
  void NotePlace(const std::wstring& parent, const std::wstring& child) {
    if (parent.empty()) return;
    const std::pair<std::wstring, std::wstring> place(parent, child);
    if (std::find(lack->places.begin(), lack->places.end(), place) == lack->places.end()) lack->places.push_back(place);
  }
  void NoteField(const std::wstring& type, const std::wstring& field) {
    const std::pair<std::wstring, std::wstring> f(type, field);
    if (std::find(lack->fields.begin(), lack->fields.end(), f) == lack->fields.end()) lack->fields.push_back(f);
  }

  // An element of a type the structure lacks, noted with its fields and
  // place; its content read into a stand-in for the type.
  void NewTypeElement(tcNode* parent, std::vector<std::wstring>& open, int depth, const std::wstring& name,
                      const tsStartTag& tag) {
    size_t index = 0;
    while (index < lack->types.size() && lack->types[index].name != name) ++index;
    if (index == lack->types.size()) lack->types.push_back(tsStructureLack::tsType{name, {}, false});
    NotePlace(TypeNameOf(parent), name);
    tcLocalElementNode* standIn = standIns.emplace_back(std::make_unique<tcLocalElementNode>()).get();
    standInType[standIn] = index;
    for (const auto& kv : tag.attrs) {
      if (kv.first == L"id") continue;
      const std::wstring field = tDocumentAttributeName(kv.first);
      std::vector<std::wstring>& fields = lack->types[index].fields;
      if (!Makeable(field))
        AddError(parent, PARSEERROR_UNKNOWN_ATTRIBUTE, kv.first + L"=\"" + kv.second + L"\"");
      else if (std::find(fields.begin(), fields.end(), field) == fields.end())
        fields.push_back(field);
    }
    for (const auto& er : tag.errors) AddError(parent, er.first, er.second);
    if (tag.selfClose) return;
    open.push_back(name);
    Content(standIn, open, depth + 1, name);
    open.pop_back();
  }

  // An element the structure does not know: the whole element kept as raw
  // text in one error node (its content read past, its errors and wanted
  // IDs forgotten).
  void UnknownElement(tcNode* parent, std::vector<std::wstring>& open, int depth, const std::wstring& name,
                      bool selfClose, size_t st) {
    if (!selfClose) {
      size_t nWanted = wanted.size();
      int nErrors = errors;
      // Nothing inside is made: the structure needs nothing for it.
      tsStructureLack* const noting = lack;
      lack = nullptr;
      {
        tcLocalElementNode scratch;
        open.push_back(name);
        Content(&scratch, open, depth + 1, name);
        open.pop_back();
      }
      lack = noting;
      wanted.resize(nWanted);
      errors = nErrors;
    }
    AddError(parent, PARSEERROR_UNKNOWN_ELEMENT, s.substr(st, pos - st));
  }

  // The element's node under parent with its attributes (the id as the ID
  // wanted) and the errors met in its tag.
  tcNode* NewElementNode(tcNode* parent, tcElement* e, const tsStartTag& tag) {
    // A check keeps its nodes out of the document: they take no IDs.
    tcNode* n = checking ? tcDocument::NewNodeOfClass(e->GetClass(), e) : doc->AllocateElement(e, false, true);
    parent->AddChildLast(n);
    uint32_t wantedID = 0;
    for (auto& kv : tag.attrs) {
      if (kv.first == L"id") {
        if (!ParseUInt(kv.second, wantedID)) AddError(n, PARSEERROR_BAD_ID, L"id=\"" + kv.second + L"\"");
        continue;
      }
      SetAttr(n, tDocumentAttributeName(kv.first), kv.second, n, kv.first + L"=\"" + kv.second + L"\"");
    }
    for (auto& er : tag.errors) AddError(n, er.first, er.second);
    wanted.push_back({n, wantedID});
    return n;
  }

  // Parses a start tag at pos ('<' + name start) with its content.
  void Element(tcNode* parent, std::vector<std::wstring>& open, int depth) {
    size_t st = pos;
    ++pos;
    std::wstring name = ReadName();
    tsStartTag tag;
    if (!ReadAttributes(parent, st, tag)) return;
    std::wstring startRaw = s.substr(st, pos - st);
    if (parent->IsClass(NODE_REFERENCES) && name == L"ref") {
      RefElement(parent, tag, startRaw);
      return;
    }
    if (depth >= kMaxDepth) {
      // Too deep to follow: the rest of the text stays raw.
      pos = s.size();
      AddError(parent, PARSEERROR_TOO_DEEP, s.substr(st));
      return;
    }
    tcElement* e = dtd ? dtd->FindElementByName(name) : nullptr;
    if (!e && lack && Makeable(name)) {
      NewTypeElement(parent, open, depth, name, tag);
      return;
    }
    if (!e) {
      UnknownElement(parent, open, depth, name, tag.selfClose, st);
      return;
    }
    if (lack && standInType.count(parent)) NotePlace(TypeNameOf(parent), name);
    tcNode* n = NewElementNode(parent, e, tag);
    if (tag.selfClose) return;
    open.push_back(name);
    Content(n, open, depth + 1, name);
    open.pop_back();
  }

  // An end tag at pos ("</"): true when it ends the content being read
  // (its own end tag, or an outer element's, which leaves this one open
  // and is left for the outer one to read); otherwise its error is added.
  bool EndTag(tcNode* parent, const std::vector<std::wstring>& open, const std::wstring& endName) {
    size_t st = pos;
    pos += 2;
    std::wstring name = ReadName();
    SkipSpace();
    bool good = pos < s.size() && s[pos] == L'>';
    if (good) ++pos;
    if (good && name == endName && !endName.empty()) return true;
    if (good && std::find(open.begin(), open.end(), name) != open.end()) {
      // Closes an outer element: this one was left open.
      pos = st;
      AddError(parent, PARSEERROR_UNCLOSED_ELEMENT, L"</" + endName + L">");
      return true;
    }
    if (!good) {
      pos = st + 2;
      AddError(parent, PARSEERROR_BAD_TAG, RawToGt(st));
    } else {
      AddError(parent, endName.empty() ? PARSEERROR_UNEXPECTED_END_TAG : PARSEERROR_MISMATCHED_END_TAG,
               s.substr(st, pos - st));
    }
    return false;
  }

  // Text from pos to the end mark (past the opening of length skip):
  // false (an error of the code with the rest, which is read) when the
  // mark never comes; else pos is past the mark and what lay between is
  // given.
  bool ReadUpTo(tcNode* parent, const wchar_t* mark, size_t skip, int code, std::wstring* between) {
    size_t end = s.find(mark, pos + skip);
    if (end == std::wstring::npos) {
      AddError(parent, code, s.substr(pos));
      pos = s.size();
      return false;
    }
    if (between) *between = s.substr(pos + skip, end - pos - skip);
    pos = end + std::wcslen(mark);
    return true;
  }

  // Declarations (DOCTYPE, ENTITY...) are refused and skipped whole,
  // internal subset included; nothing is loaded.
  void Declaration(tcNode* parent) {
    size_t st = pos;
    int bracket = 0;
    while (pos < s.size()) {
      wchar_t d = s[pos++];
      if (d == L'[') ++bracket;
      else if (d == L']') --bracket;
      else if (d == L'>' && bracket <= 0) break;
    }
    AddError(parent, PARSEERROR_DOCTYPE_NOT_ALLOWED, s.substr(st, pos - st));
  }

  // The markup at pos ('<'): an end tag, a comment (not kept), CDATA, a
  // declaration (refused), a processing instruction (dropped), an element,
  // or a stray '<'. True when an end tag ends the content being read.
  bool Markup(tcNode* parent, std::vector<std::wstring>& open, int depth, const std::wstring& endName) {
    if (StartsWith(L"</")) return EndTag(parent, open, endName);
    if (StartsWith(L"<!--")) {
      ReadUpTo(parent, L"-->", 4, PARSEERROR_BAD_COMMENT, nullptr);
    } else if (StartsWith(L"<![CDATA[")) {
      std::wstring data;
      if (ReadUpTo(parent, L"]]>", 9, PARSEERROR_BAD_CDATA, &data)) AddText(parent, data, true);
    } else if (StartsWith(L"<!")) {
      Declaration(parent);
    } else if (StartsWith(L"<?")) {
      ReadUpTo(parent, L"?>", 2, PARSEERROR_BAD_PROCESSING_INSTRUCTION, nullptr);
    } else if (pos + 1 < s.size() && IsNameStartC(s[pos + 1])) {
      Element(parent, open, depth);
    } else {
      size_t st = pos;
      ++pos;
      AddError(parent, PARSEERROR_BAD_TAG, s.substr(st, 1));
    }
    return false;
  }

  // Parses content into parent until the end tag of endName (consumed) or
  // the end of the text. The text met is added before each piece of markup.
  void Content(tcNode* parent, std::vector<std::wstring>& open, int depth, const std::wstring& endName) {
    std::wstring text;
    auto flush = [&]() {
      AddText(parent, text, false);
      text.clear();
    };
    while (pos < s.size()) {
      wchar_t c = s[pos];
      if (c == L'<') {
        flush();
        if (Markup(parent, open, depth, endName)) return;
        continue;
      }
      if (c == L'&') {
        size_t st = pos;
        std::wstring v;
        int err = Reference(v, false);
        if (err) {
          flush();
          AddError(parent, err, s.substr(st, pos - st));
        } else {
          text += v;
        }
        continue;
      }
      if (tIsUnfitForXML(c)) {
        flush();
        AddError(parent, PARSEERROR_INVALID_CHARACTER, std::wstring(1, c));
        ++pos;
        continue;
      }
      text += c;
      ++pos;
    }
    flush();
    if (!endName.empty()) AddError(parent, PARSEERROR_UNCLOSED_ELEMENT, L"</" + endName + L">");
  }
};

// The IDs of n's subtree, each with the order its node holds its values
// in (an interchange file's attributes stand in the file's order, not the
// type's one the node XML writes them in).
void Collect(tcNode* n, std::unordered_map<uint32_t, std::vector<uint32_t>>& ids) {
  if (n->GetID()) {
    std::vector<uint32_t>& order = ids[n->GetID()];
    for (const tsAttrValue& v : n->GetAttributeValues()) order.push_back(v.id);
  }
  for (tcNode* c : n->GetChildren()) Collect(c, ids);
}

// Puts the values of n that the node it stands for held in that node's
// order, before the values it did not hold (in the order they came).
void KeepValueOrder(tcNode& n, const std::vector<uint32_t>& order) {
  std::vector<uint32_t> wanted;
  for (uint32_t id : order)
    if (n.HasAttribute(id)) wanted.push_back(id);
  for (const tsAttrValue& v : n.GetAttributeValues())
    if (std::find(wanted.begin(), wanted.end(), v.id) == wanted.end()) wanted.push_back(v.id);
  size_t at = 0;
  const tcAttrValueList& held = n.GetAttributeValues();
  for (const tsAttrValue& v : held) {
    if (at == wanted.size() || v.id != wanted[at]) break;
    ++at;
  }
  if (at == wanted.size()) return;
  for (uint32_t id : wanted) {
    const std::string packed(n.GetStoredPacked(id)->view());
    n.RemoveAttribute(id);
    n.SetStoredPacked(id, packed);
  }
}

}  // namespace

std::wstring tsStructureLack::Names() const {
  std::wstring names;
  auto add = [&](const std::wstring& name) { names += (names.empty() ? L"" : L", ") + name; };
  for (const tsType& t : types) add(t.name);
  for (const auto& f : fields) add(f.first + L"/" + f.second);
  return names;
}

int tcNode::CheckXML(const std::wstring& text, tcDocument* doc, tsXMLParseProblem* problem) const {
  return tCheckNodeXML(this, text, doc, problem, tParsedNodeVisit());
}

int tCheckNodeXML(const tcNode* node, const std::wstring& text, tcDocument* doc, tsXMLParseProblem* problem,
                  const tParsedNodeVisit& visit, tsStructureLack* lack) {
  if (lack) *lack = tsStructureLack();
  if (!doc) doc = node->GetDoc();
  if (!doc) return 0;
  Parser p(text, doc);
  p.checking = true;
  int errors = 0;
  {
    tcLocalElementNode holder(node->IsElementNode() ? node->GetElement() : nullptr);
    if (!node->IsElementNode()) holder.SetElement(nullptr);
    if (lack) {
      // The nodes at the top go under the node, or beside a text node.
      p.lack = lack;
      p.top = &holder;
      p.topType = node->IsElementNode() ? node->GetElement() : node->GetParent() ? node->GetParent()->GetElement() : nullptr;
    }
    std::vector<std::wstring> open;
    p.Content(&holder, open, node->GetDepth(), std::wstring());
    errors = p.errors;
    if (visit)
      for (const auto& w : p.wanted) visit(w.first, w.second);
    while (holder.GetNumChildren() > 0) tDeleteNode(holder.RemoveChildByIndex(holder.GetNumChildren() - 1));
    for (const auto& standIn : p.standIns)
      while (standIn->GetNumChildren() > 0) tDeleteNode(standIn->RemoveChildByIndex(standIn->GetNumChildren() - 1));
  }
  if (problem) *problem = errors ? p.first : tsXMLParseProblem();
  return errors;
}

int tcNode::ParseXML(const std::wstring& text, tcDocument* doc, int firstChild, std::vector<tcNode*>* newNodes,
                     std::vector<tcEntry*>* joined) {
  return ParseXMLInPlaceOf(text, doc, firstChild, -1, newNodes, joined);
}

int tcNode::ParseXMLInPlaceOf(const std::wstring& text, tcDocument* doc, int firstChild, int count,
                              std::vector<tcNode*>* newNodes, std::vector<tcEntry*>* joined) {
  if (!doc) doc = GetDoc();
  if (!doc) return 0;
  Parser p(text, doc);
  tcLocalElementNode holder(IsElementNode() ? GetElement() : nullptr);
  if (!IsElementNode()) holder.SetElement(nullptr);
  std::vector<std::wstring> open;
  {
    // Text nodes take any text; elements follow their own PCDATA rule.
    p.Content(&holder, open, GetDepth(), std::wstring());
  }
  // Taken from the back: a memory parsed back has tens of thousands of
  // units, and each taken from the front would move all after it.
  std::vector<tcNode*> parsed;
  while (holder.GetNumChildren() > 0) parsed.push_back(holder.RemoveChildByIndex(holder.GetNumChildren() - 1));
  std::reverse(parsed.begin(), parsed.end());

  // The nodes being replaced.
  std::vector<tcNode*> old;
  tcNode* target = this;
  int insertAt = 0;
  if (!IsElementNode()) {
    target = m_pParent;
    insertAt = target ? FindOurIndex() + 1 : 0;
  } else {
    const int size = static_cast<int>(Kids().size());
    firstChild = std::max(0, std::min(firstChild, size));
    const int end = count < 0 || count > size - firstChild ? size : firstChild + count;
    old.assign(Kids().begin() + firstChild, Kids().begin() + end);
    insertAt = firstChild;
  }
  std::unordered_map<uint32_t, std::vector<uint32_t>> freeable;
  for (tcNode* o : old) Collect(o, freeable);
  // From the last: each removal then moves no other child being replaced.
  // An entry replaced goes as a deletion of it does: the document notes
  // it, for the save to delete it where it is stored.
  tcDocument* owner = GetDoc();
  for (auto o = old.rbegin(); o != old.rend(); ++o) {
    if (owner && ((*o)->IsKindOfClass(NODE_ENTRY) || (*o)->HasDescendantsOfClassKind(NODE_ENTRY)))
      owner->DeleteTreeFromDoc(*o);
    else
      RemoveChild(*o);  // reports the subtree deleted
    tDeleteNode(*o);
  }

  // Text node: its text is the leading text of the result.
  if (!IsElementNode()) {
    tcText* self = static_cast<tcText*>(this);
    if (!parsed.empty() && parsed.front()->IsClass(NODE_TEXTNODE)) {
      self->SetText(static_cast<tcText*>(parsed.front())->GetTextW());
      tDeleteNode(parsed.front());
      parsed.erase(parsed.begin());
    } else {
      self->SetText(std::wstring());
    }
  }

  // Entries parsed into a section, or in sections parsed into the root,
  // are new entries, stored as any other new entry is; in a shared store
  // they and their nodes take new IDs (tcIDAssigner::KeepsParsedEntryIDs).
  const bool intoSection = target && target->IsClass(NODE_SECTION);
  const bool intoRoot = target && target->IsClass(NODE_DICTIONARY);
  std::vector<tcEntry*> entries;
  std::vector<tcNode*> sectionOf;  // each entry's section
  if (intoSection || intoRoot)
    for (tcNode* n : parsed) {
      if (n->IsKindOfClass(NODE_ENTRY)) {
        entries.push_back(static_cast<tcEntry*>(n));
        sectionOf.push_back(target);
      } else if (intoRoot && n->IsKindOfClass(NODE_SECTION)) {
        for (tcNode* c : n->GetChildren())
          if (c->IsKindOfClass(NODE_ENTRY)) {
            entries.push_back(static_cast<tcEntry*>(c));
            sectionOf.push_back(n);
          }
      }
    }
  const bool shared = !doc->GetIDAssigner()->KeepsParsedEntryIDs();
  std::unordered_set<const tcNode*> renumbered;
  if (shared)
    for (tcNode* n : entries) {
      std::vector<tcNode*> below{n};
      n->GetAllDescendants(below);
      renumbered.insert(below.begin(), below.end());
    }

  // IDs: keep a wanted ID when it is free or was freed by the replacement.
  // In a shared store only the IDs of the nodes replaced are this
  // session's to give: an ID no node in memory holds may be that of a node
  // of an entry not loaded here, or one the store has still to hand out.
  std::unordered_set<uint32_t> claimed;
  for (auto& w : p.wanted) {
    tcNode* n = w.first;
    uint32_t id = w.second;
    const bool free = freeable.count(id) || (!shared && !doc->FindNodeByID(id));
    bool ok = id && !claimed.count(id) && !renumbered.count(n) && free;
    if (ok) {
      claimed.insert(id);
      n->SetID(id);
      // The node rewritten keeps its values in the order it held them.
      auto was = freeable.find(id);
      if (was != freeable.end()) KeepValueOrder(*n, was->second);
    } else {
      n->SetID(doc->AssignID());
    }
  }
  // An entry goes to its place in its section's order, as the new-entry
  // command puts it: a parsed section takes its entries once it is in the
  // tree.
  std::unordered_set<const tcNode*> isEntry(entries.begin(), entries.end());
  for (tcNode* n : parsed)
    if (n->IsKindOfClass(NODE_SECTION))
      for (int i = n->GetNumChildren() - 1; i >= 0; --i)
        if (isEntry.count(n->GetChild(i))) n->RemoveChildByIndex(i);
  for (tcNode* n : parsed) {
    if (!target) {
      tDeleteNode(n);
      continue;
    }
    if (intoSection && isEntry.count(n))
      static_cast<tcLanguage*>(target)->InsertEntry(static_cast<tcEntry*>(n));
    else
      target->InsertChild(n, insertAt++);
    if (newNodes) newNodes->push_back(n);
  }
  if (!target) return p.errors;  // no entries: they go only into a section or the root
  for (size_t i = 0; i < entries.size(); ++i) {
    tcEntry* entry = entries[i];
    if (!entry->GetParent()) static_cast<tcLanguage*>(sectionOf[i])->InsertEntry(entry);
    // Its fields stand as the markup gives them: no time stamped.
    entry->SetChanged(true, false);
    entry->SetNew(true);
  }
  std::vector<tcEntry*> homonyms;
  for (tcEntry* entry : entries) {
    tcLanguage* section = static_cast<tcLanguage*>(entry->GetParent());
    if (!section) continue;
    if (joined) {
      homonyms.clear();
      section->FindAllExactHomonyms(entry, homonyms);
      if (std::any_of(homonyms.begin(), homonyms.end(), [](const tcEntry* e) { return !e->IsNew(); })) {
        joined->push_back(entry);
        continue;
      }
    }
    section->FixHomonymNumbers(entry, true);
  }
  // The windows list them (a great many as their sections anew).
  tEntriesHaveChanged(owner, {}, entries);
  return p.errors;
}
