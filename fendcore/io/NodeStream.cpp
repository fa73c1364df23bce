#include "fendcore/io/NodeStream.h"

#include <wx/mstream.h>
#include <wx/stream.h>

#include <algorithm>
#include <set>

#include "fendcore/base/Guid.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/Stream.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/AttributeOrders.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/StylesDoc.h"

namespace {

// Records of this element start with two more fields, the node's ID and its parent's index.
// ReadTop makes a node of this element when it is given none.
constexpr uint32_t kEntryElementID = 4;
// No record holds more of anything than this; a larger count is corrupt.
constexpr int32_t kMaxNodeStreamCount = 1 << 24;

// In a parent's child list these classes have only the class byte before their record, with no
// node ID or element ID.
bool IsLeafClass(int c) { return c == NODE_TEXTNODE || c == NODE_ERROR || c == NODE_CDATA; }

// neutral: the value of a fixed or left-out attribute (0, "" or no items).
bool WriteValue(wxOutputStream& out, const tcNode* node, const tcAttribute* a, bool neutral) {
  // The list types below test neutral alone, so a fixed list value is written as it stands while a
  // fixed text or number becomes empty or 0.
  const bool fixed = neutral || a->GetDefType() == ATTRDEF_FIXED;
  switch (a->GetType()) {
    case ATTR_CDATA:
    case ATTR_LUASCRIPT: {
      // A text value is written from its packed form: the text
      // GetAttributeS gives, without the wide copy.
      if (fixed) return Str_WriteString(out, std::wstring());
      const tcPackedValue* packed = node->GetStoredPacked(a->GetID());
      return Str_WritePackedString(out, packed ? packed->view() : std::string_view());
    }
    case ATTR_NDATA:
      return Str_WriteInt32(out, fixed ? 0 : node->GetAttributeI(a));
    case ATTR_LIST:
      return Str_WriteInt32(out, neutral ? 0 : node->GetAttributeI(a));
    case ATTR_LISTN:
    case ATTR_LISTNS: {
      std::vector<uint32_t> ids;
      if (!neutral) ids = node->GetAttributeListIDs(a);
      if (!Str_WriteInt32(out, (int32_t)ids.size())) return false;
      for (uint32_t id : ids)
        if (!Str_WriteInt32(out, (int32_t)id)) return false;
      return true;
    }
    default:
      tSOFTASSERT(false, L"attribute type outside the node stream form");
      return false;
  }
}

// Layout: the entry count, then for each entry its type, ID, sense count and sense IDs. An entry
// with two senses takes 12 + 8 = 20 bytes.
bool WriteReferences(wxOutputStream& out, const tcReferences* refs) {
  const int n = refs->GetNumRefEntries();
  if (!Str_WriteInt32(out, n)) return false;
  for (int i = 0; i < n; ++i) {
    const uint32_t e = refs->GetRefEntryID(i);
    const int s = refs->GetNumRefSenses(e);
    if (!Str_WriteInt32(out, (int32_t)refs->GetRefType(i)) || !Str_WriteInt32(out, (int32_t)e) ||
        !Str_WriteInt32(out, s))
      return false;
    for (int j = 0; j < s; ++j)
      if (!Str_WriteInt32(out, (int32_t)refs->GetRefSenseID(e, j))) return false;
  }
  return true;
}

bool WriteRecord(wxOutputStream& out, const tcNode* node, bool withSubtree, int depth,
                 const tNodeFieldFilter* leaveOut) {
  if (depth > kNodeStreamMaxDepth) return false;
  const int c = node->GetClassType();
  if (c == NODE_TEXTNODE || c == NODE_CDATA)
    return Str_WritePackedString(out, static_cast<const tcText*>(node)->GetPackedText());
  if (c == NODE_ERROR) return Str_WriteInt32(out, static_cast<const tcErrorNode*>(node)->GetErrorType());
  const tcElement* e = node->GetElement();
  if (!e) return false;
  if (e->GetID() == kEntryElementID) {
    const tcNode* parent = node->GetParent();
    if (!Str_WriteInt32(out, (int32_t)node->GetID()) || !Str_WriteInt32(out, parent ? parent->FindOurIndex() : -1))
      return false;
  }
  if (c == NODE_REFERENCES && !WriteReferences(out, static_cast<const tcReferences*>(node))) return false;
  if (!Str_WriteInt32(out, e->GetNumAttributes())) return false;
  for (int i = 0; i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    const bool neutral = leaveOut && (*leaveOut)(e->GetID(), a->GetID());
    if (!Str_WriteInt32(out, (int32_t)a->GetID())) return false;
    if (!neutral && leaveOut && a->GetID() == kHeadwordAttributeID && a->GetType() == ATTR_CDATA &&
        node->IsKindOfClass(NODE_ENTRY)) {
      // A headword kept as a term the reader may not see goes as he may
      // see it (tHeadwordForReader).
      bool stands = true;
      const std::wstring shown = tHeadwordForReader(
          static_cast<const tcEntry*>(node),
          [leaveOut](const tcElement* te, const tcAttribute* ta) { return (*leaveOut)(te->GetID(), ta->GetID()); },
          &stands);
      if (!stands) {
        if (!Str_WriteString(out, shown)) return false;
        continue;
      }
    }
    if (!WriteValue(out, node, a, neutral)) return false;
  }
  if (!withSubtree) return Str_WriteInt32(out, 0);
  if (!Str_WriteInt32(out, node->GetNumChildren())) return false;
  for (const tcNode* child : node->GetChildren()) {
    const int cc = child->GetClassType();
    if (!Str_WriteByte(out, (uint8_t)cc)) return false;
    if (!IsLeafClass(cc) &&
        (!Str_WriteInt32(out, (int32_t)child->GetID()) || !Str_WriteInt32(out, (int32_t)child->GetElementTypeID())))
      return false;
    if (!WriteRecord(out, child, true, depth + 1, leaveOut)) return false;
  }
  return true;
}

// A count of items, each at least minBytesEach long, that the bytes left
// can hold.
bool ReadCount(wxInputStream& in, int32_t& n, size_t minBytesEach) {
  return Str_ReadCount(in, n, minBytesEach, kMaxNodeStreamCount);
}

class tcNodeStreamReader {
 public:
  tcNodeStreamReader(wxInputStream& in, tcDocument* doc, tcIO* errors, tsNodeStreamChecks* checks)
      : m_in(in), m_doc(doc), m_errors(errors), m_checks(checks) {}

