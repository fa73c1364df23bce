// The document server's editing methods: "newentry", "EditEntry",
// "AddTerms", check-outs, ids, and the client IO's saving methods.
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <wx/datetime.h>
#include <wx/mstream.h>

#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/DocumentHelpers.h"
#include "fendcore/model/NodeIDs.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/UserText.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/AttributeOrders.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "network/DocServerMethods.h"
#include "fendcore/model/FieldRights.h"
#include "network/FieldRights.h"
#include "network/ServerLog.h"
#include "fendcore/io/SharedStorage.h"

// Named rather than anonymous: a class declared in a header holds these
// types as fields.
namespace server_editing_detail {

// Adding, editing and deleting entries, which a TMX, XLIFF or generic XML
// document refuses whoever asks: its window shows its texts read only, and
// so does every client's, so no request of a client changes them either.
bool IsEntryPrivilege(int privilege) {
  return privilege == PRIV_ADDENTRIES || privilege == PRIV_EDITENTRIES || privilege == PRIV_DELETEENTRIES;
}
bool ReadOnlyForEveryone(int privilege, const tcDocument* doc) {
  return IsEntryPrivilege(privilege) && tDocIsGenericXML(doc);
}

bool HasPrivilege(const tcUser* user, int privilege, const tcDocument* doc) {
  if (ReadOnlyForEveryone(privilege, doc)) return false;
  return tService<tiDocServerServices>().CheckUserPrivilege(user, privilege, doc);
}

bool HasAttrPrivilege(const tcNode* node, uint32_t attribute, int right) {
  return tService<tiDocServerServices>().HasAttrPrivileges(tGetNodeDoc(node), node->GetElementTypeID(), attribute,
                                                          right);
}

// Whether the acting user may edit the node's field: one he sees and has the
// right to edit, as in the attributes pane.
bool MayEditField(const tcNode* node, uint32_t attribute) {
  return HasAttrPrivilege(node, attribute, ATTRRIGHT_SHOW) && HasAttrPrivilege(node, attribute, ATTRRIGHT_EDIT);
}

// The session whose editing request runs on this thread ("" none): the
// check-outs it holds are its own to change.
std::wstring& ActingSession() {
  thread_local std::wstring id;
  return id;
}

// Makes the session's user the acting user for the scope (under the
// document's write lock).
class tcActingUser {
 public:
  tcActingUser(tcDocument* doc, tcUser* user) : m_pUsers(doc->GetUserManager()) {
    if (m_pUsers) m_pUsers->SetActingUser(user);
  }
  ~tcActingUser() {
    if (m_pUsers) m_pUsers->SetActingUser(nullptr);
  }

 private:
  tcUserManager* m_pUsers;
};

tcAttribute* FindAttributeByName(tcDocument* doc, const std::wstring& key, std::wstring& element,
                                 std::wstring& attribute) {
  size_t slash = key.find(L'/');
  element = key.substr(0, slash);
  attribute = slash == std::wstring::npos ? std::wstring() : key.substr(slash + 1);
  tcElement* e = doc->GetDTD()->FindElementByName(element);
  return e ? e->FindAttributeByName(attribute) : nullptr;
}

// The attribute a field of a request names ("Element/Attribute"), with the
// value to give it trimmed, logged as created; null (logged) when the
// structure has no such attribute.
tcAttribute* FieldToCreate(tcDocument* doc, const std::wstring& key, const std::wstring& given, std::wstring& element,
                           std::wstring& attribute, std::wstring& value) {
  value = given;
  tStrTrim(value);
  tcAttribute* a = FindAttributeByName(doc, key, element, attribute);
  if (!a) {
    kwLog(L"ATTR NOT FOUND: %ls/%ls", tServerLogCut(element).c_str(), tServerLogCut(attribute).c_str());
    return nullptr;
  }
  kwLog(L"CREATING ATTR %ls/%ls (value=%ls)", tServerLogCut(element).c_str(), tServerLogCut(attribute).c_str(),
        tServerLogCut(value).c_str());
  return a;
}

// Whether nodes of the element belong inside an entry: the entry
// element's child elements and theirs, never the entry itself (nor the
// root or a section, which no entry contains).
bool BelongsInEntry(const tcElement* entryElement, const tcElement* e) {
  if (!entryElement || !e || e == entryElement || e->GetClass() == NODE_ENTRY) return false;
  std::vector<const tcElement*> open{entryElement};
  std::set<const tcElement*> seen{entryElement};
  while (!open.empty()) {
    const tcElement* at = open.back();
    open.pop_back();
    for (const tcChildRelation& r : at->GetChildren()) {
      if (r.pElement == e) return true;
      if (r.pElement && seen.insert(r.pElement).second) open.push_back(r.pElement);
    }
  }
  return false;
}

// A node made for a field of a request, placed in the entry; null (logged)
// when the field's element does not belong inside an entry.
tcNode* NewFieldNode(tcDocument* doc, tcEntry* entry, tcElement* e) {
  if (!BelongsInEntry(entry->GetElement(), e)) {
    kwLog(L"NOT A FIELD OF AN ENTRY: %ls", tServerLogCut(e ? e->GetName() : std::wstring()).c_str());
    return nullptr;
  }
  tcNode* node = doc->AllocateElement(e, true, false);
  if (node) entry->AddChildOrdered(node);
  return node;
}

// Takes a node made for a field out again (its value was not stored).
void DropFieldNode(tcDocument* doc, tcNode* node) {
  node->RemoveNode();
  doc->DeleteTreeFromMem(node);
}

// A new termbase concept without a headword takes its first term, as the
// importers store it: a termbase's entry element has no headword field, so
// neither a client's record nor the fields of "newentry" carry one.
void HeadwordFromFirstTerm(const tcDocument* doc, tcEntry* entry) {
  if (tIsTermDocument(doc) && entry->GetLemmaSignL().empty()) entry->SetLemmaSign(tFirstTermOf(entry));
}

// The terms of a new concept from the headword a client gave, as the
// window's New entry writes them: its columns ("#" or tab between them) go
// to the term fields, the lists' index-by field first when it is one of the
// document's; each only where the acting user may edit it. False when no
// term took a text (a termbase without term fields, or none he may edit).
bool NewConceptTerms(tcDocument* doc, tcEntry* entry, const std::wstring& headword) {
  const tcAttribute* by = tIndexByOf(doc);
  const tcElement* owner = by ? by->GetOwnerElement() : nullptr;
  if (!owner || doc->GetDTD()->FindElementByID(owner->GetID()) != owner) by = nullptr;
  std::vector<std::wstring> columns = tNewEntryColumns(headword, true, false);
  for (std::wstring& c : columns) c = tUserTextToMarkup(c);
  tFillNewEntryTerms(doc, entry, columns, tNewEntryTermFields(doc->GetDTD(), by),
                     [doc](const tcElement* element, const tcAttribute* attribute) {
                       tiDocServerServices& services = tService<tiDocServerServices>();
                       return services.HasAttrPrivileges(doc, element->GetID(), attribute->GetID(), ATTRRIGHT_SHOW) &&
                              services.HasAttrPrivileges(doc, element->GetID(), attribute->GetID(), ATTRRIGHT_EDIT);
                     });
  return !tFirstTermOf(entry).empty();
}

// Stores the value when the acting user may edit the field. A field no
// user types (a number or a stamp of who or when the document fills in
// itself, a fixed value) takes nothing from a request, as the attributes
// pane offers none of them; nor does a list field take a text its list
// has no item of: the item made for it would change the document's lists,
// which no request of a client changes (it would stay in the server's
// memory alone, unsaved beside the stored entry on a database document,
// and the clients' lists would not know it).
bool StoreValue(tcNode* node, tcAttribute* a, const std::wstring& value) {
  if (!tFieldTakesRights(node->GetElement(), a) || a->GetDefType() == ATTRDEF_FIXED) {
    tServerLog(L"FIELD NOT TYPED BY USERS: %ls/%ls", tServerLogCut(node->GetElement()->GetName()).c_str(),
               tServerLogCut(a->GetName()).c_str());
    return false;
  }
  if (!MayEditField(node, a->GetID())) return false;
  if (!a->IsList()) {
    node->SetAttributeDeprecatedByString(a, value, true, L",");
    return true;
  }
  // The list's items named by the value's texts as the node reads them (a
  // multi-item list's between commas, each trimmed), none made for a text
  // the list lacks; where one is missing the node keeps what it had.
  const bool had = node->HasAttribute(a->GetID());
  const std::wstring was = node->GetAttributeRaw(a);
  if (node->SetAttributeDisplayByString(a, value, false, L",")) return true;
  if (had)
    node->SetAttributeRawByString(a, was);
  else
    node->RemoveAttribute(a->GetID());
  tServerLog(L"LIST ITEM NOT FOUND: %ls/%ls (value=%ls)", tServerLogCut(node->GetElement()->GetName()).c_str(),
             tServerLogCut(a->GetName()).c_str(), tServerLogCut(value).c_str());
  return false;
}

// Whether the document's IO keeps it in a store others share (a database):
// an edit checks the entry out there.
bool HasSharedStore(const tcDocument* doc) {
  tcIO* io = tDocumentIO(doc);
  return io && io->SharedStorage();
}

// The client's rights to add and to edit entries as the document's store
// judges what he stores (tiSharedStorage::ClientEntryRights: a database
// asks his row as stored now); both where no store keeps rights or the
// session has no user (the server's own check stands).
tiSharedStorage::tsEntryRights StoredEntryRights(const tcDocument* doc, uint32_t client) {
  tcIO* io = tDocumentIO(doc);
  tiSharedStorage* store = io && client ? io->SharedStorage() : nullptr;
  return store ? store->ClientEntryRights(client) : tiSharedStorage::tsEntryRights{};
}

// The client's row as the document's store holds it now
// (tiSharedStorage::ClientAsStored: a database's), which judges what a
// request of his would change before the served document changes: none
// where no store keeps rights or the session has no user (the server's
// copy judges). Where the store keeps it and it could not be read, none
// and *unread: the request is refused (SERVER_CLIENT_RIGHTS_UNREAD), never
// judged by the server's copy, which may grant what another session took.
// An account gone or marked deleted since he logged on is a user marked
// deleted with no right at all, so each request of his is refused before
// anything changes.
// Under the document's write lock.
std::optional<tcUser> StoredClient(const tcDocument* doc, uint32_t client, bool& unread) {
  tcIO* io = tDocumentIO(doc);
  tiSharedStorage* store = io && client ? io->SharedStorage() : nullptr;
  tcUser stored;
  unread = false;
  if (!store || !store->ClientAsStored(client, stored, unread) || unread) return std::nullopt;
  if (stored.IsDeleted()) stored.SetAllPrivileges(false);
  return stored;
}

// Whether the acting user (his rights as stored) and the session's user as
// the server holds him may both edit the field of nodes of the element, as
// StoreValue asks it; a field no user types is never refused here (it
// takes nothing from a request). A refusal names it (locked).
bool MayEditFieldOf(const tcDocument* doc, const tcUser* user, const tcElement* e, const tcAttribute* a,
                    std::wstring& locked) {
  if (!tFieldTakesRights(e, a) || a->GetDefType() == ATTRDEF_FIXED) return true;
  tiDocServerServices& services = tService<tiDocServerServices>();
  const uint32_t element = e->GetID(), attribute = a->GetID();
  if (services.HasAttrPrivileges(doc, element, attribute, ATTRRIGHT_SHOW) &&
      services.HasAttrPrivileges(doc, element, attribute, ATTRRIGHT_EDIT) &&
      services.CheckUserAttrPrivilege(user, element, attribute, ATTRRIGHT_SHOW, doc) &&
      services.CheckUserAttrPrivilege(user, element, attribute, ATTRRIGHT_EDIT, doc))
    return true;
  locked = tRefusedFieldName(e, a);
  return false;
}

// A field of a new entry (the request's field pairs, and the headword of a
// dictionary's entry) that the user may edit as the server holds him and
// may not as his row is stored (as stored): named in locked. One he may not
// edit as the server holds him is left out of the entry, as ever, and is
// not named here.
bool StoredRowLocksNewField(tcDocument* doc, const tcUser& asStored, const tcUser* user, const std::wstring& headword,
                            const tsFieldPairs& fields, std::wstring& locked) {
  auto locks = [&](const tcElement* e, const tcAttribute* a) {
    std::wstring unused;
    return e && a && !MayEditFieldOf(doc, &asStored, e, a, locked) && MayEditFieldOf(doc, user, e, a, unused);
  };
  for (const auto& pair : fields) {
    std::wstring element, attribute;
    const tcAttribute* a = FindAttributeByName(doc, pair.first, element, attribute);
    if (locks(a ? doc->GetDTD()->FindElementByName(element) : nullptr, a)) return true;
  }
  const tcElement* entryElement = doc->GetDTD() ? doc->GetDTD()->GetElementByID(4) : nullptr;
  if (headword.empty() || tIsTermDocument(doc) || !entryElement) return false;
  return locks(entryElement, entryElement->FindAttributeByID(kHeadwordAttributeID));
}

// The refusal of an edit of the entry that changes a field the user may
// not edit, named to him: he knows what to undo.
void RefuseLockedField(const wchar_t* method, uint32_t entryID, const std::wstring& field,
                       tsEditRefusal* refusal) {
  tServerLog(L"ERROR:%ls:The entry %u: the user may not edit the field %ls", method, entryID,
             tServerLogCut(field).c_str());
  if (refusal)
    refusal->text = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                                {std::to_wstring(entryID), loc::TrFill("SERVER_FIELD_NOT_EDITABLE", {field})});
}

