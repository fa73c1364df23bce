#include "network/ClientIO.h"

#include <memory>
#include <optional>
#include <vector>
#include <algorithm>

#include <wx/mstream.h>

#include "common/DocumentHelpers.h"
#include "fendcore/model/NodeIDs.h"
#include "common/Privileges.h"
#include "common/Modify.h"
#include "common/Http.h"
#include "common/WorkGetURL.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/Hex.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/io/UserBlocks.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/work/Locks.h"
#include "common/Services.h"
#include "network/ServedGate.h"
#include "network/ServerLog.h"
#include "network/ServerManagement.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"

namespace {

std::wstring ServerDown() { return loc::Tr("SERVER_STATUS_FAILED"); }
// The entry lists did not come (and the server gave no reason the user was
// told): the window would show the sections empty without a word.
std::wstring NoEntryLists() { return loc::Tr("SERVER_NO_ENTRY_LISTS"); }
std::wstring EntryNotLoaded() { return loc::Tr("SERVER_ENTRY_NOT_LOADED"); }

// The server's words for the user in an answer ("refused": why it refused
// or did not send what was asked), whole: the reason comes first and is
// followed by what it names (the entries, the fields), however long.
// Only what a broken server might send beyond any answer of this
// program's (kServerWordsLimit characters) is left out, marked "...", so
// that it cannot fill the user's message box.
constexpr size_t kServerWordsLimit = 20000;
std::wstring ServerWords(const tcPTree& result) {
  std::wstring words = tPTreeGetString(result, L"refused", L"");
  if (words.size() > kServerWordsLimit) words = words.substr(0, kServerWordsLimit) + L"...";
  return words;
}

// What a call asks of the server, in the user's words ("load an entry"):
// a refusal or a failed answer names the action, never the method; a
// method this client does not know of is named as it is.
std::wstring CallAction(const std::wstring& method) {
  static const std::map<std::wstring, const char*> actions = {
      {L"ServerStatus", "CLIENT_CALL_SERVER_STATUS"},
      {L"Auth", "CLIENT_CALL_LOG_ON"},
      {L"CheckAuthSessionID", "CLIENT_CALL_CHECK_SESSION"},
      {L"LogOff", "CLIENT_CALL_LOG_OFF"},
      {L"io.GetDocumentConstructionData", "CLIENT_CALL_OPEN_DOCUMENT"},
      {L"io.EntryLists", "CLIENT_CALL_LIST_ENTRIES"},
      {L"io.LoadEntry", "CLIENT_CALL_LOAD_ENTRY"},
      {L"io.LoadEntries", "CLIENT_CALL_LOAD_ENTRIES"},
      {L"io.FindEntriesHoldingElementType", "CLIENT_CALL_FIND_HOLDERS"},
      {L"io.GetRights", "CLIENT_CALL_GET_RIGHTS"},
      {L"io.AssignIDs", "CLIENT_CALL_ASSIGN_IDS"},
      {L"io.RetrieveNextID", "CLIENT_CALL_NEXT_ID"},
      {L"io.GetCheckoutStatus", "CLIENT_CALL_CHECKOUT_STATUS"},
      {L"io.RequestCheckout", "CLIENT_CALL_CHECK_OUT"},
      {L"io.ReleaseCheckout", "CLIENT_CALL_RELEASE_CHECKOUT"},
      {L"io.ReleaseCheckouts", "CLIENT_CALL_RELEASE_CHECKOUTS"},
      {L"io.SaveDeleted", "CLIENT_CALL_SAVE_DELETION"},
      {L"io.SaveEntries", "CLIENT_CALL_SAVE_ENTRIES"},
      {L"io.PollForUpdates", "CLIENT_CALL_POLL"},
  };
  const auto it = actions.find(method);
  return it == actions.end() ? method : loc::Tr(it->second);
}

// Overwrites a secret before its memory is given back.
void Wipe(std::wstring& s) {
  // The characters are overwritten first because clear alone sets the length to zero and leaves
  // them in the buffer.
  std::fill(s.begin(), s.end(), L'\0');
  s.clear();
}
void Wipe(std::string& s) {
  std::fill(s.begin(), s.end(), '\0');
  s.clear();
}
void Wipe(std::vector<std::string>& lines) {
  for (std::string& line : lines) Wipe(line);
  lines.clear();
}

// The header line that names the session (see kSessionHeader).
std::string SessionHeaderLine(const std::wstring& session) { return "X-Nomyra-Session: " + tToUTF8(session); }

// The reason of a server's refusal (the frame's JSON answer to a request it
// does not run: {"error":{"ErrorInfo":"..."}}); "" for any other answer. A
// reason this client knows is told in its own words, from the catalogue;
// any other in the server's.
std::wstring RefusalReason(const std::string& answer) {
  if (answer.empty()) return std::wstring();
  tcPTree tree;
  tsJSONLimits limits;
  limits.maxBytes = 64u << 10;
  limits.maxValues = 16;
  limits.maxDepth = 4;
  if (tReadJSONTree(answer, tree, limits) != teJSONRead::Ok) return std::wstring();
  const auto error = tree.get_child_optional(L"error");
  if (!error) return std::wstring();
  const std::wstring reason = tPTreeGetString(*error, L"ErrorInfo", L"");
  if (reason == tFromUTF8(kServedGateBusyText)) return loc::Tr("CLIENT_SERVER_BUSY_WAITING");
  return reason.substr(0, 400);
}

// The header line of a call the window's thread waits for, to this
// program's own server: the request goes past the gate the window's thread
// holds (tcServedGateOwnCall).
std::string GateCallHeaderLine(const std::string& key) { return std::string(kServedGateCallHeader) + ": " + key; }

// Whether hexadecimal text gives any bytes (no bytes mean no data).
bool HexGivesBytes(const std::wstring& hex) {
  std::vector<uint8_t> bytes;
  return !hex.empty() && tHexToBinHelper(hex, bytes) && !bytes.empty();
}

bool HexBytes(const tcPTree& tree, const std::wstring& name, std::vector<uint8_t>& bytes) {
  // A missing, an empty and an undecodable value give the same answer: false and no bytes.
  // Clearing after a failed decode matters, since callers use one vector for several fields in
  // turn.
  bytes.clear();
  std::wstring hex = tPTreeGetString(tree, name, L"");
  if (hex.empty() || !tHexToBinHelper(hex, bytes)) bytes.clear();
  return !bytes.empty();
}


// The server's check-out status as the core's.
int CoreStatus(int server) {
  // Callers read a missing status as 0, which falls to the default and counts as failed.
  switch (server) {
    case 1: return CHECKOUT_NONE;
    case 2: return CHECKOUT_MINE;
    case 3: return CHECKOUT_OTHER;
    default: return CHECKOUT_FAILED;
  }
}

// A user by his name as the document's users hold it, else as known
// (known: the name the server gave), else "another user": never by the
// number of his account. Empty for no user.
std::wstring UserName(tcDocument* doc, uint32_t id, const std::wstring& known = std::wstring()) {
  if (!id) return std::wstring();
  tcUserManager* users = doc ? doc->GetUserManager() : nullptr;
  tcUser* u = users ? users->FindUserByID(id) : nullptr;
  if (u && !u->GetName().empty()) return u->GetName();
  return known.empty() ? loc::Tr("CLIENT_UNKNOWN_HOLDER") : known;
}

// Whether a property is the document's own: the user's local settings and
// passwords are no part of the document.
bool IsDocumentsOwnProperty(const tcProperty& p) {
  return !tIsLocalDocumentSetting(p.GetVar().GetPath(), p.GetVar().GetName()) &&
         p.GetVar().GetMetatype() != tMETATYPE_PASSWORD;
}

// A property's key among those read: its group and name.
std::wstring PropertyKey(const tcProperty& p) { return p.GetVar().GetPath() + L"\n" + p.GetVar().GetName(); }

// The document's own properties, value by group and name.
std::map<std::wstring, std::wstring> StoredPropertyValues(const tcDocument* doc) {
  std::map<std::wstring, std::wstring> values;
  const tcProperties* props = doc ? doc->GetProperties() : nullptr;
  for (uint32_t i = 0; props && i < props->GetNumProperties(); ++i) {
    const tcProperty p = props->GetProperty(i);
    if (!IsDocumentsOwnProperty(p)) continue;
    values[PropertyKey(p)] = p.GetValue();
  }
  return values;
}

// Whether a property differs from what was read: a value changed, one
// gone, or one declared since with other than its default.
bool PropertiesDiffer(const tcDocument* doc, const std::map<std::wstring, std::wstring>& read) {
  const tcProperties* props = doc ? doc->GetProperties() : nullptr;
  size_t kept = 0;
  for (uint32_t i = 0; props && i < props->GetNumProperties(); ++i) {
    const tcProperty p = props->GetProperty(i);
    if (!IsDocumentsOwnProperty(p)) continue;
    auto was = read.find(PropertyKey(p));
    if (p.GetValue() != (was != read.end() ? was->second : p.GetVar().GetDefault())) return true;
    if (was != read.end()) ++kept;
  }
  return kept != read.size();
}

// What was changed here of the parts beside the entries that the server
// does not store (the structure, the styles and the users are told apart):
// a sentence for each part, one a line; "" when nothing.
std::wstring UnstoredParts(const tcDocument* doc, const std::vector<std::wstring>& record,
                           const std::map<std::wstring, std::wstring>& properties) {
  std::vector<const char*> parts;
  if (doc->m_bPropertiesChanged || PropertiesDiffer(doc, properties)) parts.push_back("SERVER_PROPERTIES_NOT_SAVED");
  if (tDocumentRecordOf(doc) != record) parts.push_back("SERVER_DOCUMENT_RECORD_NOT_SAVED");
  if (doc->m_bSortMethodsChanged) parts.push_back("SERVER_SORT_METHODS_NOT_SAVED");
  if (doc->m_cRefTypesChanged) parts.push_back("SERVER_REFERENCE_TYPES_NOT_SAVED");
  if (doc->m_cBlocksChanged) parts.push_back("SERVER_PLUGIN_DATA_NOT_SAVED");
  std::wstring told;
  for (const char* key : parts) told += (told.empty() ? L"" : L"\n") + loc::Tr(key);
  return told;
}

}  // namespace

// ---------------------------------------------------------------- transport

tcClientInterface::tcClientInterface() { tcLog::Log(L"tcClientInterface::tcClientInterface"); }
tcClientInterface::~tcClientInterface() { tcLog::Log(L"tcClientInterface::~tcClientInterface"); }

bool tcClientInterface::DoGet(const std::wstring& urlPrefix, const tcPTree& request, tcPTree& reply, bool post) {
  reply.clear();
  std::string body;
  if (!DoGetText(urlPrefix, request, body, post)) return false;
  const teJSONRead read = tReadJSONTree(body, reply, m_ReplyLimits);
  // This counts as success here. Exchange then finds no result member in the empty tree and fails
  // the call there.
  if (read == teJSONRead::Malformed) return true;  // not JSON: an empty tree
  if (read != teJSONRead::Ok) {
    kwLog(L"Client: the reply is not one a document server sends (%ls)", tJSONReadProblem(read));
    return false;
  }
  return true;
}

bool tcClientInterface::DoGetText(const std::wstring& urlPrefix, const tcPTree& request, std::string& body,
                                  bool post) {
  body.clear();
  m_sBusy.clear();
  m_nRefusalStatus = 0;
  std::wstring json;
  if (!tWriteReplyJSON(request, json)) return false;
  tStrTrimCharsR(json, L"\r\n");
  // The server decodes "%XX" in a body as in a path, so the body is escaped
  // too: a "%" typed in a password then arrives as it was typed.
  std::string escaped = tURLEscape(tToUTF8(json));
  Wipe(json);
  // A load that waits here holding the background-processing lock lends it
  // to the server's request of this call (the server may be this
  // process's); declared first, it is given back last.
  std::unique_ptr<tcBackgroundProcessingLocker::tcPeerWait> waiting;
  // The window's thread of a program that serves its document waits here
  // for an answer: the requests of its server's clients are answered busy
  // after a while rather than kept waiting for as long as this call may
  // take. Calling its own server (the document opened again from one of
  // its addresses), it would keep the call's request out: that one request
  // goes past the gate, and no other, and what it needs of the window's
  // thread (a save) runs here meanwhile.
  std::optional<tcServedGateOwnCall> call;
  if (tServedGateHeldByThisThread()) call.emplace(tIsThisProcesssDocServer(urlPrefix));
  m_sGateCall = call ? call->Key() : std::string();
  // Without the window thread's gate here (a process without a window, a
  // server a test runs in the same process) no call carries a key: the
  // lock is lent to any request that loads, as that server may be what
  // this thread waits for.
  waiting = std::make_unique<tcBackgroundProcessingLocker::tcPeerWait>(m_sGateCall, !call);
  auto send = [&] {
    if (!post && urlPrefix.size() + escaped.size() <= kMaxGetURL)
      return SendRequestToServer(urlPrefix + tFromUTF8(escaped), body);
    return PostRequestToServer(urlPrefix, escaped, body);
  };
  const bool sent = call ? call->Send(send) : send();
  Wipe(escaped);
  m_sGateCall.clear();
  return sent && !body.empty();
}

tsJSONLimits tClientReplyLimits(const std::wstring& method) {
  tsJSONLimits l;
  l.maxDepth = 8;  // the envelope, a result, its lists and their items
  if (method == L"io.EntryLists" || method == L"EntryLists") {
    // One value per entry, its headword in a few term fields; a termbase's
    // entries' headwords besides.
    l.maxBytes = size_t(1) << 30;
    l.maxValues = 2 * kMaxServedEntries + 1000;
    l.maxStringBytes = 1u << 20;
  } else if (method == L"io.PollForUpdates") {
    // One update per entry changed, each a whole entry.
    l.maxBytes = size_t(1) << 30;
    l.maxValues = kMaxServedEntries + 1000;
    l.maxStringBytes = 2 * kMaxEntryHex;
  } else if (method == L"io.LoadEntry") {
    l.maxBytes = kMaxEntryHex + (64u << 10);
    l.maxValues = 64;
    l.maxStringBytes = kMaxEntryHex;
  } else if (method == L"io.LoadEntries") {
    // The entries asked for, at most kLoadBatch.
    l.maxBytes = 256u << 20;
    l.maxValues = 2 * tcClientIO::kLoadBatch + 64;
    l.maxStringBytes = kMaxEntryHex;
  } else if (method == L"io.FindEntriesHoldingElementType") {
    // The IDs of the entries holding the type in one value, at most one
    // per entry.
    l.maxBytes = 11 * kMaxServedEntries + (64u << 10);
    l.maxValues = 64;
    l.maxStringBytes = 11 * kMaxServedEntries;
  } else if (method == L"io.GetDocumentConstructionData") {
    // Structure, sort orders, root, users and masks, and a few values for
    // each section.
    l.maxBytes = 256u << 20;
    l.maxValues = 100000;
    l.maxStringBytes = kMaxEntryHex;
  } else {
    // Statuses, a logon, check-outs, new IDs (100 at a time), the items a
    // save did not store: a few values.
    l.maxBytes = 1u << 20;
    l.maxValues = 10000;
    l.maxStringBytes = 64u << 10;
  }
  return l;
}

