#include "common/Modify.h"

#include <algorithm>
#include <set>
#include <vector>

#include <wx/datetime.h>

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "fendcore/base/UserText.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"


namespace {
// What is asked for: an edit as the windows make one, or a TMX or XLIFF
// file's units brought across whole.
enum class teChange { Edit, Units };

bool MayChange(const tcDocument* doc, teChange change) {
  if (!doc) return true;
  if ((change == teChange::Edit && tDocIsGenericXML(doc)) || !tStoreEntryEditsRefusal(doc).empty()) return false;
  // Whether the management applies is the store's word too: one that holds
  // it on asks the user's rights whatever this copy of the users says.
  if (!tUserManagementApplies(doc)) return true;
  return doc->GetUserManager()->GetCurrentUser() && tUserHasPrivilege(PRIV_EDITENTRIES, doc);
}
}  // namespace

bool tMayEditEntries(const tcDocument* doc) { return MayChange(doc, teChange::Edit); }

bool tMayChangeUnits(const tcDocument* doc) { return MayChange(doc, teChange::Units); }

namespace {

// Whether a user is logged on to the document's user management and lacks
// the right to edit entries.
bool LoggedOnUserMayNotEdit(const tcDocument* doc) {
  if (!tUserManagementApplies(doc) || !doc->GetUserManager()->GetCurrentUser()) return false;
  return !tUserHasPrivilege(PRIV_EDITENTRIES, doc);
}

}  // namespace

namespace {
bool RequestHelper(tcDocument* doc, tcNode* node, teChangedStatus& changed, int flag, void* parentWindow, void* extra,
                   teChange change) {
  tcDebugInfo scope("tRequestModifyHelper");
  changed = CHANGED_NONE;
  if (!node) return false;
  // A document no IO keeps (one all in memory) asks for no check-out, but
  // the user logged on to it is held to his rights there too.
  tcCheckoutController* controller = tFindCheckoutController(doc);
  if (!doc || !controller || !controller->GetIO()) return !LoggedOnUserMayNotEdit(doc);
  if (!MayChange(doc, change)) return false;
  const int requestFlag = flag | (tApp()->Switches().bRequestModifyAutoCheckout ? 1 : 0);
  return controller->RequestModify(node, changed, requestFlag, parentWindow, extra);
}
}  // namespace

bool tRequestModifyHelper(tcDocument* doc, tcNode* node, teChangedStatus& changed, int flag, void* parentWindow,
                          void* extra) {
  return RequestHelper(doc, node, changed, flag, parentWindow, extra, teChange::Edit);
}

bool tRequestModifyNoOut(tcDocument* doc, tcNode* node, int flag, void* parentWindow, void* extra) {
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModifyHelper(doc, node, changed, flag, parentWindow, extra);
}

bool tRequestModify(tcNode* node, teChangedStatus& changed, int flag, void* parentWindow) {
  changed = CHANGED_NONE;
  if (!node) return false;
  // A node of another open document (several documents' results in one
  // window) is asked for through its own document's rights, IO and
  // check-outs.
  return tRequestModifyHelper(node->GetDoc(), node, changed, flag, parentWindow, nullptr);
}

bool tRequestModify(tcNode* node, int flag, void* parentWindow) {
  teChangedStatus changed = CHANGED_NONE;
  return tRequestModify(node, changed, flag, parentWindow);
}

std::wstring tEntryNamesListed(const std::vector<std::wstring>& names, size_t unnamed) {
  constexpr size_t kNamed = 20;
  std::wstring listed;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) listed += (i ? L", " : L"") + names[i];
  const size_t more = (names.size() > kNamed ? names.size() - kNamed : 0) + unnamed;
  if (more > 0)
    listed += (listed.empty() ? L"" : L" ") + loc::TrFill("ENTRY_ACTION_LEFT_OUT_MORE", {std::to_wstring(more)});
  return listed;
}

std::wstring tEntryNameForUser(const tcEntry* entry) {
  if (!entry) return std::wstring();
  // What the user may see of them.
  std::wstring name = tFirstTermShownToUser(entry);
  if (name.empty()) name = tHeadwordShownToUser(entry);
  if (name.empty() && (tEntryFieldHiddenFromUser(entry, kHeadwordAttributeID) || !tFirstTermOf(entry).empty()))
    return L"(" + std::to_wstring(entry->GetID()) + L")";
  return tMarkupToUserText(name);
}

std::wstring tHolderInAnotherSession(const std::wstring& name) {
  return loc::TrFill("CHECKOUT_HOLDER_IN_ANOTHER_SESSION", {name});
}