// The start of a stored entry's notice: an object with one member named
// "" (written by hand, since a tree whose only child has an empty key is an
// array), "New" its first member.
const wchar_t kNoticeOfNew[] = L"{\"\":{\"New\":\"true\",";
const wchar_t kNoticeOfChanged[] = L"{\"\":{\"New\":\"false\",";

// headword: a termbase concept's, whose record carries none, where its
// reader may see it (null: none sent).
// The section is named twice: by its index among the served sections, as
// clients have always read it, and by its ID, which names it whatever
// sections stand before it in the client's copy or were added here since.
std::wstring StoredNotice(bool isNew, const std::wstring& hex, uint32_t id, int section, uint32_t sectionID,
                          const std::wstring* headword) {
  tcPTree inner;
  inner.put(L"NodeData", hex);
  if (headword) inner.put(L"Headword", *headword);
  inner.put(L"NodeID", std::to_wstring(id));
  inner.put(L"NodeSection", std::to_wstring(section));
  if (sectionID) inner.put(L"NodeSectionID", std::to_wstring(sectionID));
  std::wstring json;  // {"NodeData":...}
  if (!tWriteReplyJSON(inner, json) || json.size() < 2) return std::wstring();
  return (isNew ? kNoticeOfNew : kNoticeOfChanged) + json.substr(1) + L"}";
}

// The notice of a changed entry as that of a new one.
std::wstring NoticeAsNew(const std::wstring& notice) {
  const size_t changed = std::size(kNoticeOfChanged) - 1;
  if (notice.compare(0, changed, kNoticeOfChanged) != 0) return notice;
  return kNoticeOfNew + notice.substr(changed);
}

// The refusals of "newentry", by catalogue key: the document's store
// gives the new entry's nodes no IDs, or the served document can hold no
// new entry. Peers show them to their users as the server words them.
const char kNoIDsForNewEntry[] = "SERVER_NEW_ENTRY_NO_IDS";
const char kNoDocumentForNewEntry[] = "SERVER_NEW_ENTRY_NO_DOCUMENT";
const char kNothingForNewEntry[] = "SERVER_NEW_ENTRY_NOTHING_GIVEN";
const char kNoSectionForNewEntry[] = "SERVER_NEW_ENTRY_NO_SECTION";
const char kNoEntryTypeForNewEntry[] = "SERVER_NEW_ENTRY_NO_ENTRY_TYPE";
const char kEntryNotMadeForNewEntry[] = "SERVER_NEW_ENTRY_NOT_MADE";
// A holder the server knows no name of.
std::wstring UnknownHolder() { return loc::Tr("SERVER_UNKNOWN_HOLDER"); }

}  // namespace server_editing_detail
using namespace server_editing_detail;

// ---------------------------------------------------------------- entry editing

bool tcPlovServer::SessionMayEdit(tsAuthSession& session, tcDocument* doc, const std::wstring& sessionID,
                                  int privilege) {
  return CheckAuthSessionValid(session, doc, sessionID) && HasPrivilege(session.m_pUser, privilege, doc);
}

tcEntry* tcPlovServer::EntryToEdit(tcDocument* doc, uint32_t entryID, const std::wstring& sessionID,
                                   const wchar_t* method, tsEditRefusal* refusal) {
  tcEntry* entry = tServerFindEntry(doc, entryID);
  if (!entry || HeldByAnotherSession(entryID, sessionID, method, refusal)) return nullptr;
  return entry;
}

// The start of an editing request, held for its whole run: the document's
// write lock; the caller's session, valid and with the privilege; for a
// request on one entry, that entry, held by no other session and checked
// out for the edit (a served multi-user document keeps its check-outs);
// and the session's user acting for every change. A refused request is not
// Ok() (the checks log why). The acting user goes before the lock.
class tcPlovServer::tcEditRequest {
 public:
  tcEditRequest(tcPlovServer& server, tcDocument* doc, const std::wstring& sessionID, int privilege)
      : m_UsersTaken(server, doc), m_Lock(doc->GetLock()) {
    if (!server.SessionMayEdit(m_Session, doc, sessionID, privilege)) return;
    m_Acting.emplace(doc, m_Session.m_pUser);
    ActingSession() = sessionID;
    m_bOk = true;
  }
  // An edit of one entry: held by no one else, checked out for the session
  // (held by it from then on, as after its own request) and in the
  // database; refusal (when given) says who holds it and since when.
  tcEditRequest(tcPlovServer& server, tcDocument* doc, const std::wstring& sessionID, int privilege,
                uint32_t entryID, const wchar_t* method, tsEditRefusal* refusal)
      : m_UsersTaken(server, doc), m_Lock(doc->GetLock()) {
    if (!server.SessionMayEdit(m_Session, doc, sessionID, privilege)) return;
    // The session's user acts from here on, also for a refusal's words: the
    // entry held elsewhere is named as he may see it, never as the server's
    // window sees it. His rights are those of his row as stored, where the
    // store holds it: what he may not change is refused before the served
    // document holds it, which the other sessions would read.
    bool unread = false;
    m_Stored = StoredClient(doc, Client(), unread);
    m_Acting.emplace(doc, m_Stored ? &*m_Stored : m_Session.m_pUser);
    if (unread) {
      tServerLog(L"ERROR:%ls:The client's rights could not be read from the store: the edit of %u is refused", method,
                 entryID);
      if (refusal) refusal->text = loc::Tr("SERVER_CLIENT_RIGHTS_UNREAD");
      return;
    }
    if (m_Stored && !HasPrivilege(&*m_Stored, privilege, doc)) {
      tServerLog(L"ERROR:%ls:The store refuses the client the edit of %u", method, entryID);
      if (refusal) refusal->text = tPrivilegeRefusalText(privilege);
      return;
    }
    m_pEntry = server.EntryToEdit(doc, entryID, sessionID, method, refusal);
    if (!m_pEntry) return;
    ActingSession() = sessionID;
    bool took = false;
    {
      tcMutexLocker guard(server.m_Mutex);
      if (!server.m_Checkouts.count(entryID)) {
        const tsCheckout& hold = server.m_Checkouts[entryID] =
            tsCheckout{m_Session.m_pUser ? m_Session.m_pUser->GetID() : 0, sessionID,
                       static_cast<int64_t>(wxDateTime::Now().GetTicks())};
        server.TellHoldLocked(entryID, sessionID, &hold);
        took = true;
      }
    }
    // What the store says of a refusal is the client's to hear: it judges
    // the session's user, now acting, by his row as stored.
    tcUnattendedReporter told;
    {
      const tcScopedReporter scope(tDocumentIO(doc), &told, true);
      m_bOk = tRequestModify(m_pEntry, 0, nullptr);
    }
    // The check-out in the store judges him as it acts for him, and may
    // leave the window's user acting on this thread: he acts again for the
    // edit, whose fields are judged by his rights.
    m_Acting.emplace(doc, m_Stored ? &*m_Stored : m_Session.m_pUser);
    if (m_bOk) return;
    // Held in the database (another program instance on it): the holder
    // as the IO names it; the session's check-out of it goes again.
    tServerLog(L"ERROR:%ls:Entry %u is checked out elsewhere in the database", method, entryID);
    if (took) {
      tcMutexLocker guard(server.m_Mutex);
      server.m_Checkouts.erase(entryID);
      server.TellHoldLocked(entryID, sessionID, nullptr);
    }
    tcIO* io = tDocumentIO(doc);
    tcCheckout status;
    if (io) io->ReadCheckoutStatus(m_pEntry, status);
    if (refusal && status.nStatus == CHECKOUT_OTHER) {
      refusal->holder = status.sUser;
      refusal->since = status.nTime;
      refusal->text = tHeldByText(m_pEntry, status.sUser, status.nTime);
      return;
    }
    // Refused for another reason (his stored right to edit entries taken
    // since the server read it): as the store words it.
    for (const tcUnattendedReporter::tsReport& r : told.Reports())
      if (refusal && refusal->text.empty() && !r.question &&
          (r.severity == teReportSeverity::Warning || r.severity == teReportSeverity::Error))
        refusal->text = r.text;
  }
  ~tcEditRequest() { ActingSession().clear(); }
  tcEditRequest(const tcEditRequest&) = delete;
  tcEditRequest& operator=(const tcEditRequest&) = delete;
  bool Ok() const { return m_bOk; }
  tcEntry* Entry() const { return m_pEntry; }
  // The user the session logged on as (0: none), whose stored rights judge
  // the save of what the request stored.
  uint32_t Client() const { return m_Session.m_pUser ? m_Session.m_pUser->GetID() : 0; }
  // That user as the server holds him.
  const tcUser* User() const { return m_Session.m_pUser; }

 private:
  // No window handler runs on the request's thread: the windows learn of
  // its changes on their own (tiDocServerServices::EntryChanged, NodeLeft).
  const tcEventsHeldOnThisThread m_Held;
  // Before the lock: the users of a shared document read again where
  // another session changed them (TakeUsersChangesWhenDue), on the
  // window's thread, which hears of it; the store's check-out and the
  // session's checks then judge by them. (The check-out's own poll leaves
  // the users to the window's thread.) Where they could not be read, the
  // check-out judges him by his row as stored all the same, read under the
  // lock.
  struct tsUsersTaken {
    tsUsersTaken(tcPlovServer& server, tcDocument* doc) { (void)server.TakeUsersChangesWhenDue(doc, true); }
  } m_UsersTaken;
  tcReadersWriterWriteLock m_Lock;
  tsAuthSession m_Session;
  std::optional<tcUser> m_Stored;  // his row as stored, acting for him
  std::optional<tcActingUser> m_Acting;
  tcEntry* m_pEntry = nullptr;
  bool m_bOk = false;
};