// An update as the server queues it: one entry, or a deletion.
static tsJSONLimits UpdateLimits() {
  // An update comes as JSON text inside the reply to a poll and is parsed a second time by
  // ApplyPendingUpdates, hence limits of its own: the hex of one entry plus 65536 bytes for the
  // rest.
  tsJSONLimits l;
  l.maxBytes = kMaxEntryHex + (64u << 10);
  l.maxDepth = 8;
  l.maxValues = 64;
  l.maxStringBytes = kMaxEntryHex;
  return l;
}

tcClientInterfaceHTTPClientCURL::tcClientInterfaceHTTPClientCURL(const std::wstring& baseURL)
    : m_sBaseURL(baseURL), m_nMaxReply(tReplyJSONLimits().maxBytes) {
  tcLog::Log(L"tcClientInterfaceHTTPClientCURL::tcClientInterfaceHTTPClientCURL");
}

tcClientInterfaceHTTPClientCURL::~tcClientInterfaceHTTPClientCURL() {
  tcLog::Log(L"tcClientInterfaceHTTPClientCURL::~tcClientInterfaceHTTPClientCURL");
}

bool tcClientInterfaceHTTPClientCURL::SendRequestToServer(const std::wstring& url, std::string& reply) {
  // The plain fetch: a reply is data, never a page whose refresh tag is
  // followed elsewhere.
  // Within the size the JSON reader takes; a redirect elsewhere is no
  // answer of this server.
  tsHttpGetLimits limits;
  limits.maxAnswerBytes = std::min(m_nMaxReply, m_ReplyLimits.maxBytes);
  limits.followRedirects = false;
  std::string refusal;
  limits.errorAnswer = &refusal;
  limits.errorStatus = &m_nRefusalStatus;
  // The session goes in a header, never in the address (which proxies and
  // servers log).
  if (!m_sSession.empty()) limits.sendHeaders.push_back(SessionHeaderLine(m_sSession));
  if (!m_sGateCall.empty()) limits.sendHeaders.push_back(GateCallHeaderLine(m_sGateCall));
  // One work item per request, its work done here on the caller's thread.
  tcWorkGetURL get(url, std::wstring(), 0, false, (int)m_nConnectTimeout);
  get.TakeAnswerAsData(limits, m_nTotalTimeout);
  Wipe(limits.sendHeaders);
  get.DoWork();
  Wipe(get.m_Limits.sendHeaders);
  reply.swap(get.m_sBody);
  m_sBusy = RefusalReason(refusal);
  return !reply.empty();
}

bool tcClientInterfaceHTTPClientCURL::PostRequestToServer(const std::wstring& url, const std::string& body,
                                                          std::string& reply) {
  tsHttpPost post;
  post.url = url;
  post.headers.push_back("Content-Type: application/x-www-form-urlencoded");
  if (!m_sSession.empty()) post.headers.push_back(SessionHeaderLine(m_sSession));
  if (!m_sGateCall.empty()) post.headers.push_back(GateCallHeaderLine(m_sGateCall));
  post.body = body;
  post.connectTimeout = m_nConnectTimeout;
  post.totalTimeout = m_nTotalTimeout;
  post.maxAnswerBytes = std::min(m_nMaxReply, m_ReplyLimits.maxBytes);
  long status = 0;
  post.status = &status;
  std::wstring error;
  const bool ok = tPostURL(post, reply, error);
  Wipe(post.body);
  Wipe(post.headers);
  if (!ok) {
    kwLog(L"Client: request failed: %ls", error.c_str());
    m_sBusy = RefusalReason(reply);
    m_nRefusalStatus = status;
    reply.clear();
  }
  return ok;
}

void tcClientInterfaceHTTPClientCURL::Hurry(bool soon) {
  // Without this test a second Hurry(true) would save the shortened timeouts as the normal ones,
  // and Hurry(false) could not bring the real ones back.
  if (soon == m_bHurried) return;
  m_bHurried = soon;
  if (soon) {
    m_nSavedConnectTimeout = m_nConnectTimeout;
    m_nSavedTotalTimeout = m_nTotalTimeout;
    // The minimum keeps a timeout that is already shorter than the hurried one.
    m_nConnectTimeout = std::min(m_nConnectTimeout, kHurriedConnectTimeout);
    m_nTotalTimeout = std::min(m_nTotalTimeout, kHurriedTotalTimeout);
  } else {
    m_nConnectTimeout = m_nSavedConnectTimeout;
    m_nTotalTimeout = m_nSavedTotalTimeout;
  }
}

// ---------------------------------------------------------------- IDs

uint32_t tcClientIOIDAssigner::BlockSize() { return tIsStressTestRunning() ? 20 : 100; }

uint32_t tcClientIOIDAssigner::AssignID() {
  // The text nodes of entries the server sent, and every node of a user who
  // may neither add nor edit entries (a preview's, a filter's, a script's),
  // are never sent with an ID: they take local IDs, one range for both.
  // Which the user may is what the server says of him now, not the copy of
  // the users this session read (an administrator may have changed them
  // since): the server is asked for each block, and a refusal for want of
  // both rights gives a run of local IDs as long before it is asked again.
  const tcDocument* doc = m_pIO ? m_pIO->GetDoc() : nullptr;
  if (m_nLocalDepth > 0) return LocalID(doc);
  if (m_dequeIDs.empty() && m_nLocalRun > 0) {
    --m_nLocalRun;
    return LocalID(doc);
  }
  bool noRight = false;
  const uint32_t id = FromServer(false, noRight);
  if (!noRight) return id;
  m_nLocalRun = BlockSize() - 1;
  return LocalID(doc);
}

void tcClientIOIDAssigner::TellLocalIDsUsedUp() {
  if (m_pIO)
    m_pIO->WarnLostWork(LocalIDsUsedUpText());
  else
    tcIDAssigner::TellLocalIDsUsedUp();
}

uint32_t tcClientIOIDAssigner::AssignIDToStore() {
  bool noRight = false;
  return FromServer(true, noRight);
}

uint32_t tcClientIOIDAssigner::FromServer(bool forStore, bool& noRight) {
  noRight = false;
  if (!m_pIO) {
    tAssert(__FILE__, __LINE__, "m_pIO!=NULL");
    return 0;
  }
  if (m_dequeIDs.empty()) {
    tcPTree params, result;
    params.put(L"Num", std::to_wstring(BlockSize()));
    bool answered = false;
    for (int asked = 0; asked < 2; ++asked) {
      result.clear();
      answered = m_pIO->DoGetHelper(L"io.AssignIDs", params, result);
      // Refused for want of a session (the server started again, or the
      // session sat idle past its time): asked once more once logged on
      // again, as a read is. A refusal for want of the rights is not, nor
      // one told already (a logon declined is not asked again at every
      // node made, only once a block has come since).
      if (!answered || asked > 0 || m_bToldRefusal || tPTreeGetString(result, L"noright", L"") == L"1" ||
          !m_pIO->LoggedOnAgainAfterRefusal(result))
        break;
    }
    if (!answered) {
      // Told once as the refusal is: the node is made without an ID, and
      // the save asks for one again before it sends the entry.
      if (!m_bToldRefusal) m_pIO->WarnLostWork(NoIDFromServer() + L". " + NodesWithoutID());
      m_bToldRefusal = true;
      return 0;
    }
    const tcDocument* doc = m_pIO->GetDoc();
    // A TMX, XLIFF or generic XML document is read only whoever the user
    // is: nobody stores his nodes, and he is not told so at each one.
    const bool copyMayStore = doc && (tCanAddEntries(doc) || tCanEditEntries(doc));
    const bool refused = !tPTreeGetString(result, L"refused", L"").empty();
    // A server of before "noright" refuses such a user the same way: his
    // session's copy of the rights tells it then.
    const bool serverSaysNoRight =
        refused && (tPTreeGetString(result, L"noright", L"") == L"1" || !copyMayStore);
    if (serverSaysNoRight && !forStore) {
      // His nodes are never stored as they are: they take local IDs (a save
      // numbers its element nodes anew, should he be given the rights). He is
      // told once only where his session still held that he may store them.
      noRight = true;
      if (copyMayStore && !m_bToldRefusal)
        m_bToldRefusal = m_pIO->TellRefusal(L"io.AssignIDs", result, NodesWithoutID().c_str());
      return 0;
    }
    // Told once: the next node made asks again, and would tell it again.
    if (!m_bToldRefusal) m_bToldRefusal = m_pIO->TellRefusal(L"io.AssignIDs", result, NodesWithoutID().c_str());
    auto ids = result.find(L"IDs");
    if (ids != result.not_found())
      for (const auto& kv : ids->second) {
        const uint32_t id = (uint32_t)tStringToID(kv.second.data());
        if (id) m_dequeIDs.push_back(id);
      }
    // An older server refuses without saying why: what it means is told.
    if (m_dequeIDs.empty() && !m_bToldRefusal) {
      m_pIO->WarnLostWork(NodesWithoutID());
      m_bToldRefusal = true;
    }
    if (!m_dequeIDs.empty()) {
      m_bToldRefusal = false;
      m_nLocalRun = 0;
    }
    kwLog(L"Client: %d new IDs", (int)m_dequeIDs.size());
  }
  if (m_dequeIDs.empty()) return 0;
  const uint32_t id = m_dequeIDs.front();
  m_dequeIDs.pop_front();
  return id;
}

// An ID given back is dropped: it does not return to the queue and the server is not told.
void tcClientIOIDAssigner::UnassignID(uint32_t) {}

uint32_t tcClientIOIDAssigner::RetrieveNextIDFromServer() {
  if (!m_pIO) {
    tAssert(__FILE__, __LINE__, "m_pIO!=NULL");
    return 0;
  }
  // A server that did not answer is only logged: the caller shows the
  // next ID as unknown.
  tcPTree params, result;
  if (!m_pIO->ReadCall(L"io.RetrieveNextID", params, result, std::wstring())) return 0;
  const uint32_t next = tPTreeGetID(result, L"NextID", 0);
  // No ID a server hands out: no answer.
  return next <= kLastOutsideID ? next : 0;
}

std::wstring tcClientIOIDAssigner::NoIDFromServer() { return ServerDown(); }
std::wstring tcClientIOIDAssigner::NodesWithoutID() { return loc::Tr("SERVER_NODES_WITHOUT_ID"); }

// ---------------------------------------------------------------- IO

tcClientIO::tcLocalIDs::tcLocalIDs(tcDocument* doc)
    : m_pAssigner(doc ? dynamic_cast<tcClientIOIDAssigner*>(doc->GetIDAssigner()) : nullptr) {
  // A counter instead of a flag lets scopes nest: server IDs are used again when the outermost
  // scope ends. If the document has no assigner of this client, the scope does nothing.
  if (m_pAssigner) ++m_pAssigner->m_nLocalDepth;
}
// Works on the assigner found at construction, so the document has to keep that assigner until the
// scope ends.
tcClientIO::tcLocalIDs::~tcLocalIDs() {
  if (m_pAssigner) --m_pAssigner->m_nLocalDepth;
}

tcClientIO::tcClientIO() = default;
tcClientIO::~tcClientIO() {
  // LogOff returns early when there is no transport, so the session ID is wiped here as well.
  LogOff();
  Wipe(m_sAuthSessionID);
}

void tcClientIO::LogOff() {
  if (!m_pInterface || m_sAuthSessionID.empty()) return;
  // A server that is gone ended the session anyway: the document closes
  // without a word, and soon. Older servers answer an unknown method.
  tcPTree params, result;
  if (QuietCall(L"LogOff", params, result))
    kwLog(L"Client: logged off (%ls)", tPTreeGetString(result, L"Succeeded", L"").c_str());
  // Wiped whether or not the server answered. The empty ID also makes a second LogOff, such as the
  // destructor's after an explicit one, return at once.
  Wipe(m_sAuthSessionID);
  Wipe(m_pInterface->m_sSession);
}

tcClientInterface* tcClientIO::MakeInterface(const std::wstring& datasource) {
  return new tcClientInterfaceHTTPClientCURL(datasource);
}

bool tcClientIO::DoGetHelper(const std::wstring& method, tcPTree& result) {
  tcPTree params;
  return DoGetHelper(method, params, result);
}

bool tcClientIO::DoGetHelper(const std::wstring& method, tcPTree& params, tcPTree& result) {
  if (!m_pInterface) return false;
  if (Exchange(method, params, result)) return true;
  kwLogWarning(L"%ls (%ls)", FailedCall(ServerDown()).c_str(), method.c_str());
  return false;
}

bool tcClientIO::ReportedCall(const std::wstring& method, tcPTree& params, tcPTree& result) {
  if (!m_pInterface) return false;
  if (Exchange(method, params, result, teNoResult::Report)) return true;
  kwLogWarning(L"%ls (%ls)", FailedCall(ServerDown()).c_str(), method.c_str());
  return false;
}

std::wstring tcClientIO::FailedCall(const std::wstring& away) const {
  return m_sAnsweredWithout.empty() ? away : m_sAnsweredWithout;
}

bool tcClientIO::TellRefusal(const std::wstring& method, const tcPTree& result, const wchar_t* more) {
  const std::wstring why = ServerWords(result);
  if (why.empty()) return false;
  kwLog(L"Client: %ls refused", method.c_str());
  m_LostWork.Warn(more ? why + L" " + more : why);
  return true;
}

