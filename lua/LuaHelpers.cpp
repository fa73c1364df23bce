#include "lua/LuaHelpers.h"

#include <algorithm>
#include <map>
#include <set>

#include "common/DocumentHelpers.h"
#include "common/ElementCreation.h"
#include "common/FileTargets.h"
#include "common/LanguageSets.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/WholeSaves.h"
#include "terminology/TermbaseWalk.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/render/Render.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/registry/LiveObjects.h"
#include "lua/LuaRuntime.h"
#include "lua/NodeOps.h"
#include "fendcore/io/SharedStorage.h"
#include "import/InterchangeSave.h"
#include "import/WatchFolders.h"
#include "import/XMLImportRegistration.h"
#include "storage/ODBC.h"

namespace {

// Root -> the document a script set as its reference (by the root's live
// handle, so a root that went takes its entry with it).
std::map<uint64_t, tcDocument*> s_rootDocs;

// The script value of p (when it has one) stops or starts being the
// script's to free.
void SetOwnedIfPushed(lua_State* L, tcNode* p, bool owned) {
  if (!p) return;
  if (owned) {
    // A tree nobody holds: the script's value (made now when needed) frees it.
    tlPushUserTypeOwned(L, p, "tcNode");
    // The pop restores the stack; the ownership mark stays with the script's value.
    lua_pop(L, 1);
  } else if (tlPushExisting(L, p, "tcNode")) {
    // Only an existing value is changed here. Without one the script has nothing it could free.
    tlSetOwned(L, -1, false);
    lua_pop(L, 1);
  }
}

// The block copies scripts hold.
std::set<const tcBlock*> s_blockCopies;

// The data the script hands on: null with size 0, or the data of a block
// copy the script holds, at most its size.
bool CheckBlockData(const void* data, uint32_t size) {
  // Null passes only with size 0. Otherwise the pointer must be the start of a held copy: for a
  // block of 100 bytes, sizes 40 and 100 pass, while 101 or a pointer into the middle is refused.
  if (!data) return size == 0;
  for (const tcBlock* b : s_blockCopies)
    if (b->GetData() == data) return size <= b->GetSize();
  return false;
}

// Checks (self) tGUID number text userdata number, as SetBlock and Create
// take them; first is the position of the GUID.
bool CheckBlockArgs(lua_State* L, int first, const char* guidType, tsLuaError* err) {
  // The checks run from left to right and stop at the first failure, so err describes the first
  // wrong argument. The last one refuses a surplus argument.
  return tlIsUserType(L, first, guidType, 0, err) && tlIsNumber(L, first + 1, 0, err) &&
         tlIsString(L, first + 2, 0, err) && tlIsUserData(L, first + 3, 0, err) && tlIsNumber(L, first + 4, 0, err) &&
         tlIsNoObj(L, first + 5, err);
}

int RefuseData(lua_State* L, const char* fn) {
  return tlError(L, tToUTF8(loc::TrFill("SCRIPT_BLOCK_DATA_REFUSED", {tFromUTF8(fn)})).c_str(), nullptr);
}

int DocSetBlock(lua_State* L, bool load) {
  const char* fn = load ? "SetBlockLoad" : "SetBlock";
  tsLuaError err;
  if (!(tlIsUserType(L, 1, "tcDocument", 0, &err) && CheckBlockArgs(L, 2, "tGUID", &err))) {
    std::string msg = std::string("#f") + fn + "";
    lua_pushstring(L, msg.c_str());
    return tlFallThrough(L, lua_tostring(L, -1), &err);
  }
  tcDocument* doc = static_cast<tcDocument*>(tlToUserType(L, 1));
  if (!doc) return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF", {tFromUTF8(fn)})).c_str(), nullptr);
  // The plug-in blocks are the document's as its properties are: a user
  // who may not edit the structure and styles is refused here, before the
  // block changes, as a save would keep it back.
  tlRequireStructureRight(L, fn, doc);
  const tGUID* guid = static_cast<const tGUID*>(tlToUserType(L, 2));
  if (!guid) {
    err.index = 2;
    err.type = "tGUID";
    std::string msg = std::string("#f") + fn + "";
    lua_pushstring(L, msg.c_str());
    return tlError(L, lua_tostring(L, -1), &err);
  }
  uint32_t number = tlToUnsigned(L, 3);
  const void* data = tlToUserType(L, 5);
  uint32_t size = tlToUnsigned(L, 6);
  if (!CheckBlockData(data, size)) return RefuseData(L, fn);
  {
    std::wstring name = tlToWString(L, 4);
    // Copied first: the block may be replaced (and its data freed) by the call.
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? size : 0));
    tGUID g = *guid;
    if (load)
      doc->SetBlockLoad(g, static_cast<int>(number), name, bytes.data(), bytes.size());
    else
      doc->SetBlock(g, static_cast<int>(number), name, bytes.data(), bytes.size());
  }
  return 0;
}

}  // namespace

// Registering the copy is what makes its data acceptable to CheckBlockData. It stays registered
// until tlCollectBlock frees it.
tcBlock* tlBlockCopy(const tcBlock* block) {
  if (!block) return nullptr;
  tcBlock* copy = new tcBlock(*block);
  s_blockCopies.insert(copy);
  return copy;
}