uint32_t tcPlovServer::NewEntry(const std::wstring& sessionID, const std::wstring& headwordIn,
                                const tsFieldPairs& fields, std::wstring* refusal, std::wstring* notRenumbered) {
  tcLogIndentHelper scope("tcPlovServer::NewEntry");
  kwLog(L"NewEntry:%ls", tServerLogCut(headwordIn).c_str());
  std::wstring headword = headwordIn;
  tStrTrim(headword);
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  // Each refusal past the session's and the right's (which the method's
  // answer tells) says why.
  auto refuse = [&](const char* key) {
    const std::wstring why = loc::Tr(key);
    tServerLog(L"ERROR:NewEntry:%ls", why.c_str());
    if (refusal) *refusal = why;
    return 0u;
  };
  if (!doc) return refuse(kNoDocumentForNewEntry);
  if (headword.empty() && fields.empty()) return refuse(kNothingForNewEntry);
  uint32_t id = 0, client = 0;
  std::set<uint32_t> stored;
  {
    tcEditRequest request(*this, doc, sessionID, PRIV_ADDENTRIES);
    if (!request.Ok()) return 0;
    client = request.Client();
    // Judged by his row as stored before its nodes take IDs (a database's
    // counter moves), as the save of it judges him.
    if (!StoredEntryRights(doc, client).add) {
      tServerLog(L"ERROR:NewEntry:The store refuses the client new entries");
      if (refusal) *refusal = tPrivilegeRefusalText(PRIV_ADDENTRIES);
      return 0;
    }
    // So are its fields, before the served document holds the entry, which
    // the other sessions would hear of: one his stored row locks refuses
    // it, named.
    std::wstring locked;
    bool unread = false;
    if (const std::optional<tcUser> asStored = StoredClient(doc, client, unread);
        asStored && StoredRowLocksNewField(doc, *asStored, request.User(), headword, fields, locked)) {
      tServerLog(L"ERROR:NewEntry:The store refuses the client the field %ls", tServerLogCut(locked).c_str());
      if (refusal)
        *refusal = loc::TrFill("SERVER_NEW_ENTRY_NOT_MADE_BECAUSE", {loc::TrFill("SERVER_FIELD_NOT_EDITABLE", {locked})});
      return 0;
    }
    if (unread) {
      tServerLog(L"ERROR:NewEntry:The client's rights could not be read from the store");
      if (refusal) *refusal = loc::Tr("SERVER_CLIENT_RIGHTS_UNREAD");
      return 0;
    }
    tcLanguage* section = doc->GetSection(0);
    tcElement* entryElement = doc->GetDTD() ? doc->GetDTD()->GetElementByID(4) : nullptr;
    if (!section) return refuse(kNoSectionForNewEntry);
    if (!entryElement || entryElement->GetClassType() != NODE_ENTRY) return refuse(kNoEntryTypeForNewEntry);
    tcNode* node = AllocateElementHelper(entryElement, doc);
    if (!node || node->GetClassType() != NODE_ENTRY) {
      if (node) doc->DeleteTreeFromMem(node);
      return refuse(kEntryNotMadeForNewEntry);
    }
    tcEntry* entry = static_cast<tcEntry*>(node);
    for (const auto& pair : fields) {
      std::wstring value, element, attribute;
      tcAttribute* a = FieldToCreate(doc, pair.first, pair.second, element, attribute, value);
      if (!a) continue;
      tcElement* e = doc->GetDTD()->FindElementByName(element);
      tcNode* target = nullptr;
      bool made = false;
      if (e == entryElement) {
        target = entry;  // a field of the entry itself
      } else {
        std::vector<tcNode*> found;
        entry->FindDescendantsOfElementType(e->GetID(), found);
        if (!found.empty())
          target = found.front();
        else
          made = (target = NewFieldNode(doc, entry, e)) != nullptr;
      }
      if (target && !StoreValue(target, a, value) && made) DropFieldNode(doc, target);
    }
    // The headword, as every field, only where the user may edit it; on a
    // termbase it is the concept's first term, as New entry makes one.
    if (!headword.empty() && !(tIsTermDocument(doc) && NewConceptTerms(doc, entry, headword)) &&
        MayEditField(entry, kHeadwordAttributeID))
      entry->SetLemmaSign(headword);
    HeadwordFromFirstTerm(doc, entry);
    // A node the store gave no ID (its IDs used up, or a database's claim
    // of them that failed) asks once more; an entry still holding one is
    // not made, so no stored node takes the ID 0.
    if (!tNumberNodesWithoutID(entry, [doc] { return doc->GetIDAssigner()->AssignIDToStore(); })) {
      tServerLog(L"ERROR:NewEntry:No ID for a node of the new entry");
      doc->DeleteTreeFromMem(entry);
      if (refusal) *refusal = loc::Tr(kNoIDsForNewEntry);
      return 0;
    }
    entry->SetChanged(true, true);
    entry->SetNew(true);
    section->InsertEntry(entry);
    // A headword the document holds already is numbered as the window
    // numbers a new homonym, with the session user's right on the number:
    // each stored entry whose number changes is checked out, marked
    // changed and stored with the new one; a refusal keeps every number
    // and is told in the answer.
    std::vector<tcEntry*> homonyms;
    section->FindAllExactHomonyms(entry, homonyms);
    std::vector<std::pair<tcEntry*, int>> before;
    for (tcEntry* e : homonyms)
      if (e != entry) before.emplace_back(e, e->GetHomNum());
    tcUnattendedReporter reporter;
    {
      const tcScopedReporter scope(tDocumentIO(doc), &reporter);
      Helper_OnInsertNewLemmaOfUser(entry, reporter);
    }
    if (notRenumbered)
      for (const tcUnattendedReporter::tsReport& r : reporter.Reports())
        if (!r.question && r.severity == teReportSeverity::Warning)
          *notRenumbered += (notRenumbered->empty() ? L"" : L"\n") + r.text;
    tService<tiDocServerServices>().EntryChanged(entry->GetID());
    QueueStoredEntry(sessionID, doc, entry, true);
    id = entry->GetID();
    stored.insert(id);
    for (const auto& [e, number] : before) {
      if (e->GetHomNum() == number || e->GetParent() != section) continue;
      tService<tiDocServerServices>().EntryChanged(e->GetID());
      QueueStoredEntry(sessionID, doc, e, false);
      stored.insert(e->GetID());
    }
  }
  // The store refusing the new entry (the client's stored rights lowered
  // since) takes it out again: it was not made.
  std::set<uint32_t> refused;
  std::wstring why;
  SaveStored(stored, sessionID, client, &refused, &why);
  if (refused.count(id)) {
    tServerLog(L"ERROR:NewEntry:The store refused the new entry %u", id);
    if (refusal) *refusal = why.empty() ? loc::Tr(kEntryNotMadeForNewEntry) : why;
    return 0;
  }
  return id;
}

bool tcPlovServer::EditEntry(const std::wstring& sessionID, uint32_t entryID,
                                 const std::vector<tsFieldEdit>& edits, tsEditRefusal* refusal) {
  tcLogIndentHelper scope("tcPlovServer::EditEntry");
  kwLog(L"EditEntry:%u", entryID);
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || edits.empty()) return false;
  tcEntry* entry;
  uint32_t client;
  std::wstring locked;  // a field he may not edit, which refuses the edit
  {
    tcEditRequest request(*this, doc, sessionID, PRIV_EDITENTRIES, entryID, L"EditEntry", refusal);
    if (!request.Ok()) return false;
    entry = request.Entry();
    client = request.Client();
    // Each edit's node and field; one of a field the user may not edit
    // refuses them all before any is stored.
    std::vector<std::pair<tcNode*, tcAttribute*>> fields;
    for (const tsFieldEdit& edit : edits) {
      fields.emplace_back(nullptr, nullptr);
      if (!edit.idNode) {
        kwLogError(L"Assertion failed: idNode!=idNULL");
        continue;
      }
      tcNode* node = edit.idNode == entry->GetID() ? entry : entry->FindDescendantByID(edit.idNode);
      if (!node || !node->GetElement()) {
        kwLog(L"NODE NOT FOUND: idEntry=%u idNode=%u %ls", entryID, edit.idNode, tServerLogCut(edit.attrName).c_str());
        continue;
      }
      tcAttribute* a = node->GetElement()->FindAttributeByName(edit.attrName);
      if (!a) {
        kwLog(L"ATTR NOT FOUND: idEntry=%u idNode=%u %ls", entryID, edit.idNode, tServerLogCut(edit.attrName).c_str());
        continue;
      }
      fields.back() = {node, a};
      if (locked.empty()) MayEditFieldOf(doc, request.User(), node->GetElement(), a, locked);
    }
    bool stored = false;
    for (size_t i = 0; locked.empty() && i < edits.size(); ++i) {
      if (!fields[i].first) continue;
      std::wstring value = edits[i].attrValue;
      tStrTrim(value);
      if (StoreValue(fields[i].first, fields[i].second, value)) {
        tNodeModified(doc, fields[i].first, true, true);
        stored = true;
      }
    }
    if (!locked.empty()) RefuseLockedField(L"EditEntry", entryID, locked, refusal);
    // Nothing stored: nobody is told of a change, the entry is not stamped,
    // and a file is not saved; a shared store's check-out the edit took (a
    // database document's row) is given back by the save of the entry alone.
    if (stored)
      EntryEdited(sessionID, doc, entry);
    else if (!HasSharedStore(doc))
      return locked.empty();
  }
  const bool saved = StoredEdit(sessionID, entryID, client, locked.empty() ? refusal : nullptr);
  return saved && locked.empty();
}

bool tcPlovServer::AddTerms(const std::wstring& sessionID, uint32_t entryID, const tsFieldPairs& fields,
                                tsEditRefusal* refusal) {
  kwLog(L"tcPlovServer::AddTerms");
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || fields.empty()) return false;
  tcEntry* entry;
  uint32_t client;
  std::wstring locked;  // a field he may not edit, which refuses them all
  {
    tcEditRequest request(*this, doc, sessionID, PRIV_EDITENTRIES, entryID, L"AddTerms", refusal);
    if (!request.Ok()) return false;
    entry = request.Entry();
    client = request.Client();
    for (const auto& pair : fields) {
      std::wstring element, attribute;
      const tcAttribute* a = FindAttributeByName(doc, pair.first, element, attribute);
      const tcElement* e = a ? doc->GetDTD()->FindElementByName(element) : nullptr;
      if (e && !MayEditFieldOf(doc, request.User(), e, a, locked)) break;
    }
    bool stored = false;
    for (const auto& pair : fields) {
      if (!locked.empty()) break;
      std::wstring value, element, attribute;
      tcAttribute* a = FieldToCreate(doc, pair.first, pair.second, element, attribute, value);
      if (!a) continue;
      tcElement* e = doc->GetDTD()->FindElementByName(element);
      std::vector<tcNode*> found;
      entry->FindDescendantsOfElementType(e->GetID(), found);
      tcNode* target = nullptr;
      for (tcNode* n : found)
        if (n->GetAttributeDisplayAsString(a).empty()) {
          target = n;
          break;
        }
      bool made = false;
      if (!target) {
        target = NewFieldNode(doc, entry, e);
        if (!target) continue;
        made = true;
      }
      if (!StoreValue(target, a, value)) {
        if (made) DropFieldNode(doc, target);
        continue;
      }
      stored = true;
      // The term's mark as a suggestion, where the user may edit it.
      tcAttribute* status = e->FindAttributeByName(L"Status");
      if (status && status->GetList() && status->GetList()->FindIDByText(L"NewSuggestedTerm") &&
          MayEditField(target, status->GetID())) {
        target->SetAttributeDeprecatedByString(status, L"NewSuggestedTerm", false, L",");
        tNodeModified(doc, target, true, true);
      }
    }
    if (!locked.empty()) RefuseLockedField(L"AddTerms", entryID, locked, refusal);
    // Nothing stored: nobody is told of a change, the entry is not stamped,
    // and a file is not saved; a shared store's check-out the edit took (a
    // database document's row) is given back by the save of the entry alone.
    if (stored)
      EntryEdited(sessionID, doc, entry);
    else if (!HasSharedStore(doc))
      return locked.empty();
  }
  const bool saved = StoredEdit(sessionID, entryID, client, locked.empty() ? refusal : nullptr);
  return saved && locked.empty();
}

void tcPlovServer::EntryEdited(const std::wstring& sessionID, tcDocument* doc, tcEntry* entry) {
  tNodeModified(doc, entry, true, true);
  entry->SetChanged(true, true);
  doc->SetDirty();
  tService<tiDocServerServices>().EntryChanged(entry->GetID());
  QueueStoredEntry(sessionID, doc, entry, false);
}

std::map<uint32_t, tcPlovServer::tsCheckout>::iterator tcPlovServer::HoldLocked(const tcDocument* doc,
                                                                                   uint32_t nodeID) {
  auto it = m_Checkouts.find(nodeID);
  if (it == m_Checkouts.end() || !doc) return it;
  const tcUserManager* users = doc->GetUserManager();
  const tcUser* user = users ? users->FindUserByID(it->second.userID) : nullptr;
  const auto session = m_AuthSessions.find(it->second.sessionID);
  if (user && !user->IsDeleted() && session != m_AuthSessions.end() && session->second.auth.m_pUser == user)
    return it;
  // Nobody can store the entry under it any more, and nobody else would
  // be let at it while it lasted.
  tServerLog(L"The check-out of %u ends: its user is no longer one of the document's", nodeID);
  const std::wstring holder = it->second.sessionID;
  m_Checkouts.erase(it);
  TellHoldLocked(nodeID, holder, nullptr);
  return m_Checkouts.end();
}

std::wstring tcPlovServer::HolderNameLocked(const tcDocument* doc, const tsCheckout& hold) const {
  // The name the session logged on with, else the user's as the document
  // holds it; one known by neither is named as such, never by the number
  // of his account.
  if (const auto session = m_AuthSessions.find(hold.sessionID);
      session != m_AuthSessions.end() && !session->second.userName.empty())
    return session->second.userName;
  const tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  const tcUser* user = users && hold.userID ? users->FindUserByID(hold.userID) : nullptr;
  return user && !user->GetName().empty() ? user->GetName() : UnknownHolder();
}

bool tcPlovServer::HeldByAnotherSession(uint32_t nodeID, const std::wstring& sessionID, const wchar_t* method,
                                        tsEditRefusal* refusal) {
  const tcServedUse served(*this);
  tcMutexLocker guard(m_Mutex);
  auto it = HoldLocked(served.Document(), nodeID);
  const tcEntry* entry = refusal ? tServerFindEntry(served.Document(), nodeID) : nullptr;
  if (it == m_Checkouts.end()) {
    uint32_t user = 0;
    int64_t since = 0;
    if (!HeldByTheWindowLocked(nodeID, user, refusal ? &since : nullptr)) return false;
    tServerLog(L"ERROR:%ls:Entry %u is checked out in the main window of the server", method, nodeID);
    if (refusal && entry) {
      // The window's hold as its IO keeps it in memory: its user and since
      // when, without a read of the store under the server's mutex (every
      // request waits for it).
      const tcUserManager* users = served.Document()->GetUserManager();
      const tcUser* holder = users && user ? users->FindUserByID(user) : nullptr;
      refusal->holder = loc::TrFill("SERVER_HOLDER_IN_MAIN_WINDOW",
                                    {holder && !holder->GetName().empty() ? holder->GetName() : UnknownHolder()});
      refusal->since = since;
      refusal->text = tHeldByText(entry, refusal->holder, refusal->since);
    }
    return true;
  }
  if (it->second.sessionID == sessionID) return false;
  tServerLog(L"ERROR:%ls:Entry %u is checked out in another session", method, nodeID);
  if (refusal && entry) {
    refusal->holder = HolderNameLocked(served.Document(), it->second);
    refusal->since = it->second.since;
    refusal->text = tHeldByText(entry, refusal->holder, refusal->since);
  }
  return true;
}

