/*
 * Writes a node tree as JSON and builds nodes from such JSON. Write walks the tree recursively
 * into a tcJSONWriter, leaving out or replacing what the leaveOut callback hides. In the other
 * direction JParser turns the whole text into a JVal tree, Build makes nodes from it by the DTD,
 * and Parse settles their IDs and attaches them to the parent. IDs and attachment wait until every
 * node is built, so a bad text leaves the parent's children as they were.
 */
#include "fendcore/model/JSON.h"

#include <memory>
#include <unordered_set>

#include "fendcore/base/JsonWrite.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/References.h"

namespace {
// leaveOut gets an element ID and an attribute ID and says true for an attribute to hide; null
// hides nothing. Text, CDATA and error nodes return early with a small object that has no id,
// attrs or children.
void Write(const tcNode* n, tcJSONWriter& w, const std::function<bool(uint32_t, uint32_t)>* leaveOut) {
  auto textObject = [&w](const wchar_t* key, const tcNode* t) {
    w.StartObject();
    w.Key(key);
    w.String(static_cast<const tcText*>(t)->GetTextW());
    w.EndObject();
  };
  switch (n->GetClassType()) {
    case NODE_TEXTNODE: textObject(L"text", n); return;
    case NODE_CDATA: textObject(L"cdata", n); return;
    case NODE_ERROR:
      w.StartObject();
      w.Key(L"error");
      w.Int(static_cast<const tcErrorNode*>(n)->GetErrorType());
      w.Key(L"text");
      // The markup may hold what a field left out hides.
      w.String(leaveOut && tErrorTextHiddenBy(n, *leaveOut) ? std::wstring()
                                                           : static_cast<const tcText*>(n)->GetTextW());
      w.EndObject();
      return;
    default: break;
  }
  w.StartObject();
  w.Key(L"id");
  w.Int(n->GetID());
  w.Key(L"element");
  w.String(n->GetElementName());
  w.Key(L"attrs");
  w.StartObject();
  if (tcElement* e = n->GetElement())
    for (int i = 0; i < e->GetNumAttributes(); ++i) {
      tcAttribute* a = e->GetAttribute(i);
      // The element lists the attributes it may have; those this node does not carry are not
      // written.
      if (!n->HasAttribute(a) || (leaveOut && (*leaveOut)(e->GetID(), a->GetID()))) continue;
      std::wstring value = n->GetAttributeDisplayAsString(a);
      if (leaveOut && a->GetID() == kHeadwordAttributeID && n->IsKindOfClass(NODE_ENTRY)) {
        // A headword kept as a term the reader may not see goes as he may
        // see it (tHeadwordForReader), or not at all.
        bool stands = true;
        const std::wstring shown = tHeadwordForReader(
            static_cast<const tcEntry*>(n),
            [leaveOut](const tcElement* te, const tcAttribute* ta) { return (*leaveOut)(te->GetID(), ta->GetID()); },
            &stands);
        // While stands is true the display value goes out unchanged. Otherwise the reader's form
        // replaces it, and an empty one drops the attribute.
        if (!stands && shown.empty()) continue;
        if (!stands) value = shown;
      }
      w.Key(a->GetName());
      w.String(value);
    }
  w.EndObject();
  if (n->IsClass(NODE_REFERENCES)) {
    w.Key(L"refs");
    w.StartArray();
    for (const auto& ref : static_cast<const tcReferences*>(n)->GetRefs()) {
      w.StartObject();
      w.Key(L"entry");
      w.Int(ref.idEntry);
      w.Key(L"type");
      w.Int(ref.idRefType);
      w.Key(L"senses");
      w.StartArray();
      for (const auto sense : ref.aidSenses) w.Int(sense);
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
  }
  w.Key(L"children");
  w.StartArray();
  // Each level of nodes nests two JSON values, the node's object and its children array, which
  // counts against the depth limit in JParser::Value.
  for (int i = 0; i < n->GetNumChildren(); ++i) Write(n->GetChild(i), w, leaveOut);
  w.EndArray();
  w.EndObject();
}

// A minimal JSON value tree.
struct JVal {
  enum Kind { Null, Bool, Num, Text, Arr, Obj } kind = Null;
  double num = 0;
  std::wstring text;
  std::vector<JVal> arr;
  std::vector<std::pair<std::wstring, JVal>> obj;
  const JVal* Get(const wchar_t* k) const {
    for (auto& kv : obj)
      if (kv.first == k) return &kv.second;
    return nullptr;
  }
};

// A recursive descent parser over a text it only refers to, so the text must outlive it. Each
// method starts at pos and leaves it after what it read; on bad input the parse ends with false
// and err holds the position.
struct JParser {
  const std::wstring& s;
  size_t pos = 0;
  size_t err = std::wstring::npos;
  int depth = 0;
  explicit JParser(const std::wstring& t) : s(t) {}
  bool Fail() {
    // The first failure wins, so a later call can not overwrite the position reported.
    if (err == std::wstring::npos) err = pos;
    return false;
  }
  void Ws() {
    while (pos < s.size() && (s[pos] == L' ' || s[pos] == L'\t' || s[pos] == L'\n' || s[pos] == L'\r')) ++pos;
  }
  bool Lit(const wchar_t* w) {
    size_t n = std::wcslen(w);
    // pos moves only on a full match, so a caller can try one literal after another. A rest
    // shorter than w compares unequal.
    if (s.compare(pos, n, w) != 0) return false;
    pos += n;
    return true;
  }
  bool String(std::wstring& out) {
    if (pos >= s.size() || s[pos] != L'"') return Fail();
    ++pos;
    while (pos < s.size() && s[pos] != L'"') {
      wchar_t c = s[pos++];
      // Control characters must be escaped in a JSON string; a raw line break ends the parse.
      if (c < 0x20) return Fail();
      if (c != L'\\') {
        out += c;
        continue;
      }
      if (pos >= s.size()) return Fail();
      wchar_t e = s[pos++];
      switch (e) {
        case L'"': out += L'"'; break;
        case L'\\': out += L'\\'; break;
        case L'/': out += L'/'; break;
        case L'b': out += L'\b'; break;
        case L'f': out += L'\f'; break;
        case L'n': out += L'\n'; break;
        case L'r': out += L'\r'; break;
        case L't': out += L'\t'; break;
        case L'u': {
          auto hex4 = [&](uint32_t& v) {
            if (pos + 4 > s.size()) return false;
            v = 0;
            for (int i = 0; i < 4; ++i) {
              wchar_t h = s[pos++];
              int d = h >= L'0' && h <= L'9' ? h - L'0' : h >= L'a' && h <= L'f' ? h - L'a' + 10
                                                        : h >= L'A' && h <= L'F' ? h - L'A' + 10
                                                                                 : -1;
              if (d < 0) return false;
              v = v * 16 + d;
            }
            return true;
          };
          uint32_t v;
          if (!hex4(v)) return Fail();
          if (v >= 0xD800 && v <= 0xDBFF) {
            uint32_t lo;
            if (!Lit(L"\\u") || !hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return Fail();
            v = 0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00);
          } else if (v >= 0xDC00 && v <= 0xDFFF) {
            return Fail();
          }
          out += (wchar_t)v;
          break;
        }
        default: return Fail();
      }
    }
    // The loop also ends when the text runs out, which means the closing quote is missing.
    if (pos >= s.size()) return Fail();
    ++pos;
    return true;
  }
  bool Value(JVal& v) {
    // Bounds the recursion, so deeply nested input fails instead of using up the stack. At two
    // values a level this allows at most 256 levels of nodes.
    if (++depth > 512) return Fail();
    Ws();
    bool ok = ValueInner(v);
    --depth;
    return ok;
  }
  bool ValueInner(JVal& v) {
    if (pos >= s.size()) return Fail();
    wchar_t c = s[pos];
    if (c == L'"') {
      v.kind = JVal::Text;
      return String(v.text);
    }
    if (c == L'{') {
      v.kind = JVal::Obj;
      ++pos;
      Ws();
      if (pos < s.size() && s[pos] == L'}') {
        ++pos;
        return true;
      }
      for (;;) {
        // After a comma another member has to follow: in {"a":1,} String meets the brace and
        // fails. The array loop below refuses [1,] likewise, through Value.
        Ws();
        std::wstring k;
        if (!String(k)) return false;
        Ws();
        if (pos >= s.size() || s[pos] != L':') return Fail();
        ++pos;
        JVal x;
        if (!Value(x)) return false;
        v.obj.push_back({k, std::move(x)});
        Ws();
        if (pos < s.size() && s[pos] == L',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == L'}') {
          ++pos;
          return true;
        }
        return Fail();
      }
    }
    if (c == L'[') {
      v.kind = JVal::Arr;
      ++pos;
      Ws();
      if (pos < s.size() && s[pos] == L']') {
        ++pos;
        return true;
      }
      for (;;) {
        JVal x;
        if (!Value(x)) return false;
        v.arr.push_back(std::move(x));
        Ws();
        if (pos < s.size() && s[pos] == L',') {
          ++pos;
          continue;
        }
        if (pos < s.size() && s[pos] == L']') {
          ++pos;
          return true;
        }
        return Fail();
      }
    }
    if (Lit(L"true")) {
      v.kind = JVal::Bool;
      v.num = 1;
      return true;
    }
    if (Lit(L"false")) {
      v.kind = JVal::Bool;
      return true;
    }
    // kind is Null already, since callers pass a fresh JVal.
    if (Lit(L"null")) return true;
    size_t st = pos;
    if (pos < s.size() && s[pos] == L'-') ++pos;
    while (pos < s.size() && ((s[pos] >= L'0' && s[pos] <= L'9') || s[pos] == L'.' || s[pos] == L'e' ||
                              s[pos] == L'E' || s[pos] == L'+' || s[pos] == L'-'))
      ++pos;
    // Nothing was taken, so the character starts no JSON value at all.
    if (pos == st) return Fail();
    try {
      v.num = std::stod(s.substr(st, pos - st));
    } catch (...) {
      // stod throws for a lone "-" or for a number too large such as 1e999; the error is then
      // reported at the number's start.
      pos = st;
      return Fail();
    }
    v.kind = JVal::Num;
    return true;
  }
};

bool ToID(const JVal* v, uint32_t& id) {
  // Accepts whole numbers from 0 to 4294967295: 3.5 is cast to 3, differs and is refused. The
  // range is tested before the cast, which is undefined for values that do not fit. A null v, a
  // missing member, fails too; 0 passes, so callers that can not take it test for it themselves.
  if (!v || v->kind != JVal::Num || v->num < 0 || v->num > 4294967295.0 || v->num != (double)(uint64_t)v->num)
    return false;
  id = (uint32_t)v->num;
  return true;
}

// Builds a node (nullptr on a shape error).
tcNode* Build(const JVal& v, tcDocument* doc, const tcDTD* dtd, std::vector<std::pair<tcNode*, uint32_t>>& ids) {
  if (v.kind != JVal::Obj) return nullptr;
  // Tested before the other shapes, because an error node has a text member as well; the error
  // member tells the two apart.
  if (const JVal* t = v.Get(L"text")) {
    if (t->kind != JVal::Text) return nullptr;
    if (const JVal* e = v.Get(L"error")) {
      uint32_t code;
      if (!ToID(e, code) || code >= PARSEERROR_MAXIMUM) return nullptr;
      return doc->AllocateErrorNode((int)code, t->text);
    }
    return doc->AllocateTextNodeWithValue(t->text);
  }
  if (const JVal* t = v.Get(L"cdata")) return t->kind == JVal::Text ? doc->AllocateCDataNode(t->text) : nullptr;
  const JVal* el = v.Get(L"element");
  if (!el || el->kind != JVal::Text) return nullptr;
  tcElement* e = dtd->FindElementByName(el->text);
  if (!e) return nullptr;
  // Held by a tNodePtr so that each early return below gives up the unfinished node; release at
  // the end hands it to the caller.
  tNodePtr<tcNode> n(doc->AllocateElement(e, false, true));
  uint32_t id = 0;
  // A missing id leaves 0, for which Parse assigns a new one, but an id that is no valid number
  // fails the whole build.
  if (const JVal* i = v.Get(L"id"))
    if (!ToID(i, id)) return nullptr;
  if (const JVal* a = v.Get(L"attrs")) {
    if (a->kind != JVal::Obj) return nullptr;
    for (auto& kv : a->obj) {
      tcAttribute* at = e->FindAttributeByName(kv.first);
      // The attribute must be one the element knows and its value a string; numbers and booleans
      // are not converted.
      if (!at || kv.second.kind != JVal::Text) return nullptr;
      if (!n->SetAttributeDisplayByString(at, kv.second.text, false, L",")) return nullptr;
    }
  }
  if (const JVal* r = v.Get(L"refs")) {
    if (r->kind != JVal::Arr || !n->IsClass(NODE_REFERENCES)) return nullptr;
    tcReferences* refs = static_cast<tcReferences*>(n.get());
    for (const JVal& x : r->arr) {
      uint32_t entry = 0, type = 0;
      // entry is required and may not be 0, while type may be missing and is then 0.
      if (x.kind != JVal::Obj || !ToID(x.Get(L"entry"), entry) || entry == 0) return nullptr;
      if (x.Get(L"type") && !ToID(x.Get(L"type"), type)) return nullptr;
      if (!refs->AddRefEntry(entry, type)) return nullptr;
      if (const JVal* ss = x.Get(L"senses")) {
        if (ss->kind != JVal::Arr) return nullptr;
        for (const JVal& sv : ss->arr) {
          uint32_t sid;
          if (!ToID(&sv, sid) || sid == 0) return nullptr;
          refs->AddRefSense(entry, sid, type);
        }
      }
    }
  }
  // Only noted here; Parse sets the ID later. A node comes before its children, so of two nodes
  // wanting the same ID the earlier in the text gets it. After a failed build these pointers may
  // no longer be valid, and Parse leaves them unused.
  ids.push_back({n.get(), id});
  if (const JVal* c = v.Get(L"children")) {
    if (c->kind != JVal::Arr) return nullptr;
    for (const JVal& x : c->arr) {
      tcNode* child = Build(x, doc, dtd, ids);
      if (!child) return nullptr;
      n->AddChildLast(child);
    }
  }
  return n.release();
}
}  // namespace

