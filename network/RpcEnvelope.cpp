/*
 * Turns HTTP requests into method calls and their results into JSON replies. A handler takes the
 * method name from the path, checks it against the method table, reads the parameters and runs the
 * method through RunGuarded and RunMethod. The JSON-RPC form wraps the outcome in "result" or
 * "error" with an "id"; the URI form sends the result as it stands. A method delivers either a
 * tree, which SendJSON writes, or finished text, which SendWrittenResult completes. Both ways end
 * in SendWritten, which logs and sends. While a method runs, tCurrentMethodCall() gives it the
 * request through a thread-local variable.
 */
#include "network/RpcEnvelope.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/JsonWrite.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Node.h"
#include "network/ServerLog.h"

// ---------------------------------------------------------------- getters

namespace {

// Looks at direct children only and takes the name as a plain key, dots included. The null result
// lets the getters tell an absent name from one with empty text.
const tcPTree* FindChild(const tcPTree& tree, const std::wstring& name) {
  auto it = tree.find(name);
  return it == tree.not_found() ? nullptr : &it->second;
}

}  // namespace

tcMissingParameter::tcMissingParameter(const std::wstring& name)
    : std::runtime_error("Missing parameter: " + tToUTF8(name)) {}

// The default stands for an absent name only; text that is present is always interpreted, even
// when empty.
bool tPTreeGetBool(const tcPTree& tree, const std::wstring& name, bool def) {
  const tcPTree* c = FindChild(tree, name);
  return c ? tStrIsTrueHelper(c->data()) : def;
}

// Text that converts to 0 counts as unreadable and gives the default, unless it is exactly "0".
// With def 7, an absent name gives 7 and "0" gives 0.
uint32_t tPTreeGetID(const tcPTree& tree, const std::wstring& name, uint32_t def) {
  const tcPTree* c = FindChild(tree, name);
  const uint32_t id = c ? tStringToID(c->data()) : 0;
  // "0" is the one text that reads as 0.
  return id || (c && c->data() == L"0") ? id : def;
}

int tPTreeGetInt(const tcPTree& tree, const std::wstring& name, int def) {
  const tcPTree* c = FindChild(tree, name);
  return c ? tStringToInt(c->data()) : def;
}

std::wstring tPTreeGetString(const tcPTree& tree, const std::wstring& name, const std::wstring& def) {
  const tcPTree* c = FindChild(tree, name);
  return c ? c->data() : def;
}

// The reference points into the tree, so it is good only while the tree lives and that child
// stays. The exception becomes a 400 reply in RunGuarded.
const tcPTree& tPTreeRequire(const tcPTree& tree, const std::wstring& name) {
  const tcPTree* c = FindChild(tree, name);
  if (!c) throw tcMissingParameter(name);
  return *c;
}

// ---------------------------------------------------------------- JSON

namespace {

// A node with text and no children is a string, one whose children all
// have empty names an array, any other an object; a node with both text
// and children cannot be written.
bool WriteReplyNode(const tcPTree& node, tcJSONWriter& w) {
  // Each leaf is written as a string, so numbers and truth values reach the client quoted. An
  // empty list is a leaf too and comes out as "".
  if (node.empty()) {
    w.String(node.data());
    return true;
  }
  // The writer may already hold part of the text at this point, so a caller must discard its
  // output on false.
  if (!node.data().empty()) return false;
  bool array = true;
  // One named child is enough to make an object; unnamed siblings are then written under the key
  // "".
  for (const auto& kv : node)
    if (!kv.first.empty()) {
      array = false;
      break;
    }
  if (array)
    w.StartArray();
  else
    w.StartObject();
  for (const auto& kv : node) {
    if (!array) w.Key(kv.first);
    if (!WriteReplyNode(kv.second, w)) return false;
  }
  if (array)
    w.EndArray();
  else
    w.EndObject();
  return true;
}

// The reply is ASCII throughout: written into narrow or wide text alike.
bool WriteReply(const tcPTree& tree, tcJSONWriter& w) {
  // An empty root becomes {}, while an equally empty node further down becomes "".
  if (tree.empty() && tree.data().empty()) {
    w.StartObject();
    w.EndObject();
    return true;
  }
  if (tree.empty()) return false;  // a bare text is no object
  return WriteReplyNode(tree, w);
}

}  // namespace