bool tcClientIO::OpeningCall(const std::wstring& method, tcPTree& result) {
  tcPTree params;
  m_sAnsweredWithout.clear();
  if (m_pInterface && Exchange(method, params, result, teNoResult::Report)) return true;
  kwLogWarning(L"%ls (%ls)", FailedCall(ServerDown()).c_str(), method.c_str());
  return false;
}

void tcClientIO::ServerUnreachable(const std::wstring& text) {
  kwLogWarning(L"%ls", text.c_str());
  // A server that said why it did not answer (busy) is not gone: the user
  // was told what it said instead (Exchange).
  if (m_pInterface && !m_pInterface->m_sBusy.empty()) return;
  if (m_bToldUnreachable) return;
  m_bToldUnreachable = true;
  m_LostWork.Warn(text);
}

bool tcClientIO::TellBusy(const std::wstring& method) {
  if (!m_pInterface || m_pInterface->m_sBusy.empty()) return false;
  const std::wstring& why = m_pInterface->m_sBusy;
  kwLogWarning(L"Client: %ls: the server did not answer: %ls", method.c_str(), why.c_str());
  // Marked told first: the message box's event loop runs the window's
  // idle work, whose calls (the preview's check-out status) fail the same
  // way and would open a box inside the box.
  if (m_bToldRefusal) return true;
  m_bToldRefusal = true;
  m_LostWork.Warn(loc::TrFill("CLIENT_SERVER_DID_NOT_ANSWER", {why}));
  return true;
}

bool tcClientIO::QuietCall(const std::wstring& method, tcPTree& params, tcPTree& result) {
  if (!m_pInterface) return false;
  m_pInterface->Hurry(true);
  const bool ok = Exchange(method, params, result, teNoResult::Quiet);
  m_pInterface->Hurry(false);
  return ok;
}

bool tcClientIO::FetchEntryLists(tEntryLists& lists, tEntryHeadwords& headwords) {
  lists.clear();
  headwords.clear();
  if (!m_pInterface) return false;
  const std::wstring method = L"io.EntryLists";
  m_pInterface->m_sSession = m_sAuthSessionID;
  m_pInterface->m_ReplyLimits = tClientReplyLimits(method);
  tcPTree params;
  params.put(L"Headwords", L"true");
  std::string body;
  if (!m_pInterface->DoGetText(m_sURL + method + L"/", params, body)) {
    if (m_pInterface->Refused()) {
      // Refused with the server's reason: that is what the load says.
      kwLogWarning(L"Client: %ls refused: %ls", method.c_str(), m_pInterface->m_sBusy.c_str());
      AddLoadProblem(teReportSeverity::Warning, loc::TrFill("CLIENT_REPLY_WITH_ERROR", {CallAction(method), m_pInterface->m_sBusy}));
    } else if (!TellBusy(method)) {
      kwLogWarning(L"%ls (%ls)", ServerDown().c_str(), method.c_str());
      AddLoadProblem(teReportSeverity::Warning, NoEntryLists());
    }
    return false;
  }
  // {"result":{"entries":{"<id>":"<label>",...},"entries1":...,
  // "headwords":{"entries":{"<id>":"<headword>",...},...},"notloaded":"<n>"},...};
  // a list without entries comes as "".
  bool result = false;
  size_t notLoaded = 0;
  std::wstring refused;  // the server's words, where it did not list
  const teJSONRead read = tReadJSONScalars(
      body, m_pInterface->m_ReplyLimits,
      [&](const std::vector<std::string>& path, const std::string& key, std::string&& value) {
        if (path.empty()) {
          result = result || key == "result";
        } else if (path[0] == "result") {
          result = true;
          if (path.size() >= 2 && path[1] == "headwords") {
            const uint32_t id = path.size() == 3 ? (uint32_t)tStringToID(tFromUTF8(key)) : 0;
            if (id) headwords[id] = tFromUTF8(value);
          } else if (path.size() == 1) {
            if (key == "notloaded")
              notLoaded = static_cast<size_t>(tStringToID(tFromUTF8(value)));
            else if (key == "refused")
              refused = tFromUTF8(value).substr(0, 400);
            else if (key != "headwords")
              lists[tFromUTF8(key)];
          } else if (path.size() == 2) {
            auto& list = lists[tFromUTF8(path[1])];
            const uint32_t id = (uint32_t)tStringToID(tFromUTF8(key));
            if (id)
              list.emplace_back(id, tFromUTF8(value));
            else
              kwLog(L"Client: the entry list names no entry ID (\"%ls\")", tStrLeft(tFromUTF8(key), 32).c_str());
          }
        }
        return true;
      });
  std::string().swap(body);
  if (read != teJSONRead::Ok || !result) {
    kwLog(L"Client: io.EntryLists: %ls", read != teJSONRead::Ok ? tJSONReadProblem(read) : L"the reply has no result");
    lists.clear();
    headwords.clear();
    kwLogWarning(L"%ls (%ls)", ServerDown().c_str(), method.c_str());
    AddLoadProblem(teReportSeverity::Warning, NoEntryLists());
    return false;
  }
  if (!refused.empty()) {
    // Not listed (the session ended meanwhile): no entry is shown, which
    // the window would take for a document without any.
    kwLog(L"Client: io.EntryLists refused");
    lists.clear();
    headwords.clear();
    AddLoadProblem(teReportSeverity::Warning, refused);
    return false;
  }
  m_bToldUnreachable = m_bToldRefusal = false;
  // Entries the server could not read from its store are left out of its
  // lists: the window shows fewer than the document holds.
  if (notLoaded)
    AddLoadProblem(teReportSeverity::Warning, loc::TrFill("SERVER_ENTRIES_NOT_READ", {std::to_wstring(notLoaded)}));
  return true;
}

bool tcClientIO::Exchange(const std::wstring& method, tcPTree& params, tcPTree& result, teNoResult told) {
  // The session travels in a header of every call (tcClientInterface).
  m_sAnsweredWithout.clear();
  tcPTree reply;
  const bool post = method == L"Auth";
  m_pInterface->m_sSession = m_sAuthSessionID;
  m_pInterface->m_ReplyLimits = tClientReplyLimits(method);
  std::wstring why;  // what the server said, where it would not run the request
  if (!m_pInterface->DoGet(m_sURL + method + L"/", params, reply, post)) {
    // Answered with an HTTP error status and a reason (a parameter
    // missing, a body too large): refused, not unanswered, and told as a
    // reply with the server's error is. A busy server's 503 is waiting.
    if (!m_pInterface->Refused()) {
      TellBusy(method);
      return false;
    }
    why = m_pInterface->m_sBusy;
    kwLog(L"Client: %ls refused (HTTP %ld)", method.c_str(), m_pInterface->m_nRefusalStatus);
  }
  auto it = why.empty() ? reply.find(L"result") : reply.not_found();
  if (it == reply.not_found()) {
    if (why.empty()) kwLog(L"Client: %ls: the reply has no result", method.c_str());
    // The request failed here, whatever the server did: the user hears
    // which, and what the server said, where it said something. The
    // caller's own warning that the server is away would be wrong.
    if (const auto error = reply.find(L"error"); why.empty() && error != reply.not_found())
      why = tStrLeft(tPTreeGetString(error->second, L"ErrorInfo", L""), 400);
    m_sAnsweredWithout = why.empty() ? loc::TrFill("CLIENT_REPLY_WITHOUT_RESULT", {CallAction(method)})
                                     : loc::TrFill("CLIENT_REPLY_WITH_ERROR", {CallAction(method), why});
    if (told == teNoResult::Quiet) return false;
    // Told in the caller's report: the calls failing so after it (the
    // preview's status) add no box of their own.
    const bool warn = told == teNoResult::Warn && !m_bToldNoResult && !m_ToldNoResultOf.count(method);
    m_bToldNoResult = m_bToldUnreachable = true;
    if (told == teNoResult::Warn) m_ToldNoResultOf.insert(method);
    if (warn) m_LostWork.Warn(m_sAnsweredWithout);
    return false;
  }
  result.swap(it->second);  // the reply goes: moved, not copied
  m_bToldUnreachable = m_bToldRefusal = m_bToldNoResult = false;  // the server answers again
  m_ToldNoResultOf.erase(method);
  return true;
}

int tcClientIO::OpenDatasource(const std::wstring& datasource) {
  tcLog::Log(L"tcClientIO::OpenDatasource");
  Wipe(m_sAuthSessionID);
  m_nAuthUserID = 0;
  m_sAuthUserName.clear();
  m_bGuest = m_bNoLogon = false;
  // A user and password in the address are no logon (the server asks for
  // one itself); without them the address is what the recent list, the
  // title and the settings keep.
  m_sURL = tDropCredentials(datasource);
  m_sDatasource = m_sURL;
  m_pInterface.reset();
  std::unique_ptr<tcClientInterface> transport(MakeInterface(m_sURL));
  if (!CURLInit()) tcLog::LogStr(">>> tCURLInit failed");
  m_pInterface = std::move(transport);
  tcLog::LogStr("Call remote ServerStatus");
  tcPTree status;
  if (!OpeningCall(L"ServerStatus", status)) {
    AddLoadProblem(teReportSeverity::Error, FailedCall(ServerDown()));
    return -1;
  }
  if (tStringToInt(tPTreeGetString(status, L"databases", L"")) == 0) {
    AddLoadProblem(teReportSeverity::Error,
                   loc::Tr("SERVER_SERVER_RETURNED_NO_DOCUMENTS_OPEN_BEING_SERVED_P"));
    return -1;
  }
  // What kind of document is served (a termbase, a dictionary, a TMX...):
  // the copy here is shown and edited as that kind (LoadDictionary).
  m_bStatusNamesType = status.find(L"doctype") != status.not_found();
  m_sServedType = tStrLeft(tPTreeGetString(status, L"doctype", L""), 64);
  tStrTrim(m_sServedType);
  m_bServedTypeUnknown = false;
  const std::wstring mode = tPTreeGetString(status, L"authrequired", L"");
  if (mode != L"required" && mode != L"optional") {
    m_bNoLogon = true;
    return 1;
  }
  const int logon = Logon(mode);
  m_bGuest = logon == 1 && m_sAuthSessionID.empty();
  if (logon == 0) AddLoadProblem(teReportSeverity::Error, loc::Tr("SERVER_LOGGING_ON_TO_THE_SERVER_WAS_CANCELLED"));
  if (logon < 0) {
    // The server's own words when it took no further session.
    AddLoadProblem(teReportSeverity::Error, m_sLogonRefusal.empty() ? FailedCall(ServerDown()) : m_sLogonRefusal);
    m_pInterface.reset();
  }
  return logon;
}

int tcClientIO::Logon(const std::wstring& mode) {
  const std::wstring title = g_LocEngine.FindTranslation("LOGON_TITLE");
  // Credentials handed in with the data source are tried once first.
  bool given = !GetAuthUser().empty();
  m_sLogonRefusal.clear();
  for (;;) {
    std::wstring user, password;
    bool ok;
    if (given && GetAuthPassword().empty()) {
      // A user name alone (the password is never taken from a command
      // line): the prompt asks for the password, the name filled in.
      user = GetAuthUser();
      given = false;
      ok = !tApp()->GetNoUserInteraction() && tReporterOf(this).AskLogon(title, user, password);
    } else if (given) {
      user = GetAuthUser();
      password = GetAuthPassword();
      given = false;
      ok = true;
    } else {
      ok = !tApp()->GetNoUserInteraction() && tReporterOf(this).AskLogon(title, user, password);
    }
    if (!ok) {
      Wipe(password);
      return mode == L"optional" ? 1 : 0;
    }
    tcPTree params, result;
    params.put(L"username", user);
    params.put(L"password", password);
    params.put(L"ErrorTexts", L"true");
    Wipe(password);
    // The opening reports a failed logon in its problems; logging on
    // again, as a warning.
    const bool called =
        m_bLoggingOnAgain ? DoGetHelper(L"Auth", params, result) : ReportedCall(L"Auth", params, result);
    Wipe(params.get_child(L"password").data());
    if (!called) {
      tcLog::LogStr("Error attempting Auth() to valid-server");
      // Logging on again (a poll's, whose failure no other call tells),
      // the user hears that the server did not take the logon; the
      // opening says it in its problems, and an answer without a result
      // has been told.
      if (m_bLoggingOnAgain && m_sAnsweredWithout.empty()) ServerUnreachable(ServerDown());
      return -1;
    }
    if (tPTreeGetString(result, L"authresult", L"") == L"success") {
      m_sAuthSessionID = tPTreeGetString(result, L"authsessionid", L"");
      m_bHearsHolds = false;  // a new session: the server tells its holds from its first poll on
      m_bErrorTexts = tPTreeGetBool(result, L"ErrorTexts", false);
      m_nAuthUserID = tPTreeGetID(result, L"AuthUserID", 0);
      m_sAuthUserName = tPTreeGetString(result, L"username", L"").substr(0, 200);
      m_bSessionGone = m_bPollLogonDeclined = false;
      return 1;
    }
    const std::wstring refused = ServerWords(result);
    if (!refused.empty()) {
      // Not the password: the server takes no further session now, and
      // asking again would not change that. The opening reports it with
      // its problems; logging on again, as a warning.
      kwLogWarning(L"%ls", refused.c_str());
      if (m_bLoggingOnAgain) m_LostWork.Warn(refused);
      m_sLogonRefusal = refused;
      return mode == L"optional" ? 1 : -1;
    }
    kwLog(L"Client: logon refused");
  }
}

bool tcClientIO::LoggedOnAgainAfterRefusal(const tcPTree& result) {
  if (tPTreeGetString(result, L"refused", L"").empty() || m_bLoggingOnAgain) return false;
  return SessionEnded() && LogOnAgain();
}

// Only the server's explicit "false" counts as an end. A failed call or a reply without the member
// gives false here, so an unreachable server does not bring up a logon prompt.
bool tcClientIO::SessionEnded() {
  if (m_sAuthSessionID.empty()) return false;
  tcPTree result;
  if (!DoGetHelper(L"CheckAuthSessionID", result)) return false;
  return tPTreeGetString(result, L"SessionIDValid", L"") == L"false";
}