int tlCollectBlock(lua_State* L) {
  tcBlock* b = static_cast<tcBlock*>(tlToUserType(L, 1));
  // Removed from the set before it is freed, since CheckBlockData reads through every pointer in
  // the set. A null block passes through both steps without effect.
  s_blockCopies.erase(b);
  delete b;
  return 0;
}

std::vector<int> tlIntList(const std::vector<uint32_t>& ids) { return std::vector<int>(ids.begin(), ids.end()); }

void tlRemoveChild(lua_State* L, tcNode* parent, tcNode* child, int lo) {
  if (!parent || !child || child->GetParent() != parent) return;
  tlRequireNodeMayLeave(L, child);
  // The set of a term line taken away keeps its fields on the line that
  // is its first after it, as the tree's cut and delete leave it.
  tcLanguageSetKeeper(child).Keep(child);
  parent->RemoveChild(child);
  tlTreeChanged();
  if (lo > 0)
    tlSetOwned(L, lo, true);
  else
    SetOwnedIfPushed(L, child, true);
}

void tlRemoveLemma(lua_State* L, tcLanguage* section, tcEntry* entry, int lo) {
  if (!section || !entry || entry->GetParent() != section) return;
  tlRequireNodeMayLeave(L, entry);
  section->RemoveLemma(entry);
  tlTreeChanged();
  tlSetOwned(L, lo, true);
}

void tlReplaceChild(lua_State* L, tcNode* parent, tcNode* oldChild, tcNode* newChild) {
  if (!oldChild || !newChild || oldChild->GetParent() != parent || newChild->GetParent()) return;
  tlRequireNodeMayLeave(L, oldChild);
  if (!parent->ReplaceChild(oldChild, newChild)) return;
  tlTreeChanged();
  tlSetOwned(L, 2, true);
  tlSetOwned(L, 3, false);
}

tcNode* tlReplaceNode(lua_State* L, tcDocument* doc, tcNode* node, tcElement* element) {
  if (!doc || !node || !element) return nullptr;
  const char* refused = nullptr;
  if (doc->GetDTD() && doc->GetDTD()->FindElementByID(element->GetID()) != element)
    refused = "SCRIPT_REFUSED_REPLACE_FOREIGN_TYPE";
  else if (!tReplaceableBy(node, element))
    refused = "SCRIPT_REFUSED_REPLACE_PLACE";
  else if (!tFieldRightsLetReplace(node, element))
    refused = "SCRIPT_REFUSED_REPLACE_FIELD";
  if (refused) tlRefuse(L, "tDoReplaceNode", loc::Tr(refused));
  tlRequestModifyOf(L, node);
  tcNode* replacement = tDoReplaceNode(doc, node, element);
  tlTreeChanged();
  return replacement;
}

bool tlReorderListItems(tcNode* node, uint32_t attrID) {
  tcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByID(attrID) : nullptr;
  if (a) node->ReorderAttributeListItems(a);
  // Tells whether the node's element has such an attribute, not whether the order changed.
  return a != nullptr;
}

void tlSetFrequency(lua_State* L, tcEntry* entry, int value) {
  tcDocument* doc = tGetNodeDoc(entry);
  const tcSpecialType* freq = doc ? static_cast<const tcDTD*>(doc->GetDTD())->FindSpecial(SPECIAL_FREQ) : nullptr;
  tcAttributeDesc desc;
  if (!freq || !freq->FindElement(entry->GetElement(), desc)) return;
  tcNode* target = entry->GetElementTypeID() == desc.element_id
                       ? entry
                       : entry->GetNthDescendantOfElementType(desc.element_id, 0);
  if (!target) return;
  tlRequireFieldRight(L, target, desc.attr_id);
  target->SetAttributeIByID(desc.attr_id, value);
}

int tlInsertEntry(lua_State* L, tcLanguage* section, tcEntry* entry) {
  if (!entry) return -1;
  tlRequireAddRight(L, section);
  // A termbase entry without a headword takes its first term, as the
  // importers store it: it is numbered among that term's homonyms, and
  // the database stores it under that name (where the user at work may
  // edit the headword).
  if (entry->GetLemmaSignL().empty() && !entry->GetParent() &&
      !tEntryFieldLockedForUser(entry, kHeadwordAttributeID)) {
    const std::wstring term = tFirstTermOf(entry);
    if (!term.empty()) entry->SetLemmaSign(term);
  }
  if (!section->InsertEntry(entry)) return -1;
  tlTreeChanged();
  tlNoteEntryInserted(entry);
  entry->SetChanged(true, true);
  entry->SetNew(true);
  Helper_OnInsertNewLemmaOfUser(entry, tReporterOf(tDocumentIO(section->GetDoc())));
  return section->FindLemmaIndex(entry);
}

void tlSetNew(lua_State* L, tcEntry* entry, bool isNew, const char* function) {
  if (entry->IsNew() == isNew) return;
  tcDocument* doc = entry->GetParent() ? tGetNodeDoc(entry) : nullptr;
  if (doc && tSharedStorage(tDocumentIO(doc)))
    tlRefuse(L, function,
             loc::TrFill(isNew ? "SCRIPT_REFUSED_ENTRY_STORED" : "SCRIPT_REFUSED_ENTRY_NOT_STORED",
                         {std::to_wstring(entry->GetID())}));
  // Marked new, a local document's entry is written as an added one, and
  // the document holds a change: the mark takes the right the change takes.
  if (isNew && doc) tlRequestModifyOf(L, entry);
  entry->SetNew(isNew);
}