// On failure out is left empty, not half written.
bool tWriteReplyJSON(const tcPTree& tree, std::string& out) {
  out.clear();
  tcJSONWriter w(tcJSONWriter::teOutput::ASCII);
  if (!WriteReply(tree, w)) return false;
  out = w.Utf8Text();
  return true;
}

bool tWriteReplyJSON(const tcPTree& tree, std::wstring& out) {
  std::string ascii;
  const bool written = tWriteReplyJSON(tree, ascii);
  out.assign(ascii.begin(), ascii.end());  // ASCII throughout
  return written;
}

const tsJSONLimits& tRequestJSONLimits() {
  static const tsJSONLimits limits = [] {
    tsJSONLimits l;
    // A single string may be as long as the whole body, so one large value can fill a request.
    l.maxBytes = tcPocoHTTPServer::kMaxBody;
    l.maxDepth = 32;
    l.maxValues = 200000;
    l.maxStringBytes = tcPocoHTTPServer::kMaxBody;
    return l;
  }();
  return limits;
}

const tsJSONLimits& tReplyJSONLimits() {
  // Entry lists of large documents: one value per entry.
  static const tsJSONLimits limits = [] {
    tsJSONLimits l;
    l.maxBytes = size_t(1) << 30;
    l.maxDepth = 64;
    l.maxValues = 20000000;
    l.maxStringBytes = size_t(1) << 30;
    return l;
  }();
  return limits;
}

// The byte limits apply to the UTF-8 form, not to the count of wide characters.
bool tReadParamJSON(const std::wstring& json, tcPTree& tree, const tsJSONLimits& limits) {
  return tReadParamJSONUtf8(tToUTF8(json), tree, limits);
}

// Folds all reasons for failure into false. ParseParamsJSONRPC calls tReadJSONTree itself because
// it must tell them apart.
bool tReadParamJSONUtf8(const std::string& json, tcPTree& tree, const tsJSONLimits& limits) {
  return tReadJSONTree(json, tree, limits) == teJSONRead::Ok;
}

// ---------------------------------------------------------------- envelope

std::wstring tRPCMethodName(const std::string& target) {
  // The name is the segment before the last slash: in "/jsonrpc/ServerStatus/{}" the slashes at 8
  // and 21 enclose "ServerStatus". "/ServerStatus/" gives an empty name, since a route must come
  // first. A raw slash within parameters in the URL would move both positions, so it has to be
  // sent as %2F.
  size_t last = target.rfind('/');
  // Stopping at 0 also keeps last - 1 below from wrapping round.
  if (last == std::string::npos || last == 0) return std::wstring();
  size_t prev = target.rfind('/', last - 1);
  if (prev == std::string::npos || prev == 0) return std::wstring();
  return tFromUTF8(target.substr(prev + 1, last - prev - 1));
}