bool tcClientIO::LogOnAgain() {
  if (m_bLoggingOnAgain) return false;
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  kwLog(L"Client: the server no longer knows the session; logging on again");
  struct tsAgain {
    bool& flag;
    explicit tsAgain(bool& f) : flag(f) { flag = true; }
    ~tsAgain() { flag = false; }
  } again(m_bLoggingOnAgain);
  const uint32_t user = m_nAuthUserID;
  const std::wstring userName = m_sAuthUserName;
  // The ended session stays until a new one is had, so that the next save
  // or check-out finds it ended and asks again.
  std::wstring ended;
  ended.swap(m_sAuthSessionID);
  const bool loggedOn = Logon(L"required") == 1 && !m_sAuthSessionID.empty();
  if (loggedOn && m_nAuthUserID != user) {
    // The document here is this user's: its check-outs and rights.
    m_LostWork.Warn(loc::TrFill("SERVER_LOGGED_ON_AS_ANOTHER_USER", {UserName(m_pDoc, user, userName)}));
  }
  if (!loggedOn || m_nAuthUserID != user) {
    Wipe(m_sAuthSessionID);
    m_sAuthSessionID.swap(ended);
    m_nAuthUserID = user;
    m_sAuthUserName = userName;
    return false;
  }
  Wipe(ended);
  // The check-outs ended with the old session: taken again where nobody
  // else took them meanwhile (a save then warns of the others).
  std::vector<uint32_t> held;
  for (const auto& c : m_mapCheckouts) held.push_back(c.first);
  m_mapCheckouts.clear();
  m_HeardCheckouts.Forget();
  // Changed entries whose check-out someone else took while the session
  // was gone.
  std::wstring lostCheckouts;
  std::map<uint32_t, std::wstring> bases;
  bases.swap(m_mapCheckoutBase);
  for (uint32_t id : held) {
    tcEntry* entry = m_pDoc ? tNodeCast<tcEntry>(m_pDoc->FindNodeInTree(id)) : nullptr;
    if (!entry) continue;  // deleted here
    tcCheckout status;
    teChangedStatus changed;
    if (!RequestCheckout(entry, status, changed) && status.nStatus != CHECKOUT_MINE) {
      kwLog(L"Client: the check-out of entry %u could not be taken again", id);
      if (entry->HasChanged())
        lostCheckouts += (lostCheckouts.empty() ? L"" : L", ") + entry->GetLemmaSignL() +
                         (status.sUser.empty() ? std::wstring() : L" (" + status.sUser + L")");
      continue;
    }
    // The new session was told of no save made while the old one was gone:
    // the stored form now against the one the check-out started from.
    auto base = bases.find(id);
    std::wstring stored;
    if (base == bases.end() || !FetchStoredForm(id, stored) || stored == base->second) continue;
    if (!entry->HasChanged()) {
      ReadEntryInto(entry, stored);
      Evt_EntryChanged.Trigger(nullptr, entry);
      std::wstring fresh;
      if (tWriteNodeToHex(entry, true, fresh, nullptr, m_bErrorTexts)) m_mapCheckoutBase[id].swap(fresh);
      continue;
    }
    WarnBothChanged(entry);
  }
  if (!lostCheckouts.empty())
    m_LostWork.Warn(loc::TrFill("SERVER_CHECKOUTS_LOST", {lostCheckouts}));
  // What else was stored meanwhile is found at each entry's next check-out.
  m_bMissedUpdates = true;
  m_setReadSinceLogon.clear();
  m_setReadSinceLogon.insert(held.begin(), held.end());
  return true;
}

void tcClientIO::AttachDoc(tcDocument* doc) {
  tcLog::Log(L"tcClientIO::AttachDoc");
  tcIO::AttachDoc(doc);
  // The assigner points back to this IO to fetch IDs, which is why DetachDoc has to clear that
  // pointer.
  if (doc) doc->ReassignIDAssigner(new tcClientIOIDAssigner(this));
}

void tcClientIO::DetachDoc() {
  tcLog::Log(L"tcClientIO::DetachDoc");
  // The server hands this document no more IDs (it is now another IO's,
  // after a Save As, or closing): an assigner of its own goes on past
  // every ID it holds.
  if (m_pDoc)
    if (auto* a = dynamic_cast<tcClientIOIDAssigner*>(m_pDoc->GetIDAssigner())) {
      a->m_pIO = nullptr;
      m_pDoc->ReassignIDAssigner(new tcIDAssigner);
    }
  m_HeardCheckouts.Forget();
  tcIO::DetachDoc();
}

bool tcClientIO::IsNodeLoaded(const tcNode* node) { return !node || !IsStub(node->GetID()); }

// This method and MarkAsStubOnly keep the two sets disjoint: an ID added to one leaves the other.
// An ID may be in neither, as for an entry made here and not yet saved.
void tcClientIO::MarkAsFullyLoadedIntoMemory(const tcNode* node) {
  if (!node) return;
  m_setFullyLoaded.insert(node->GetID());
  m_setStubOnly.erase(node->GetID());
}

void tcClientIO::MarkAsStubOnly(const tcNode* node) {
  if (!node) return;
  m_setStubOnly.insert(node->GetID());
  m_setFullyLoaded.erase(node->GetID());
}

void tcClientIO::GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) {
  info[L"numloaded"] = std::to_wstring(m_setFullyLoaded.size());
  info[L"numcheckouts"] = std::to_wstring(m_mapCheckouts.size());
}

// ---------------------------------------------------------------- loading

bool tcClientIO::ReadStructure(const tcPTree& data) {
  std::vector<uint8_t> bytes;
  if (!HexBytes(data, L"DTD", bytes)) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("SERVER_THE_SERVER_SENT_NO_DOCUMENT_STRUCTURE"));
    return false;
  }
  {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    if (!Load_DTDAndStylesHeader(m_pDoc, in) || !Load_DTDAndStyles(in, m_pDoc)) {
      AddLoadProblem(teReportSeverity::Error, loc::Tr("SERVER_THE_DOCUMENT_STRUCTURE_FROM_THE_SERVER_CANNOT_BE"));
      return false;
    }
  }
  if (HexBytes(data, L"SortMethods", bytes)) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    // The sections would be sorted otherwise here than on the server
    // without a word.
    if (!ReadSortOrdersFromStream(m_pDoc, &in)) {
      kwLogWarning(L"Client: the sort methods cannot be read");
      AddLoadProblem(teReportSeverity::Warning, loc::Tr("CLIENT_SORT_METHODS_NOT_READ"));
    }
    // The server's sort methods as read: no change of the document to save.
    m_pDoc->m_bSortMethodsChanged = false;
  }
  return true;
}

tcDictionary* tcClientIO::MakeRoot(const tcPTree& data) {
  tcDictionary* root =
      m_pDoc->AllocateOfClassWithID<tcDictionary>(m_pDoc->GetDTD()->GetElementByID(1), tPTreeGetID(data, L"RootNodeID", 1));
  if (!root) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("SERVER_THE_DOCUMENT_ROOT_FROM_THE_SERVER_CANNOT_BE_MADE"));
    return nullptr;
  }
  m_pDoc->SetDictionary(root);
  std::vector<uint8_t> bytes;
  if (HexBytes(data, L"RootNodeData", bytes)) {
    wxMemoryInputStream in(bytes.data(), bytes.size());
    // Its values would be missing here without a word.
    if (!tReadNodeWithOrders(in, m_pDoc, root))
      AddLoadProblem(teReportSeverity::Warning, loc::Tr("CLIENT_ROOT_VALUES_NOT_READ"));
    if (tHoldsStructuralNode(root)) {
      // Sections and entries come below, each made once.
      AddLoadProblem(teReportSeverity::Error, loc::Tr("SERVER_THE_DOCUMENT_ROOT_FROM_THE_SERVER_HOLDS_SECTIONS"));
      return nullptr;
    }
  }
  return root;
}

bool tcClientIO::MakeSections(const tcPTree& data, tcDictionary* root) {
  tcDTD* dtd = m_pDoc->GetDTD();
  std::vector<uint8_t> bytes;
  const int numSections = tPTreeGetInt(data, L"NumSections", 0);
  for (int k = 0; k < numSections; ++k) {
    const std::wstring p = L"Section" + std::to_wstring(k);
    // Each section comes with its ID: a count past the sections sent is no
    // count a server gives (one of billions made as many empty sections).
    if (data.find(p + L"ID") == data.not_found()) {
      AddLoadProblem(teReportSeverity::Error,
                     loc::TrFill("SERVER_SECTIONS_MISSING", {std::to_wstring(numSections), std::to_wstring(k)}));
      break;
    }
    kwLog(L"Client:LoadSection:%d/%d", k + 1, numSections);
    // A section is made under the server's ID: one that names none would be
    // made without.
    const uint32_t id = tPTreeGetID(data, p + L"ID", 0);
    if (!id) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("SERVER_SECTION_NO_ID", {std::to_wstring(k)}));
      continue;
    }
    tcLanguage* section = m_pDoc->AllocateOfClassWithID<tcLanguage>(dtd->GetElementByID(2), id);
    if (!section) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("SERVER_SECTION_NOT_MADE", {std::to_wstring(k)}));
      continue;
    }
    root->AddChildLast(section);
    if (HexBytes(data, p + L"Data", bytes)) {
      wxMemoryInputStream in(bytes.data(), bytes.size());
      if (!tReadNodeWithOrders(in, m_pDoc, section))
        AddLoadProblem(teReportSeverity::Warning, loc::TrFill("CLIENT_SECTION_VALUES_NOT_READ", {std::to_wstring(k)}));
      if (tHoldsStructuralNode(section)) {
        AddLoadProblem(teReportSeverity::Error, loc::TrFill("SERVER_SECTION_HOLDS_SECTIONS", {std::to_wstring(k)}));
        return false;
      }
    }
    const int sort = tPTreeGetInt(data, p + L"SortMethodIndex", -1);
    if (sort >= 0 && sort < m_pDoc->GetNumSortMethods()) section->SetSortMethod(m_pDoc->GetSortMethod(sort));
  }
  return true;
}

void tcClientIO::ReadUsersAndLogOn(const tcPTree& data) {
  // A block sent that does not read is told; one not sent (a document
  // without users) leaves the document's as they are.
  auto read = [&](const wchar_t* name, bool (*reader)(tcDocument*, wxInputStream&)) {
    if (tPTreeGetString(data, name, L"").empty()) return true;
    std::vector<uint8_t> bytes;
    if (!HexBytes(data, name, bytes)) return false;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    return reader(m_pDoc, in);
  };
  tcLog::LogStr("LoadDictionary:Users");
  const bool usersRead = read(L"Users", ReadBlock_Users);
  tcLog::LogStr("LoadDictionary:Masks");
  if (!read(L"Masks", ReadBlock_Masks)) {
    kwLogWarning(L"Client: the masks the server sent cannot be read");
    AddLoadProblem(teReportSeverity::Warning, loc::Tr("SERVER_MASKS_NOT_READ"));
  }
  tcUserManager* users = m_pDoc->GetUserManager();
  if (!users) return;
  // With the rights unknown nothing the field rights cover is shown: the
  // user is told so with the opening's problems, once, beside why.
  const auto rightsUnknown = [&](const std::wstring& why) {
    AddLoadProblem(teReportSeverity::Error, why + L" " + loc::Tr("SERVER_RIGHTS_UNKNOWN_HIDE"));
  };
  if (!usersRead) {
    // Without the users nobody's rights are known here: none is taken as
    // granted (a document without users would grant them all, every field
    // shown), and the user logged on is not made the user at work.
    kwLogWarning(L"Client: the users the server sent cannot be read");
    users->HoldManagementOn(true);
    rightsUnknown(loc::Tr("SERVER_USERS_NOT_READ"));
    return;
  }
  if (m_nAuthUserID && users->FindUserByID(m_nAuthUserID)) {
    tcLog::LogStr("ForceLogon");
    tSOFTASSERT(users->GetCurrentUser() == nullptr, L"m_pDoc->GetUserManager()->GetCurrentUser() == NULL");
    users->ForceLogon(m_nAuthUserID);
  } else if (m_nAuthUserID) {
    // Nobody at work: where the users' rights apply, none is his.
    const std::wstring why =
        loc::TrFill("SERVER_LOGGED_ON_UNKNOWN_USER", {UserName(nullptr, m_nAuthUserID, m_sAuthUserName)});
    if (users->ManagementApplies())
      rightsUnknown(why);
    else
      AddLoadProblem(teReportSeverity::Error, why);
  }
}

bool tcClientIO::ReadInterchangeForm(const tcPTree& data) {
  // A server of the version before sends none: the document is then
  // written as one made here.
  std::vector<uint8_t> bytes;
  if (!HexBytes(data, L"InterchangeForm", bytes)) return false;
  wxMemoryInputStream in(bytes.data(), bytes.size());
  if (!tReadInterchangeForm(in, *m_pDoc)) {
    AddLoadProblem(teReportSeverity::Warning,
                   loc::Tr("SERVER_THE_FORM_OF_THE_FILE_THE_SERVER_S_DOCUMENT_WAS_R"));
    return false;
  }
  return true;
}

void tcClientIO::TakeServedType(bool formRead) {
  // The type the document's form carries (a server of the version before
  // sends none), else the one the server's status named.
  m_bServedTypeUnknown = false;
  if (!m_pDoc->GetDocumentType().empty()) return;
  if (!m_sServedType.empty()) {
    m_pDoc->SetDocumentType(m_sServedType);
    return;
  }
  // Told that the type is none: a document of this program's own, which
  // the window takes for the kind its structure makes it (every file of
  // another format is read with its type).
  if (formRead || m_bStatusNamesType) return;
  // Told neither: a TMX, an XLIFF or an XML file would look like a
  // dictionary here, and a server that does not say what it serves may
  // store the changes such a file takes none of. Its entries are kept as
  // they are: shown, never added, edited or deleted.
  m_bServedTypeUnknown = true;
  kwLogWarning(L"Client: the server did not say what kind of document it serves");
  AddLoadProblem(teReportSeverity::Warning, EntryEditsRefusal());
}

std::wstring tcClientIO::EntryEditsRefusal() const {
  if (m_bServedTypeUnknown) return loc::Tr("CLIENT_SERVED_KIND_UNKNOWN");
  if (m_bNoLogon) return loc::Tr("SERVED_NOBODY_LOGS_ON");
  return m_bGuest ? loc::Tr("CLIENT_GUEST_CHANGES_NO_ENTRY") : std::wstring();
}

