#pragma once
// The AI controller behind the AI commands and the named interface
// "OpenAI": one query of a text command ("ai.query" with its eight
// arguments, or "DoQuery.<model>" with them as parameters) goes to the
// server of its kind (chat completions for the hosted service and for
// "LMStudio" and "LiteLLM" servers, "/api/generate" for "ollama") on a
// worker thread while a progress dialog offers to cancel; the answer is
// shown escaped in an HTML popup. The API key goes only over https or to a
// server on this computer, and is never logged.
#include <atomic>
#include <string>
#include <vector>

#include "common/Services.h"
#include "fendcore/registry/Interface.h"

struct tsCommandContext;

class tcProperties;

// One query, from the eight parameters of a query command.
struct tsAIQuery {
  std::wstring text;
  std::wstring promptTemplate;  // with "$term$" in place
  std::wstring promptName;
  std::wstring returnFormat;  // "", "XML" or a custom prompt's format
  std::wstring server;
  std::wstring url;
  std::wstring baseURL;
  std::wstring model;
  // False when there are fewer than eight parameters.
  static bool FromParams(const std::vector<std::wstring>& params, tsAIQuery& q);
};

// The prompt sent: the template with "$term$" (or the short "$term") as the
// text, in one pass, and the return format asked for when there is one.
std::wstring tAIPromptText(const tsAIQuery& q, const std::wstring& text);

// What is sent.
struct tsAIRequest {
  std::wstring url;
  std::vector<std::string> headers;  // the key's header is not logged
  std::string body;
  bool bGenerate = false;  // ollama's "/api/generate" form
};
// True when a secret may be sent to the address: https, or http to this
// computer (127.0.0.0/8, ::1, localhost).
bool tAISecretMayGoTo(const std::wstring& url);
// The request for one text; false with the reason (no address, or a key
// needed that may not go there).
bool tBuildAIRequest(const tsAIQuery& q, const std::wstring& text, const std::string& apiKey, tsAIRequest& out,
                     std::wstring& error);
// The answer's text: chat completions' first choice, or "/api/generate"'s
// "response"; false with the reason (the server's error message when it
// gives one).
bool tParseAIAnswer(const std::string& body, bool generate, std::wstring& text, std::wstring& error);

// The headwords of the entries an answer holds: each "<entry>" element
// (any letter case) gives the text of its first "headword", "term" or
// "lemma" child, markup removed and the predefined entities read. The
// answer is data: an answer with a declaration ("<!") gives none.
std::vector<std::wstring> tAIAnswerHeadwords(const std::wstring& answer);

// What the AI commands need of the windows: a service (common/Services.h),
// installed by the composition root. Its own bodies are the answers without
// windows: nothing happens.
class tiAIWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "ai_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // "Settings": the properties of "/OpenAI", over the main window the
  // command was run in (the one of the context's window).
  virtual void ShowSettings(const tsCommandContext& context) {}
  // With "AutoCreateEntries" on, the headwords of an answer's entries (the
  // windows create them on the new-entry road, in the window of the context
  // the query's command was run with).
  virtual void CreateEntries(const tsCommandContext& context, const std::vector<std::wstring>& headwords) {}
};

// The AI controller: its queries are the command "ai.query" (scripts:
// "OpenAI", "DoQuery.<model>"), its settings "ai.settings" ("Settings").
class tcOpenAIController {
 public:
  tcOpenAIController();
  ~tcOpenAIController();

  // The key, as UTF-8 (empty: none).
  void SetAPIKey(const std::string& key);
  // Runs the query and shows its answer (or why there is none) as the
  // settings say: the query command and "DoQuery.<model>", run with the
  // context (its window takes the answer's entries).
  void Ask(const tsCommandContext& context, const tsAIQuery& q);
  // How a query ended: with its answer, failed (with the reason), or
  // cancelled by the user (no reason: nothing to tell him).
  enum class teEnd { Answered, Failed, Cancelled };
  // Runs a query (a batch of one per line when "BatchMultiLineQueries" is
  // on and the text has several lines) and gives the answer text, or the
  // reason it failed. Waits for the worker, showing progress when a window
  // can be shown; cancel ends it.
  teEnd RunQuery(const tsAIQuery& q, std::wstring& answer, std::wstring& error);
  // The page the answer popup shows.
  static std::wstring AnswerPage(const tsAIQuery& q, const std::wstring& answer);

 private:
  std::string m_sAPIKey;
};

// The AI commands of the registry, run on the registered controller:
// "ai.query" (kAIQueryCommand) takes a query's eight texts and asks it
// (nothing without a controller, with fewer texts or an empty text), and
// "ai.settings" shows the "/OpenAI" settings. The named interface "OpenAI"
// keeps "Settings" and "DoQuery.<model>" for scripts.
class tcCommandRegistry;
extern const char* const kAIQueryCommand;  // "ai.query"
void tRegisterAICommands(tcCommandRegistry& commands);

// The one controller while it is registered (null otherwise).
tcOpenAIController* tControllerOpenAI();
// Makes, registers and forgets the controller (the application core at
// start-up and shut-down).
void tRegisterOpenAIController(tcProperties* store);
void tUnregisterOpenAIController();