namespace {

// Who else holds the entry and since when (0 when not known), from one
// reading of its check-out: a second reading could find another holder,
// or none, and pair one holder's name with another's time.
std::wstring HeldBy(const tcDocument* doc, tcIO* io, const tcEntry* entry, int64_t& since) {
  since = 0;
  if (!io || !entry || entry->IsNew()) return std::wstring();
  std::wstring client;
  if (tHeldByServedSession(doc, entry->GetID(), client)) return loc::TrFill("CHECKOUT_HOLDER_THROUGH_THE_SERVER", {client});
  tcCheckout status;
  io->ReadCheckoutStatus(const_cast<tcEntry*>(entry), status);
  if (status.nStatus != CHECKOUT_OTHER) return std::wstring();
  since = status.nTime;
  return status.sUser;
}

}  // namespace

std::wstring tEntryHeldBy(const tcDocument* doc, tcIO* io, const tcEntry* entry) {
  int64_t since = 0;
  return HeldBy(doc, io, entry, since);
}

namespace {
bool RequestByUser(tcNode* node, teChangedStatus& changed, void* parentWindow, std::wstring* heldBy, int flag,
                   teChange change) {
  if (heldBy) heldBy->clear();
  // Taken before the request: a request that finds the entry changed
  // elsewhere reads it again, and the nodes inside it go.
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  tcDocument* doc = node ? node->GetDoc() : nullptr;
  tcIO* io = tDocumentIO(doc);
  const auto request = [&](tcNode* n, int f) {
    changed = CHANGED_NONE;
    return n && RequestHelper(n->GetDoc(), n, changed, f, parentWindow, nullptr, change);
  };
  if (request(node, flag)) return true;
  // Changed by someone else: the copy here was stale and the entry now
  // holds what is stored. An edit of the entry itself goes on in it, checked
  // out without asking again (the user answered already); an edit of a
  // node inside it stops, its node having gone.
  if (entry && node == entry && changed == CHANGED_CONTENT && entry->GetParent()) {
    if (request(entry, 1)) {
      changed = CHANGED_CONTENT;
      return true;
    }
  }
  if (!node) return false;
  int64_t since = 0;
  const std::wstring holder = entry ? HeldBy(doc, io, entry, since) : std::wstring();
  if (holder.empty()) return false;
  if (heldBy) *heldBy = holder;
  tcCheckoutController* controller = tFindCheckoutController(doc);
  if (controller && !controller->FirstRefusal(entry->GetID(), holder)) return false;
  tReporterOf(io).Message(teReportSeverity::Info, tHeldByText(entry, holder, since),
                          g_LocEngine.FindTranslation("MESSAGETITLE_INFO"));
  return false;
}
}  // namespace

bool tRequestModifyByUser(tcNode* node, teChangedStatus& changed, void* parentWindow, std::wstring* heldBy,
                          int flag) {
  return RequestByUser(node, changed, parentWindow, heldBy, flag, teChange::Edit);
}

bool tRequestUnitsChangeByUser(tcEntry* entry) {
  teChangedStatus changed = CHANGED_NONE;
  return RequestByUser(entry, changed, nullptr, nullptr, 1, teChange::Units);
}

std::wstring tEntryHeldByText(const tcDocument* doc, const tcEntry* entry) {
  int64_t since = 0;
  const std::wstring holder = entry ? HeldBy(doc, tDocumentIO(doc), entry, since) : std::wstring();
  return holder.empty() ? std::wstring() : tHeldByText(entry, holder, since);
}

std::wstring tCheckoutTimeText(int64_t since) {
  return wxDateTime(static_cast<time_t>(since)).Format(L"%Y-%m-%d %H:%M").ToStdWstring();
}

std::wstring tHeldByText(const tcEntry* entry, const std::wstring& holder, int64_t since) {
  if (since > 0)
    return loc::TrFill("ENTRY_HELD_BY_SINCE", {tEntryNameForUser(entry), holder, tCheckoutTimeText(since)});
  return loc::TrFill("ENTRY_HELD_BY", {tEntryNameForUser(entry), holder});
}

bool tRequestModifyEntriesOf(tcDocument* doc, const std::vector<tcNode*>& nodes, tcEntry** refused) {
  std::set<tcEntry*> asked;
  for (tcNode* n : nodes) {
    tcEntry* entry = tGetNodeEntry(n);
    if (!entry || !asked.insert(entry).second) continue;
    teChangedStatus changed = CHANGED_NONE;
    if (!tRequestModifyHelper(doc, entry, changed, 0, nullptr, nullptr)) {
      if (refused) *refused = entry;
      return false;
    }
  }
  return true;
}