void tcClientIO::MakeEntryStubs(tEntryLists& lists, const tEntryHeadwords& headwords) {
  tcElement* entryElement = m_pDoc->GetDTD()->GetElementByID(4);
  // A termbase's rows are labelled with the entries' terms, not their
  // headwords: the list, its search and the preview's title would show the
  // other fields' terms behind "|" until the entry is read. The label's
  // first term is the headword, but where the server sends one whole (a
  // first term holding ", " or "|"; a server of the version before sends
  // none).
  const bool terms = tIsTermDocument(m_pDoc);
  size_t unmade = 0;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    auto it = lists.find(i == 0 ? std::wstring(L"entries") : L"entries" + std::to_wstring(i));
    if (it == lists.end()) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("SERVER_NO_ENTRY_LIST_FOR_SECTION", {std::to_wstring(i + 1)}));
      continue;
    }
    tcLanguage* section = m_pDoc->GetSection(i);
    tcSectionBulkInsert bulk(section);
    std::vector<std::pair<uint32_t, std::wstring>> rows;
    rows.swap(it->second);  // given back section by section
    for (const auto& kv : rows) {
      const uint32_t id = kv.first;
      tcEntry* e = m_pDoc->AllocateOfClassWithID<tcEntry>(entryElement, id);
      if (!e) {
        kwLog(L"Client: the entry %u cannot be made", id);
        ++unmade;
        continue;
      }
      const auto exact = terms ? headwords.find(id) : headwords.end();
      e->SetStoredValue(1, exact != headwords.end() ? exact->second
                           : terms                  ? tHeadwordOfTermLabel(kv.second)
                                                    : kv.second);
      section->InsertEntry(e);
      MarkAsStubOnly(e);
    }
  }
  // An ID another node holds, or a structure whose entry type makes no
  // entry: the list shows fewer entries than the server has.
  if (unmade)
    AddLoadProblem(teReportSeverity::Error, loc::TrFill("SERVER_ENTRIES_NOT_MADE", {std::to_wstring(unmade)}));
}

int tcClientIO::LoadDictionary(int&) {
  tcLog::Log(L"tcClientIO::LoadDictionary");
  if (!m_pDoc) return -1;
  tcLocalIDs local(m_pDoc);
  tcPTree data;
  if (!OpeningCall(L"io.GetDocumentConstructionData", data)) {
    AddLoadProblem(teReportSeverity::Error, FailedCall(ServerDown()));
    return -1;
  }
  // Not sent, and the server said why (its document not yet open whole).
  if (const std::wstring why = ServerWords(data); !why.empty()) {
    AddLoadProblem(teReportSeverity::Error, why);
    return -1;
  }
  if (!ReadStructure(data)) return -1;
  tcDictionary* root = MakeRoot(data);
  if (!root || !MakeSections(data, root)) return -1;
  ReadUsersAndLogOn(data);
  TakeServedType(ReadInterchangeForm(data));
  // The structure, the styles, the users and the rest beside the entries
  // as the server sent them are no change of this window's (a save would
  // keep the document marked for them).
  m_pDoc->m_cStructureChanged = m_pDoc->m_cStylesChanged = m_pDoc->m_cUsersChanged = 0;
  m_pDoc->m_cRefTypesChanged = m_pDoc->m_cBlocksChanged = 0;
  m_pDoc->m_bPropertiesChanged = false;
  m_aReadRecord = tDocumentRecordOf(m_pDoc);
  m_aReadSections.clear();
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) m_aReadSections.push_back(m_pDoc->GetSection(s)->GetID());
  m_aReadProperties = StoredPropertyValues(m_pDoc);
  tEntryLists lists;
  tEntryHeadwords headwords;
  if (!FetchEntryLists(lists, headwords)) return 0;  // sections without entries
  MakeEntryStubs(lists, headwords);
  return 0;
}

tcNode* tcClientIO::ReadRecordInto(tcNode* node, const std::vector<uint8_t>& bytes) {
  tcLocalIDs local(m_pDoc);
  node->DeleteAllChildren();
  wxMemoryInputStream in(bytes.data(), bytes.size());
  tcNode* read = tReadNodeWithOrders(in, m_pDoc, node);
  if (read && tHoldsStructuralNode(read)) {
    // Another entry, a section or the root inside an entry: not this
    // document's shape. The entry stays empty, to be asked for again.
    m_LostWork.Warn(loc::TrFill("SERVER_ENTRY_HOLDS_STRUCTURE", {std::to_wstring(node->GetID())}));
    node->DeleteAllChildren();
    read = nullptr;
  }
  return read;
}

bool tcClientIO::ReadEntryInto(tcNode* node, const std::wstring& hex) {
  std::vector<uint8_t> bytes;
  // Text that does not decode leaves the node and its mark as they were. A record that decodes but
  // cannot be read leaves the entry marked as a stub, so a later LoadEntry asks for it again.
  if (hex.empty() || !tHexToBinHelper(hex, bytes) || bytes.empty()) return false;
  tcNode* read = ReadRecordInto(node, bytes);
  if (tcLanguage* s = tGetNodeSection(node)) s->m_bRebuildRefCache = true;
  if (read)
    MarkAsFullyLoadedIntoMemory(read);
  else
    MarkAsStubOnly(node);
  return read != nullptr;
}

bool tcClientIO::LoadEntry(tcNode* node, bool& invalidated, bool) {
  invalidated = false;
  if (!node) return false;
  tcEntry* entry = tNodeCast<tcEntry>(node);
  if ((entry && entry->IsNew()) || IsFullyLoaded(node->GetID())) return true;
  tcPTree params, result;
  params.put(L"entryid", std::to_wstring(node->GetID()));
  params.put(L"AttributeOrders", L"true");
  if (!ReadCall(L"io.LoadEntry", params, result)) return false;
  const std::wstring hex = tPTreeGetString(result, L"entry", L"");
  // Answered without the entry, or with bytes that are none: the window
  // would show it empty without a word.
  if (!HexGivesBytes(hex)) {
    if (const tcEntry* e = tNodeCast<tcEntry>(node)) TellEntriesNotSent({e});
    return false;
  }
  return ReadEntryInto(node, hex);
}

void tcClientIO::TellEntriesNotSent(const std::vector<const tcEntry*>& entries) {
  if (entries.empty()) return;
  std::wstring names;
  for (size_t i = 0; i < entries.size() && i < 10; ++i)
    names += (names.empty() ? L"" : L", ") + entries[i]->GetLemmaSignL();
  if (entries.size() > 10) names += L", ...";
  kwLogWarning(L"Client: the server sent %d of the entries asked for as none", (int)entries.size());
  m_LostWork.Warn(loc::TrFill("SERVER_ENTRIES_NOT_SENT", {std::to_wstring(entries.size()), names}));
}

bool tcClientIO::ReadCall(const std::wstring& method, tcPTree& params, tcPTree& result) {
  return ReadCall(method, params, result, EntryNotLoaded());
}

bool tcClientIO::ReadCall(const std::wstring& method, tcPTree& params, tcPTree& result, const std::wstring& away) {
  // Told once the call is over, as the check-out status is.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  for (int asked = 0; asked < 2; ++asked) {
    result.clear();
    if (!DoGetHelper(method, params, result)) {
      if (!away.empty()) ServerUnreachable(away);
      return false;
    }
    if (tPTreeGetString(result, L"refused", L"").empty()) return true;
    // Refused for want of a session: asked once more once logged on again
    // (once: a server that forgets every session is not asked for ever).
    if (asked == 0 && LoggedOnAgainAfterRefusal(result)) continue;
    break;
  }
  TellRefusal(method, result);
  return false;
}

bool tcClientIO::LoadAll(tcLanguage*, bool, tcNode*, bool&, bool& cancelled) {
  tcLog::Log(L"tcClientIO::LoadAll");
  if (!m_pDoc) return true;
  std::vector<tcEntry*> entries;
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    tcLanguage* section = m_pDoc->GetSection(s);
    for (int i = 0; i < section->GetNumEntries(); ++i)
      if (tcEntry* e = section->GetEntry(i)) entries.push_back(e);
  }
  return LoadBatches(entries, cancelled);
}

bool tcClientIO::LoadEntries(const std::vector<tcNode*>& nodes, bool, tcNode*, bool& invalidated, bool& cancelled,
                             bool) {
  tcLog::Log(L"tcClientIO::LoadEntries");
  invalidated = false;
  cancelled = false;
  std::vector<tcEntry*> entries;
  for (tcNode* n : nodes)
    if (tcEntry* e = tNodeCast<tcEntry>(n)) entries.push_back(e);
  return LoadBatches(entries, cancelled);
}

bool tcClientIO::LoadBatches(const std::vector<tcEntry*>& entries, bool& cancelled) {
  std::vector<std::vector<tcEntry*>> batches(1);
  for (tcEntry* e : entries) {
    if (!e || e->IsNew() || IsFullyLoaded(e->GetID())) continue;
    if (batches.back().size() >= (size_t)kLoadBatch) batches.emplace_back();
    batches.back().push_back(e);
  }
  if (batches.size() == 1 && batches[0].empty()) return true;
  const int n = (int)batches.size();
  kwLog(L"Batches %d", n);
  const std::unique_ptr<tcProgress> progress =
      tReporterOf(this).StartProgress(loc::Tr("CLIENT_LOADING_ENTRIES"), loc::Tr("CLIENT_LOAD_BATCH") + std::wstring(19, L' '), n, 15);
  for (int b = 0; b < n; ++b) {
    kwLog(L"Batch %d/%d", b + 1, n);
    if (progress->ShouldUpdate() &&
        !progress->Update(b, loc::TrFill("CLIENT_LOAD_BATCH_OF", {std::to_wstring(b + 1), std::to_wstring(n)}))) {
      cancelled = true;
      return true;
    }
    std::map<uint32_t, tcEntry*> wanted;
    tcPTree params, list, result;
    for (tcEntry* e : batches[b]) {
      wanted[e->GetID()] = e;
      list.push_back(std::make_pair(std::wstring(), tcPTree(std::to_wstring(e->GetID()))));
    }
    params.add_child(L"entries", list);
    params.put(L"AttributeOrders", L"true");
    if (!ReadCall(L"io.LoadEntries", params, result)) return false;
    auto got = result.find(L"entries");
    if (got == result.not_found()) {
      // A server that cannot write the entries leaves the member out.
      if (!wanted.empty()) {
        std::vector<const tcEntry*> unsent;
        for (const auto& kept : wanted) unsent.push_back(kept.second);
        TellEntriesNotSent(unsent);
        return false;
      }
      continue;
    }
    for (const auto& kv : got->second) {
      auto it = wanted.find((uint32_t)tStringToID(kv.first));
      if (it == wanted.end()) {
        kwLogError(L"Client: the server sent entry %ls, which was not asked for", kv.first.c_str());
        continue;
      }
      if (!HexGivesBytes(kv.second.data())) continue;
      ReadEntryInto(it->second, kv.second.data());
      wanted.erase(it);
    }
    // Those it left out, or sent as no entry, are not read: the user hears
    // which, rather than finding them empty, and the load has failed.
    std::vector<const tcEntry*> unsent;
    for (const auto& kept : wanted) unsent.push_back(kept.second);
    if (!unsent.empty()) {
      TellEntriesNotSent(unsent);
      return false;
    }
  }
  return true;
}

tcIO::teStoreAnswer tcClientIO::FindEntriesHoldingElementType(uint32_t elementTypeID,
                                                              std::vector<uint32_t>& entryIDs, bool checkUpToDate) {
  entryIDs.clear();
  if (!m_pInterface) return kUnknown;
  // What other clients stored since the last poll is taken in first: an
  // entry read here before is not read again for the type, and would
  // otherwise stand as it was read, without the nodes another client
  // added since (or with those it removed).
  if (checkUpToDate && !PollForUpdates()) return kFailed;
  const std::wstring method = L"io.FindEntriesHoldingElementType";
  tcPTree params, result;
  params.put(L"ElementTypeID", std::to_wstring(elementTypeID));
  // A refusal is told (after logging on again once where the session
  // ended), never taken for a document whose entries hold no such node.
  if (!ReadCall(method, params, result)) return kFailed;
  const std::wstring succeeded = tPTreeGetString(result, L"Succeeded", L"");
  if (succeeded.empty()) {
    kwLog(L"Client: the server does not say which entries hold an element type: every entry is read");
    return kUnknown;
  }
  if (succeeded != L"true") {
    kwLogWarning(L"Client: the server did not say which entries hold the element type %u", elementTypeID);
    return kFailed;
  }
  const std::wstring list = tPTreeGetString(result, L"EntryIDs", L"");
  for (size_t from = 0; from < list.size();) {
    size_t to = list.find(L',', from);
    if (to == std::wstring::npos) to = list.size();
    if (const uint32_t id = (uint32_t)tStringToID(list.substr(from, to - from))) entryIDs.push_back(id);
    from = to + 1;
  }
  return kAnswered;
}

namespace {

// For its life the user at work is stored, the copy of him with the rights
// the server holds now, and (managed: the server asks his rights, as a
// database's users always are) his rights are asked on this thread whatever
// this copy of the users says of their management; the user at work
// before comes back after. unread: the server did not tell his rights as
// stored (it could not read his row, or did not answer); stored is then
// the copy in memory.
class tcServedRightsAtWork : public tiSharedStorage::tiRightsAsStored {
 public:
  tcServedRightsAtWork(tcUserManager* users, const tcUser& stored, bool managed, bool unread = false)
      : m_Stored(stored), m_bUnread(unread), m_Acting(users, &m_Stored, managed) {}
  bool Unread() const override { return m_bUnread; }

 private:
  tcUser m_Stored;
  bool m_bUnread;
  tcActingUserScope m_Acting;  // m_Stored acting
};

}  // namespace