void tlSetChanged(lua_State* L, tcEntry* entry, bool changed, bool stamp) {
  if (!changed) return tlClearEntryChanged(L, "SetChanged", entry);
  tlRequestModifyOf(L, entry);
  entry->SetChanged(true, stamp);
}

void tlClearEditedFlags(lua_State* L, tcEntry* entry) {
  // Both refusals come before either mark changes.
  if (entry->IsNew() && entry->GetParent()) {
    const tcDocument* doc = tGetNodeDoc(entry);
    if (doc && tSharedStorage(tDocumentIO(doc))) return tlSetNew(L, entry, false, "ClearEditedFlags");
  }
  tlClearEntryChanged(L, "ClearEditedFlags", entry);
  entry->ClearEditedFlags();
}

namespace {

// The lists' index-by attribute when it belongs to the document's structure,
// else the first term attribute.
const tcAttribute* TermIndexBy(const tcDocument* doc, const std::vector<const tcAttribute*>& terms) {
  const tcAttribute* by = tIndexByOf(doc);
  for (const tcAttribute* a : terms)
    if (a == by) return a;
  return terms.empty() ? nullptr : terms[0];
}

}  // namespace

std::wstring tlHeadword(const tcEntry* entry) {
  const tcDocument* doc = tGetNodeDoc(entry);
  const std::wstring stored = tHeadwordShownToUser(entry);
  if (!doc || !tIsTermDocument(doc)) return stored;
  // A term the user at work may not see is no value here.
  auto shownTerm = [doc](const tcNode* node, const tcAttribute* a) {
    return node && a && !tFieldHiddenFromUser(doc, node->GetElement(), a) ? node->GetAttributeDeprecatedAsString(a)
                                                                           : std::wstring();
  };
  const std::vector<const tcAttribute*> terms = tTermAttributes(doc);
  const tcAttribute* by = TermIndexBy(doc, terms);
  if (by && by->GetOwnerElement()) {
    std::wstring v =
        shownTerm(tGetFirstNodeOfTypeInTree(const_cast<tcEntry*>(entry), by->GetOwnerElement()->GetID()), by);
    if (!v.empty()) return v;
  }
  return stored.empty() ? tFirstTermShownToUser(entry) : stored;
}

int tlCmpEntries(const tcLanguage* section, const tcEntry* a, const tcEntry* b, int mode) {
  if (!a || !b) return a ? 1 : b ? -1 : 0;
  // As the section compares them, by what the user at work may see.
  int c = section->CmpLemmaSignsSS(tHeadwordShownToUser(a), tHeadwordShownToUser(b));
  if (!c) c = tHomNumShownToUser(a) - tHomNumShownToUser(b);
  if (c || mode == 0) return c < 0 ? -1 : c > 0 ? 1 : 0;
  if (mode == 1) return 0;
  return a->GetID() < b->GetID() ? -1 : a->GetID() > b->GetID() ? 1 : 0;
}

namespace {

// An entry found by a headword the user at work may not see (its field
// hidden, or a termbase concept's headword kept as a term hidden from him)
// is not found.
void DropHiddenHeadwords(std::vector<tcEntry*>& entries, size_t from) {
  entries.erase(std::remove_if(entries.begin() + static_cast<std::ptrdiff_t>(from), entries.end(),
                               [](const tcEntry* e) { return !tFoundByHeadwordShownToUser(e); }),
                entries.end());
}

}  // namespace

bool tlEntryExists(const tcLanguage* section, const std::wstring& text) {
  return !tlFindEntries(section, text).empty();
}

std::vector<tcEntry*> tlFindEntries(const tcLanguage* section, const std::wstring& text) {
  std::vector<tcEntry*> out;
  tlFindEntries(section, text, out);
  return out;
}

void tlFindEntries(const tcLanguage* section, const std::wstring& text, std::vector<tcEntry*>& out) {
  const size_t from = out.size();
  section->FindEntries(text, out);
  DropHiddenHeadwords(out, from);
}

void tlFindEntriesInexact(const tcLanguage* section, const std::wstring& text, std::vector<tcEntry*>& out) {
  const size_t from = out.size();
  section->FindEntriesInexact(text, out);
  DropHiddenHeadwords(out, from);
}

void tlFindAllExactHomonyms(const tcLanguage* section, const tcEntry* entry, std::vector<tcEntry*>& out) {
  if (!entry) {
    out.clear();
    return;
  }
  if (!tFoundByHeadwordShownToUser(entry)) {
    if (entry->GetParent() == section) out.push_back(const_cast<tcEntry*>(entry));
    return;
  }
  const size_t from = out.size();
  section->FindAllExactHomonyms(entry, out);
  DropHiddenHeadwords(out, from);
}

unsigned tlNumExactHomonyms(const tcLanguage* section, const tcEntry* entry) {
  std::vector<tcEntry*> found;
  if (entry) tlFindAllExactHomonyms(section, entry, found);
  return static_cast<unsigned>(found.size());
}

