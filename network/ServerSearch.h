#pragma once
// The document server's search: the "Search" and "searchbyid" methods, the
// JSON search routes ("/?j=<json>", "/search/<json>", "/search/?q=<json>")
// and the search page that answers every other target.
#include <string>

#include "network/RpcEnvelope.h"

// The routes of the JSON search and the search page.
void tAddSearchRoutes(tcServer* server, tcServerMethodMap* table);