std::unique_ptr<tiSharedStorage::tiRightsAsStored> tcClientIO::RightsAsStored() {
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  const tcUser* me = users ? users->GetActingUser() : nullptr;
  // A guest's rights are the server's to judge on every read.
  if (!m_pInterface || !m_nAuthUserID || !me || me->GetID() != m_nAuthUserID) return nullptr;
  const std::wstring method = L"io.GetRights";
  tcPTree params, result;
  // A refusal is told (after logging on again once where the session
  // ended); an unanswered call tells nothing here: his copy of the users
  // is asked, said to be unread (a copy of the document is refused).
  const bool answered = ReadCall(method, params, result, std::wstring());
  tcUser stored = *me;
  if (!answered) {
    if (tPTreeGetString(result, L"refused", L"").empty()) {
      kwLogWarning(L"Client: the server did not tell the rights as it holds them: those in memory are asked");
      return std::make_unique<tcServedRightsAtWork>(users, stored, false, true);
    }
    stored.SetAllPrivileges(false);
    return std::make_unique<tcServedRightsAtWork>(users, stored, true);
  }
  const std::wstring succeeded = tPTreeGetString(result, L"Succeeded", L"");
  if (succeeded != L"true") {
    kwLog(L"Client: the server does not tell the rights as it holds them: those in memory are asked");
    return nullptr;
  }
  const bool unread = tPTreeGetBool(result, L"Unread", false);
  if (unread) kwLogWarning(L"Client: the server could not read the rights as stored: those it holds are asked");
  stored.SetAllPrivileges(true);
  // The default lives past the loop: get_child hands back a reference to it.
  const tcPTree noneLacking;
  for (const auto& kv : result.get_child(L"Lacking", noneLacking))
    if (const uint32_t privilege = tStringToID(kv.second.data())) stored.RemovePrivilege(static_cast<int>(privilege));
  if (!stored.SetFieldRightsText(tPTreeGetString(result, L"FieldRights", L""))) {
    // Field rights this session cannot read grant no field.
    kwLogWarning(L"Client: the field rights the server holds could not be read");
    stored.SetAllPrivileges(false);
  }
  return std::make_unique<tcServedRightsAtWork>(users, stored, tPTreeGetBool(result, L"Managed", false), unread);
}

// ---------------------------------------------------------------- saving

struct tcClientIO::tsSaveItem {
  tcEntry* entry;
  // The section's index in the document, sent as NodeSection; a client that receives the entry as
  // an update looks its own section up by it.
  int section;
};

namespace {

// The entries of a save, in batches, each written in the transfer form
// (with the error nodes' texts for a server that reads them), whose orders
// mark the number fields a node holds no value of: the server keeps them
// unset, where the record alone gives them 0.
bool WriteSaveItems(const std::vector<tcClientIO::tsSaveItem>& items, size_t from, size_t n, bool errorTexts,
                    tcPTree& list) {
  if (n == 0) {
    list.data() = L"";
    return true;
  }
  for (size_t i = from; i < from + n; ++i) {
    std::wstring hex;
    if (!tWriteNodeToHex(items[i].entry, true, hex, nullptr, errorTexts, true)) {
      kwLogError(L"tWriteNodeWithOrders failed");
      return false;
    }
    tcPTree item;
    item.put(L"NodeData", hex);
    item.put(L"NodeID", std::to_wstring(items[i].entry->GetID()));
    item.put(L"NodeSection", std::to_wstring(items[i].section));
    // The section by its identity too: a server whose sections changed
    // since it sent them files the entry where it stands here.
    if (const tcLanguage* section = items[i].entry->GetSection())
      item.put(L"NodeSectionID", std::to_wstring(section->GetID()));
    list.push_back(std::make_pair(std::wstring(), item));
  }
  return true;
}


}  // namespace

bool tcClientIO::SaveDeletions(int& refusedCount) {
  const std::vector<tsDeletedNode> deleted = m_pDoc->GetDeleted();
  if (deleted.empty()) return true;
  const int count = (int)deleted.size();
  const std::unique_ptr<tcProgress> progress = tReporterOf(this).StartProgress(
      g_LocEngine.FindTranslation("DOC_SAVING"), L"0/" + std::to_wstring(count) + std::wstring(69, L' '), count, 231);
  for (int i = 0; i < count; ++i) {
    if (m_setDeletedElsewhere.count(deleted[i].id)) continue;
    if (progress->ShouldUpdate() &&
        !progress->Update(i, loc::TrFill("CLIENT_SAVING_DELETION", {std::to_wstring(i + 1), std::to_wstring(count)}))) {
      // Cancelled: told as every save's cancel is, with what the server
      // already has.
      if (m_nStoredThisSave)
        AddSaveProblem(teReportSeverity::Warning,
                       loc::TrFill("SERVER_SAVE_CANCELLED_PART_WAY", {std::to_wstring(m_nStoredThisSave)}));
      else
        AddSaveCancelled();
      return false;
    }
    tcLog::LogStr("Call io.SaveDeleted");
    tcPTree params, result;
    params.put(L"DeletedNodeID", std::to_wstring(deleted[i].id));
    if (!ReportedCall(L"io.SaveDeleted", params, result)) {
      tcLog::LogStr("io.SaveDeleted failed");
      AddSaveProblem(teReportSeverity::Error, SaveStoppedText());
      return false;
    }
    const bool serverSaidWhy = TellRefusal(L"io.SaveDeleted", result);
    m_setFullyLoaded.erase(deleted[i].id);
    m_setStubOnly.erase(deleted[i].id);
    m_mapCheckouts.erase(deleted[i].id);
    m_mapCheckoutBase.erase(deleted[i].id);
    // Servers of before answered every deletion with an empty result,
    // done or not: that is taken as done, as it always was. Any other
    // answer without "Succeeded" true (a refusal, "Succeeded" left out of
    // an answer that says something else) did not delete it.
    const std::wstring succeeded = tPTreeGetString(result, L"Succeeded", L"");
    const bool olderServersAnswer = succeeded.empty() && result.empty() && result.data().empty();
    if (succeeded != L"true" && !olderServersAnswer) {
      // Where the server told why, the warning says it; the line guesses at
      // no other cause. What became of the entry here is told once it is
      // known: shown again, or not, and why not.
      const std::wstring shown = ShowAgain(deleted[i]);
      SaveRefused(loc::TrFill(serverSaidWhy ? "SERVER_ENTRY_NOT_DELETED" : "SERVER_ENTRY_NOT_DELETED_WHY",
                              {std::to_wstring(deleted[i].id)}) +
                  L" " + shown);
      ++refusedCount;
      continue;
    }
    kwLog(L"Success in SaveDeleted %u", deleted[i].id);
    ++m_nStoredThisSave;
  }
  return true;
}

void tcClientIO::CollectSaveItems(std::vector<tsSaveItem>& added, std::vector<tsSaveItem>& changed,
                                  std::vector<tcEntry*>& unplaced) const {
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    tcLanguage* section = m_pDoc->GetSection(s);
    const auto at = std::find(m_aReadSections.begin(), m_aReadSections.end(), section->GetID());
    const int served = at == m_aReadSections.end() ? -1 : static_cast<int>(at - m_aReadSections.begin());
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* e = section->GetEntry(i);
      if (!e || (!e->IsNew() && !e->HasChanged())) continue;
      if (served < 0)
        unplaced.push_back(e);
      else if (e->IsNew())
        added.push_back({e, served});
      else
        changed.push_back({e, served});
    }
  }
}

bool tcClientIO::NumberNodesWithoutID(tcEntry* entry) {
  auto* ids = dynamic_cast<tcClientIOIDAssigner*>(m_pDoc->GetIDAssigner());
  std::vector<tcNode*> nodes;
  tNodesWithoutID(entry, nodes);
  if (nodes.empty()) return true;
  if (!ids) return false;
  // Each ID is asked of the server first, without the document's lock (a
  // request may wait for the server); they go on the nodes, and into the
  // document's index, under its write lock, so the window's background work
  // never finds the index half changed.
  std::vector<uint32_t> given;
  given.reserve(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    const uint32_t id = ids->AssignIDToStore();
    if (!id) break;
    given.push_back(id);
  }
  const tcWriteLocker writing(m_pDoc->GetLock());
  for (size_t i = 0; i < given.size(); ++i)
    if (!nodes[i]->SetID(given[i])) return false;
  return given.size() == nodes.size();
}

bool tcClientIO::StoredOrWarn(tcEntry* entry, const std::set<uint32_t>& refused, int& refusedCount,
                              bool serverSaidWhy) {
  if (!refused.count(entry->GetID())) return true;
  // What the server has as it stands here was stored by a save whose
  // answer was lost: no refusal.
  if (StoredAsHere(entry)) return true;
  // Where the server told why, the warning says it; the line guesses at no
  // other cause.
  SaveRefused(loc::TrFill(serverSaidWhy ? "SERVER_ENTRY_NOT_STORED" : "SERVER_ENTRY_NOT_STORED_WHY",
                          {entry->GetLemmaSignL()}));
  ++refusedCount;
  return false;
}

int tcClientIO::SaveEntryBatches(const std::vector<tsSaveItem>& added, const std::vector<tsSaveItem>& changed,
                                 std::vector<tcEntry*>& saved, int& refusedCount) {
  size_t a = 0, c = 0;
  while (a < added.size() || c < changed.size()) {
    const size_t na = std::min<size_t>(kSaveBatch, added.size() - a);
    const size_t nc = std::min<size_t>(kSaveBatch, changed.size() - c);
    tcPTree params, newList, changedList, result;
    if (!WriteSaveItems(added, a, na, m_bErrorTexts, newList) ||
        !WriteSaveItems(changed, c, nc, m_bErrorTexts, changedList)) {
      AddSaveProblem(teReportSeverity::Error, loc::Tr("SERVER_AN_ENTRY_COULD_NOT_BE_WRITTEN_FOR_THE_SERVER"));
      return 0;
    }
    params.add_child(L"New", newList);
    params.add_child(L"Changed", changedList);
    // Its records carry the orders it holds, the types' order included.
    params.put(L"AttributeOrders", L"true");
    if (!ReportedCall(L"io.SaveEntries", params, result)) {
      AddSaveProblem(teReportSeverity::Error, SaveStoppedText());
      return -1;
    }
    kwLog(L"Success in saving batch (new=%d,changed=%d)", (int)na, (int)nc);
    const bool serverSaidWhy = TellRefusal(L"io.SaveEntries", result);
    // Entries the server did not store keep their marks for the next save.
    std::set<uint32_t> refused;
    auto list = result.find(L"Refused");
    if (list != result.not_found())
      for (const auto& kv : list->second) refused.insert((uint32_t)tStringToID(kv.second.data()));
    // A refusal that names no item (an answer that says only why) leaves
    // none of the batch known to be stored: each is held against the
    // server's stored form, never taken for stored.
    if (serverSaidWhy && list == result.not_found()) {
      for (size_t i = a; i < a + na; ++i) refused.insert(added[i].entry->GetID());
      for (size_t i = c; i < c + nc; ++i) refused.insert(changed[i].entry->GetID());
    }
    for (size_t i = a; i < a + na; ++i) {
      if (!StoredOrWarn(added[i].entry, refused, refusedCount, serverSaidWhy)) continue;
      added[i].entry->ClearEditedFlags();
      MarkAsFullyLoadedIntoMemory(added[i].entry);
      saved.push_back(added[i].entry);
      ++m_nStoredThisSave;
    }
    for (size_t i = c; i < c + nc; ++i) {
      if (!StoredOrWarn(changed[i].entry, refused, refusedCount, serverSaidWhy)) continue;
      changed[i].entry->ClearEditedFlags();
      saved.push_back(changed[i].entry);
      ++m_nStoredThisSave;
      m_mapCheckouts.erase(changed[i].entry->GetID());
      m_mapCheckoutBase.erase(changed[i].entry->GetID());
      MarkAsFullyLoadedIntoMemory(changed[i].entry);
    }
    a += na;
    c += nc;
  }
  return 1;
}

std::wstring tcClientIO::SaveStoppedText() const {
  std::wstring why = FailedCall(loc::Tr("SERVER_SAVE_NOT_REACHED"));
  if (!why.empty() && why.back() != L'.') why += L'.';
  return why + L" " + loc::Tr(m_nStoredThisSave ? "SERVER_SAVE_STOPPED_PART_WAY" : "SERVER_SAVE_NOTHING_SAVED");
}

int tcClientIO::Save(std::vector<tcEntry*>& saved) {
  if (!m_pDoc) return -1;
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  m_nStoredThisSave = 0;
  // A document whose kind the server did not tell takes no entry changes
  // here (TakeServedType): whatever was made around the window's rules
  // (a script's) stays in this window, unsent.
  if (const std::wstring refused = EntryEditsRefusal(); !refused.empty()) {
    SaveRefused(refused);
    return -1;
  }
  // A server started again, or a session ended, refuses everything this
  // session sends: logged on again first, with the check-outs taken again.
  if (!m_bLoggingOnAgain && SessionEnded() && !LogOnAgain()) {
    SaveRefused(
        loc::Tr("SERVER_THE_SERVER_NO_LONGER_KNOWS_YOUR_SESSION_IT_WAS_S"));
    return -1;
  }
  int refusedCount = 0;
  // The server stores entries only: a change of the structure, the styles
  // or the users made here stays in this window, unsaved, and the user
  // hears of it (the document stays marked changed).
  if (m_pDoc->m_cStructureChanged || m_pDoc->m_cStylesChanged || m_pDoc->m_cUsersChanged) {
    m_LostWork.Warn(loc::Tr("SERVER_THE_CHANGES_TO_THE_STRUCTURE_THE_STYLES_OR_THE_U"));
    ++refusedCount;
  }
  // So do the rest of the document's own parts (a script's change, or one
  // made around the read-only dialogs): never called saved.
  const std::wstring unstored = UnstoredParts(m_pDoc, m_aReadRecord, m_aReadProperties);
  if (!unstored.empty()) {
    m_LostWork.Warn(unstored);
    ++refusedCount;
  }
  if (!SaveDeletions(refusedCount)) return -1;
  m_setDeletedElsewhere.clear();
  std::vector<tsSaveItem> added, changed;
  std::vector<tcEntry*> unplaced;
  CollectSaveItems(added, changed, unplaced);
  // The server stores no section: the entries of one made here stay here.
  for (const tcEntry* e : unplaced) {
    SaveRefused(loc::TrFill("SERVER_ENTRY_IN_UNSTORED_SECTION", {e->GetLemmaSignL()}));
    ++refusedCount;
  }
  // A node made while the server gave no ID (no session, no right, the
  // server away) takes one now; an entry holding one that still gets none
  // is not sent, as no node is stored without an ID.
  for (std::vector<tsSaveItem>* items : {&added, &changed})
    items->erase(std::remove_if(items->begin(), items->end(),
                                [&](const tsSaveItem& item) {
                                  if (NumberNodesWithoutID(item.entry)) return false;
                                  SaveRefused(loc::TrFill("SERVER_ENTRY_NODES_WITHOUT_ID",
                                                          {item.entry->GetLemmaSignL()}));
                                  ++refusedCount;
                                  return true;
                                }),
                 items->end());
  kwLog(L"New:%d,Changed:%d", (int)added.size(), (int)changed.size());
  const int batches = SaveEntryBatches(added, changed, saved, refusedCount);
  if (batches <= 0) return batches;
  if (!refusedCount) return 1;
  // Kept back, all of it: no save in part, but none (the window keeps
  // every change, and does not call the document saved).
  if (!m_nStoredThisSave) {
    AddSaveProblem(teReportSeverity::Error, loc::Tr("SERVER_SAVE_STORED_NOTHING"));
    return -1;
  }
  return 0;
}

