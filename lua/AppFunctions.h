#pragma once
// The steps of the application functions and corpus methods that scripts
// call beyond one core call (decl/application.decl).
#include <string>
#include <vector>

struct lua_State;
class tcCorpus;
class tcCorpusText;

// Raises the script error the catalogue's text of key says (such as
// "stress testing is not available") for a function whose target the
// program does not have yet. Never returns.
int tlNotAvailable(lua_State* L, const char* key);

// AppSetDoc on an application context. On the program's own (tApp()) the
// document becomes the current one through the window that holds it: the
// registry's command "window.show_document" brings that window forward and
// hands the document to it again; a document no window holds (one a script
// made or loaded) raises "'AppSetDoc' refused: ...". A context the script
// made itself just takes the document.
class tcAppContext;
class tcDocument;
void tlAppSetDoc(lua_State* L, tcAppContext* context, tcDocument* doc);
// AppSetIO on an application context, io the value at lo. An IO the
// script made (AllocateIO) and has not handed over goes to the context,
// which frees it (tDeleteIO) once another IO becomes current (AppTakeIO): the script's
// value no longer frees it, and fails as a deleted object once it went.
// Any other IO is only made current.
class tcIO;
void tlAppSetIO(lua_State* L, tcAppContext* context, tcIO* io, int lo);

// tMessageBox: a caption left out (nil, or "\x01") is the application's
// name; any other caption is shown as given, also an empty one.
class wxWindow;
void tlMessageBox(const std::wstring& message, const std::wstring& caption, int style, wxWindow* parent);

// The stress tester's controls (tStressTestsStart, tStressTestsStop,
// tStressTests_AddProgrammedAction(due ms, action name, parameter),
// tStressTests_WaitUntilDone(at most ms) -> whether every queued action was
// performed in that time), through the stress tester's service
// (common/StressTester.h). Unless stress testing was enabled at start-up
// each raises "stress testing is not available".
int tlStressTestsStart(lua_State* L);
int tlStressTestsStop(lua_State* L);
int tlStressTestsAddProgrammedAction(lua_State* L);
int tlStressTestsWaitUntilDone(lua_State* L);

// One GET of an http or https address (anything else is refused, logged
// and raised as the script's error):
// the time-out to connect in seconds (kept within 1..300), the default
// overall time-out; the request sets HTTP up where nothing has. After a
// script's tCURLDone the soft assertion and "", until its tCURLInit.
std::string tlGetURL(lua_State* L, const std::wstring& url, std::vector<std::string>* headers, int connectTimeout);
// The scripts' tCURLInit and tCURLDone: the library's set-up and clean-up,
// and whether the scripts' tGetURL may fetch (the program's own requests
// set the library up again as they come).
bool tlCURLInit();
void tlCURLDone();

// Fake text with the word counts kept within 0..10000 (a maximum below the
// minimum gives the minimum); random: the language drawn as
// tGenFakeSentenceRandomLanguage draws it.
std::wstring tlGenFakeSentence(int minimumWords, int maximumWords, bool capitalise, const std::wstring& language,
                               bool random);
// A fake file of at most maximumLines lines (kept within 0..100000).
bool tlCreateFakeRandomFile(const std::wstring& path, bool surrogates, int maximumLines);

// The files of a folder as a new list.
std::vector<std::wstring> tlFindAllFiles(const std::wstring& folder, const std::wstring& mask, bool recursive);

// CCorpus:AddText: the text with the kept strings (the seventh to ninth
// texts), or null when its path is in the corpus already. It and the
// removals (by index, by text) write the corpus's document's corpus block
// and mark the document changed where they change the texts, as the
// page's Configure does, so that the save keeps what the script did.
tcCorpusText* tlAddCorpusText(tcCorpus* corpus, const std::wstring& path, const std::wstring& name,
                       const std::wstring& legacyPassword, bool rightToLeft, const std::wstring& spare,
                       const std::wstring& encoding, const std::vector<std::wstring>& kept);
void tlRemoveCorpusText(tcCorpus* corpus, int index);
void tlRemoveCorpusText(tcCorpus* corpus, tcCorpusText* text);

// Live-object kinds of the corpus and its texts: a value of a corpus that
// went with its window, or of a removed text, fails as "deleted T".
enum { tlLiveCorpus = 160, tlLiveCorpusText = 161 };