  // Whether a node the record names may be made under the ID.
  bool MayTakeID(uint32_t id) { return !m_checks || !m_checks->takeID || m_checks->takeID(id, m_checks->why); }

  // Whether the reference's type is one the reader may take.
  bool MayRefer(int32_t type, int32_t entry) {
    if (!m_checks || !m_checks->definedRefTypes || type == 0) return true;
    if (type > 0 && m_doc->GetDTD()->GetCrossRefTypeByID(type)) return true;
    m_checks->why = loc::TrFill("NODESTREAM_REF_TYPE_NOT_DEFINED", {std::to_wstring(entry), std::to_wstring(type)});
    return false;
  }

  bool ReadReferences(tcReferences* refs) {
    int32_t n;
    if (!Str_ReadInt32(m_in, n)) return false;
    if (n <= 0) return true;
    if (n > kMaxNodeStreamCount) return false;
    const int64_t left = Str_BytesLeft(m_in);
    if (left >= 0 && (int64_t)n * 12 > left) return false;  // type, entry ID, sense count each
    for (int32_t i = 0; i < n; ++i) {
      int32_t type, entry, senses;
      if (!Str_ReadInt32(m_in, type) || !Str_ReadInt32(m_in, entry) || !ReadCount(m_in, senses, 4)) return false;
      if (!MayRefer(type, entry)) return false;
      if (refs->HasRefEntry((uint32_t)entry)) {
        tcEntry* owner = tGetNodeEntry(refs);
        if (m_errors)
          m_errors->AddLoadProblem(
              teReportSeverity::Warning,
              loc::TrFill("NODE_STREAM_DUPLICATE_REFERENCE",
                          {owner ? owner->GetLemmaSignL() : std::wstring(), std::to_wstring(owner ? owner->GetID() : 0),
                           std::to_wstring(static_cast<uint32_t>(entry))}));
        if (owner) owner->SetChanged(true, false);
      } else {
        refs->AddRefEntry((uint32_t)entry, (uint32_t)type);
      }
      for (int32_t j = 0; j < senses; ++j) {
        int32_t s;
        if (!Str_ReadInt32(m_in, s)) return false;
        if (refs->HasRefSense((uint32_t)entry, (uint32_t)s)) {
          if (m_errors)
            m_errors->AddLoadProblem(teReportSeverity::Warning, loc::Tr("NODE_STREAM_DUPLICATE_REFERENCE_SENSE"));
        } else {
          refs->AddRefSense((uint32_t)entry, (uint32_t)s, (uint32_t)type);
        }
      }
    }
    return true;
  }