bool tcPlovServer::HeldForAClient(const tcDocument* doc, uint32_t nodeID, std::wstring& holder) {
  const tcServedUse served(*this);
  if (!doc || doc != served.Document()) return false;
  tcMutexLocker guard(m_Mutex);
  auto it = HoldLocked(doc, nodeID);
  // The editing request of the holder's own session goes on.
  if (it == m_Checkouts.end() || it->second.sessionID == ActingSession()) return false;
  holder = HolderNameLocked(doc, it->second);
  return true;
}

bool tcPlovServer::HeldByTheWindowLocked(uint32_t nodeID, uint32_t& userID, int64_t* since) {
  userID = 0;
  if (since) *since = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  tiSharedStorage* shared = tSharedStorage(tDocumentIO(doc));
  if (!shared || !shared->HoldsCheckout(nodeID)) return false;
  // The window's check-outs are those of the user logged on there.
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  const tcUser* user = users ? (users->GetCurrentUser() ? users->GetCurrentUser() : users->GetDefaultUser()) : nullptr;
  if (user) userID = user->GetID();
  // As the IO keeps it in memory: no read of the store under this lock.
  if (since) *since = shared->CheckoutSince(nodeID);
  return true;
}

void tcPlovServer::QueueUpdateLocked(const std::wstring& sessionID, tsServerUpdate update) {
  tsUpdateQueue& q = m_UpdateQueues[sessionID];
  if (update.m_nEntryID) {
    auto at = q.byEntry.find(update.m_nEntryID);
    if (at != q.byEntry.end()) {
      tsServerUpdate& queued = q.updates[at->second];
      if (queued.m_bNewEntry) {
        if (update.m_bDeletion) {
          // Deleted before the session heard of it: nothing to tell.
          queued.m_sUpdate.clear();
          queued.m_bNewEntry = false;
          ++q.nTakenBack;
          q.byEntry.erase(at);
          return;
        }
        update.m_sUpdate = NoticeAsNew(update.m_sUpdate);
        update.m_bNewEntry = true;
      }
      queued = std::move(update);
      return;
    }
    q.byEntry[update.m_nEntryID] = q.updates.size();
  }
  q.updates.push_back(std::move(update));
}

void tcPlovServer::QueueStoredEntry(const std::wstring& sessionID, tcDocument* doc, tcEntry* entry, bool isNew) {
  // An entry in no section of the document is told to nobody: filed by
  // its index, it would land in a section it is not in.
  const int section = doc->GetSectionIndex(entry->GetSection());
  if (section < 0) {
    tServerLog(L"ERROR:the stored entry %u is in no section of the document: the other sessions are not told",
               entry->GetID());
    return;
  }
  const uint32_t sectionID = entry->GetSection()->GetID();
  tcUserManager* users = doc->GetUserManager();
  // The other sessions and their users (null: a session whose user is
  // gone, told as nobody, who sees no field the users' rights name), taken
  // under the sessions' lock; the entry is written outside it.
  // Each with whether it reads the error nodes' texts.
  std::vector<std::pair<std::wstring, std::pair<const tcUser*, bool>>> listeners;
  {
    tcMutexLocker guard(m_Mutex);
    ExpireSessionsLocked();
    for (const auto& kv : m_AuthSessions) {
      if (kv.first == sessionID) continue;
      const tcUser* user = kv.second.auth.m_pUser;
      if (!users || users->FindUserByID(kv.second.userID) != user || user->IsDeleted()) user = nullptr;
      listeners.emplace_back(kv.first, std::make_pair(user, kv.second.readsErrorTexts));
    }
  }
  // Each session hears of the entry as its user may see it: one notice per
  // user with hidden fields, one for all users without (each with the
  // error nodes' texts or without, as the session reads them); empty where
  // the entry could not be written.
  std::map<std::pair<const tcUser*, bool>, std::wstring> notices;
  std::optional<std::wstring> whole[2];
  const bool term = tIsTermDocument(doc);
  const std::wstring headword = entry->GetLemmaSignL();
  auto write = [&](const tcFieldLimits& limits, bool errorTexts) {
    std::wstring hex;
    if (!tWriteNodeToHex(entry, true, hex, limits.LeaveOut(), errorTexts)) {
      tServerLog(L"ERROR:the stored entry %u could not be written for the other sessions", entry->GetID());
      return std::wstring();
    }
    const bool sent = term && !headword.empty() && !limits.HeadwordHidden(entry);
    return StoredNotice(isNew, hex, entry->GetID(), section, sectionID, sent ? &headword : nullptr);
  };
  for (const auto& l : listeners) {
    if (notices.count(l.second)) continue;
    const tcFieldLimits limits(doc, l.second.first);
    const bool errorTexts = l.second.second;
    if (limits.LeaveOut()) {
      notices[l.second] = write(limits, errorTexts);
    } else {
      if (!whole[errorTexts]) whole[errorTexts] = write(limits, errorTexts);
      notices[l.second] = *whole[errorTexts];
    }
  }
  tcMutexLocker guard(m_Mutex);
  for (const auto& l : listeners) {
    const std::wstring& notice = notices[l.second];
    // A session that ended meanwhile has no queue to fill.
    if (notice.empty() || !m_AuthSessions.count(l.first)) continue;
    tsServerUpdate update;
    update.m_sUpdate = notice;
    update.m_nEntryID = entry->GetID();
    update.m_bNewEntry = isNew;
    QueueUpdateLocked(l.first, std::move(update));
  }
}

// ---------------------------------------------------------------- check-outs and ids

bool tcPlovServer::RequestCheckout(const std::wstring& sessionID, uint32_t nodeID, int& status, uint32_t& userID,
                                   int64_t* since, std::wstring* refusal) {
  tServerLog(L"RequestCheckout(%u)", nodeID);
  status = kCheckoutNoAnswer;
  userID = 0;
  if (since) *since = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return false;
  tcReadersWriterWriteLock lock(doc->GetLock());
  tcUser* user = CheckAuthSessionID(sessionID);
  if (!user) {
    tServerLog(L"RequestCheckout Error: No user");
    return false;
  }
  // A check-out keeps everyone else from the entry: it is for a user who
  // may edit entries (as the user's rights are now).
  if (!HasPrivilege(user, PRIV_EDITENTRIES, doc)) {
    tServerLog(L"RequestCheckout Error: No privilege");
    status = kCheckoutNotCheckedOut;
    return false;
  }
  // And by his row as stored: another session may have taken the right
  // since the server read the users, and his hold would keep everyone
  // else from an entry he may not change.
  if (!StoredEntryRights(doc, user->GetID()).edit) {
    tServerLog(L"RequestCheckout Error: No privilege as stored");
    status = kCheckoutNotCheckedOut;
    if (refusal) *refusal = tPrivilegeRefusalText(PRIV_EDITENTRIES);
    return false;
  }
  // Only entries of the document can be checked out.
  if (!tServerFindEntry(doc, nodeID)) {
    tServerLog(L"RequestCheckout Error: No entry %u", nodeID);
    return false;
  }
  tcMutexLocker guard(m_Mutex);
  auto it = HoldLocked(doc, nodeID);
  uint32_t windowUser = 0;
  if (it == m_Checkouts.end() && HeldByTheWindowLocked(nodeID, windowUser, since)) {
    // The main window of this instance holds it: one set of check-outs.
    tServerLog(L"Already checked out in the main window of the server: %u to %u", nodeID, windowUser);
    status = kCheckoutCheckedOut;
    userID = windowUser;
    return false;
  }
  tcCheckout stored;
  if (it == m_Checkouts.end() && HeldInTheStore(doc, nodeID, stored)) {
    // Another program instance on the database holds it: its edit would
    // refuse the client's.
    tServerLog(L"Already checked out in the database by another program: %u to %u", nodeID, stored.nUserID);
    status = kCheckoutCheckedOut;
    userID = stored.nUserID;
    if (since) *since = stored.nTime;
    return false;
  }
  if (it == m_Checkouts.end()) {
    tServerLog(L"Checking out: %u to %u", nodeID, user->GetID());
    const tsCheckout& hold = m_Checkouts[nodeID] =
        tsCheckout{user->GetID(), sessionID, static_cast<int64_t>(wxDateTime::Now().GetTicks())};
    TellHoldLocked(nodeID, sessionID, &hold);
  } else if (it->second.sessionID == sessionID) {
    tServerLog(L"Already checked out to caller: %u to %u", nodeID, user->GetID());
  } else {
    // Another session of the same user holds it as well as another user's:
    // two sessions never both store one entry.
    tServerLog(it->second.userID == user->GetID() ? L"Already checked out in another session: %u to %u"
                                                  : L"Already checked out to someone else: %u to %u",
               nodeID, it->second.userID);
    status = kCheckoutCheckedOut;
    // The caller is told who holds it and since when, as a status request
    // would be.
    userID = it->second.userID;
    if (since) *since = it->second.since;
    return false;
  }
  status = kCheckoutCheckedOutSelf;
  userID = user->GetID();
  return true;
}

bool tcPlovServer::GetCheckoutStatus(const std::wstring& sessionID, uint32_t nodeID, int& status, uint32_t& userID,
                                     int64_t* since) {
  tServerLog(L"GetCheckoutStatus");
  status = kCheckoutNoAnswer;
  userID = 0;
  if (since) *since = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) {
    tServerLog(L"No document error");
    return false;
  }
  // The users another session changed are read before the locks (the
  // read needs the window's thread, which may wait for them); where they
  // cannot be, nobody is answered by the users the server holds.
  if (!TakeUsersChangesWhenDue(doc)) return false;
  // The sessions' and the window's holds, under the read lock; an entry
  // free of both is looked up in a shared store under the write lock, as
  // every read of the store from a request is (one connection).
  bool unheld = false;
  {
    tcReadersWriterReadLock lock(doc->GetLock());
    if (!SessionStatus(doc, sessionID, nodeID, status, userID, since)) return false;
    unheld = status == kCheckoutNotCheckedOut;
  }
  if (!unheld || !HasSharedStore(doc)) return true;
  tcReadersWriterWriteLock lock(doc->GetLock());
  if (!SessionStatus(doc, sessionID, nodeID, status, userID, since)) return false;
  if (status != kCheckoutNotCheckedOut) return true;
  tcCheckout stored;
  if (!HeldInTheStore(doc, nodeID, stored)) {
    if (stored.nStatus != CHECKOUT_FAILED) return true;
    tServerLog(L"GetCheckoutStatus Error: the check-out of %u could not be read from the database", nodeID);
    status = kCheckoutNoAnswer;
    return false;
  }
  status = kCheckoutCheckedOut;
  userID = stored.nUserID;
  if (since) *since = stored.nTime;
  tServerLog(L"Return CHECKOUT_CHECKEDOUT (another program on the database)");
  return true;
}

bool tcPlovServer::SessionStatus(tcDocument* doc, const std::wstring& sessionID, uint32_t nodeID, int& status,
                                 uint32_t& userID, int64_t* since) {
  status = kCheckoutNoAnswer;
  userID = 0;
  if (since) *since = 0;
  // Whoever may read the document; a session named, only while valid.
  if (!ReadAllowed(doc, sessionID, false)) {
    tServerLog(L"GetCheckoutStatus Error: No user");
    return false;
  }
  const bool inSession = CheckAuthSessionID(sessionID) != nullptr;
  // Only of an entry of the document: an entry deleted meanwhile, whose
  // check-out a session may still hold, has no status to tell.
  if (!tServerFindEntry(doc, nodeID)) {
    tServerLog(L"GetCheckoutStatus Error: No entry %u", nodeID);
    return false;
  }
  tcMutexLocker guard(m_Mutex);
  auto it = HoldLocked(doc, nodeID);
  uint32_t windowUser = 0;
  if (it == m_Checkouts.end() && HeldByTheWindowLocked(nodeID, windowUser, since)) {
    status = kCheckoutCheckedOut;
    userID = windowUser;
    tServerLog(L"Return CHECKOUT_CHECKEDOUT (the main window of the server)");
    return true;
  }
  if (it == m_Checkouts.end()) {
    status = kCheckoutNotCheckedOut;
    tServerLog(L"Return CHECKOUT_NOTCHECKEDOUT");
  } else if (inSession && it->second.sessionID == sessionID) {
    status = kCheckoutCheckedOutSelf;
    tServerLog(L"Return CHECKOUT_CHECKEDOUTSELF");
  } else {
    status = kCheckoutCheckedOut;
    tServerLog(L"Return CHECKOUT_CHECKEDOUT");
  }
  if (it != m_Checkouts.end()) userID = it->second.userID;
  if (since && status == kCheckoutCheckedOut) *since = it->second.since;
  return true;
}