namespace {

// Empty when the target ends in a slash, which the callers take as no parameters.
std::string LastSegment(const std::string& target) {
  size_t last = target.rfind('/');
  return last == std::string::npos ? target : target.substr(last + 1);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kNamesTooDeep[] = "SERVER_REQUEST_NAME_TOO_DEEP";
const char kNameWithEmptyPart[] = "SERVER_REQUEST_NAME_EMPTY_PART";

tcPTree ErrorObject(const std::wstring& info) {
  tcPTree e;
  e.put(L"ErrorInfo", info);
  return e;
}

// The catalogue's key of the refusal of parameters a JSON read refused.
const char* JSONReadProblemKey(teJSONRead read) {
  switch (read) {
    case teJSONRead::TooLarge: return "SERVER_REQUEST_JSON_TOO_LARGE";
    case teJSONRead::TooDeep: return "SERVER_REQUEST_JSON_TOO_DEEP";
    case teJSONRead::TooManyValues: return "SERVER_REQUEST_JSON_TOO_MANY_VALUES";
    default: return "SERVER_REQUEST_JSON_MALFORMED";
  }
}

}  // namespace

// Decodes %XX and leaves everything else alone, "+" included. "%41b" becomes "Ab": 4 * 16 + 1 is
// 65, and i skips the two digits. A percent sign without two hex digits after it, as in "100%", is
// kept as text.
std::string tUnescapeSegment(const std::string& segment) {
  std::string out;
  out.reserve(segment.size());
  for (size_t i = 0; i < segment.size(); ++i) {
    if (segment[i] == '%' && i + 2 < segment.size() + 0 && HexValue(segment[i + 1]) >= 0 &&
        HexValue(segment[i + 2]) >= 0) {
      out += (char)(HexValue(segment[i + 1]) * 16 + HexValue(segment[i + 2]));
      i += 2;
    } else {
      out += segment[i];
    }
  }
  return out;
}

tcServerRequestHandlerRPC::tcServerRequestHandlerRPC(tcServerMethodMap* map) : pMethodMap(map) {
  if (!pMethodMap) kwLogError(L"Assertion failed: pMethodMap!=nullptr");
}

// Reads name=value pairs from the query of the last segment: "x?p=1&q=b#z" gives p as 1 and q as
// b. Without a "?" it succeeds and leaves params untouched. On false, params is empty and problem,
// if given, holds a catalogue key.
bool tcServerRequestHandlerRPC::ParseParamsURI(const std::string& target, tcPTree& params, const char** problem) {
  if (problem) *problem = nullptr;
  std::string segment = LastSegment(target);
  size_t q = segment.find('?');
  if (q == std::string::npos) return true;
  std::string query = segment.substr(q + 1);
  size_t hash = query.find('#');
  if (hash != std::string::npos) query.resize(hash);
  for (const std::wstring& piece : tcStrTok::StrTokFast(tFromUTF8(query), L'&')) {
    size_t eq = piece.find(L'=');
    std::wstring name = piece.substr(0, eq);
    std::wstring value;
    if (eq != std::wstring::npos) {
      value = piece.substr(eq + 1);
      // The value ends at a second "=", so "a=b=c" gives "b".
      size_t eq2 = value.find(L'=');
      if (eq2 != std::wstring::npos) value.resize(eq2);
    }
    if (name.empty()) continue;
    // A dotted name nests no deeper than JSON parameters may.
    if ((size_t)std::count(name.begin(), name.end(), L'.') >= tRequestJSONLimits().maxDepth) {
      // Pairs already read are thrown away, so a refused query leaves nothing half applied.
      params.clear();
      if (problem) *problem = kNamesTooDeep;
      return false;
    }
    // Every part of it names something: the tree takes no empty step.
    if (name.front() == L'.' || name.back() == L'.' || name.find(L"..") != std::wstring::npos) {
      params.clear();
      if (problem) *problem = kNameWithEmptyPart;
      return false;
    }
    // Dots build nested nodes: "a.b=1" puts b under a. A repeated name replaces the earlier value.
    params.put(tcPTree::path_type(name, L'.'), value);
  }
  return true;
}

namespace {
// One per thread, so requests handled at the same time do not see each other's call.
thread_local tsMethodCall t_Call;

// Makes the call current for the scope.
class tcCurrentCall {
 public:
  // The old call is saved before the new one is set, so a call within a call gets its outer one
  // back. The destructor does this on an exception as well.
  explicit tcCurrentCall(const tsMethodCall& call) : m_Saved(t_Call) { t_Call = call; }
  ~tcCurrentCall() { t_Call = m_Saved; }