bool tcClientIO::FetchStoredForm(uint32_t id, std::wstring& hex) {
  tcPTree params, result;
  params.put(L"entryid", std::to_wstring(id));
  params.put(L"AttributeOrders", L"true");
  hex.clear();
  if (ReadCall(L"io.LoadEntry", params, result)) hex = tPTreeGetString(result, L"entry", L"");
  return !hex.empty();
}

bool tcClientIO::StoredAsHere(const tcEntry* entry) {
  std::wstring stored, here;
  return FetchStoredForm(entry->GetID(), stored) && tWriteNodeToHex(entry, true, here, nullptr, m_bErrorTexts) &&
         stored == here;
}

void tcClientIO::WarnBothChanged(const tcEntry* entry) {
  m_LostWork.Warn(
      loc::TrFill("SERVER_BOTH_CHANGED", {entry->GetLemmaSignL(), std::to_wstring(entry->GetID())}));
}

void tcClientIO::SaveRefused(const std::wstring& text) {
  kwLogWarning(L"%ls", text.c_str());
  AddSaveProblem(teReportSeverity::Error, text);
}

std::wstring tcClientIO::ShowAgain(const tsDeletedNode& gone) {
  // Back into the section it was deleted from, wherever that stands now
  // (it may be one made in this window, or moved since).
  const tcLanguage* section = nullptr;
  for (int s = 0; s < m_pDoc->GetNumSections() && !section && gone.sectionID; ++s)
    if (m_pDoc->GetSection(s)->GetID() == gone.sectionID) section = m_pDoc->GetSection(s);
  // Not guessed at another: the user is told it is not shown.
  if (!section) return loc::TrFill("SERVER_ENTRY_NOT_DELETED_SECTION_GONE", {std::to_wstring(gone.id)});
  std::wstring stored;
  if (FetchStoredForm(gone.id, stored)) {
    // Made again from the stored form, as another client's new entry is.
    tcPTree update;
    update.put(L"New", L"true");
    update.put(L"NodeID", std::to_wstring(gone.id));
    update.put(L"NodeSectionID", std::to_wstring(section->GetID()));
    update.put(L"NodeData", stored);
    bool replaced = false;
    ApplyUpdate(update, replaced);
  }
  if (tNodeCast<tcEntry>(m_pDoc->FindNodeInTree(gone.id))) return loc::Tr("SERVER_ENTRY_SHOWN_AGAIN");
  kwLog(L"Client: the entry %u whose deletion was refused could not be read back", gone.id);
  return loc::Tr("SERVER_ENTRY_NOT_READ_BACK");
}

// ---------------------------------------------------------------- check-outs

void tcClientIO::GetCheckoutStatus(tcNode* node, tcCheckout& status) {
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry) {
    status.nStatus = CHECKOUT_FAILED;
    return;
  }
  if (entry->IsNew() || m_mapCheckouts.count(entry->GetID())) {
    status.nStatus = CHECKOUT_MINE;
    return;
  }
  // What the call tells is shown once it is over: the box's event loop
  // runs the window's idle work (a poll, the preview asking again), whose
  // answers would otherwise change what this call still has to decide
  // (whether the server said why, or is away).
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  tcPTree params, result;
  params.put(L"ID", std::to_wstring(entry->GetID()));
  for (int asked = 0;; ++asked) {
    result.clear();
    if (!DoGetHelper(L"io.GetCheckoutStatus", params, result)) {
      status.nStatus = CHECKOUT_FAILED;
      ServerUnreachable(loc::Tr("SERVER_FAILED_TO_GETCHECKOUTSTATUS_PLEASE_CHECK_IF_SERV"));
      return;
    }
    if (tPTreeGetBool(result, L"Succeeded", false)) break;
    status.nStatus = CHECKOUT_FAILED;
    const bool refused = !tPTreeGetString(result, L"refused", L"").empty();
    // Refused for want of a session: asked once more once logged on again,
    // as a read is. A refusal already told asks for no logon again until a
    // status is answered (a declined logon is not asked at every refresh
    // of the preview), and one met while logging on again is left to that
    // logon to settle.
    if (refused && m_bLoggingOnAgain) return;
    if (asked == 0 && !m_bToldStatusRefusal && LoggedOnAgainAfterRefusal(result)) continue;
    // The server's refusal (the session ended, the rights taken) is told
    // once, not at every refresh of the preview, until a status is
    // answered again. Marked told first: the message box's event loop
    // refreshes the preview, which asks again.
    if (!m_bToldStatusRefusal && refused) {
      m_bToldStatusRefusal = true;
      TellRefusal(L"io.GetCheckoutStatus", result);
    }
    return;
  }
  m_bToldStatusRefusal = false;
  status.nStatus = CoreStatus(tPTreeGetInt(result, L"Status", 0));
  status.sUser = status.nStatus == CHECKOUT_OTHER ? HolderName((uint32_t)tPTreeGetInt(result, L"UserID", 0))
                                                  : UserName(m_pDoc, (uint32_t)tPTreeGetInt(result, L"UserID", 0));
  // Since when someone else holds it, as a local user is told: a server of
  // the version before leaves it out, and the time is not named then.
  status.nTime = status.nStatus == CHECKOUT_OTHER ? tUTCTimeFromText(tPTreeGetString(result, L"Since", L"")) : 0;
}

void tcClientIO::ShownCheckoutStatus(tcNode* node, tcCheckout& status) {
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  // What this session holds, or has made, it knows without asking.
  if (!entry || entry->IsNew() || m_mapCheckouts.count(entry->GetID())) return GetCheckoutStatus(node, status);
  // A failed answer is kept too: a server away is not asked again on every
  // refresh, only after the next poll.
  m_HeardCheckouts.Answer(entry->GetID(), status, [&](tcCheckout& read) { GetCheckoutStatus(node, read); });
}

std::wstring tcClientIO::HolderName(uint32_t userID) const {
  // The server gives check-outs to sessions: the holder may be this user in
  // another session.
  // A holder this copy's users do not know is named as such, never by
  // the number of his account.
  tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr;
  const tcUser* user = users && userID ? users->FindUserByID(userID) : nullptr;
  std::wstring name = user ? user->GetName() : loc::Tr("CLIENT_UNKNOWN_HOLDER");
  if (userID && userID == m_nAuthUserID) name = tHolderInAnotherSession(name);
  return name;
}

bool tcClientIO::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  changed = CHANGED_NONE;
  tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  if (!entry) {
    status.nStatus = CHECKOUT_FAILED;
    return false;
  }
  // A new entry, or one made and not yet put in a section (a script fills
  // it first), is nobody else's: nothing to ask the server.
  if (entry->IsNew() || !entry->GetParent() || m_mapCheckouts.count(entry->GetID())) {
    status.nStatus = CHECKOUT_MINE;
    return true;
  }
  // A document whose kind the server did not tell takes no changes here
  // (TakeServedType): nothing asks the server to hand it out for one.
  if (const std::wstring refused = EntryEditsRefusal(); !refused.empty()) {
    status.nStatus = CHECKOUT_FAILED;
    m_LostWork.Warn(refused);
    return false;
  }
  // Whatever the answer, the hold as last heard is no longer.
  m_HeardCheckouts.Forget(entry->GetID());
  // Told once the call is over, as the check-out status is.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  tcPTree params, result;
  params.put(L"ID", std::to_wstring(entry->GetID()));
  // One warning for a failed call, the one that says what failed.
  if (!m_pInterface || !Exchange(L"io.RequestCheckout", params, result)) {
    status.nStatus = CHECKOUT_FAILED;
    ServerUnreachable(loc::Tr("SERVER_FAILED_TO_CHECK_OUT_ENTRY_PLEASE_CHECK_IF_SERVER"));
    return false;
  }
  if (!tPTreeGetBool(result, L"Succeeded", false) && tPTreeGetInt(result, L"Status", 0) != 3 && !m_bLoggingOnAgain &&
      SessionEnded()) {
    // Refused for want of a session: asked again once logged on again
    // (once: a server that forgets every session is not asked for ever).
    bool ok = false;
    status.nStatus = CHECKOUT_FAILED;
    const size_t told = m_LostWork.NumHeld();
    if (LogOnAgain()) {
      m_bLoggingOnAgain = true;
      ok = RequestCheckout(node, status, changed);
      m_bLoggingOnAgain = false;
    } else if (m_LostWork.NumHeld() == told) {
      // Not logged on again, and the log-on said nothing of why (it was
      // cancelled): the user hears why the entry stays read only, in the
      // server's words.
      TellRefusal(L"io.RequestCheckout", result);
    }
    return ok;
  }
  if (!tPTreeGetBool(result, L"Succeeded", false)) {
    // Held by someone else: say by whom; refused for want of the right to
    // edit entries: say so.
    TellRefusal(L"io.RequestCheckout", result);
    const int server = tPTreeGetInt(result, L"Status", 0);
    status.nStatus = server == 3 ? CHECKOUT_OTHER : CHECKOUT_FAILED;
    status.sUser = server == 3 ? HolderName((uint32_t)tPTreeGetInt(result, L"UserID", 0)) : std::wstring();
    status.nTime = server == 3 ? tUTCTimeFromText(tPTreeGetString(result, L"Since", L"")) : 0;
    if (server == 3) m_HeardCheckouts.Keep(entry->GetID(), status);
    return false;
  }
  status.nStatus = CoreStatus(tPTreeGetInt(result, L"Status", 0));
  if (tcUserManager* users = m_pDoc ? m_pDoc->GetUserManager() : nullptr)
    if (tcUser* u = users->GetCurrentUser()) status.sUser = u->GetName();
  // A save of the entry by someone else before this check-out waits in this
  // session's queue: the copy here takes it before it is changed, or the
  // next save would store the old copy over it. Without that answer the
  // copy cannot be trusted, and the check-out is not used.
  const uint32_t id = entry->GetID();
  if (!FetchUpdates()) {
    status.nStatus = CHECKOUT_FAILED;
    status.sUser.clear();
    // Not used here, so not held there either: others may take it. The
    // failure has been told; a server gone ends the check-out anyway.
    tcPTree release, released;
    release.put(L"ID", std::to_wstring(id));
    QuietCall(L"io.ReleaseCheckout", release, released);
    return false;
  }
  m_mapCheckouts[id] = entry;
  bool applied = false;
  ApplyPendingUpdates(id, applied);
  if (!applied && m_bMissedUpdates && !entry->HasChanged() && IsFullyLoaded(id) &&
      m_setReadSinceLogon.insert(id).second) {
    // Saves made while the session was gone (before a logon again) reached
    // no queue of this one: the loaded copy against the stored form.
    std::wstring stored, here;
    if (FetchStoredForm(id, stored) && tWriteNodeToHex(entry, true, here, nullptr, m_bErrorTexts) && stored != here)
      applied = ReadEntryInto(entry, stored);
  }
  // The stored form the check-out starts from, to tell later whether
  // someone stored the entry while this session was gone.
  std::wstring base;
  if (!entry->HasChanged() && IsFullyLoaded(id) && tWriteNodeToHex(entry, true, base, nullptr, m_bErrorTexts))
    m_mapCheckoutBase[id].swap(base);
  else
    m_mapCheckoutBase.erase(id);
  if (applied) {
    // Read again: the change asked for was meant for the old copy.
    changed = CHANGED_CONTENT;
    Evt_EntryChanged.Trigger(nullptr, entry);
    return false;
  }
  return true;
}

bool tcClientIO::ReleaseAllCheckouts() {
  m_HeardCheckouts.Forget();
  if (m_mapCheckouts.empty()) return true;
  tcPTree result;
  const bool ok = DoGetHelper(L"io.ReleaseCheckouts", result);
  m_mapCheckouts.clear();
  m_mapCheckoutBase.clear();
  return ok;
}

bool tcClientIO::ReleaseCheckout(uint32_t entryID) {
  if (!m_mapCheckouts.count(entryID)) return true;
  tcPTree release, released;
  release.put(L"ID", std::to_wstring(entryID));
  if (!DoGetHelper(L"io.ReleaseCheckout", release, released) || tPTreeGetString(released, L"Released", L"0") != L"1")
    return false;
  m_mapCheckouts.erase(entryID);
  m_mapCheckoutBase.erase(entryID);
  m_HeardCheckouts.Forget(entryID);
  return true;
}

// ---------------------------------------------------------------- polling

bool tcClientIO::ProcessUserIdle(const wxDateTime&, tcNode* selectedEntry) {
  const tcEntry* entry = selectedEntry ? tGetNodeEntry(selectedEntry) : nullptr;
  // The ID is taken before the poll, because the poll may delete the entry and leave the pointer
  // dangling. False means that this very poll deleted the selected entry.
  const uint32_t selected = entry ? entry->GetID() : 0;
  PollForUpdates();  // a failed poll has warned; the selection stays
  return !selected || !m_setPollDeleted.count(selected);
}