void tGenerateJSON(const tcNode* node, std::wstring& out, const std::function<bool(uint32_t, uint32_t)>* leaveOut) {
  // Cleared before the null test, so a null node gives an empty text and not the old content.
  out.clear();
  if (!node) return;
  tcJSONWriter w;
  Write(node, w, leaveOut);
  out = w.WideText();
}

std::wstring tGenerateJSON(const tcNode* node, const std::function<bool(uint32_t, uint32_t)>* leaveOut) {
  std::wstring s;
  tGenerateJSON(node, s, leaveOut);
  return s;
}

// Returns -1 on success, the position in the text for a syntax error, and 0 when there is no
// document or the JSON does not describe nodes. A syntax error at the very first character gives 0
// as well.
long tcParseToDocTreeJSON::Parse(const std::wstring& text, tcNode* parent, tcDocument* doc, const tcDTD* dtd) {
  // Reset first, so that after a failure no node of an earlier call is left here.
  m_pFirst = nullptr;
  if (!doc) doc = parent ? parent->GetDoc() : nullptr;
  if (!doc) return 0;
  if (!dtd) dtd = doc->GetDTD();
  JParser p(text);
  JVal root;
  if (!p.Value(root)) return (long)p.err;
  p.Ws();
  // Only white space may follow the value: "{} x" stops at position 3.
  if (p.pos != text.size()) return (long)p.pos;
  std::vector<const JVal*> items;
  // An array at the top stands for several sibling nodes; an empty one builds nothing and still
  // succeeds.
  if (root.kind == JVal::Arr)
    for (const JVal& x : root.arr) items.push_back(&x);
  else
    items.push_back(&root);
  std::vector<tcNode*> built;
  std::vector<std::pair<tcNode*, uint32_t>> ids;
  for (const JVal* x : items) {
    tcNode* n = Build(*x, doc, dtd, ids);
    if (!n) {
      for (tcNode* b : built) tDeleteNode(b);
      return 0;  // the text is JSON but not a node tree
    }
    built.push_back(n);
  }
  std::unordered_set<uint32_t> claimed;
  for (auto& w : ids) {
    // An ID is kept if it is not 0, not taken by an earlier node of this text and not found in the
    // document. If two nodes ask for a free 7, the first keeps it and the second gets a new ID.
    bool keep = w.second && !claimed.count(w.second) && !doc->FindNodeByID(w.second);
    if (keep) claimed.insert(w.second);
    w.first->SetID(keep ? w.second : doc->AssignID());
  }
  for (tcNode* n : built) {
    if (parent)
      parent->AddChildLast(n);
    if (!m_pFirst) m_pFirst = n;
  }
  return -1;
}