  // Takes exactly the bytes WriteValue wrote for the same attribute type; one byte more or less
  // would shift everything after it.
  bool ReadValue(tcNode* node, const tcAttribute* a) {
    switch (a->GetType()) {
      case ATTR_CDATA:
      case ATTR_LUASCRIPT: {
        std::wstring s;
        if (!Str_ReadString(m_in, s)) return false;
        node->SetAttributeS(a, s);
        return true;
      }
      case ATTR_NDATA: {
        int32_t v;
        if (!Str_ReadInt32(m_in, v)) return false;
        node->SetAttributeI(a, v);
        return true;
      }
      case ATTR_LIST: {
        int32_t v;
        if (!Str_ReadInt32(m_in, v)) return false;
        // 0 stands for no item. Removing the attribute matters when reading into an existing node,
        // which would otherwise keep its old item.
        if (v > 0)
          node->SetAttributeListID(a, (uint32_t)v);
        else
          node->RemoveAttribute(a->GetID());
        return true;
      }
      case ATTR_LISTN:
      case ATTR_LISTNS: {
        // The node gets the items read and no others, read into an existing
        // node too; an item its list does not hold is left out.
        int32_t n;
        if (!ReadCount(m_in, n, 4)) return false;
        std::vector<uint32_t> items;
        items.reserve((size_t)n);
        for (int32_t i = 0; i < n; ++i) {
          int32_t v;
          if (!Str_ReadInt32(m_in, v)) return false;
          // An unknown item is dropped only after its four bytes were read. With a list of 1, 2
          // and 3, the stored items 2 and 9 give just 2.
          if (a->GetList() && a->GetList()->GetIndexFromID((uint32_t)v) >= 0) items.push_back((uint32_t)v);
        }
        if (items.empty())
          node->RemoveAttribute(a->GetID());
        else
          node->SetAttributeListIDs(a, items);
        return true;
      }
      default:
        return false;
    }
  }

  // Reads the record of an element node (after its leading fields).
  bool ReadElementBody(tcNode* node, int depth) {
    const tcElement* e = node->GetElement();
    if (!e) return false;
    int32_t n;
    if (!Str_ReadInt32(m_in, n) || n != e->GetNumAttributes()) return false;
    for (int32_t i = 0; i < n; ++i) {
      int32_t id;
      const tcAttribute* a = e->GetAttribute(i);
      if (!Str_ReadInt32(m_in, id) || (uint32_t)id != a->GetID()) return false;
      if (a->GetType() > ATTR_LUASCRIPT || !ReadValue(node, a)) return false;
      // A record carries a fixed text or number field without its value
      // (the element type holds it): the node takes it, as a node made here
      // does, or it would hold the empty value the record carries.
      if (a->GetDefType() == ATTRDEF_FIXED && !a->GetDefault().empty() && !a->IsList())
        node->SetAttributeDisplayByString(a, a->GetDefault(), false, L",");
    }
    int32_t children;
    if (!ReadCount(m_in, children, 5)) return false;  // class byte and at least one Int32
    for (int32_t i = 0; i < children; ++i) {
      tcNode* child = ReadChild(depth + 1);
      if (!child) return false;
      node->AddChildLast(child);
      CalculateAutoNumbering(child);
    }
    return true;
  }