bool tcPlovServer::HeldInTheStore(tcDocument* doc, uint32_t nodeID, tcCheckout& status) {
  status = tcCheckout();
  tcIO* io = tDocumentIO(doc);
  tcEntry* entry = tServerFindEntry(doc, nodeID);
  if (!io || !entry || !io->SharedStorage()) return false;
  // Nobody at the server to ask should the connection need it again.
  tcUnattendedReporter reporter;
  const tcScopedReporter scope(io, &reporter, true);
  io->ReadCheckoutStatus(entry, status);
  return status.nStatus == CHECKOUT_OTHER;
}

int tcPlovServer::ReleaseCheckouts(const std::wstring& sessionID) {
  tcMutexLocker guard(m_Mutex);
  int n = 0;
  for (auto c = m_Checkouts.begin(); c != m_Checkouts.end();) {
    if (c->second.sessionID == sessionID) {
      TellHoldLocked(c->first, sessionID, nullptr);
      c = m_Checkouts.erase(c);
      ++n;
    } else {
      ++c;
    }
  }
  return n;
}

bool tcPlovServer::ReleaseCheckout(const std::wstring& sessionID, uint32_t nodeID) {
  tcMutexLocker guard(m_Mutex);
  auto it = m_Checkouts.find(nodeID);
  if (it == m_Checkouts.end() || it->second.sessionID != sessionID) return false;
  m_Checkouts.erase(it);
  TellHoldLocked(nodeID, sessionID, nullptr);
  return true;
}

bool tcPlovServer::AssignIDs(const std::wstring& sessionID, int num, std::vector<uint32_t>& ids,
                             std::wstring* refusal) {
  if (num < 0) num = 50;
  if (num > 100000) num = 100000;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return false;
  tcReadersWriterWriteLock lock(doc->GetLock());
  tsAuthSession session;
  if (!CheckAuthSessionValid(session, doc, sessionID)) {
    tServerLog(L"AssignIDs Error: No user");
    return false;
  }
  // IDs are for the nodes a client makes, in a new entry or in one it
  // edits (a field's node): for a user who may do either.
  if (!HasPrivilege(session.m_pUser, PRIV_ADDENTRIES, doc) && !HasPrivilege(session.m_pUser, PRIV_EDITENTRIES, doc)) {
    tServerLog(L"AssignIDs Error: No privilege");
    return false;
  }
  // And by his row as stored: an administrator may have taken both rights
  // since the server read the users, and the IDs move a database's counter.
  const tiSharedStorage::tsEntryRights stored = StoredEntryRights(doc, session.m_pUser ? session.m_pUser->GetID() : 0);
  if (!stored.add && !stored.edit) {
    tServerLog(L"AssignIDs Error: No privilege as stored");
    if (refusal) *refusal = tPrivilegeRefusalText(PRIV_EDITENTRIES);
    return false;
  }
  ids.reserve((size_t)num);
  // For the client's nodes, whoever the user at this program's window is.
  tcIDAssigner* assigner = doc->GetIDAssigner();
  // Those the document can give: once its store gives none (used up, or a
  // database's claim that failed), no 0 is handed out for the rest.
  for (int i = 0; i < num; ++i) {
    const uint32_t id = assigner->AssignIDToStore();
    if (!id) break;
    ids.push_back(id);
  }
  return true;
}

bool tcPlovServer::RetrieveNextID(const std::wstring& sessionID, uint32_t& id) {
  id = 0;
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || !doc->GetIDAssigner()) return false;
  // A read: whoever may read the document (without a session where it
  // requires no logon) is told the next ID, which is handed out no sooner;
  // io.AssignIDs alone hands IDs out.
  if (!ReadAllowed(doc, sessionID, false)) {
    tServerLog(L"RetrieveNextID Error: No user");
    return false;
  }
  // The write lock all the same: a database document's look at its counter
  // goes over the document's one connection, which two requests must not
  // use at once.
  tcReadersWriterWriteLock lock(doc->GetLock());
  id = doc->GetIDAssigner()->LookUpNextID();
  return id != 0;
}

// ---------------------------------------------------------------- client saves

namespace {

}  // namespace

void tiDocServerServices::NodeLeft(tcDocument* doc, tcNode* /*parent*/, tcNode* node) {
  doc->DeleteTreeFromMem(node);
}

bool tiDocServerServices::SaveStoredEntries(tcPlovServer& server, tcDocument* doc, const std::set<uint32_t>&,
                                            const std::wstring&, uint32_t, std::set<uint32_t>&,
                                            std::vector<tcUnattendedReporter::tsReport>& told, bool&) {
  return tSaveReportingTo(tDocumentIO(doc), told, [&] { return SaveDocument(server, doc); });
}

bool tSaveReportingTo(tcIO* io, std::vector<tcUnattendedReporter::tsReport>& told, const std::function<bool()>& save) {
  tcUnattendedReporter reporter;
  bool saved;
  {
    const tcScopedReporter scope(io, &reporter, true);
    saved = save();
  }
  told = reporter.Reports();
  return saved;
}

namespace {

// A subtree taken out of the document: out of its index too (the nodes
// replacing it may take its ids, and no request finds it again), and handed
// to the windows, which are told it left and free it.
void HandOverLeft(tcDocument* doc, tcNode* parent, tcNode* node) {
  std::vector<tcNode*> todo{node};
  while (!todo.empty()) {
    tcNode* n = todo.back();
    todo.pop_back();
    doc->UnindexNode(n);
    for (tcNode* c : n->GetChildren()) todo.push_back(c);
  }
  tService<tiDocServerServices>().NodeLeft(doc, parent, node);
}

// The document's load events held back for a scope.
class tcLoadEventsHeld {
 public:
  tcLoadEventsHeld() { tDocLoadEventsSuppress(); }
  ~tcLoadEventsHeld() { tDocLoadEventsAllow(); }
  tcLoadEventsHeld(const tcLoadEventsHeld&) = delete;
  tcLoadEventsHeld& operator=(const tcLoadEventsHeld&) = delete;
};

// Whether a node of a client's record may be made under the ID: one no
// node of the document holds, in memory or in a shared store's entries not
// loaded here (the nodes an entry's record replaces are out of the index
// by then, and their entry is in memory). A client chooses its nodes' IDs
// from those the server handed out, kept across logons and restarts of
// the server, so an ID above those handed out may be made too. 0, a node
// without an ID, passes as it did.
bool MayTakeClientID(tcDocument* doc, uint32_t id, std::wstring& why) {
  if (id == 0) return true;
  bool unasked = false;
  if (doc->FindNodeByID(id) || doc->GetIDAssigner()->HeldInStore(id, unasked)) {
    why = loc::TrFill("SERVER_NODE_ID_HELD", {std::to_wstring(id)});
    return false;
  }
  if (!unasked && id <= tcIDAssigner::kLastOutsideID) return true;
  why = loc::TrFill(id > tcIDAssigner::kLastOutsideID ? "SERVER_NODE_ID_PAST_LAST" : "SERVER_NODE_ID_NOT_RESERVED",
                    {std::to_wstring(id)});
  return false;
}

// The IDs the nodes of a client's record are made under, asked as it is
// read (MayTakeClientID) and taken by the document's assigner
// (tcIDAssigner::TakeOutsideID: never handed out again, here nor by
// another program on a shared store, whose counter moves) only once the
// record is stored: a refused record leaves the assigner and the store's
// counter as they were.
class tcClientIDs {
 public:
  explicit tcClientIDs(tcDocument* doc) : m_pDoc(doc) {}
  bool May(uint32_t id, std::wstring& why) {
    if (!MayTakeClientID(m_pDoc, id, why)) return false;
    if (id) m_IDs.push_back(id);
    return true;
  }
  // False (why says which) when the store could not be told of one.
  bool Take(std::wstring& why) {
    tcIDAssigner* ids = m_pDoc->GetIDAssigner();
    for (uint32_t id : m_IDs)
      if (!ids->TakeOutsideID(id)) {
        why = loc::TrFill("SERVER_NODE_ID_NOT_RESERVED", {std::to_wstring(id)});
        return false;
      }
    return true;
  }

 private:
  tcDocument* m_pDoc;
  std::vector<uint32_t> m_IDs;
};

// A client's bytes read over an existing entry: fields the user may not see
// keep their stored values, and a change to one the user may not edit
// (lockedField) or bytes that can't be read leave the entry as it was
// (stored null). A stored entry takes its place in the section
// (tTakeStoredPlace). The entry's former children are handed over to the
// windows (HandOverLeft), which may show them still. Error nodes whose
// texts the client was not handed (readsErrorTexts false: none) keep them.
// The nodes of a client that never asked for the attribute orders
// (readsOrders false) keep their stored orders: its record sets every
// node's values in its type's order, as it knows no other. A number field
// a stored node held no value of stays without one where the record gives
// it 0, which is how a record carries "none" (and how a client reads such
// a field where no orders follow): a value the client sets stands, and so
// does 0 where the stored node held one. The entry put back after a
// refused store keeps them unset alike.
// False when the entry could not be kept meanwhile.
bool StoreOverEntry(tcDocument* doc, tcLanguage* section, tcNode* existing, const tcFieldLimits& limits,
                    bool readsErrorTexts, bool readsOrders, const uint8_t* data, size_t size,
                    std::wstring& lockedField, tcNode*& stored, tsNodeStreamChecks& checks, tcClientIDs& ids) {
  const uint32_t nodeID = existing->GetID();
  const tcLimitedFieldsKeeper keeper(limits, existing, readsErrorTexts);
  const tsAttributeOrders orders = readsOrders ? tsAttributeOrders() : tAttributeOrdersOf(*existing);
  const tsUnheldNumbers unheld = tUnheldNumbersOf(*existing);
  tcEntry* entry = static_cast<tcEntry*>(existing);
  const tsStoredPlace place = tStoredPlaceOf(entry);
  // The entry as it stands, put back when the client's bytes can't be
  // read: a refused store leaves the entry as it was.
  wxMemoryOutputStream kept;
  if (!tWriteNodeWithOrders(kept, existing, true)) {
    tServerLog(L"ERROR:SaveEntry:The entry %u cannot be kept while it is stored", nodeID);
    return false;
  }
  section->m_bRebuildRefCache = true;
  const std::vector<tcNode*> former(existing->GetChildren().begin(), existing->GetChildren().end());
  for (tcNode* child : former) {
    existing->RemoveChild(child);
    HandOverLeft(doc, existing, child);
  }
  wxMemoryInputStream in(data, size);
  stored = tReadNodeWithOrders(in, doc, existing, &checks);
  if (stored && tHoldsStructuralNode(existing)) {
    tServerLog(L"ERROR:SaveEntry:The entry data of %u hold an entry, a section or the root", nodeID);
    stored = nullptr;
  }
  // Before the field-rights keeper, which would take the record's 0 in a
  // field the user may not edit for a change of it.
  if (stored) tKeepUnheldNumbers(*existing, unheld);
  if (stored && !keeper.Apply(existing, &lockedField)) stored = nullptr;
  if (stored && !ids.Take(checks.why)) stored = nullptr;
  if (stored) tRestoreAttributeOrders(*existing, orders);
  if (!stored) {
    existing->DeleteAllChildren();
    wxMemoryInputStream back(kept);
    if (!tReadNodeWithOrders(back, doc, existing))
      kwLogError(L"SaveEntry: the entry %u could not be put back as it was", nodeID);
    else
      tKeepUnheldNumbers(*existing, unheld);
  }
  // A termbase's record carries no headword: a concept headed by its
  // first term follows that term, as the database's save makes it.
  if (stored) tTakeStoredPlace(entry, place);
  section->m_bRebuildRefCache = true;
  return true;
}

// A client's new entry made from its bytes and put into the section; null
// (nothing made) when they can't be read, hold more than an entry or
// change a field the user may not edit (lockedField).
tcNode* StoreNewEntry(tcDocument* doc, tcLanguage* section, uint32_t nodeID, const tcFieldLimits& limits,
                      const uint8_t* data, size_t size, std::wstring& lockedField, tsNodeStreamChecks& checks,
                      tcClientIDs& ids) {
  if (!checks.takeID(nodeID, checks.why)) return nullptr;
  tcNode* node = doc->AllocateElementWithID(doc->GetDTD()->GetElementByID(4), nodeID);
  wxMemoryInputStream in(data, size);
  const tcLimitedFieldsKeeper keeper(limits, nullptr);
  if (node && tReadNodeWithOrders(in, doc, node, &checks) && node->GetClassType() == NODE_ENTRY &&
      !tHoldsStructuralNode(node) && keeper.Apply(node, &lockedField) && ids.Take(checks.why)) {
    tcEntry* entry = static_cast<tcEntry*>(node);
    HeadwordFromFirstTerm(doc, entry);
    section->m_bRebuildRefCache = true;
    section->InsertEntry(entry);
    return node;
  }
  if (node) doc->DeleteTreeFromMem(node);
  return nullptr;
}

// The entry's stamps of who changed it and who made it, by attribute ID
// (none where it holds no value).
typedef std::map<uint32_t, std::optional<std::wstring>> tsUserStamps;

tsUserStamps UserStampsOf(const tcNode* entry) {
  tsUserStamps stamps;
  const tcElement* e = entry ? entry->GetElement() : nullptr;
  for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
    const tcAttribute* a = e->GetAttribute(i);
    if (a && (a->GetDefaultType() == ATTRDEF_USERCHANGED || a->GetDefaultType() == ATTRDEF_USERCREATED))
      stamps[a->GetID()] = entry->GetStoredValue(a->GetID());
  }
  return stamps;
}

