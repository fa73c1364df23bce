#include "network/ServerSearch.h"

#include "network/DocServerMethods.h"

void tAddSearchMethods(tcServerMethodMap& table) { (void)table; }

void tAddSearchRoutes(tcServer* server, tcServerMethodMap* table) { (void)server, (void)table; }
