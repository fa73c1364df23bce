#pragma once
// The document server's method table and its routes.
#include "network/DocServer.h"
#include "network/RpcEnvelope.h"

class tcPlovServerRPCInterface : public tcServerMethodMap {
 public:
  explicit tcPlovServerRPCInterface(tcPlovServer* server);
};

// Registers the document server's routes on server, every RPC handler over
// table: the icon, "/jsonrpc/…", "/jsonrpc", "/api/…", "/api", the two JSON
// search routes and the search page for every other target.
void tAddDocServerRoutes(tcServer* server, tcServerMethodMap* table);

// A read refused for want of a valid session says why: "refused", the
// session's sentence (tcPlovServer::ReadRefusal); nothing where the read
// was allowed (refused for another reason, or done).
void tPutReadRefusal(tcPlovServer& server, const std::wstring& sessionID, bool guestAllowed, tcPTree& result);

// The editing methods and the search methods of the table.
void tAddEditingMethods(tcServerMethodMap& table);
void tAddSearchMethods(tcServerMethodMap& table);