// A client's record carries the entry's stamps of who changed it and who
// made it as the sender's copy holds them, which no user edits: they are
// the server's to keep true, as the window's own changes stamp the user at
// work. A stamp of who changed the entry that the record changed names the
// session's user; the one of who made it stays as it was, and a new
// entry's names the session's user where it names anyone. A record that
// leaves the stamps as they were (or, new, names the user) is stored as
// sent.
void KeepUserStampsTrue(tcNode* entry, const tsUserStamps* before, const std::wstring& user) {
  for (const auto& now : UserStampsOf(entry)) {
    std::optional<std::wstring> was;
    if (before) {
      auto it = before->find(now.first);
      if (it != before->end()) was = it->second;
    }
    if (now.second == was) continue;
    const tcAttribute* a = entry->GetElement()->FindAttributeByID(now.first);
    std::optional<std::wstring> kept;
    if (a->GetDefaultType() == ATTRDEF_USERCHANGED)
      kept = user;
    else if (!before)
      kept = now.second && !now.second->empty() ? std::optional<std::wstring>(user) : now.second;
    else
      kept = was;
    if (kept == now.second) continue;
    tServerLog(L"SaveEntry:The entry %u names %ls in %ls: stored as %ls", entry->GetID(),
               tServerLogCut(now.second.value_or(L"(none)"), 64).c_str(), tServerLogCut(a->GetName(), 64).c_str(),
               tServerLogCut(kept.value_or(L"(none)"), 64).c_str());
    if (kept)
      entry->SetStoredValue(now.first, *kept);
    else
      entry->RemoveAttribute(now.first);
  }
}

}  // namespace

bool tcPlovServer::MaySaveEntry(const std::wstring& sessionID, bool isNew, uint32_t nodeID, const tcNode* existing) {
  if (isNew) {
    if (existing) {
      // Refused: a client must not overwrite an entry by calling it new.
      tServerLog(L"ERROR:Client is saving a new entry (ID %u), but the entry seems to not be new, it already exists",
                 nodeID);
      return false;
    }
    tServerLog(L"SaveEntry:Creating new entry with ID %u", nodeID);
    return true;
  }
  if (!existing || existing->GetClassType() != NODE_ENTRY) {
    tServerLog(L"ERROR:SaveEntry:No entry %u to change", nodeID);
    return false;
  }
  tcMutexLocker guard(m_Mutex);
  auto it = m_Checkouts.find(nodeID);
  if (it == m_Checkouts.end() || it->second.sessionID != sessionID) {
    tServerLog(L"ERROR:SaveEntry:Entry %u is not checked out to the caller", nodeID);
    return false;
  }
  return true;
}

bool tcPlovServer::SaveEntry(const std::wstring& sessionID, bool isNew, int sectionIndex, uint32_t nodeID,
                             const uint8_t* data, size_t size, std::wstring* why) {
  tServerLog(L"SaveEntry(%u)", nodeID);
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc) return false;
  // The windows learn of the change on their own thread (EntryChanged).
  const tcEventsHeldOnThisThread held;
  tcReadersWriterWriteLock lock(doc->GetLock());
  tsAuthSession session;
  if (!CheckAuthSessionValid(session, doc, sessionID)) {
    tServerLog(L"Error:SaveEntry:No user");
    return false;
  }
  // Judged by his row as stored, where the store holds it (StoredClient),
  // before anything of the record is in the served document.
  bool unread = false;
  const std::optional<tcUser> asStored = StoredClient(doc, session.m_pUser ? session.m_pUser->GetID() : 0, unread);
  if (unread) {
    tServerLog(L"Error:SaveEntry:The client's rights could not be read from the store");
    if (why) *why = loc::Tr("SERVER_CLIENT_RIGHTS_UNREAD");
    return false;
  }
  const tcUser* judged = asStored ? &*asStored : session.m_pUser;
  const int privilege = isNew ? PRIV_ADDENTRIES : PRIV_EDITENTRIES;
  if (!HasPrivilege(session.m_pUser, privilege, doc)) {
    tServerLog(L"Error:SaveEntry:No privilege");
    return false;
  }
  if (!HasPrivilege(judged, privilege, doc)) {
    // Lowered in the store since the server read his rights: said, as the
    // rights the server holds do not say it.
    tServerLog(L"Error:SaveEntry:The store refuses the client the privilege");
    if (why) *why = tPrivilegeRefusalText(privilege);
    // An account gone since he logged on can store nothing under his
    // check-out of the entry any more: it ends, as no one else would be
    // let at the entry while it lasted.
    if (asStored && asStored->IsDeleted() && !isNew && ReleaseCheckout(sessionID, nodeID))
      tServerLog(L"The check-out of %u ends: its user is no longer one of the document's", nodeID);
    return false;
  }
  if (sectionIndex < 0 || sectionIndex >= doc->GetNumSections()) {
    tServerLog(L"ERROR:SaveEntry:Invalid section index %d", sectionIndex);
    sectionIndex = 0;
    if (doc->GetNumSections() == 0) return false;
  }
  // What a save of it whose wait gave up left in the document is still to
  // be taken back: that would clear what this stored, and leave it
  // answered as stored with nothing stored.
  if (TakeBackAheadOf(nodeID)) {
    tServerLog(L"ERROR:SaveEntry:The entry %u waits for the take-back of a save given up", nodeID);
    if (why)
      *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                         {std::to_wstring(nodeID), loc::Tr("SERVER_ENTRY_SAVE_BEING_TAKEN_BACK")});
    return false;
  }
  tcLanguage* section = doc->GetSection(sectionIndex);
  tcNode* existing = doc->FindNodeInTree(nodeID);
  if (!MaySaveEntry(sessionID, isNew, nodeID, existing)) {
    std::wstring held;
    if (isNew && existing && why && !MayTakeClientID(doc, nodeID, held))
      *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE", {std::to_wstring(nodeID), held});
    return false;
  }
  // A changed entry whose section is no longer one of the document's
  // (taken out and kept, by a script) is refused and stays as it is: it is
  // filed in no other section.
  if (!isNew && doc->GetSectionIndex(static_cast<tcEntry*>(existing)->GetSection()) < 0) {
    tServerLog(L"ERROR:SaveEntry:The entry %u is in no section of the document", nodeID);
    if (why)
      *why = loc::TrFill("SERVER_ENTRY_SECTION_NOT_SERVED", {std::to_wstring(nodeID)});
    return false;
  }
  // A record without bytes holds no entry: answered stored, the client
  // would take a change (or a new entry) nothing holds for stored.
  if (!size) {
    tServerLog(L"ERROR:SaveEntry:The record of %u holds no data", nodeID);
    if (why)
      *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                         {std::to_wstring(nodeID), loc::Tr("SERVER_ENTRY_RECORD_UNREADABLE")});
    return false;
  }

  // Fields the user may not see keep their stored values, and error nodes
  // the texts the client was not handed; a change to a field the user may
  // not edit refuses the entry.
  const tcFieldLimits limits(doc, session.m_pUser, judged);
  const bool readsErrorTexts = ReadsErrorTexts(sessionID);
  const bool readsOrders = ReadsOrders(sessionID);
  const tsUserStamps stamps = UserStampsOf(existing);
  std::wstring lockedField;
  tcNode* stored = nullptr;
  tsNodeStreamChecks checks;
  tcClientIDs ids(doc);
  checks.takeID = [&ids](uint32_t id, std::wstring& reason) { return ids.May(id, reason); };
  checks.definedRefTypes = true;
  {
    const tcLoadEventsHeld loading;
    if (isNew)
      stored = StoreNewEntry(doc, section, nodeID, limits, data, size, lockedField, checks, ids);
    else if (!StoreOverEntry(doc, section, existing, limits, readsErrorTexts, readsOrders, data, size, lockedField,
                             stored, checks, ids))
      return false;
  }
  if (!stored && !checks.why.empty()) {
    tServerLog(L"ERROR:SaveEntry:The entry %u is refused: %ls", nodeID, checks.why.c_str());
    if (why) *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE", {std::to_wstring(nodeID), checks.why});
    return false;
  }
  if (!stored && !lockedField.empty()) {
    tServerLog(L"ERROR:SaveEntry:The entry %u changes the field %ls, which the user may not edit", nodeID,
               tServerLogCut(lockedField).c_str());
    // The field is one the user sees: named to him, he knows what to undo.
    if (why)
      *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                         {std::to_wstring(nodeID), loc::TrFill("SERVER_FIELD_NOT_EDITABLE", {lockedField})});
    return false;
  }
  if (!stored) {
    tServerLog(L"ERROR:SaveEntry:The entry data of %u cannot be read", nodeID);
    // Most often a node type or a field made in the client's window, whose
    // structure the server does not store: said, not left to a guess.
    if (why)
      *why = loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE",
                         {std::to_wstring(nodeID), loc::Tr("SERVER_ENTRY_DATA_NOT_OF_SERVED_STRUCTURE")});
    return false;
  }
  // Marked as an edit here is: a served database document saves the
  // entries of a store that have changed (the times are the client's).
  tcEntry* entry = static_cast<tcEntry*>(stored);
  // An element node the record brings without an ID (a client of the
  // version before made it while the server gave it none) takes one of the
  // document's: no two stored nodes share the ID 0.
  if (!tNumberNodesWithoutID(entry, [doc] { return doc->GetIDAssigner()->AssignIDToStore(); }))
    tServerLog(L"ERROR:SaveEntry:No ID for a node of the entry %u", nodeID);
  KeepUserStampsTrue(entry, isNew ? nullptr : &stamps, session.m_pUser ? session.m_pUser->GetName() : std::wstring());
  entry->SetChanged(true, false);
  if (isNew) entry->SetNew(true);
  doc->SetDirty();
  // The server's window lists the entry as it is now, in its place, on its
  // own thread.
  tService<tiDocServerServices>().EntryChanged(nodeID);
  QueueStoredEntry(sessionID, doc, entry, isNew);
  // The check-out ends once the store is saved (EndStoredCheckouts).
  return true;
}

void tcPlovServer::EndStoredCheckouts(const std::wstring& sessionID, const std::set<uint32_t>& changed,
                                      const std::set<uint32_t>& notStored) {
  const tcServedUse served(*this);
  // HoldLocked reads the document's users, which the users page may purge
  // meanwhile under the document's write lock: the read lock first, then
  // the server's mutex, the order every request keeps.
  std::optional<tcReadersWriterReadLock> users;
  if (served.Document() && !notStored.empty()) users.emplace(served.Document()->GetLock());
  tcMutexLocker guard(m_Mutex);
  for (uint32_t id : changed) {
    const auto it = m_Checkouts.find(id);
    if (it == m_Checkouts.end() || it->second.sessionID != sessionID) continue;
    // One the save refused stays the session's, so that his corrected
    // resend needs no new check-out; unless his account went meanwhile
    // (HoldLocked ends it then).
    if (notStored.count(id)) {
      HoldLocked(served.Document(), id);
      continue;
    }
    m_Checkouts.erase(it);
    TellHoldLocked(id, sessionID, nullptr);
  }
}

bool tcPlovServer::SaveDeleted(const std::wstring& sessionID, uint32_t nodeID, std::wstring* why) {
  tServerLog(L"SaveDeleted(%u)", nodeID);
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!nodeID || !doc) return false;
  // The windows learn of it on their own thread (HandOverLeft).
  const tcEventsHeldOnThisThread held;
  uint32_t client;
  {
    tcEditRequest request(*this, doc, sessionID, PRIV_DELETEENTRIES);
    if (!request.Ok()) return false;
    client = request.Client();
    tcEntry* entry = tServerFindEntry(doc, nodeID);
    if (!entry) {
      tServerLog(L"WARNING: SaveDeleted called for node not found in document (possibly already deleted?) NodeID=%u",
                 nodeID);
      return false;
    }
    if (HeldByAnotherSession(nodeID, sessionID, L"SaveDeleted")) return false;
    // Judged by his row as stored before the entry leaves the document:
    // the windows and the other sessions would see it gone until the
    // store's refusal brought it back.
    if (!StoredEntryRights(doc, client).remove) {
      tServerLog(L"ERROR:SaveDeleted:The store refuses the client the deletion of %u", nodeID);
      if (why) *why = tPrivilegeRefusalText(PRIV_DELETEENTRIES);
      return false;
    }
    kwLog(L"SERVER:SaveDeleted:Delete node");
    tcLanguage* section = tGetNodeSection(entry);
    tcNode* parent = entry->GetParent();
    doc->DeleteTreeFromDoc(entry);
    HandOverLeft(doc, parent, entry);
    doc->SetDirty();
    if (section) section->m_bRebuildRefCache = true;
    kwLog(L"SERVER:SaveDeleted:PopActingUser");
  }
  kwLog(L"SERVER:SaveDeleted:Save Document");
  std::set<uint32_t> refused;
  if (!SaveStored({nodeID}, sessionID, client, &refused, why))
    tServerLog(L"[SaveDeleted] ERROR: Failed to save document");
  kwLog(L"SERVER:SaveDeleted:Save done");
  tcMutexLocker guard(m_Mutex);
  if (m_Checkouts.erase(nodeID)) TellHoldLocked(nodeID, sessionID, nullptr);
  // Refused by the store (the client's stored right to delete taken since
  // the server read it): the entry is back as stored, and nobody is told
  // it went.
  if (refused.count(nodeID)) return false;
  QueueDeletionLocked(sessionID, nodeID);
  return true;
}