  // A child entry; the child is not yet linked. Null on failure (freed).
  tcNode* ReadChild(int depth) {
    if (depth > kNodeStreamMaxDepth) return nullptr;
    uint8_t cls;
    if (!Str_ReadByte(m_in, cls)) return nullptr;
    tcNode* child = nullptr;
    if (cls == NODE_TEXTNODE)
      child = m_doc->AllocateTextNode();
    else if (cls == NODE_CDATA)
      child = m_doc->AllocateCDataNode();
    else if (cls == NODE_ERROR)
      child = m_doc->AllocateErrorNode(PARSEERROR_NONE, std::wstring());
    else {
      int32_t id, elementID;
      if (!Str_ReadInt32(m_in, id) || !Str_ReadInt32(m_in, elementID)) return nullptr;
      if (!MayTakeID((uint32_t)id)) return nullptr;
      // Made with its stored ID: indexed once. Null for an unknown
      // element or an ID another live node has.
      child = m_doc->AllocateElementWithID(m_doc->GetDTD()->GetElementByID((uint32_t)elementID), (uint32_t)id);
      if (!child) return nullptr;
    }
    if (!ReadRecordInto(child, depth)) {
      m_doc->DeleteTreeFromMem(child);
      return nullptr;
    }
    return child;
  }

  bool ReadRecordInto(tcNode* node, int depth) {
    const int c = node->GetClassType();
    if (c == NODE_TEXTNODE || c == NODE_CDATA) {
      std::wstring s;
      if (!Str_ReadString(m_in, s)) return false;
      static_cast<tcText*>(node)->SetText(std::move(s));
      return true;
    }
    if (c == NODE_ERROR) {
      int32_t t;
      if (!Str_ReadInt32(m_in, t)) return false;
      static_cast<tcErrorNode*>(node)->SetErrorType(t);
      return true;
    }
    if (node->GetElementTypeID() == kEntryElementID) {
      // Both values are read only to move past them: the node already has its ID, and its place is
      // decided by the caller.
      int32_t id, index;
      if (!Str_ReadInt32(m_in, id) || !Str_ReadInt32(m_in, index)) return false;
    }
    if (c == NODE_REFERENCES && !ReadReferences(static_cast<tcReferences*>(node))) return false;
    return ReadElementBody(node, depth);
  }

  tcNode* ReadTop(tcNode* node) {
    if (!node) {
      int32_t id, section;
      if (!Str_ReadInt32(m_in, id) || !Str_ReadInt32(m_in, section)) return nullptr;
      tcLanguage* target = m_doc->GetSection(section);
      if (!target) return nullptr;  // the writer only names existing sections
      if (!MayTakeID((uint32_t)id)) return nullptr;
      // Null too when the structure's entry type makes another kind of
      // node: no such node goes into a section.
      tcNode* entry =
          m_doc->AllocateOfClassWithID<tcEntry>(m_doc->GetDTD()->GetElementByID(kEntryElementID), (uint32_t)id);
      if (!entry) return nullptr;
      if (!ReadElementBody(entry, 0)) {
        m_doc->DeleteTreeFromMem(entry);
        return nullptr;
      }
      target->AddChildLast(entry);
      return entry;
    }
    // Into an existing node: children read before a fault are taken out
    // again, so a failed read leaves no half-read subtree behind.
    const int before = node->GetNumChildren();
    if (ReadRecordInto(node, 0)) return node;
    while (node->GetNumChildren() > before) {
      tcNode* extra = node->RemoveChildByIndex(node->GetNumChildren() - 1);
      m_doc->DeleteTreeFromMem(extra);
    }
    return nullptr;
  }

 private:
  wxInputStream& m_in;
  tcDocument* m_doc;
  tcIO* m_errors;
  tsNodeStreamChecks* m_checks;
};

}  // namespace

// Where leaveOut returns true for an element ID and attribute ID, the attribute is written as
// neutral; a null filter leaves nothing out.
bool tWriteNodeToStream(wxOutputStream& out, const tcNode* node, bool withSubtree,
                        const tNodeFieldFilter* leaveOut) {
  if (!node) return false;
  return WriteRecord(out, node, withSubtree, 0, leaveOut);
}

tcNode* tReadNodeFromStream(wxInputStream& in, tcDocument* doc, tcNode* node, tcIO* errors,
                            tsNodeStreamChecks* checks) {
  if (!doc) return nullptr;
  if (node && node->GetDoc() != doc) return nullptr;
  tcNodeStreamReader reader(in, doc, errors, checks);
  return reader.ReadTop(node);
}