void tLemmaSignHasChanged(tcEntry* entry, bool quiet) {
  tcLanguage* section = entry ? tGetNodeSection(entry) : nullptr;
  if (!section) {
    kwLog(L"Warning: tLemmaSignHasChanged called on Entry that is not part of a Section.");
    return;
  }
  std::vector<tcEntry*> affected;
  section->OnLemmaSignChanged(entry, affected, !quiet);
  // The homonyms given another number are saved with it: each is checked
  // out first (one held elsewhere is left unmarked; the window says so).
  for (tcEntry* e : affected)
    if (e != entry && tRequestModify(e, 1, nullptr)) e->SetChanged(true, false);
  if (tcDocument* doc = entry->GetDoc(); doc && !affected.empty()) doc->SetDirty();
  tService<tiDocumentWindows>().LemmaSignHasChanged(entry, affected, quiet);
}

void tMoveToSortedPlace(tcEntry* entry) {
  tcLanguage* section = entry ? entry->GetSection() : nullptr;
  if (!section) return;
  section->RemoveChildByIndex(entry->FindOurIndex());
  section->InsertChild(entry, section->LowerBound(entry->GetLemmaSignL(), entry->GetHomNum()));
}

bool tPlaceByStoredHeader(tcEntry* entry, const std::wstring& text, int number) {
  if (!entry || (text == entry->GetLemmaSignL() && number == entry->GetHomNum())) return false;
  entry->SetLemmaSign(text);
  tcLanguage* section = entry->GetSection();
  if (!section) {
    entry->SetHomNum(number);
    return true;
  }
  section->RemoveChildByIndex(entry->FindOurIndex());
  entry->SetHomNum(number);
  section->InsertChild(entry, section->LowerBound(text, number));
  return true;
}

tsConceptHeadword tConceptHeadwordOf(const tcEntry* entry) {
  tsConceptHeadword before;
  if (!entry) return before;
  before.headword = entry->GetLemmaSignL();
  before.keptAsFirstTerm = tHeadwordIsFirstTerm(entry);
  return before;
}

bool tSyncConceptHeadword(const tcDocument* doc, tcEntry* entry, const tsConceptHeadword& before) {
  if (!doc || !entry || !before.keptAsFirstTerm || !tIsTermDocument(doc)) return false;
  if (entry->GetLemmaSignL() != before.headword || tEntryFieldLockedForUser(entry, kHeadwordAttributeID)) return false;
  const std::wstring term = tFirstTermOf(entry);
  if (term.empty() || term == before.headword) return false;
  entry->SetLemmaSign(term);
  return true;
}

bool tConceptHeadwordFollows(const tcDocument* doc, tcEntry* entry, const tsConceptHeadword& before) {
  if (!tSyncConceptHeadword(doc, entry, before)) return false;
  tLemmaSignHasChanged(entry, false);
  return true;
}

bool tHeadwordIsFirstTerm(const tcEntry* entry) {
  if (!entry) return false;
  const std::wstring headword = entry->GetLemmaSignL();
  return !headword.empty() && headword == tFirstTermOf(entry);
}

bool tHeadwordFollowsFirstTerm(tcEntry* entry, const std::wstring& headword) {
  if (!entry || headword.empty() || entry->GetLemmaSignL() != headword) return false;
  const std::wstring term = tFirstTermOf(entry);
  if (term.empty() || term == headword) return false;
  int number = 0;
  if (tcLanguage* section = entry->GetSection())
    for (int i = section->LowerBound(term, 0); i < section->GetNumEntries(); ++i) {
      tcEntry* other = section->GetEntry(i);
      if (!other) continue;  // an error node between homonyms
      if (other->GetLemmaSignL() != term) break;
      if (other != entry) number = std::max({number, 1, other->GetHomNum() + 1});
    }
  return tPlaceByStoredHeader(entry, term, number);
}

tsStoredPlace tStoredPlaceOf(const tcEntry* entry) {
  tsStoredPlace place;
  if (!entry) return place;
  place.headword = entry->GetLemmaSignL();
  place.number = entry->GetHomNum();
  place.headwordIsFirstTerm = tHeadwordIsFirstTerm(entry);
  return place;
}

bool tTakeStoredPlace(tcEntry* entry, const tsStoredPlace& before) {
  if (!entry) return false;
  if (before.headwordIsFirstTerm && tIsTermDocument(tGetNodeDoc(entry)) &&
      tHeadwordFollowsFirstTerm(entry, before.headword))
    return true;
  if (entry->GetLemmaSignL() == before.headword && entry->GetHomNum() == before.number) return false;
  tMoveToSortedPlace(entry);
  return true;
}
