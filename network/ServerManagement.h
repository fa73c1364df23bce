#pragma once
// Starting and stopping the document server, the server manager and the
// list of server logic objects, the status texts, and the hooks the
// windows fill in. GUI thread, except where noted.
#include <functional>
#include <map>
#include <string>
#include <vector>

class tcServerManager;
class tcPlovServer;
class tcServerMethodMap;

void tServerManagerInit();
void tServerManagerDone();
tcServerManager* tGetServerManager();
void tZVServersInit();
// Stops the document server and the linked-mode interface.
void tZVServersDone();

// Starts the document server on /Server/Network Port (0: a free port), on
// 127.0.0.1 unless /Server/Network ListenOnAllInterfaces is on; with the
// settings dialog first when asked and a dialog is installed.
// False when it could not listen ("Failed to start server" is shown).
// It serves served (may be null): the document of the window that starts
// it, which hands it another one or none (tcPlovServer::Serve on
// tDocServerLogic()) as it opens and closes documents.
class tcDocument;
bool tStartPlovServer(bool showSettingsDialog, tcDocument* served);
void tStopPlovServer();
bool tServerRunning();
// True from the start of a stop of the document server until the next
// start (any thread): a request waiting for the main window gives up.
bool tDocServerStopping();
// The port the document server listens on (0 when stopped), the address
// ("" for every interface) and the connections open now.
int tDocServerPort();
std::string tDocServerAddress();
// Whether a call to the address (an "http://host[:port]/..." URL) reaches
// this process's running document server: its port is the server's and
// one of the addresses its host resolves to is one the server listens on
// (127.0.0.1 and [::1] for a server on loopback; with the server on every
// interface, a loopback address or one of this machine's own, a LAN
// address or name too).
// A numeric host is never looked up; what a name resolves to is kept
// while the server listens where it did (any thread).
bool tIsThisProcesssDocServer(const std::wstring& url);
// How many times a host's name was looked up for it (tests and status).
size_t tDocServerHostLookups();
int tDocServerConnections();
// The document server's listener (null when stopped; for tests and status).
class tcPocoHTTPServer;
tcPocoHTTPServer* tDocServerListener();
// The logic object of the running document server (null when stopped).
tcPlovServer* tDocServerLogic();
// Every logic object created since start-up, in order (either kind).
std::vector<tcPlovServer*> tServerList();
// Takes the object for the rest of the program.
void tServerListAdd(tcPlovServer* server);
// Keeps a method table for the rest of the program.
void tServerTableKeep(tcServerMethodMap* table);

// "Server Running" while any server runs, with " (Port %d)" while the
// document server runs; else empty.
std::wstring GetZVServerStatus();
// Every server's status lines ("Server[n]/…").
void tGetServerStatusInfo(std::map<std::wstring, std::wstring>& status);