bool tcPlovServer::StoredEdit(const std::wstring& sessionID, uint32_t entryID, uint32_t client,
                              tsEditRefusal* refusal) {
  std::set<uint32_t> refused;
  std::wstring why;
  SaveStored({entryID}, sessionID, client, &refused, &why);
  if (!refused.count(entryID)) return true;
  tServerLog(L"ERROR:The store refused the edit of the entry %u", entryID);
  if (refusal) refusal->text = why.empty() ? tPrivilegeRefusalText(PRIV_EDITENTRIES) : why;
  return false;
}

void tcPlovServer::TakeBackRefused(const std::wstring& sessionID, const std::set<uint32_t>& refused) {
  const tcServedUse served(*this);
  tcDocument* doc = served.Document();
  if (!doc || refused.empty()) return;
  // The windows learn of it on their own thread (EntryChanged, NodeLeft).
  const tcEventsHeldOnThisThread held;
  tcReadersWriterWriteLock lock(doc->GetLock());
  std::vector<uint32_t> gone;
  for (uint32_t id : refused) {
    tcEntry* entry = tServerFindEntry(doc, id);
    if (!entry) continue;
    if (entry->IsNew()) {
      tcNode* parent = entry->GetParent();
      entry->RemoveNode();
      HandOverLeft(doc, parent, entry);
      gone.push_back(id);
      continue;
    }
    // One whose deletion was refused is back unloaded, told to nobody as
    // gone (SaveDeleted).
    if (tcIO* io = tDocumentIO(doc); io && !io->IsNodeLoaded(entry)) continue;
    // Read again as stored: the others hear of it as it is.
    tService<tiDocServerServices>().EntryChanged(id);
    QueueStoredEntry(sessionID, doc, entry, false);
  }
  tcMutexLocker guard(m_Mutex);
  for (uint32_t id : gone) QueueDeletionLocked(sessionID, id);
}

void tcPlovServer::TakeBackAhead(const std::set<uint32_t>& ids) {
  tcMutexLocker guard(m_Mutex);
  for (uint32_t id : ids) ++m_TakeBacksAhead[id];
}

void tcPlovServer::TakeBackUnsaved(const std::wstring& sessionID, const std::set<uint32_t>& left,
                                   const std::set<uint32_t>& ids) {
  TakeBackRefused(sessionID, left);
  tcMutexLocker guard(m_Mutex);
  for (uint32_t id : ids)
    if (auto it = m_TakeBacksAhead.find(id); it != m_TakeBacksAhead.end() && --it->second <= 0)
      m_TakeBacksAhead.erase(it);
}

void tcPlovServer::TakeBackUnanswered(const std::wstring& sessionID, const std::set<uint32_t>& left,
                                      const std::set<uint32_t>& stored) {
  TakeBackRefused(sessionID, left);
  std::vector<uint32_t> deleted;
  {
    const tcServedUse served(*this);
    tcDocument* doc = served.Document();
    if (!doc) return;
    tcReadersWriterReadLock lock(doc->GetLock());
    for (uint32_t id : stored)
      if (!left.count(id) && !tServerFindEntry(doc, id)) deleted.push_back(id);
  }
  tcMutexLocker guard(m_Mutex);
  for (uint32_t id : deleted) QueueDeletionLocked(sessionID, id);
}

bool tcPlovServer::TakeBackAheadOf(uint32_t entryID) {
  tcMutexLocker guard(m_Mutex);
  return m_TakeBacksAhead.count(entryID) != 0;
}

// ---------------------------------------------------------------- handlers