// Each sort method is stored as GUID text, name, size of its configuration and the raw bytes;
// ReadSortOrdersFromStream expects the same order.
bool WriteSortOrdersToStream(const tcDocument* doc, wxOutputStream* out) {
  tcDebugInfo scope("WriteSortOrdersToStream");
  if (!doc || !out) return false;
  const int n = doc->GetNumSortMethods();
  if (!Str_WriteInt32(*out, n)) return false;
  for (int i = 0; i < n; ++i) {
    const tcSortMethod* m = doc->GetSortMethod(i);
    const unsigned size = m->GetCfgSize();
    if (!Str_WriteString(*out, tGUIDToString(m->GetID())) || !Str_WriteString(*out, m->GetName()) ||
        !Str_WriteInt32(*out, (int32_t)size))
      return false;
    // LastWrite is compared as well, because a stream can take fewer bytes than it was given.
    if (size && (!out->Write(m->GetCfgData(), size) || out->LastWrite() != size)) return false;
  }
  return true;
}

// Methods are added one by one as they are read, so after a false return those before the fault
// are already in the document.
bool ReadSortOrdersFromStream(tcDocument* doc, wxInputStream* in) {
  tcDebugInfo scope("ReadSortOrdersFromStream");
  if (!doc || !in) return false;
  int32_t n;
  if (!ReadCount(*in, n, 12)) return false;  // two string lengths and a size each
  for (int32_t i = 0; i < n; ++i) {
    std::wstring guidText, name;
    int32_t size;
    tGUID guid;
    if (!Str_ReadString(*in, guidText) || !Str_ReadString(*in, name) || !ReadCount(*in, size, 1)) return false;
    if (!tStringToGUID(guidText, guid)) return false;
    std::vector<uint8_t> data((size_t)size);
    if (size && (in->Read(data.data(), (size_t)size).LastRead() != (size_t)size)) return false;
    // Allocated only once all reads for this method succeeded, so the early returns above have
    // nothing to free.
    tcSortMethod* m = new tcSortMethod;
    m->Init(guid);
    m->InitUsingCfgData(data.empty() ? nullptr : data.data(), (unsigned)size);
    m->SetName(name);
    doc->AddSortMethod(m);
  }
  return true;
}

bool TestCached_WriteNodeToStream(tcDocument* doc, wxOutputStream& out, const tcNode* node, bool withSubtree,
                                  const tNodeFieldFilter* leaveOut) {
  tcDebugInfo scope("TestCached_WriteNodeToStream");
  return tWriteNodeToStream(out, node, withSubtree, leaveOut);
}

tcNode* TestCached_ReadNodeFromStream(tcDocument* doc, wxInputStream& in, tcNode* node) {
  tcDebugInfo scope("TestCached_ReadNodeFromStream");
  return tReadNodeFromStream(in, doc, node, nullptr);
}

namespace {

// The error nodes of node's record in the order the record holds them:
// node itself, or those of its subtree depth first (withSubtree), from its
// child `firstChild` on.
void CollectErrorNodes(tcNode* node, bool withSubtree, int firstChild, std::vector<tcErrorNode*>& found) {
  if (node->GetClassType() == NODE_ERROR) {
    found.push_back(static_cast<tcErrorNode*>(node));
    return;
  }
  if (!withSubtree) return;
  const tcChildList& children = node->GetChildren();
  for (int i = std::max(firstChild, 0); i < (int)children.size(); ++i)
    CollectErrorNodes(children[i], true, 0, found);
}

// The text of each error node as the record carries it: empty where it
// sits under a field the record leaves out (tErrorTextHiddenBy).
std::vector<std::string_view> ErrorTextsToWrite(const std::vector<tcErrorNode*>& errors,
                                                const tNodeFieldFilter* leaveOut) {
  std::vector<std::string_view> texts;
  texts.reserve(errors.size());
  for (const tcErrorNode* e : errors)
    texts.push_back(leaveOut && tErrorTextHiddenBy(e, *leaveOut) ? std::string_view() : e->GetPackedText());
  return texts;
}

bool WriteErrorTexts(wxOutputStream& out, const std::vector<std::string_view>& texts) {
  if (!Str_WriteInt32(out, (int32_t)texts.size())) return false;
  for (std::string_view t : texts)
    if (!Str_WritePackedString(out, t)) return false;
  return true;
}

// The texts after the orders, one for each of the record's error nodes;
// nothing left to read (an older writer, or no error node with a text)
// leaves them as read. A count other than the record's is damage.
bool ReadErrorTexts(wxInputStream& in, const std::vector<tcErrorNode*>& errors) {
  if (Str_BytesLeft(in) == 0) return true;
  int32_t n = 0;
  if (!ReadCount(in, n, 4) || (size_t)n != errors.size()) return false;
  for (tcErrorNode* e : errors) {
    std::wstring text;
    if (!Str_ReadString(in, text)) return false;
    e->SetText(std::move(text));
  }
  return true;
}

}  // namespace