void tlCreateMonolingual(tcDictionary* root, const std::wstring& name, const std::wstring& section, int options,
                         const std::wstring& description, const std::wstring& creator) {
  root->CreateMonolingual(name, section);
  // Takes the last section to be the one just created.
  if (tcLanguage* s = root->GetSection(root->GetNumSections() - 1)) s->SetOptions(options);
  root->SetDescription(description);
  root->SetCreator(creator);
}

tcLanguage* tlInsertLanguage(tcDictionary* root, const std::wstring& name, int options, int pos) {
  tcLanguage* s = root->AddLanguage(name, options);
  if (!s) return nullptr;
  int from = s->FindOurIndex();
  // The new section can only move forward from where it was added. Added at 3, it stays there for
  // pos 10, goes to 1 for pos 1 and to 0 for pos -1.
  int to = std::max(0, std::min(pos, from));
  if (to != from) root->MoveChild(from, to);
  tlTreeChanged();
  return s;
}

namespace {
// The windows of a document the program keeps open (its IO's check-out
// controller) hold its sections and entries: its tree goes only by the
// deletions they are told of, not all at once.
void RequireTreeNotShown(lua_State* L, const char* function, const tcDocument* doc) {
  if (doc && tFindCheckoutController(doc)) tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_TREE_SHOWN"));
}
}  // namespace

void tlDestroyRoot(lua_State* L, tcDictionary* root) {
  // Its sections go with their entries, as a deletion of them.
  tlRequireDeleteRight(L, root);
  if (const tcDocument* doc = root->GetDoc(); doc && doc->GetDocumentRoot() == root)
    RequireTreeNotShown(L, "Destroy", doc);
  root->DeleteAllChildren();
  tlTreeChanged();
}

tcDocument* tlRootDoc(const tcDictionary* root) {
  auto it = s_rootDocs.find(tcLiveObjects::GetHandle(root, tLiveNode));
  // Handle 0 is not accepted as a match. A null document that was set explicitly is returned as
  // null, without falling back to the root's own.
  if (it != s_rootDocs.end() && it->first) return it->second;
  return root->GetDoc();
}

void tlSetRootDoc(tcDictionary* root, tcDocument* doc) {
  // Forget roots that went, so the map stays as small as the live roots.
  for (auto it = s_rootDocs.begin(); it != s_rootDocs.end();)
    it = tcLiveObjects::Resolve(it->first, tLiveNode) ? std::next(it) : s_rootDocs.erase(it);
  uint64_t h = tcLiveObjects::Register(root, tLiveNode);
  // Setting the root's own document removes the entry instead of storing it, so tlRootDoc follows
  // GetDoc again.
  if (doc == root->GetDoc())
    s_rootDocs.erase(h);
  else
    s_rootDocs[h] = doc;
}

void tlAddSpecialType(tcDocument* doc, const tcSpecialType& special) {
  // Only the descriptors are copied; the document's special type with the same eID stays the same
  // object.
  if (tcSpecialType* s = doc->FindSpecial(special.eID, true)) s->aDesc = special.aDesc;
}

tcNode* tlAllocateByName(tcDocument* doc, const std::wstring& name, bool assignID, bool loading) {
  tcElement* e = doc->GetDTD()->FindElementByName(name);
  return e ? doc->AllocateElement(e, assignID, loading) : nullptr;
}

void tlSetNodeID(lua_State* L, tcNode* node, uint32_t id) {
  if (!node || id == node->GetID()) return;
  tcDocument* doc = node->GetDoc();
  if (doc && tSharedStorage(tDocumentIO(doc))) tlRefuse(L, "SetID", loc::Tr("SCRIPT_REFUSED_SHARED_IDS"));
  if (!node->SetID(id)) tlRefuse(L, "SetID", loc::TrFill("SCRIPT_REFUSED_ID_TAKEN", {std::to_wstring(id)}));
}

void tlCut(lua_State* L, tcDocument* doc, tcNode* node) {
  if (!node || node == doc->GetDocumentRoot()) return;
  tlRequireSameDocument(L, "Cut", doc, node);
  // A node on the clipboard already: the cut would free it first.
  const tcNode* top = node;
  while (top->GetParent()) top = top->GetParent();
  if (top == doc->GetClipboard()) return;
  tlRequireDeleteRight(L, node);
  doc->Cut(node);  // the clipboard owns it now
  tlTreeChanged();
  tlSetOwned(L, 2, false);
}

void tlRequireDocumentsSortMethod(lua_State* L, const tcLanguage* section, const tcSortMethod* method) {
  if (!method || !section) return;
  const tcDocument* doc = section->GetDoc();
  if (doc && doc->GetSortMethodIndex(method) >= 0) return;
  tlRefuse(L, "SetSortMethod", loc::Tr(doc ? "SCRIPT_REFUSED_SORT_METHOD_FOREIGN" : "SCRIPT_REFUSED_SORT_METHOD_NO_DOCUMENT"));
}

void tlDeleteTreeFromDoc(lua_State* L, tcDocument* doc, tcNode* node) {
  if (!node || node == doc->GetDocumentRoot()) return;
  tlRequireSameDocument(L, "DeleteTreeFromDoc", doc, node);
  tlRequireDeleteRight(L, node);
  bool linked = node->GetParent() != nullptr;
  // The comments an interchange file had before the node stay in the file.
  tKeepMarkupBeforeLeaving(*doc, *node);
  doc->DeleteTreeFromDoc(node);
  tlTreeChanged();
  if (linked) tlSetOwned(L, 2, true);  // out of the tree: the script's to free
}