namespace {

tcPlovServer* EditingServer(tcServerMethodMap* m) { return m->m_pPlovServer; }
std::wstring EditingSession(const tcPTree& p) { return tRequestSessionID(p); }

tsFieldPairs FieldPairs(const tcPTree& p, const wchar_t* name) {
  tsFieldPairs out;
  auto it = p.find(name);
  if (it == p.not_found()) {
    kwLog(L"NO_FIELDLIST:");
    return out;
  }
  kwLog(L"FIELDLIST:");
  for (const auto& kv : it->second) {
    kwLog(L"KEY[%ls]", tServerLogCut(kv.first).c_str());
    kwLog(L"VALUE[%ls]", tServerLogCut(kv.second.data()).c_str());
    out.emplace_back(kv.first, kv.second.data());
  }
  return out;
}

// Why a write of the session was refused for want of a valid session, in
// a sentence for its user; empty where it is valid or nothing is served.
// It stands where a refusal for want of a right does ("refused"): the
// program's client asks whether its session ended (CheckAuthSessionID)
// and logs on again before it tells the user of a refusal, and a client
// that does not know the member passes over it. The requests for node IDs
// say it too: the client tells it once, not at each node it makes.
std::wstring SessionRefusal(tcServerMethodMap* m, const std::wstring& sessionID) {
  const tcServedUse served(*EditingServer(m));
  tcDocument* doc = served.Document();
  tsAuthSession session;
  if (!doc || EditingServer(m)->CheckAuthSessionValid(session, doc, sessionID)) return std::wstring();
  // A document without users: nobody can log on, so "log on again" would
  // send the caller nowhere.
  if (tcPlovServer::AuthRequired(doc) == L"none") return loc::Tr("SERVED_NOBODY_LOGS_ON");
  return tNoSessionText(teSessionFor::Changing);
}

// Why a request of the session was refused for want of the privilege, in a
// sentence for its user; empty when the session is not valid or its user
// holds the privilege (refused for another reason).
std::wstring RightRefusal(tcServerMethodMap* m, const std::wstring& sessionID, int privilege) {
  const tcServedUse served(*EditingServer(m));
  tcDocument* doc = served.Document();
  tsAuthSession session;
  if (!doc) return std::wstring();
  // His rights are asked while the lock keeps him.
  const tcReadersWriterReadLock lock(doc->GetLock());
  if (!EditingServer(m)->CheckAuthSessionValid(session, doc, sessionID)) return std::wstring();
  // The sentence the window shows on such a document, whatever the user.
  if (ReadOnlyForEveryone(privilege, doc)) return tEntryEditsRefusedText(doc);
  if (HasPrivilege(session.m_pUser, privilege, doc)) return std::wstring();
  const bool ownSentence = privilege == PRIV_ADDENTRIES || privilege == PRIV_DELETEENTRIES;
  return tPrivilegeRefusalText(ownSentence ? privilege : PRIV_EDITENTRIES);
}

// A refused request says why where it was for want of a right ("refused").
void PutRightRefusal(tcServerMethodMap* m, const tcPTree& p, int privilege, tcPTree& result) {
  std::wstring why = SessionRefusal(m, EditingSession(p));
  if (why.empty()) why = RightRefusal(m, EditingSession(p), privilege);
  if (!why.empty()) result.put(L"refused", why);
}

// The refusal of a request for node IDs, which takes a valid session and
// the right to add entries or to edit them: where the user lacks both, the
// editing one is named, and "noright" tells the client that his nodes are
// never stored (it gives them IDs of its own).
void PutNodeRightRefusal(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  const std::wstring session = SessionRefusal(m, EditingSession(p));
  if (!session.empty()) {
    result.put(L"refused", session);
  } else if (!RightRefusal(m, EditingSession(p), PRIV_ADDENTRIES).empty()) {
    PutRightRefusal(m, p, PRIV_EDITENTRIES, result);
    if (result.find(L"refused") != result.not_found()) result.put(L"noright", L"1");
  }
}

// A refusal because someone holds the entry: who ("heldby"), since when
// ("since", UTC), and the sentence the window would show ("refused").
void PutRefusal(tcPTree& result, const tsEditRefusal& refusal) {
  if (refusal.holder.empty()) return;
  result.put(L"heldby", refusal.holder);
  if (refusal.since > 0) result.put(L"since", tUTCTimeText(refusal.since));
  result.put(L"refused", refusal.text);
}

void NewEntry(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  tsFieldPairs fields = FieldPairs(p, L"fieldlist");
  fields.emplace_back(L"Entry/Status", L"NewSuggestedEntry");
  std::wstring why, notRenumbered;
  const uint32_t id =
      EditingServer(m)->NewEntry(EditingSession(p), tPTreeGetString(p, L"entry", L""), fields, &why, &notRenumbered);
  result.put(L"succeeded", id ? L"y" : L"n");
  if (id) result.put(L"entryid", std::to_wstring(id));
  // Made, its homonyms keeping their numbers: which and why ("notrenumbered";
  // a peer of the version before passes over a member it does not know).
  if (id && !notRenumbered.empty()) result.put(L"notrenumbered", notRenumbered);
  if (!id && !why.empty()) result.put(L"refused", why);
  if (!id && why.empty()) PutRightRefusal(m, p, PRIV_ADDENTRIES, result);
}

void EditEntry(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  uint32_t id = (uint32_t)tStringToID(tPTreeRequire(p, L"entryid").data());
  std::vector<tsFieldEdit> edits;
  auto it = p.find(L"fieldlist");
  if (it == p.not_found()) {
    kwLog(L"NO_FIELDLIST:");
  } else {
    kwLog(L"FIELDLIST:");
    for (const auto& kv : it->second) {
      tsFieldEdit e;
      e.idNode = tPTreeGetID(kv.second, L"idNode", 0);
      e.attrName = tPTreeGetString(kv.second, L"AttrName", L"");
      e.attrValue = tPTreeGetString(kv.second, L"AttrValue", L"");
      kwLog(L"ID[%u]", e.idNode);
      edits.push_back(e);
    }
  }
  tsEditRefusal refusal;
  const bool edited = EditingServer(m)->EditEntry(EditingSession(p), id, edits, &refusal);
  result.put(L"succeeded", edited ? L"y" : L"n");
  if (!edited) PutRefusal(result, refusal);
  // Refused by the store (the rights the client holds there now).
  if (!edited && refusal.holder.empty() && !refusal.text.empty()) result.put(L"refused", refusal.text);
  if (!edited && refusal.holder.empty() && refusal.text.empty()) PutRightRefusal(m, p, PRIV_EDITENTRIES, result);
}

void AddTerms(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  uint32_t id = (uint32_t)tStringToID(tPTreeRequire(p, L"entryid").data());
  tsEditRefusal refusal;
  const bool edited = EditingServer(m)->AddTerms(EditingSession(p), id, FieldPairs(p, L"fields"), &refusal);
  result.put(L"succeeded", edited ? L"y" : L"n");
  if (!edited) PutRefusal(result, refusal);
  // Refused by the store (the rights the client holds there now).
  if (!edited && refusal.holder.empty() && !refusal.text.empty()) result.put(L"refused", refusal.text);
  if (!edited && refusal.holder.empty() && refusal.text.empty()) PutRightRefusal(m, p, PRIV_EDITENTRIES, result);
}

// The check-out's answer; of an entry someone else holds, since when too
// ("Since", UTC, as the edits' refusals have it), where known. A client
// of the version before reads the other members alone.
void PutCheckout(tcPTree& result, bool ok, int status, uint32_t user, int64_t since) {
  result.put(L"Succeeded", ok ? L"true" : L"false");
  result.put(L"Status", std::to_wstring(status));
  result.put(L"UserID", std::to_wstring(user));
  if (status == kCheckoutCheckedOut && since > 0) result.put(L"Since", tUTCTimeText(since));
}

void RequestCheckout(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  int status;
  uint32_t user;
  int64_t since = 0;
  std::wstring why;
  bool ok =
      EditingServer(m)->RequestCheckout(EditingSession(p), tPTreeGetID(p, L"ID", 0), status, user, &since, &why);
  PutCheckout(result, ok, status, user, since);
  // Refused by his stored row: said as a refusal for want of the right.
  if (!ok && !why.empty()) result.put(L"refused", why);
  if (!ok && why.empty()) PutRightRefusal(m, p, PRIV_EDITENTRIES, result);
}

void GetCheckoutStatus(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  int status;
  uint32_t user;
  int64_t since = 0;
  bool ok = EditingServer(m)->GetCheckoutStatus(EditingSession(p), tPTreeGetID(p, L"ID", 0), status, user, &since);
  PutCheckout(result, ok, status, user, since);
  if (!ok) tPutReadRefusal(*EditingServer(m), EditingSession(p), false, result);
}

void AssignIDs(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  std::vector<uint32_t> ids;
  std::wstring why;
  if (!EditingServer(m)->AssignIDs(EditingSession(p), tPTreeGetInt(p, L"Num", 50), ids, &why)) {
    // Refused by his stored row: his nodes are not stored either.
    if (!why.empty()) {
      result.put(L"refused", why);
      result.put(L"noright", L"1");
      return;
    }
    PutNodeRightRefusal(m, p, result);
    return;
  }
  tcPTree list;
  for (uint32_t id : ids) list.push_back(std::make_pair(std::wstring(), tcPTree(std::to_wstring(id))));
  result.add_child(L"IDs", list);
}

void RetrieveNextID(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  uint32_t id = 0;
  if (EditingServer(m)->RetrieveNextID(EditingSession(p), id)) {
    result.put(L"NextID", std::to_wstring(id));
    return;
  }
  // Refused for want of a session where the document requires one, or
  // where the session named ended.
  tPutReadRefusal(*EditingServer(m), EditingSession(p), false, result);
}

// The index of the document's section of that ID; -1 where none has it.
int SectionIndexOfID(const tcDocument* doc, uint32_t id) {
  for (int i = 0; doc && i < doc->GetNumSections(); ++i)
    if (doc->GetSection(i)->GetID() == id) return i;
  return -1;
}

// Stores the items; the ids of those refused go into refused, of those
// stored into stored.
// why gathers the reasons the records themselves were refused for.
void SaveItems(tcServerMethodMap* m, const tcDocument* doc, const tcPTree& items, const std::wstring& session,
               bool isNew, tcPTree& refused, std::set<uint32_t>& stored, std::wstring& why) {
  for (const auto& kv : items) {
    std::wstring idText = tPTreeGetString(kv.second, L"NodeID", L"");
    std::wstring data = tPTreeGetString(kv.second, L"NodeData", L"");
    // Read strictly before (RequireSections): the section of the ID the
    // record names, else of its index.
    const uint32_t sectionID = tPTreeGetID(kv.second, L"NodeSectionID", 0);
    const int section = sectionID ? std::max(0, SectionIndexOfID(doc, sectionID))
                                  : static_cast<int>(tPTreeGetID(kv.second, L"NodeSection", 0));
    tServerLog(isNew ? L"SaveEntries:New:ID=%ls" : L"SaveEntries:Changed:sID=%ls", tServerLogCut(idText, 32).c_str());
    uint32_t id = (uint32_t)tStringToID(idText);
    if (!id) {
      tServerLog(isNew ? L"SaveEntries:New:ERROR:nullptr ID" : L"SaveEntries:Changed:ERROR:nullptr ID");
      // Named as sent, so that the client is not told it was stored.
      refused.push_back(std::make_pair(std::wstring(), tcPTree(idText)));
      why += (why.empty() ? L"" : L" ") + loc::TrFill("SERVER_RECORD_NOT_NODE_ID", {tServerLogCut(idText, 32)});
      continue;
    }
    std::vector<uint8_t> bytes;
    if (!tHexToBinHelper(data, bytes)) {
      tServerLog(L"SaveEntries:ERROR:bad data for %u", id);
      refused.push_back(std::make_pair(std::wstring(), tcPTree(std::to_wstring(id))));
      const std::wstring one =
          loc::TrFill("SERVER_ENTRY_NOT_STORED_BECAUSE", {std::to_wstring(id), loc::Tr("SERVER_ENTRY_RECORD_UNREADABLE")});
      if (why.find(one) == std::wstring::npos) why += (why.empty() ? L"" : L" ") + one;
      continue;
    }
    std::wstring one;
    if (!EditingServer(m)->SaveEntry(session, isNew, section, id, bytes.data(), bytes.size(), &one)) {
      refused.push_back(std::make_pair(std::wstring(), tcPTree(std::to_wstring(id))));
      if (!one.empty()) why += (why.empty() ? L"" : L" ") + one;
    } else {
      stored.insert(id);
    }
  }
}

// The refusal of a record whose section, as written, is none of the
// document's (the client's user reads it).
std::string NamesNoSection(const std::wstring& written) {
  return tToUTF8(loc::TrFill("SERVER_RECORD_NAMES_NO_SECTION", {tServerLogCut(written, 32)}));
}

// Each record's section as the client writes it: the decimal index of one
// of the document's sections ("0" when a record names none). A record
// whose section is anything else ("1abc", " 1", an index past the last
// section) refuses the whole call before anything is stored, as a missing
// list does: the entry would land in a section its writer did not mean.
// A record may name its section by ID too ("NodeSectionID"), which then
// holds: one that names no section of the document refuses the call.
void RequireSections(const tcPTree& items, const tcDocument* doc) {
  if (!doc) return;  // nothing served: each record is refused as it comes
  for (const auto& kv : items) {
    if (const auto byID = kv.second.find(L"NodeSectionID"); byID != kv.second.not_found()) {
      const std::wstring& text = byID->second.data();
      if (!byID->second.empty() || SectionIndexOfID(doc, tStringToID(text)) < 0)
        throw tcMethodRefused(400, NamesNoSection(text));
      continue;
    }
    const auto it = kv.second.find(L"NodeSection");
    if (it == kv.second.not_found()) continue;
    const std::wstring& text = it->second.data();
    const uint32_t index = tStringToID(text);
    const bool read = it->second.empty() && (index || text == L"0");
    if (!read || index >= static_cast<uint32_t>(doc->GetNumSections()))
      throw tcMethodRefused(400, NamesNoSection(text));
  }
}

// Whether the new records are refused whole by the client's row as the
// document's store holds it now (each named refused, why saying so): a
// new entry's record claims its nodes' IDs from a database's counter as
// it is read, and one whose user the store would refuse claims none, as
// io.AssignIDs hands him none. Not where the session or the right in
// memory refuses them (each record is refused as it comes).
bool StoreRefusesNew(tcServerMethodMap* m, tcDocument* doc, const tcPTree& items, const std::wstring& session,
                     tcPTree& refused, std::wstring& why) {
  if (items.empty() || !doc) return false;
  tsAuthSession user;
  {
    // His rights in memory are asked while the lock keeps him; his row is
    // read once it is let go (the store takes the write lock for it).
    const tcReadersWriterReadLock lock(doc->GetLock());
    if (!EditingServer(m)->CheckAuthSessionValid(user, doc, session) || !user.m_pUser ||
        !HasPrivilege(user.m_pUser, PRIV_ADDENTRIES, doc))
      return false;
  }
  if (StoredEntryRights(doc, user.m_nUserID).add) return false;
  tServerLog(L"SaveEntries:The store refuses the client new entries");
  for (const auto& kv : items)
    refused.push_back(std::make_pair(std::wstring(), tcPTree(tPTreeGetString(kv.second, L"NodeID", L""))));
  why += (why.empty() ? L"" : L" ") + tPrivilegeRefusalText(PRIV_ADDENTRIES);
  return true;
}

void SaveEntries(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  tServerLog(L"SaveEntries");
  // Both lists are required; nothing is stored when either is missing.
  const tcPTree& added = tPTreeRequire(p, L"New");
  const tcPTree& changed = tPTreeRequire(p, L"Changed");
  std::wstring session = EditingSession(p);
  // A client that says its records carry its attribute orders stores them
  // as sent (its copy may hold the types' order where the store holds
  // another); one that never asks for them keeps the stored ones.
  if (tPTreeGetBool(p, L"AttributeOrders", false)) EditingServer(m)->SetReadsOrders(session);
  // Every item goes into the one document, which its save saves.
  const tcServedUse served(*EditingServer(m));
  RequireSections(added, served.Document());
  RequireSections(changed, served.Document());
  // The items not stored are named, so that the client keeps them and says
  // so (an entry not checked out to the session, an id in use).
  tcPTree refused;
  std::set<uint32_t> stored;
  std::wstring why;
  if (!StoreRefusesNew(m, served.Document(), added, session, refused, why))
    SaveItems(m, served.Document(), added, session, true, refused, stored, why);
  std::set<uint32_t> storedChanged;
  SaveItems(m, served.Document(), changed, session, false, refused, storedChanged, why);
  stored.insert(storedChanged.begin(), storedChanged.end());
  if (!refused.empty()) result.add_child(L"Refused", refused);
  // Why, where the user lacks the right for the new items or the changed,
  // or a record was refused.
  if (!refused.empty()) {
    const std::wstring noSession = SessionRefusal(m, session);
    if (!noSession.empty()) why += (why.empty() ? L"" : L" ") + noSession;
    for (const auto& list : {std::make_pair(&added, PRIV_ADDENTRIES), std::make_pair(&changed, PRIV_EDITENTRIES)}) {
      const std::wstring one = list.first->empty() ? std::wstring() : RightRefusal(m, session, list.second);
      // A read-only document refuses the new and the changed for one reason.
      if (!one.empty() && why.find(one) == std::wstring::npos) why += (why.empty() ? L"" : L" ") + one;
    }
    if (!why.empty()) result.put(L"refused", why);
  }
  kwLog(L"ServerSaveEntries");
  tServerLog(L"Save");
  // What the client sent, saved alone, judged by his row as stored: what
  // the store refuses him is named refused too, with what it said, never
  // taken for stored.
  if (!stored.empty()) {
    tsAuthSession user;
    const uint32_t client =
        EditingServer(m)->CheckAuthSessionValid(user, served.Document(), session) ? user.m_nUserID : 0;
    std::set<uint32_t> notStored;
    std::wstring said;
    EditingServer(m)->SaveStored(stored, session, client, &notStored, &said);
    EditingServer(m)->EndStoredCheckouts(session, storedChanged, notStored);
    if (!notStored.empty()) {
      tcPTree& list = result.find(L"Refused") == result.not_found() ? result.add_child(L"Refused", tcPTree())
                                                                    : result.get_child(L"Refused");
      for (uint32_t id : notStored) list.push_back(std::make_pair(std::wstring(), tcPTree(std::to_wstring(id))));
      std::wstring why = tPTreeGetString(result, L"refused", L"");
      if (!said.empty() && why.find(said) == std::wstring::npos) why += (why.empty() ? L"" : L" ") + said;
      if (why.empty()) why = tPrivilegeRefusalText(PRIV_EDITENTRIES);
      result.put(L"refused", why);
    }
  }
  kwLog(L"ServerSaveEntries:Done");
}

void SaveDeleted(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  // A refusal is said: a client that took the answer for a deletion would
  // no longer show an entry the document still has.
  std::wstring why;
  const bool ok = EditingServer(m)->SaveDeleted(EditingSession(p), tPTreeGetID(p, L"DeletedNodeID", 0), &why);
  result.put(L"Succeeded", ok ? L"true" : L"false");
  if (!ok && !why.empty()) result.put(L"refused", why);
  if (!ok && why.empty()) PutRightRefusal(m, p, PRIV_DELETEENTRIES, result);
}

void ReleaseCheckouts(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  std::wstring session = EditingSession(p);
  tsAuthSession record;
  const tcServedUse served(*EditingServer(m));
  const bool valid = EditingServer(m)->CheckAuthSessionValid(record, served.Document(), session);
  const int n = valid ? EditingServer(m)->ReleaseCheckouts(session) : 0;
  result.put(L"Released", std::to_wstring(n));
  if (!valid && served.Document()) result.put(L"refused", tNoSessionText(teSessionFor::Changing));
}

void ReleaseCheckout(tcServerMethodMap* m, const tcPTree& p, tcPTree& result) {
  std::wstring session = EditingSession(p);
  tsAuthSession record;
  const tcServedUse served(*EditingServer(m));
  const bool valid = EditingServer(m)->CheckAuthSessionValid(record, served.Document(), session);
  const bool ok = valid && EditingServer(m)->ReleaseCheckout(session, tPTreeGetID(p, L"ID", 0));
  result.put(L"Released", ok ? L"1" : L"0");
  if (!valid && served.Document()) result.put(L"refused", tNoSessionText(teSessionFor::Changing));
}

}  // namespace

void tAddEditingMethods(tcServerMethodMap& table) {
  auto& t = table.m_MethodMap;
  t[L"newentry"] = NewEntry;
  t[L"EditEntry"] = EditEntry;
  t[L"AddTerms"] = AddTerms;
  t[L"io.RequestCheckout"] = RequestCheckout;
  t[L"io.GetCheckoutStatus"] = GetCheckoutStatus;
  t[L"io.AssignIDs"] = AssignIDs;
  t[L"io.RetrieveNextID"] = RetrieveNextID;
  t[L"io.SaveEntries"] = SaveEntries;
  t[L"io.SaveDeleted"] = SaveDeleted;
  t[L"io.ReleaseCheckouts"] = ReleaseCheckouts;
  t[L"io.ReleaseCheckout"] = ReleaseCheckout;
}
