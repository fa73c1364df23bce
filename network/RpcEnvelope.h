#pragma once
// The remote-call envelope of the document server and the linked-mode
// interface: the parameter and result trees, the method tables, the two
// request forms (JSON-RPC: "/jsonrpc/Method/<escaped JSON>", or the JSON as
// a POST body; URI form: "/api/Method/?a=1&b=2") and their replies.
//
// Replies are compact JSON in which every value is a string and every
// character above U+007F is sent as \uXXXX (UTF-16 units), written by the
// program's JSON writer (fendcore/base/JsonWrite.h).
// JSON-RPC replies: {"result":<result or "">[,"error":{"ErrorInfo":...}],
// "id":"unused"}; the URI form answers the result object itself, or
// {"ok":"false","error":{...}}. A method that throws (a missing required
// parameter) is answered with status 400 and an "error" object; the server
// goes on serving.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "common/JsonRead.h"
#include "network/ServerFrame.h"

typedef boost::property_tree::wptree tcPTree;

class tcNode;
// Whether an entry's node record, read into top, put an entry (not a
// subentry), a section or the document's root below it: the bytes name
// each node's element, none of these belongs inside an entry, and bytes
// that put one there are refused on both sides of the protocol.
bool tHoldsStructuralNode(const tcNode* top);

// The first direct child named name (no dotted paths), else def.
bool tPTreeGetBool(const tcPTree& tree, const std::wstring& name, bool def);
// An ID as tStringToID reads it; def too where the child's text is no ID
// (a sign, other characters, a number past the range): a peer's bad value
// is its default, never the ID 0 that means no node. A caller whose
// default is 0 refuses what names no node (the server's entry methods:
// no such entry).
uint32_t tPTreeGetID(const tcPTree& tree, const std::wstring& name, uint32_t def);
int tPTreeGetInt(const tcPTree& tree, const std::wstring& name, int def);
std::wstring tPTreeGetString(const tcPTree& tree, const std::wstring& name, const std::wstring& def);
// A required child: throws tcMissingParameter when absent.
const tcPTree& tPTreeRequire(const tcPTree& tree, const std::wstring& name);

struct tcMissingParameter : std::runtime_error {
  explicit tcMissingParameter(const std::wstring& name);
};
// A parameter that cannot be read (a bad escape in a query).
struct tcBadParameter : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A call the method refuses as it was made (answered with the status and
// the text as "ErrorInfo").
struct tcMethodRefused : std::runtime_error {
  tcMethodRefused(int status, const std::string& info) : std::runtime_error(info), m_nStatus(status) {}
  int m_nStatus;
};

// The request a method runs for, on the thread that runs it (null outside
// a method). paramsInURL: the parameters came in the request target, where
// proxies and logs keep them.
struct tsMethodCall {
  const tsServerRequest* request = nullptr;
  bool paramsInURL = false;
};
const tsMethodCall& tCurrentMethodCall();

// The reply JSON (see above). False for a node that has both a text and
// children, which JSON cannot carry. The narrow form is the UTF-8 the server
// sends (all of it ASCII).
bool tWriteReplyJSON(const tcPTree& tree, std::wstring& out);
bool tWriteReplyJSON(const tcPTree& tree, std::string& out);
// The limits of the parameters of one request (checked before any of them
// is used), and of a server's reply or update as the client reads it.
const tsJSONLimits& tRequestJSONLimits();
const tsJSONLimits& tReplyJSONLimits();
// Reads JSON into a tree (objects keyed, arrays with empty keys, scalars as
// text; see common/JsonRead.h). False on malformed JSON or JSON beyond the
// limits (tree left empty).
bool tReadParamJSON(const std::wstring& json, tcPTree& tree, const tsJSONLimits& limits = tReplyJSONLimits());
bool tReadParamJSONUtf8(const std::string& json, tcPTree& tree, const tsJSONLimits& limits = tReplyJSONLimits());

class tcPlovServer;

// Method name to handler, plus the logic object the handlers call.
class tcServerMethodMap {
 public:
  typedef std::function<void(tcServerMethodMap* map, const tcPTree& params, tcPTree& result)> tMethod;
  virtual ~tcServerMethodMap() = default;
  // Methods not run on the request thread: handed over with their
  // parameters, the request answered at once with an empty result.
  virtual bool IsBuffered(const std::wstring& method) const { (void)method; return false; }
  virtual void BufferCall(const std::wstring& method, const tcPTree& params) { (void)method, (void)params; }

  std::map<std::wstring, tMethod> m_MethodMap;
  // Methods whose result is large: the result's JSON text (UTF-8, in the
  // form above) appended straight to resultJSON, nothing appended for an
  // empty result; no tree built. A method here is in m_MethodMap too, for
  // callers that want the tree.
  typedef std::function<void(tcServerMethodMap* map, const tcPTree& params, std::string& resultJSON)> tWriter;
  std::map<std::wstring, tWriter> m_ResultWriters;
  tcPlovServer* m_pPlovServer = nullptr;
};

// The method name: the text between the last two "/" (not decoded); empty
// when there is none.
std::wstring tRPCMethodName(const std::string& target);

class tcServerRequestHandlerRPC : public tcServerRequestHandler {
 public:
  explicit tcServerRequestHandlerRPC(tcServerMethodMap* map);
  // The query of the last path segment, split at "&" and "="; names as
  // dotted paths, the last of a repeated name wins; values not decoded.
  // False (params left empty, *problem the catalogue key of the reply's
  // text) for a name of more parts than JSON parameters may nest
  // (tRequestJSONLimits) or with an empty part (".a", "a.", "a..b").
  static bool ParseParamsURI(const std::string& target, tcPTree& params, const char** problem = nullptr);

 protected:
  // Runs the method into result, or, for one of m_ResultWriters, appends
  // to written (then true); errors leave as exceptions.
  bool RunMethod(const std::wstring& name, const tcPTree& params, tcPTree& result, std::string& written,
                 const tsMethodCall& call);
  tcServerMethodMap* pMethodMap;
};

class tcServerRequestHandlerMethodMap : public tcServerRequestHandlerRPC {
 public:
  using tcServerRequestHandlerRPC::tcServerRequestHandlerRPC;
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override;
  static bool SendResultToClient(tcServerResponse* response, const tcPTree& reply);
};

class tcServerRequestHandlerJSONRPCMethodMap : public tcServerRequestHandlerRPC {
 public:
  using tcServerRequestHandlerRPC::tcServerRequestHandlerRPC;
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override;
  // The parameter segment (after the last "/", or the POST body),
  // percent-decoded and read as JSON within tRequestJSONLimits; malformed
  // JSON leaves params empty (and counts as none). JSON beyond the limits
  // leaves them empty too and is told in the result.
  static teJSONRead ParseParamsJSONRPC(const std::string& segment, tcPTree& params);
  static bool SendResultToClient(tcServerResponse* response, tcPTree& reply);
};

// "Plov.ico" of the application data folder.
class tcServerRequestHandlerFavIcon : public tcServerRequestHandler {
 public:
  bool handleRequest(const tsServerRequest& request, tcServerResponse* response) override;
};

// Percent-decoding of "%XX" (bytes) in the last path segment for the
// JSON-RPC parameters; "+" stays. A bad escape is kept as it stands.
std::string tUnescapeSegment(const std::string& segment);