void tlRequireDefinedState(lua_State* L, const tcNode* node, const tcAttribute* attribute, const std::wstring& value) {
  const tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc || !attribute || (node->HasAttribute(attribute) && node->GetAttributeS(attribute) == value)) return;
  const std::wstring refusal = tXLIFFStateRefusal(*doc, *node, attribute->GetName(), value);
  if (!refusal.empty()) tlError(L, lua_pushfstring(L, "%s", tToUTF8(refusal).c_str()), nullptr);
}

void tlDeleteTreeFromMem(lua_State* L, tcDocument* doc, tcNode* node) {
  if (!node) return;
  tlRequireSameDocument(L, "DeleteTreeFromMem", doc, node);
  // The document keeps a root (SetDictionary replaces it).
  if (node == doc->GetDocumentRoot())
    tlRefuse(L, "DeleteTreeFromMem", loc::Tr("SCRIPT_REFUSED_ROOT_STAYS"));
  // A node in the document's tree goes as a deletion does: it leaves the
  // tree as one (the entries in it noted deleted, the windows, the store's
  // check-outs and the save told) before its memory is let go, so that
  // nothing goes on holding it.
  tlRequireNodeMayLeave(L, node);
  tlSetOwned(L, 2, false);
  if (tlDocumentOfPlaced(node) == doc) {
    tKeepMarkupBeforeLeaving(*doc, *node);
    doc->DeleteTreeFromDoc(node);
  }
  doc->DeleteTreeFromMem(node);
  tlTreeChanged();
}

void tlSetDictionary(lua_State* L, const char* function, tcDocument* doc, tcNode* node, int lo) {
  tcDictionary* root = tNodeCast<tcDictionary>(node);
  if (root && root == doc->GetDictionary()) return;
  // The root a document takes is a dictionary root nobody else holds: one
  // in a tree, another document's or a clipboard would have two owners.
  if (!root)
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_ROOT_NOT_DICTIONARY"));
  tlRequireSameDocument(L, function, doc, root);
  if (root->GetParent() || tlHeldApartByDocument(root))
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_NODE_HELD"));
  // The old tree goes with its entries.
  tlRequireDeleteRight(L, doc->GetDocumentRoot());
  RequireTreeNotShown(L, function, doc);
  doc->SetDictionary(root);
  tlTreeChanged();
  tlSetOwned(L, lo, false);
}

void tlIOSetDictionary(lua_State* L, tcIO* io, tcDictionary* root, int lo) {
  if (tcDocument* doc = io->GetDoc()) tlSetDictionary(L, "SetDictionary", doc, root, lo);
}

void tlDestroyDocument(lua_State* L, tcDocument* doc, bool deleteDoc) {
  tlRequireDeleteRight(L, doc->GetDocumentRoot());
  RequireTreeNotShown(L, deleteDoc ? "DeleteDoc" : "Destroy", doc);
  if (deleteDoc)
    doc->DeleteDoc();
  else
    doc->Destroy();
  tlTreeChanged();
}

void tlCreateDocument(lua_State* L, tcDocument* doc, const std::wstring& name) {
  if (const tcNode* root = doc->GetDocumentRoot()) {
    tlRequireDeleteRight(L, root);
    RequireTreeNotShown(L, "CreateDoc", doc);
  }
  doc->CreateDoc(name);
  tlTreeChanged();
}

void tlReplaceStructure(lua_State* L, tcDocument* doc, const char* function, void (tcDocument::*make)()) {
  if (doc->GetDocumentRoot() || doc->GetClipboard()) {
    tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_STRUCTURE_UNDER_TREE"));
    return;
  }
  (doc->*make)();
}

void tlClearDeleted(lua_State* L, tcDocument* doc) {
  if (doc->GetNumDeleted() > 0 && tIsSharedDocument(doc))
    tlRefuse(L, "ClearDeleted", loc::Tr("SCRIPT_REFUSED_CLEAR_DELETED"));
  doc->ClearDeleted();
}

wxDateTime tlTimestampOf(const tcDocument* doc) {
  int64_t t = const_cast<tcDocument*>(doc)->GetTimestamp();
  return t ? wxDateTime(static_cast<time_t>(t)) : wxDateTime();
}

int tlDocSetBlock(lua_State* L) { return DocSetBlock(L, false); }
int tlDocSetBlockLoad(lua_State* L) { return DocSetBlock(L, true); }

int tlBlockCreate(lua_State* L) {
  tsLuaError err;
  if (!(tlIsUserType(L, 1, "tcBlock", 0, &err) && CheckBlockArgs(L, 2, "const tGUID", &err)))
    return tlFallThrough(L, "#fCreate", &err);
  tcBlock* b = static_cast<tcBlock*>(tlToUserType(L, 1));
  if (!b) return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF", {L"Create"})).c_str(), nullptr);
  const tGUID* guid = static_cast<const tGUID*>(tlToUserType(L, 2));
  if (!guid) {
    err.index = 2;
    err.type = "const tGUID";
    return tlError(L, "#fCreate", &err);
  }
  const void* data = tlToUserType(L, 5);
  uint32_t size = tlToUnsigned(L, 6);
  if (!CheckBlockData(data, size)) return RefuseData(L, "Create");
  {
    std::wstring name = tlToWString(L, 4);
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? size : 0));
    b->guid = *guid;
    b->number = static_cast<int32_t>(tlToUnsigned(L, 3));
    b->name = name;
    b->data.swap(bytes);
    tlPushText(L, name);
  }
  return 1;
}