bool tWriteNodeWithOrders(wxOutputStream& out, const tcNode* node, bool withSubtree,
                          const tNodeFieldFilter* leaveOut, bool withErrorTexts, bool unheldNumbers) {
  if (!tWriteNodeToStream(out, node, withSubtree, leaveOut)) return false;
  std::vector<tcErrorNode*> errors;
  if (withErrorTexts) CollectErrorNodes(const_cast<tcNode*>(node), withSubtree, 0, errors);
  const std::vector<std::string_view> texts = ErrorTextsToWrite(errors, leaveOut);
  if (std::all_of(texts.begin(), texts.end(), [](std::string_view t) { return t.empty(); }))
    return tWriteAttributeOrders(out, *node, withSubtree, leaveOut, unheldNumbers);
  // The texts come after the orders, which then stand even where there
  // are none (a count of 0), so that a reader of the orders stops before
  // the texts.
  wxMemoryOutputStream orders;
  if (!tWriteAttributeOrders(orders, *node, withSubtree, leaveOut, unheldNumbers)) return false;
  const size_t size = orders.GetLength();
  if (size == 0) {
    if (!Str_WriteInt32(out, 0)) return false;
  } else {
    std::vector<uint8_t> bytes(size);
    orders.CopyTo(bytes.data(), size);
    if (!out.Write(bytes.data(), size) || out.LastWrite() != size) return false;
  }
  return WriteErrorTexts(out, texts);
}

tcNode* tReadNodeWithOrders(wxInputStream& in, tcDocument* doc, tcNode* node, tsNodeStreamChecks* checks) {
  const int before = node ? node->GetNumChildren() : 0;
  tcNode* read = tReadNodeFromStream(in, doc, node, nullptr, checks);
  if (!read) return nullptr;
  std::vector<tcErrorNode*> errors;
  CollectErrorNodes(read, true, node ? before : 0, errors);
  if (tReadAttributeOrders(in, *read) && ReadErrorTexts(in, errors)) return read;
  if (!node) {
    doc->DeleteTreeFromMem(read);  // the new entry, out of its section
    return nullptr;
  }
  while (node->GetNumChildren() > before) doc->DeleteTreeFromMem(node->GetLastChild());
  return nullptr;
}

bool tWriteNodeToHex(const tcNode* node, bool withSubtree, std::wstring& hex, const tNodeFieldFilter* leaveOut,
                     bool withErrorTexts, bool unheldNumbers) {
  wxMemoryOutputStream out;
  if (!tWriteNodeWithOrders(out, node, withSubtree, leaveOut, withErrorTexts, unheldNumbers)) return false;
  std::vector<uint8_t> bytes(out.GetLength());
  if (!bytes.empty()) out.CopyTo(bytes.data(), bytes.size());
  hex = tBinToHex(bytes.data(), bytes.size());
  return true;
}

tcNode* tReadNodeFromHex(const std::wstring& hex, tcDocument* doc, tcNode* node) {
  std::vector<uint8_t> bytes;
  if (!tHexToBinHelper(hex, bytes)) return nullptr;
  wxMemoryInputStream in(bytes.data(), bytes.size());
  return tReadNodeWithOrders(in, doc, node);
}

tNodeFieldFilter tHiddenFieldsFilter(const tcDocument* doc) {
  std::set<std::pair<uint32_t, uint32_t>> hidden;
  for (const tcAttribute* a : tFieldsHiddenFromUser(doc))
    if (const tcElement* e = a->GetOwnerElement()) hidden.emplace(e->GetID(), a->GetID());
  if (hidden.empty()) return tNodeFieldFilter();
  return [hidden](uint32_t element, uint32_t attribute) { return hidden.count({element, attribute}) != 0; };
}