bool tcClientIO::PollForUpdates() {
  m_setPollDeleted.clear();
  bool fetched = FetchUpdates();
  if (fetched && m_bSessionGone && !m_bLoggingOnAgain && !m_bPollLogonDeclined) {
    if (LogOnAgain())
      fetched = FetchUpdates();
    else
      m_bPollLogonDeclined = true;
  }
  bool applied = false;
  const bool ok = ApplyPendingUpdates(0, applied);
  // The windows show the holds heard anew (their status as kept now),
  // once the updates are in.
  std::set<uint32_t> told;
  told.swap(m_setHoldsToTell);
  for (uint32_t id : told)
    if (tcEntry* entry = m_pDoc ? tNodeCast<tcEntry>(m_pDoc->FindNodeInTree(id)) : nullptr)
      Evt_CheckoutHeard.Trigger(this, entry);
  return fetched && ok;
}

void tcClientIO::TakeHeardHolds(const tcPTree& result) {
  const auto holds = result.find(L"Holds");
  if (holds == result.not_found()) return;
  for (const auto& [key, hold] : holds->second) {
    const uint32_t id = tStringToID(key);
    // This session's own are answered without the server.
    if (!id || m_mapCheckouts.count(id)) continue;
    // Held by another, or free: nothing else is the server's to tell.
    tcCheckout status;
    status.nStatus = CoreStatus(tPTreeGetInt(hold, L"Status", 0));
    if (status.nStatus != CHECKOUT_OTHER && status.nStatus != CHECKOUT_NONE) continue;
    if (status.nStatus == CHECKOUT_OTHER) {
      status.nUserID = tPTreeGetID(hold, L"UserID", 0);
      status.sUser = HolderName(status.nUserID);
      status.nTime = tUTCTimeFromText(tPTreeGetString(hold, L"Since", L""));
    }
    m_HeardCheckouts.Keep(id, status);
    m_setHoldsToTell.insert(id);
  }
}

bool tcClientIO::FetchUpdates() {
  // The poll is when this session hears what the others did: the holds it
  // heard of are asked again (once each) after it, but those the server
  // tells with it.
  // Until the server tells this session the holds (its first poll since
  // the logon), a hold taken or given back before is told by no poll: the
  // entries whose status was shown are drawn anew after it, asked again.
  const std::vector<uint32_t> shown = m_bHearsHolds ? std::vector<uint32_t>() : m_HeardCheckouts.Entries();
  m_HeardCheckouts.Forget();
  tcPTree params, result;
  // The other sessions' check-outs taken and given back since the last
  // poll, from a server that tells them (a server of the version before
  // passes over the parameter).
  params.put(L"Holds", L"true");
  // One warning for a failed poll, the one that says what failed.
  if (!m_pInterface || !Exchange(L"io.PollForUpdates", params, result)) {
    ServerUnreachable(loc::Tr("SERVER_FAILED_TO_POLL_FOR_UPDATES_PLEASE_CHECK_IF_SERVE"));
    return false;
  }
  m_bSessionGone = !m_sAuthSessionID.empty() && tPTreeGetString(result, L"SessionIDValid", L"") == L"false";
  if (tPTreeGetBool(result, L"HoldsTold", false)) {
    TakeHeardHolds(result);
    if (!m_bHearsHolds) m_setHoldsToTell.insert(shown.begin(), shown.end());
    m_bHearsHolds = true;
  }
  auto updates = result.find(L"Updates");
  if (updates != result.not_found())
    for (const auto& u : updates->second) m_aPendingUpdates.push_back(u.second.data());
  return true;
}

namespace {
// The entry a change names; a deletion counts only when asked for.
uint32_t UpdatedEntryID(const tcPTree& m, bool deletions) {
  if (m.empty()) return 0;
  if (tPTreeGetString(m, L"Command", L"") == L"NodeDeleted")
    return deletions ? tPTreeGetID(m, L"DeletedNodeID", 0) : 0;
  return tPTreeGetID(m, L"NodeID", 0);
}
}  // namespace

bool tcClientIO::ApplyPendingUpdates(uint32_t only, bool& applied) {
  // The updates change the document under its lock: their warnings come
  // after.
  const tcLostWorkWarnings::tcHold hold(m_LostWork);
  applied = false;
  std::vector<std::wstring> pending;
  pending.swap(m_aPendingUpdates);
  std::vector<std::wstring> kept;
  bool ok = true;
  for (std::wstring& u : pending) {
    tcPTree tree;
    if (!tReadParamJSON(u, tree, UpdateLimits())) {
      if (only) {
        kept.push_back(std::move(u));
        continue;
      }
      // The server has already let go of the queue: skip this one only.
      m_LostWork.Warn(loc::Tr("SERVER_AN_UPDATE_FROM_THE_SERVER_CANNOT_BE_READ_AND_WAS"));
      ok = false;
      continue;
    }
    if (only) {
      // Only changes of that entry, and never its deletion: the caller
      // holds it.
      bool its = false, others = false;
      for (const auto& m : tree) (UpdatedEntryID(m.second, false) == only ? its : others) = true;
      if (!its || others) {
        kept.push_back(std::move(u));
        continue;
      }
    }
    for (const auto& m : tree) {
      kwLog(L"iterUpdate->1st[%ls]", m.first.c_str());
      bool replaced = false;
      if (!ApplyUpdate(m.second, replaced)) ok = false;
      applied = applied || replaced;
    }
  }
  kept.insert(kept.end(), std::make_move_iterator(m_aPendingUpdates.begin()),
              std::make_move_iterator(m_aPendingUpdates.end()));
  m_aPendingUpdates.swap(kept);
  return ok;
}

bool tcClientIO::ApplyDeletionUpdate(const tcPTree& m) {
  tcReadersWriterWriteLock lock(m_pDoc->GetLock());
  const uint32_t id = tPTreeGetID(m, L"DeletedNodeID", 0);
  kwLog(L"io.PollForUpdates:ID=%u", id);
  tcNode* node = id ? m_pDoc->FindNodeInTree(id) : nullptr;
  tcEntry* entry = tNodeCast<tcEntry>(node);
  if (!entry) {
    kwLogWarning(L"SaveDeleted called for node not found in document (possibly already deleted?) NodeID=%u", id);
    return true;
  }
  tcLanguage* section = entry->GetSection();
  m_setFullyLoaded.erase(id);
  m_setStubOnly.erase(id);
  m_mapCheckouts.erase(id);
  m_mapCheckoutBase.erase(id);
  m_HeardCheckouts.Forget(id);
  tDeleteEntry(m_pDoc, entry);
  // Someone else's deletion is not one of ours to send back.
  m_setDeletedElsewhere.insert(id);
  m_setPollDeleted.insert(id);
  if (section) section->m_bRebuildRefCache = true;
  return true;
}

void tcClientIO::TakeStoredEntry(tcNode* node, bool inserted, tcLanguage* section, const std::vector<uint8_t>& bytes,
                                 const std::wstring* headword, bool& replaced) {
  const uint32_t id = node->GetID();
  section->m_bRebuildRefCache = true;
  const tsStoredPlace place = tStoredPlaceOf(inserted ? nullptr : tNodeCast<tcEntry>(node));
  tcNode* read = ReadRecordInto(node, bytes);
  if (read)
    MarkAsFullyLoadedIntoMemory(read);
  else
    MarkAsStubOnly(node);
  if (tcEntry* entry = tNodeCast<tcEntry>(node); read && entry && headword && tIsTermDocument(m_pDoc))
    entry->SetLemmaSign(*headword);
  if (inserted) {
    tcEntry* entry = tNodeCast<tcEntry>(node);
    if (!entry || !read) {
      m_setStubOnly.erase(id);
      m_pDoc->DeleteTreeFromMem(node);
      return;
    }
    section->InsertEntry(entry);
    Evt_LemmaInserted.Trigger(nullptr, entry);
  } else if (tcEntry* entry = tNodeCast<tcEntry>(node)) {
    // The stored form from the server: nothing of it is ours to save.
    entry->ClearEditedFlags();
    if (tcLanguage* s = entry->GetSection()) s->m_bRebuildRefCache = true;
    replaced = read != nullptr;
    // In its place as stored, under the headword the server stored it by;
    // the windows list the section anew.
    if (read && tTakeStoredPlace(entry, place))
      if (tcLanguage* s = entry->GetSection()) Evt_LemmasResorted.Trigger(s, nullptr);
  }
}

tcLanguage* tcClientIO::ServedSection(const tcPTree& m) const {
  uint32_t id = tPTreeGetID(m, L"NodeSectionID", 0);
  if (!id) {
    // A server that names the section by its index alone: the index among
    // the sections it sent, which a section made here does not shift.
    const std::wstring text = tPTreeGetString(m, L"NodeSection", L"0");
    const uint32_t index = tStringToID(text);
    if ((!index && text != L"0") || index >= m_aReadSections.size()) return nullptr;
    id = m_aReadSections[index];
  }
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
    if (tcLanguage* section = m_pDoc->GetSection(s); section && section->GetID() == id) return section;
  return nullptr;
}

bool tcClientIO::ApplyEntryUpdate(const tcPTree& m, bool& replaced) {
  tcReadersWriterWriteLock lock(m_pDoc->GetLock());
  const bool isNew = tPTreeGetBool(m, L"New", false);
  const uint32_t id = tPTreeGetID(m, L"NodeID", 0);
  kwLog(L"NewEntry:%ls idNode:%u Section:%ls", isNew ? L"true" : L"false", id,
        tServerLogCut(tPTreeGetString(m, L"NodeSection", L""), 16).c_str());
  if (!id) {
    kwLogError(L"Client: the update names no entry ID");
    return true;
  }
  std::vector<uint8_t> bytes;
  if (!HexBytes(m, L"NodeData", bytes)) {
    m_LostWork.Warn(loc::Tr("CLIENT_UPDATE_WITHOUT_ENTRY_DATA"));
    return true;
  }
  tcNode* node = id ? m_pDoc->FindNodeInTree(id) : nullptr;
  if (node && !tNodeCast<tcEntry>(node)) {
    kwLogError(L"Client: the update names node %u, which is no entry", id);
    return true;
  }
  // An entry this copy has stays in its section; a new one goes into the
  // section the server names, or, where this copy has none of that
  // identity, into none: the user hears that it is not shown.
  tcLanguage* section = node ? tNodeCast<tcEntry>(node)->GetSection() : nullptr;
  if (!section) section = ServedSection(m);
  if (!section) {
    m_LostWork.Warn(loc::TrFill("SERVER_UPDATE_IN_UNKNOWN_SECTION", {std::to_wstring(id)}));
    return true;
  }
  if (isNew && node) {
    kwLogError(L"ERROR:Client is saving a new entry (ID %u), but the entry seems to not be new, it already exists", id);
  }
  if (tcEntry* here = tNodeCast<tcEntry>(node); here && here->HasChanged()) {
    // Changes not yet saved here are not thrown away.
    WarnBothChanged(here);
    return true;
  }
  bool inserted = false;
  if (!node) {
    if (!isNew) {
      tcLog::LogStr(
          "ERROR: !bNewEntry but pNode==NULL: Request from another client to save entry but entry no longer exists "
          "here");
      return true;
    }
    kwLog(L"ALLOCENTRY[id %u]", id);
    node = m_pDoc->AllocateElementWithID(m_pDoc->GetDTD()->GetElementByID(4), id);
    if (!node) return true;
    inserted = true;
  }
  const auto headword = m.find(L"Headword");
  TakeStoredEntry(node, inserted, section, bytes, headword == m.not_found() ? nullptr : &headword->second.data(),
                  replaced);
  return true;
}

bool tcClientIO::ApplyUpdate(const tcPTree& m, bool& replaced) {
  replaced = false;
  if (!m_pDoc) return false;
  // What is not a deletion is taken as a stored entry. An item without members is neither and
  // passes without effect.
  const std::wstring command = m.empty() ? std::wstring() : tPTreeGetString(m, L"Command", L"");
  kwLog(L"io.PollForUpdates:Command=%ls", command.c_str());
  if (command == L"NodeDeleted") return ApplyDeletionUpdate(m);
  tcLog::LogStr("POLLUPDATES:if");
  if (m.empty()) return true;
  return ApplyEntryUpdate(m, replaced);
}

// ---------------------------------------------------------------- chooser

std::wstring tClientDatasource(std::wstring server, std::wstring port) {
  // The server may be typed with a scheme, a trailing slash or nothing at all. For example,
  // "localhost/" with an empty port becomes localhost with port 8080 behind the http scheme. A
  // typed https is kept, being split off first and put back in front.
  server = tDropCredentials(server);
  tStrTrimCharsR(server, L" /");
  if (server.empty()) server = L"localhost";
  if (port.empty()) port = L"8080";
  std::wstring scheme = L"http://";
  for (const wchar_t* s : {L"http://", L"https://"})
    if (server.compare(0, wcslen(s), s) == 0) {
      scheme = s;
      server = server.substr(wcslen(s));
    }
  return scheme + server + L":" + port + L"/jsonrpc/";
}

bool tSelectDatasource_ZVClient(const tcDocument*, tiReporter& reporter, wchar_t* buffer) {
  tcProperties* store = tPreferenceStore();
  store->AddProperty(2, L"/zvClient", L"Server", L"localhost", L"");
  store->AddProperty(2, L"/zvClient", L"Port", L"8080", L"");
  std::wstring server = store->GetString(L"/zvClient", L"Server", L"localhost");
  std::wstring port = store->GetString(L"/zvClient", L"Port", L"8080");
  std::vector<tsReportField> fields = {{L"Server", server}, {L"Port", port}};
  const std::wstring note =
      loc::Tr("SERVER_PLEASE_SELECT_SERVER_NAME_AND_PORT_THIS_IS_TO_CO");
  if (!reporter.AskForm(fields, note, loc::Tr("SERVER_PLEASE_SELECT_SERVER_NAME_AND_PORT"), std::wstring()))
    return false;
  server = tDropCredentials(fields[0].value);
  port = fields[1].value;
  if (server.empty()) server = L"localhost";
  if (port.empty()) port = L"8080";
  const std::wstring source = tClientDatasource(server, port);
  if (source.size() + 1 > (size_t)kIODatasourceBufferSize) return false;
  std::copy(source.begin(), source.end(), buffer);
  buffer[source.size()] = 0;
  store->SetString(L"/zvClient", L"Server", server);
  store->SetString(L"/zvClient", L"Port", port);
  return true;
}

// The caller owns the new object.
tcIO* tAllocateClientIO() { return new tcClientIO; }