 private:
  tsMethodCall m_Saved;
};
}  // namespace

const tsMethodCall& tCurrentMethodCall() { return t_Call; }

// True means that written holds the result, false that the tree does. The name must already have
// been found in m_MethodMap, since the subscript below would insert a missing one.
bool tcServerRequestHandlerRPC::RunMethod(const std::wstring& name, const tcPTree& params, tcPTree& result,
                                          std::string& written, const tsMethodCall& call) {
  tcCurrentCall current(call);
  // The method is only queued here and result stays empty. When it runs later, the current call
  // set above is no longer in force, so it must not rely on the request.
  if (pMethodMap->IsBuffered(name)) {
    pMethodMap->BufferCall(name, params);
    return false;
  }
  auto started = std::chrono::steady_clock::now();
  auto writer = pMethodMap->m_ResultWriters.find(name);
  const bool direct = writer != pMethodMap->m_ResultWriters.end();
  if (direct)
    writer->second(pMethodMap, params, written);
  else
    pMethodMap->m_MethodMap[name](pMethodMap, params, result);
  // Reached only when the method returned; one that throws leaves no time in the log.
  long long us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count();
  if (tServerLogActive()) tServerLogRequestText("TIME:" + std::to_string(us) + "us");
  return direct;
}

namespace {

// Runs the method; an exception becomes status 400 (or the refusal's own)
// and an error text.
bool RunGuarded(const std::function<void()>& run, std::wstring& error, int& status) {
  // Default for the handlers below; tcMethodRefused brings its own status. The callers read it
  // only after a failure. The particular exceptions are caught before std::exception because the
  // first matching handler wins.
  status = 400;
  try {
    run();
    return true;
  } catch (const tcMethodRefused& e) {
    status = e.m_nStatus;
    error = tFromUTF8(e.what());
  } catch (const tcMissingParameter&) {
    // The parameter's name, which the exception carries, is not passed on to the client.
    error = loc::Tr("SERVER_REQUEST_MISSING_PARAMETER");
  } catch (const tcBadParameter&) {
    error = loc::Tr("SERVER_REQUEST_MALFORMED_PARAMETER");
  } catch (const boost::property_tree::ptree_error&) {
    error = loc::Tr("SERVER_REQUEST_MALFORMED_PARAMETER");
  } catch (const std::exception& e) {
    // The exception's own text goes to the log, and the client gets a general message.
    kwLogError(L"Server method failed: %hs", e.what());
    error = loc::Tr("SERVER_REQUEST_METHOD_FAILED");
  }
  return false;
}

// logCut: how much of the reply the request log keeps.
void SendWritten(tcServerResponse* response, std::string json, bool logReturn, size_t logCut = 2000) {
  // The log line must be built before json is moved into the response below.
  if (logReturn && tServerLogActive()) {
    // The reply is ASCII (its writer escapes the rest): cut by bytes.
    std::string line = "RETURN:" + tServerLogMaskJSON(json.substr(0, logCut));
    if (json.size() > logCut) line += "... (" + std::to_string(json.size()) + " bytes)";
    tServerLogRequestText(std::move(line));
  }
  tServerLogRequestEnd();
  response->WriteBody(std::move(json));
}

bool SendJSON(tcServerResponse* response, const tcPTree& reply, bool logReturn) {
  // Writes a tree as the body. False means it had a node JSON cannot express, and a 500 reply was
  // sent in its place.
  response->SetChunked(false);
  response->SetContentType("application/json");
  std::string json;
  if (!tWriteReplyJSON(reply, json)) {
    response->SetStatus(500);
    // Put together by hand, as the tree writer has just failed; tAppendJSONString quotes the
    // translated text.
    std::wstring body = L"{\"error\":{\"ErrorInfo\":";
    tAppendJSONString(loc::Tr("SERVER_REQUEST_REPLY_NOT_WRITTEN"), body);
    response->GetStream() << tToUTF8(body + L"}}");
    kwLogError(L"A server reply could not be written as JSON");
    tServerLogRequestEnd();
    return false;
  }
  SendWritten(response, std::move(json), logReturn);
  return true;
}

// A result written by the method itself, in its envelope (JSON-RPC) or as
// it stands (the URI form). Such results are bytes of entries as hex: the
// request log keeps their start and their size.
const char kWrittenHead[] = "{\"result\":";

// written: the JSON-RPC envelope's head (kWrittenHead) and the result, or
// the result alone for the URI form.
void SendWrittenResult(tcServerResponse* response, std::string written, bool jsonRPC) {
  response->SetChunked(false);
  response->SetContentType("application/json");
  // sizeof counts the closing null byte, so 11 - 1 gives the 10 characters of the head.
  const size_t head = jsonRPC ? sizeof kWrittenHead - 1 : 0;
  // Nothing beyond the head means the method wrote nothing. The JSON-RPC reply is then
  // {"result":"","id":"unused"}.
  if (written.size() == head) written += jsonRPC ? "\"\"" : "{}";  // an empty result, as a tree's
  if (jsonRPC) written += ",\"id\":\"unused\"}";
  SendWritten(response, std::move(written), true, 160);
}

}  // namespace

bool tcServerRequestHandlerJSONRPCMethodMap::handleRequest(const tsServerRequest& request,
                                                           tcServerResponse* response) {
  tcPTree reply;
  std::wstring name = tRPCMethodName(request.target);
  if (name.empty()) {
    reply.put(L"result", L"");
    // This reply and the one for an unknown method set no status, unlike the refusals further
    // down, so a client has to look for "error" in the body.
    reply.put_child(L"error", ErrorObject(L"No method specified"));
    SendResultToClient(response, reply);
    return true;
  }
  // Uses find, not the subscript, so a request with an unknown name does not add an entry to the
  // shared map.
  if (!pMethodMap || pMethodMap->m_MethodMap.find(name) == pMethodMap->m_MethodMap.end()) {
    reply.put(L"result", L"");
    reply.put_child(L"error", ErrorObject(L"Unknown method"));
    SendResultToClient(response, reply);
    return true;
  }
  tcPTree params;
  // A POST carries its parameters in the body, other requests in the last segment of the path.
  teJSONRead read = ParseParamsJSONRPC(request.post ? request.body : LastSegment(request.target), params);
  if (tServerLogActive())
    tServerLogRequestText("METHOD[" + tServerLogCut(request.peerHost, 64) + "]:" + tToUTF8(tServerLogCut(name)));
  if (read != teJSONRead::Ok) {
    // Parameters beyond the limits are refused before anything uses them.
    tServerLog(L"ERROR[%ls]:%ls", tServerLogCut(name).c_str(), tJSONReadProblem(read));
    response->SetStatus(400);
    reply.put(L"result", L"");
    reply.put_child(L"error", ErrorObject(loc::Tr(JSONReadProblemKey(read))));
    SendResultToClient(response, reply);
    return true;
  }
  tcPTree result;
  std::wstring error;
  int status;
  tsMethodCall call;
  // Points at the caller's request, so it holds only until this method returns.
  call.request = &request;
  call.paramsInURL = !request.post;
  // Starting with the envelope's head lets the method append behind it, so a large result need not
  // be copied to put the head in front.
  std::string written = kWrittenHead;  // a written result goes on from here
  bool direct = false;
  if (!RunGuarded([&] { direct = RunMethod(name, params, result, written, call); }, error, status)) {
    tServerLog(L"ERROR[%ls]:%ls", tServerLogCut(name).c_str(), error.c_str());
    response->SetStatus(status);
    reply.put(L"result", L"");
    reply.put_child(L"error", ErrorObject(error));
    SendResultToClient(response, reply);
    return true;
  }
  if (direct) {
    SendWrittenResult(response, std::move(written), true);
    return true;
  }
  // The result moves into the reply, not copied.
  reply.push_back(std::make_pair(std::wstring(L"result"), tcPTree()))->second.swap(result);
  SendResultToClient(response, reply);
  return true;
}

// Malformed JSON still runs the method, without parameters: getters give their defaults and
// tPTreeRequire throws. Exceeding a limit is reported instead.
teJSONRead tcServerRequestHandlerJSONRPCMethodMap::ParseParamsJSONRPC(const std::string& segment, tcPTree& params) {
  params.clear();
  // A POST body is unescaped too, so a percent sign followed by two hex digits must be sent there
  // as %25.
  std::string text = tUnescapeSegment(segment);
  if (text.empty()) return teJSONRead::Ok;
  teJSONRead read = tReadJSONTree(text, params, tRequestJSONLimits());
  return read == teJSONRead::Malformed ? teJSONRead::Ok : read;  // malformed: no parameters
}

// The "id" is a fixed text; a client cannot match replies to requests by it.
bool tcServerRequestHandlerJSONRPCMethodMap::SendResultToClient(tcServerResponse* response, tcPTree& reply) {
  reply.put(L"id", L"unused");
  return SendJSON(response, reply, true);
}

// The plain form: parameters come from the query and failures are {"ok":"false","error":{...}},
// while a success has no envelope. As in the JSON-RPC form, a missing or unknown method leaves the
// status alone.
bool tcServerRequestHandlerMethodMap::handleRequest(const tsServerRequest& request, tcServerResponse* response) {
  std::wstring name = tRPCMethodName(request.target);
  const wchar_t* fault = nullptr;
  if (name.empty())
    fault = L"No method specified";
  else if (!pMethodMap || pMethodMap->m_MethodMap.find(name) == pMethodMap->m_MethodMap.end())
    fault = L"Unknown method";
  if (fault) {
    tcPTree reply;
    reply.put(L"ok", L"false");
    reply.put_child(L"error", ErrorObject(fault));
    SendResultToClient(response, reply);
    return true;
  }
  tcPTree params;
  const char* problem = nullptr;
  const bool read = ParseParamsURI(request.target, params, &problem);
  if (tServerLogActive()) tServerLogRequestText("METHOD:" + tToUTF8(tServerLogCut(name)));
  if (!read) {
    const std::wstring refusal = loc::Tr(problem);
    tServerLog(L"ERROR[%ls]:%ls", tServerLogCut(name).c_str(), refusal.c_str());
    response->SetStatus(400);
    tcPTree reply;
    reply.put(L"ok", L"false");
    reply.put_child(L"error", ErrorObject(refusal));
    SendResultToClient(response, reply);
    return true;
  }
  tcPTree result;
  std::wstring error;
  int status;
  tsMethodCall call;
  call.request = &request;
  // Holds for a POST as well, since this form does not read the body.
  call.paramsInURL = true;
  std::string written;
  bool direct = false;
  if (!RunGuarded([&] { direct = RunMethod(name, params, result, written, call); }, error, status)) {
    tServerLog(L"ERROR[%ls]:%ls", tServerLogCut(name).c_str(), error.c_str());
    response->SetStatus(status);
    tcPTree reply;
    reply.put(L"ok", L"false");
    reply.put_child(L"error", ErrorObject(error));
    SendResultToClient(response, reply);
    return true;
  }
  if (direct)
    SendWrittenResult(response, std::move(written), false);
  else
    SendResultToClient(response, result);
  return true;
}

bool tcServerRequestHandlerMethodMap::SendResultToClient(tcServerResponse* response, const tcPTree& reply) {
  return SendJSON(response, reply, true);
}

// Without an icon file the request still counts as handled, and the response is left as it was.
bool tcServerRequestHandlerFavIcon::handleRequest(const tsServerRequest&, tcServerResponse* response) {
  tcLog::LogStr("FAVICON");
  std::wstring path = g_AppFolders.sAppDataPath + L"Plov.ico";
  if (!tFileExists(path)) return true;
  int64_t size = tGetFileSize(path);
  response->SetChunked(false);
  response->SetContentType("image/x-icon");
  FILE* f = fopen(tToUTF8(path).c_str(), "rb");
  if (!f) return true;
  std::ostream& out = response->GetStream();
  char buf[4096];
  int64_t remaining = size;
  // Copies in blocks of up to 4096 bytes: 10000 bytes go as 4096, 4096 and 1808. A short read ends
  // the loop.
  while (remaining > 0) {
    size_t want = (size_t)std::min<int64_t>(remaining, (int64_t)sizeof buf);
    size_t got = fread(buf, 1, want, f);
    if (got == 0) break;
    out.write(buf, (std::streamsize)got);
    remaining -= (int64_t)got;
    if (got < want) break;
  }
  fclose(f);
  // remaining is what could not be read, so the length counts the bytes passed on, not the size
  // asked for earlier.
  response->SetContentLength(size - remaining);
  return true;
}

// Tells whether an entry, section or dictionary node lies anywhere below top. The class of top
// itself is not tested, and top must not be null. The explicit stack keeps deep trees off the call
// stack; the order of the visits does not matter for a yes or no.
bool tHoldsStructuralNode(const tcNode* top) {
  std::vector<const tcNode*> open{top};
  while (!open.empty()) {
    const tcNode* n = open.back();
    open.pop_back();
    for (int i = 0; i < n->GetNumChildren(); ++i) {
      const tcNode* c = n->GetChild(i);
      const int cls = c->GetClassType();
      if (cls == NODE_ENTRY || cls == NODE_SECTION || cls == NODE_DICTIONARY) return true;
      open.push_back(c);
    }
  }
  return false;
}