int tlBlockSet(lua_State* L) {
  tsLuaError err;
  if (!(tlIsUserType(L, 1, "tcBlock", 0, &err) && tlIsString(L, 2, 0, &err) && tlIsUserData(L, 3, 0, &err) &&
        tlIsNumber(L, 4, 0, &err) && tlIsNoObj(L, 5, &err)))
    return tlFallThrough(L, "#fSet", &err);
  tcBlock* b = static_cast<tcBlock*>(tlToUserType(L, 1));
  if (!b) return tlError(L, tToUTF8(loc::TrFill("SCRIPT_INVALID_SELF", {L"Set"})).c_str(), nullptr);
  const void* data = tlToUserType(L, 3);
  uint32_t size = tlToUnsigned(L, 4);
  if (!CheckBlockData(data, size)) return RefuseData(L, "Set");
  {
    std::wstring name = tlToWString(L, 2);
    std::vector<uint8_t> bytes(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + (data ? size : 0));
    b->name = name;
    b->data.swap(bytes);
    tlPushText(L, name);
  }
  return 1;
}

bool tlSelectDatasource(tcIORegistry* reg, const tGUID& guid, const std::wstring& text) {
  std::vector<wchar_t> buffer(std::max<size_t>(kIODatasourceBufferSize, text.size() + 1), L'\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  return reg->SelectDatasource(guid, tScriptDocument(), tReporterOf(tDocumentIO(tScriptDocument())), buffer.data());
}

int tlLoadStep(lua_State* L, tcIO* io, int which, int& counter, const std::wstring&) {
  tcDocument* doc = io->GetDoc();
  if (which != 2 && doc && doc->GetDocumentRoot()) {
    // A load reads its data source as the document's whole content, in
    // place of a tree the document holds: the entries of an open document
    // (its windows and a shared store's rows among them) would go unasked,
    // its structure replaced under them. Only the next step of a load this
    // IO has under way goes on, with the tree its steps made.
    const uint64_t under = io->GetSteppedLoadRoot();
    if (!under || under != tcLiveObjects::GetHandle(doc->GetDocumentRoot(), tLiveNode)) {
      tlRefuse(L, which == 0 ? "LoadDictionary" : "LoadDictionaryPartial", loc::Tr("SCRIPT_REFUSED_LOAD_OVER_TREE"));
      return -1;
    }
  }
  const int result = tlUnattendedIOCall(io, [&] {
    if (which == 0) return io->LoadDictionary(counter);
    if (which == 1) return io->LoadDictionaryPartial(counter);
    return io->LoadMerge(counter);
  });
  doc = io->GetDoc();
  const tcNode* root = doc ? doc->GetDocumentRoot() : nullptr;
  io->SetSteppedLoadRoot(which != 2 && result > 0 && root ? tcLiveObjects::Register(root, tLiveNode) : 0);
  return result;
}

void tlRequireMergeRight(lua_State* L, const tcIO* io) {
  const tcDocument* doc = io ? io->GetDoc() : nullptr;
  // A memory or an XLIFF document is its file's tree, which takes no other
  // file's entries: refused for that reason, as the window's merge is,
  // rather than for the rights it gives nobody.
  if (doc) {
    if (const std::wstring format = tInterchangeMergeRefusal(*doc); !format.empty()) tlRefuse(L, "LoadMerge", format);
  }
  std::wstring refusal;
  tlAsStored(doc, [&] {
    return (refusal = tMergeRefusal(doc, io && tMergeAddsStructure(io->GetDatasourceType()))).empty();
  });
  if (!refusal.empty()) tlRefuse(L, "LoadMerge", refusal);
}

void tlRequireNotTheKeeper(lua_State* L, const tcIO* io) {
  const tcDocument* doc = io ? io->GetDoc() : nullptr;
  if (!doc || !doc->GetDocumentRoot() || tDocumentIO(doc) != io) return;
  tlRefuse(L, "OpenDatasource", loc::Tr("SCRIPT_REFUSED_OPEN_ON_KEEPER"));
}

void tlRequireOwnDocument(lua_State* L, const char* function, const tcIO* io, const tcDocument* doc) {
  if (!io || !doc || doc == io->GetDoc() || tDocumentIO(doc) == io) return;
  if (!tIsSharedIO(io) || io->GetDatasource().empty()) return;
  tlRefuse(L, function, loc::Tr("SCRIPT_REFUSED_SHARED_IO_OTHER_DOCUMENT"));
}

namespace {
// The IO call unless use must not write path: then -1, the reason a save
// problem of the IO.
template <class F>
int WriteUnlessRefused(tcIO* io, teFileTargetUse use, const std::wstring& path, bool replace, F call) {
  return tlUnattendedIOCall(io, [&] {
    const std::wstring refusal = tFileTargetRefusal(use, io->GetDatasource(), path);
    if (refusal.empty()) {
      // The script's replace argument answers the question whether to
      // replace what the target holds (a document in a database file).
      const bool before = io->IsReplaceAgreed();
      io->SetReplaceAgreed(replace);
      const int result = call();
      io->SetReplaceAgreed(before);
      return result;
    }
    io->AddSaveProblem(teReportSeverity::Error, refusal);
    return -1;
  });
}
}  // namespace

namespace {
// Whether io's write of its document is a copy of a shared document (a
// database, a served one) that the user at work may not export: a Save As,
// or a Save by an IO other than the one that keeps the document (a
// script's own IO handed the document). The user is told, as he is of
// Save as, the backup and an export, and the IO's save problem says so.
bool RefusedCopy(tcIO* io, bool saveAs) {
  tcDocument* doc = io->GetDoc();
  if (!doc) return false;
  tcIO* keeper = tDocumentIO(doc);
  if (!saveAs && keeper == io) return false;
  if (!tIsSharedIO(keeper) && !tIsSharedIO(io)) return false;
  // Told in the window that holds the document (its keeper's owner), as
  // that window's own Save as is; a document no window holds: the windows'.
  tiReporter* window = keeper ? keeper->GetOwnerReporter() : nullptr;
  // A Save as is told of as one; a save by another IO, as the export it is.
  std::wstring why;
  if (tCheckWholeCopyAllowed(doc, true, window ? *window : tMessagesReporter(), &why,
                             saveAs ? teWholeCopy::SaveAs : teWholeCopy::Export))
    return false;
  io->AddSaveProblem(teReportSeverity::Error, why);
  return true;
}
}  // namespace

void tlFinishPendingRead(tcIO* io) {
  if (tcDocument* doc = io ? io->GetDoc() : nullptr) doc->FinishPendingRead();
}

namespace {
// A shared document's save answers 0 though it left in the document what
// its store refused or another session held: the script is told -1, and
// the save's problems name the entries left (the reasons are already
// there, as the save gave them).
int LeftUnstored(tcIO* io) {
  tcDocument* doc = io->GetDoc();
  if (!doc || !tIsSharedIO(io) || !tHoldsUnsavedChanges(doc)) return 0;
  std::wstring names;
  for (const tcEntry* e : tEntriesUnsaved(doc)) {
    if (!names.empty()) names += L", ";
    // Named as the user at work may read it (a headword he may not see by
    // the entry's id).
    names += L"\"" + tEntryNameForUser(e) + L"\"";
  }
  io->AddSaveProblem(teReportSeverity::Error,
                     names.empty() ? g_LocEngine.FindTranslation("SCRIPT_SAVE_LEFT_CHANGES")
                                   : loc::TrFill("SCRIPT_SAVE_LEFT_ENTRIES", {names}));
  return -1;
}
}  // namespace

namespace {
// io's save stored its document whole: where io is the IO that keeps the
// document (not a script's own IO writing a copy), the document was saved,
// and the watched files whose content waited for its save go where they go.
void StoredByKeeper(tcIO* io) {
  tcDocument* doc = io->GetDoc();
  if (!doc || tDocumentIO(doc) != io) return;
  tNoteStoredWhole(doc);
  tWatchFolderDocumentStored(doc, tReporterOf(io));
}
}  // namespace

int tlSave(tcIO* io, std::vector<tcEntry*>& saved) {
  return tlUnattendedIOCall(io, [&] {
    if (RefusedCopy(io, false)) return -1;
    const int result = io->Save(saved);
    const int answer = result == 0 ? LeftUnstored(io) : result;
    if (answer >= 0) StoredByKeeper(io);
    return answer;
  });
}

int tlSaveAs(tcIO* io, const std::wstring& path, tcProgress* progress, bool replace) {
  return WriteUnlessRefused(io, teFileTargetUse::SaveAs, path, replace, [&] {
    if (RefusedCopy(io, true)) return -1;
    const int result = io->SaveAs(path, progress);
    // Stored whole at its new place, where the document is kept from now
    // on.
    if (result >= 0 && !(tIsSharedIO(io) && tHoldsUnsavedChanges(io->GetDoc()))) StoredByKeeper(io);
    return result;
  });
}

namespace {
std::wstring ExportRefused() { return g_LocEngine.FindTranslation("EXPORT_REFUSED_NO_PRIVILEGE"); }

// A script's export refused: the user who ran the script is told through
// the reporter of the document's IO (the windows' one where it has none),
// as of a refused document lock; the log keeps the line.
void TellExportRefused(const tcIO* io, const std::wstring& text) {
  kwLogVisibleWarning(L"%ls", text.c_str());
  tReporterOf(io).Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
}
}  // namespace

namespace {
// A copy of io's document into path. A database's own export writes
// through the IO's connection and keeps it (what the first save of a
// document into a database, and its Save As, want): a copy of a database
// document goes through an IO of its own, as the main window's Save a copy
// does, and the session stays on its store, its saves and reads there.
// The copy's problems are io's save problems; the document's changes stay
// unsaved.
int CopyOfDocument(tcIO* io, const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDocument* doc = io->GetDoc();
  if (!doc || !tDatabaseIO(io)) return io->ExportDictionary(path, options, progress);
  const auto copy = std::make_unique<tcODBC>();
  const bool wasDirty = doc->IsDirty();
  copy->SetReplaceAgreed(io->IsReplaceAgreed());
  // The session's log-on answers the target's question who replaces a
  // document there, as it did for the IO itself.
  copy->SetAuthCredentials(io->GetAuthUser(), io->GetAuthPassword());
  // Its questions and words go where io's would (the script's unattended
  // answers among them).
  copy->SetReporter(io->GetReporter());
  io->DetachDoc();
  copy->AttachDoc(doc);
  const int result = copy->ExportDictionary(path, options, progress);
  copy->ClearAuthCredentials();
  copy->SetReporter(nullptr);
  copy->DetachDoc();
  io->AttachDoc(doc);
  if (wasDirty && !doc->IsDirty()) doc->SetDirty(true);
  for (const std::wstring& e : copy->GetSaveErrors()) io->AddSaveProblem(teReportSeverity::Error, e);
  return result;
}
}  // namespace

int tlExportDictionary(tcIO* io, const std::wstring& path, const SExportOptions& options, tcProgress* progress,
                       bool replace) {
  // A copy of the document is an export: the window's Save a copy takes
  // the right to export as well. A copy holds every field, those the user
  // may not see too.
  if (const std::wstring why = tWholeCopyRefusal(io->GetDoc(), ExportRefused()); !why.empty()) {
    TellExportRefused(io, why);
    io->AddSaveProblem(teReportSeverity::Error, why);
    return -1;
  }
  return WriteUnlessRefused(io, teFileTargetUse::Export, path, replace,
                            [&] { return CopyOfDocument(io, path, options, progress); });
}

bool tlMayExport(const tcDocument* doc) {
  const std::wstring why = doc ? tStoredExportRefusal(doc, ExportRefused()) : std::wstring();
  if (why.empty()) return true;
  TellExportRefused(tDocumentIO(doc), why);
  return false;
}

bool tlMayExportWhole(const tcDocument* doc) {
  const std::wstring why = doc ? tWholeCopyRefusal(doc, ExportRefused()) : std::wstring();
  if (why.empty()) return true;
  TellExportRefused(tDocumentIO(doc), why);
  return false;
}

int tlRegistryExport(const tcIORegistry* registry, const tGUID& type, tcDocument* doc, const SExportOptions& options,
                     void* context) {
  if (!tlMayExport(doc)) return -1;
  // No export writes a field the user at work may not see.
  SExportOptions limited = options;
  if (doc && !tLimitExportToShownFields(*registry, type, doc, limited)) {
    TellExportRefused(tDocumentIO(doc), tHiddenFieldsExportRefused());
    return -1;
  }
  return registry->Export(type, doc, limited, context, tReporterOf(tDocumentIO(doc)));
}

int tlNumCheckouts(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  // Storage that is not shared has no checkouts, so the answer is 0 and not an error.
  return shared ? shared->GetNumCheckouts() : 0;
}

bool tlReleaseAllCheckouts(lua_State* L, tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  if (!shared) return true;
  const tcDocument* doc = io->GetDoc();
  if (doc && (tHoldsUnsavedChanges(doc) || doc->GetNumDeleted() > 0))
    tlRefuse(L, "ReleaseAllCheckouts", loc::Tr("SCRIPT_REFUSED_RELEASE_UNSAVED"));
  return shared->ReleaseAllCheckouts();
}

bool tlCanModifyDTDWithoutLocking(tcIO* io) {
  tiSharedStorage* shared = tSharedStorage(io);
  // Without shared storage nobody else can hold a lock on the structure, so the answer is yes.
  return !shared || shared->CanModifyDTDWithoutLocking();
}

// The statistics are every user's: a script optimises them only for a user
// who may repair the document, as the administration window's command.
bool tlCanOptimiseIndexes(tcIO* io) {
  return tDatabaseIO(io) != nullptr && tRepairRefusal(io->GetDoc()).empty();
}

void tlRequireRepairRight(lua_State* L, const tcIO* io, const char* method) {
  const tcDocument* doc = io ? io->GetDoc() : nullptr;
  std::wstring refusal;
  tlAsStored(doc, [&] { return (refusal = tRepairRefusal(doc)).empty(); });
  if (!refusal.empty()) tlRefuse(L, method, refusal);
}

bool tlOptimiseIndexes(tcIO* io) {
  tcODBC* database = tDatabaseIO(io);
  return database && tRepairRefusal(io->GetDoc()).empty() && database->OptimiseIndexes();
}

bool tlDocLock(tcIO* io, bool lock) {
  // The lock keeps everyone else out of a shared document: a script takes
  // it only for a user who may change the structure and manage the users,
  // as the Database menu's lock.
  const tcDocument* doc = io ? io->GetDoc() : nullptr;
  if (lock && doc && !tMayLockDocument(doc)) {
    kwLog(L"RequestDocLock refused: the user may not edit the structure or manage the users");
    tReporterOf(io).Message(teReportSeverity::Warning, tDocLockRefused(), g_LocEngine.FindTranslation("LOCK_REFUSED_TITLE"));
    return false;
  }
  bool ok = lock ? tRequestDocumentLock(io) : tReleaseDocumentLock(io);
  if (ok) tlNoteDocLock(io, lock);
  return ok;
}
