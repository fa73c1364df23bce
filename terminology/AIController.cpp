/*
 * Turns a prompt and a text into HTTP requests for a language-model server and brings the answers
 * back as text, new entries and a page to look at. The query command reaches Ask, which calls
 * RunQuery: it splits the text, builds the requests, posts them one after another on a worker
 * thread while the calling thread keeps a progress dialog going, and joins the parsed answers. One
 * controller exists between registering and unregistering it; the query command looks it up when
 * it runs and does nothing without it.
 */
#include "terminology/AIController.h"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <cstring>
#include <memory>
#include <thread>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "common/Clipboard.h"
#include "common/CommandRegistry.h"
#include "common/Http.h"
#include "common/JsonRead.h"
#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "terminology/TextCommands.h"

namespace {

// The one AI controller of the run, made and dropped by the controller's start and end.
tcOpenAIController* g_pOpenAI = nullptr;

// The hosted service's model names.
std::string HostedModel(const std::wstring& model) {
  if (model == L"GPT4") return "gpt-4";
  if (model == L"GPT4-32k") return "gpt-4-32k";
  if (model == L"GPT4-128k") return "gpt-4-turbo";
  return "gpt-3.5-turbo";
}

std::wstring Host(const std::wstring& url) {
  const size_t scheme = url.find(L"://");
  if (scheme == std::wstring::npos) return std::wstring();
  std::wstring rest = url.substr(scheme + 3);
  // Path, query and fragment go first, so an @ or a colon in them is not taken for part of the
  // host. From "user@localhost:8080/a:b" the steps leave "user@localhost:8080", then
  // "localhost:8080", then "localhost".
  rest = rest.substr(0, rest.find_first_of(L"/?#"));
  const size_t at = rest.rfind(L'@');
  if (at != std::wstring::npos) rest = rest.substr(at + 1);
  // An IPv6 host holds colons itself, so it is taken from between its brackets: "[::1]:80" gives
  // "::1".
  if (!rest.empty() && rest[0] == L'[') return rest.substr(1, rest.find(L']') - 1);
  return rest.substr(0, rest.find(L':'));
}

bool IsLoopbackHost(const std::wstring& host) {
  const std::wstring h = tStrToLower(host);
  if (h == L"localhost" || h == L"::1") return true;
  if (h.compare(0, 4, L"127.") != 0) return false;
  // The host must consist of digits and exactly three dots, so a name such as "127.example" and
  // the short form "127.1" are both refused.
  int dots = 0;
  for (wchar_t c : h) {
    if (c == L'.')
      ++dots;
    else if (c < L'0' || c > L'9')
      return false;
  }
  return dots == 3;
}

std::string Json(const std::function<void(rapidjson::Writer<rapidjson::StringBuffer>&)>& fill) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
  fill(w);
  return std::string(buffer.GetString(), buffer.GetSize());
}

void Key(rapidjson::Writer<rapidjson::StringBuffer>& w, const char* k, const std::string& v) {
  w.Key(k);
  w.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
}

std::vector<std::wstring> BatchTexts(const std::wstring& text, bool batch) {
  // With batching off, or without a line break, the text goes out whole as one request. With
  // batching each line that is not blank becomes its own, and a text of nothing but blank lines
  // gives an empty list.
  if (!batch || text.find(L'\n') == std::wstring::npos) return {text};
  std::vector<std::wstring> out;
  for (std::wstring line : tSettingLines(text))
    if (!tStrTrim(line).empty()) out.push_back(line);
  return out;
}

}  // namespace

namespace {

// The position of the next "<name" tag (followed by ">", "/" or white
// space) at or after from, ignoring case; npos when none.
size_t FindTag(const std::wstring& lower, const std::wstring& name, size_t from) {
  // Both lower and name must be in lower case already; nothing is folded here. When "term" is
  // looked for, a tag named "terminology" is passed over, because an "i" follows the name, and the
  // search goes on one character later.
  for (size_t at = lower.find(L"<" + name, from); at != std::wstring::npos; at = lower.find(L"<" + name, at + 1)) {
    const size_t after = at + 1 + name.size();
    if (after < lower.size() && (lower[after] == L'>' || lower[after] == L'/' || iswspace(lower[after]))) return at;
  }
  return std::wstring::npos;
}

std::wstring PlainText(const std::wstring& xml) {
  std::wstring out;
  bool inTag = false;
  for (wchar_t c : xml) {
    if (c == L'<') inTag = true;
    else if (c == L'>') inTag = false;
    else if (!inTag) out += c == L'\n' || c == L'\r' || c == L'\t' ? L' ' : c;
  }
  // The ampersand has to come last. Decoded first, an ampersand that was itself escaped could join
  // the letters after it into a new entity and be decoded twice.
  const std::pair<const wchar_t*, const wchar_t*> entities[] = {
      {L"&lt;", L"<"}, {L"&gt;", L">"}, {L"&quot;", L"\""}, {L"&apos;", L"'"}, {L"&amp;", L"&"}};
  for (const auto& e : entities) tStrReplaceW(out, e.first, e.second);
  return tStrTrim(out);
}

}  // namespace

std::vector<std::wstring> tAIAnswerHeadwords(const std::wstring& answer) {
  std::vector<std::wstring> out;
  // A declaration, comment or CDATA section makes the scan give up, since it does not parse them
  // and could take an entry inside a comment for a real one.
  if (answer.find(L"<!") != std::wstring::npos) return out;
  // Positions found in lower are used to cut from answer, so lower-casing must keep each character
  // in its place.
  const std::wstring lower = tStrToLower(answer);
  for (size_t at = FindTag(lower, L"entry", 0); at != std::wstring::npos;) {
    const size_t end = lower.find(L"</entry>", at);
    const size_t next = FindTag(lower, L"entry", at + 1);
    // An entry ends at its closing tag or at the next entry, whichever is nearer, so an unclosed
    // one cannot take the next one's headword. A missing next is npos, the largest value, and
    // drops out of the minimum.
    const size_t stop = std::min(end == std::wstring::npos ? lower.size() : end, next);
    // The order here is the preference: headword wins over term wherever they stand in the entry.
    // The break leaves after the first complete child, so an entry gives at most one headword, and
    // none when that child's text is empty.
    for (const wchar_t* child : {L"headword", L"term", L"lemma"}) {
      const size_t open = FindTag(lower, child, at);
      if (open == std::wstring::npos || open >= stop) continue;
      const size_t contentStart = lower.find(L'>', open);
      const size_t close = lower.find(L"</" + std::wstring(child), open);
      if (contentStart == std::wstring::npos || close == std::wstring::npos || close > stop) continue;
      const std::wstring text = PlainText(answer.substr(contentStart + 1, close - contentStart - 1));
      if (!text.empty()) out.push_back(text);
      break;
    }
    at = next;
  }
  return out;
}

bool tsAIQuery::FromParams(const std::vector<std::wstring>& p, tsAIQuery& q) {
  // Fewer than eight parameters leave q untouched; extra ones are ignored. The order must match
  // AIQueryFields, which lists the same values for the command.
  if (p.size() < 8) return false;
  q.text = p[0];
  q.promptTemplate = p[1];
  q.promptName = p[2];
  q.returnFormat = p[3];
  q.server = p[4];
  q.url = p[5];
  q.baseURL = p[6];
  q.model = p[7];
  return true;
}

std::wstring tAIPromptText(const tsAIQuery& q, const std::wstring& text) {
  std::wstring out;
  const std::wstring& t = q.promptTemplate;
  for (size_t i = 0; i < t.size();) {
    // The longer mark is tried first, else "$term$" would leave its last $ behind. The inserted
    // text is not scanned again, so a text that itself contains "$term" stays as it is.
    if (t.compare(i, 6, L"$term$") == 0) {
      out += text;
      i += 6;
    } else if (t.compare(i, 5, L"$term") == 0) {
      out += text;
      i += 5;
    } else {
      out += t[i++];
    }
  }
  if (!q.returnFormat.empty()) out += L"\n\nReturn the answer as " + q.returnFormat + L".";
  return out;
}

bool tAISecretMayGoTo(const std::wstring& url) {
  const std::wstring lower = tStrToLower(url);
  // With https any host will do as long as there is one; plain http passes only when the host is
  // this machine, so another machine reached that way gets no key.
  if (lower.compare(0, 8, L"https://") == 0) return !Host(url).empty();
  return lower.compare(0, 7, L"http://") == 0 && IsLoopbackHost(Host(url));
}

bool tBuildAIRequest(const tsAIQuery& q, const std::wstring& text, const std::string& apiKey, tsAIRequest& out,
                     std::wstring& error) {
  out = tsAIRequest();
  const std::string prompt = tToUTF8(tAIPromptText(q, text));
  const bool hosted = q.server == L"OpenAI";
  // Three kinds from here on: the hosted chat service, a server spoken to through its generate
  // call, and any other server, whose full address is q.url and which gets the chat body.
  out.bGenerate = !hosted && q.model == L"ollama";
  if (hosted) {
    std::wstring base = q.baseURL;
    if (!base.empty() && base.back() != L'/') base += L'/';
    out.url = base.empty() ? std::wstring() : base + L"v1/chat/completions";
  } else if (out.bGenerate) {
    std::wstring base = q.baseURL;
    if (!base.empty() && base.back() != L'/') base += L'/';
    out.url = base.empty() ? std::wstring() : base + L"api/generate";
  } else {
    out.url = q.url;
  }
  const std::wstring lower = tStrToLower(out.url);
  if (lower.compare(0, 7, L"http://") != 0 && lower.compare(0, 8, L"https://") != 0) {
    error = loc::TrFill("AI_SERVER_NO_ADDRESS", {q.server});
    return false;
  }
  out.headers.push_back("Content-Type: application/json");
  // For another server a key that may not go is left out and the request is still built. The
  // hosted service needs one, so there the same case is an error.
  if (!apiKey.empty() && tAISecretMayGoTo(out.url)) {
    out.headers.push_back("Authorization: Bearer " + apiKey);
  } else if (hosted) {
    error = loc::Tr(apiKey.empty() ? "AI_NO_API_KEY" : "AI_API_KEY_NOT_SENT");
    return false;
  }
  const std::string model = hosted ? HostedModel(q.model) : tToUTF8(q.model);
  if (out.bGenerate) {
    out.body = Json([&](rapidjson::Writer<rapidjson::StringBuffer>& w) {
      w.StartObject();
      Key(w, "model", model);
      Key(w, "prompt", prompt);
      w.Key("stream");
      w.Bool(false);
      w.EndObject();
    });
  } else {
    out.body = Json([&](rapidjson::Writer<rapidjson::StringBuffer>& w) {
      w.StartObject();
      Key(w, "model", model);
      w.Key("messages");
      w.StartArray();
      w.StartObject();
      Key(w, "role", "user");
      Key(w, "content", prompt);
      w.EndObject();
      w.EndArray();
      w.Key("stream");
      w.Bool(false);
      w.EndObject();
    });
  }
  return true;
}

bool tParseAIAnswer(const std::string& body, bool generate, std::wstring& text, std::wstring& error) {
  text.clear();
  // The answer is read within limits: a server is outside input.
  typedef boost::property_tree::wptree tcTree;
  tcTree d;
  tsJSONLimits limits;
  limits.maxDepth = 32;
  const teJSONRead read = tReadJSONTree(body, d, limits);
  // An object has keyed children (an empty one has none, like an empty text).
  const auto isObject = [](const tcTree& t) { return !t.empty() && !t.front().first.empty(); };
  const auto isText = [](const tcTree& t) { return t.empty(); };
  // The pointer is into the tree and lives no longer than d. Asking a text or an array for a
  // member gives null, so the kind needs no test before the call.
  const auto member = [&](const tcTree& t, const wchar_t* name) -> const tcTree* {
    if (!isObject(t)) return nullptr;
    auto it = t.find(name);
    return it == t.not_found() ? nullptr : &it->second;
  };
  const bool object = d.empty() ? d.data().empty() : isObject(d);  // "{}" too
  if (read != teJSONRead::Ok || !object) {
    error = read == teJSONRead::Ok || read == teJSONRead::Malformed
                ? loc::Tr("AI_ANSWER_NOT_JSON")
                : loc::TrFill("AI_ANSWER_UNREADABLE", {tJSONReadProblem(read)});
    return false;
  }
  if (const tcTree* e = member(d, L"error")) {
    const tcTree* message = member(*e, L"message");
    if (isText(*e))
      error = e->data();
    else if (message && isText(*message))
      error = message->data();
    // An error without words ("error": "" or {}) is an error all the same:
    // an empty reason would be taken for an answer.
    if (error.empty()) error = loc::Tr("AI_SERVER_REPORTED_ERROR");
    return false;
  }
  if (generate) {
    if (const tcTree* r = member(d, L"response"))
      if (isText(*r)) {
        text = r->data();
        return true;
      }
  } else if (const tcTree* choices = member(d, L"choices")) {
    // Elements of an array have empty keys, which tells a list of choices from an object. Only the
    // first choice is read: its message content, the chat form, and failing that its plain text.
    if (!choices->empty() && choices->front().first.empty()) {
      const tcTree& c = choices->front().second;
      const tcTree* message = member(c, L"message");
      const tcTree* content = message ? member(*message, L"content") : nullptr;
      if (content && isText(*content)) {
        text = content->data();
        return true;
      }
      if (const tcTree* t = member(c, L"text"))
        if (isText(*t)) {
          text = t->data();
          return true;
        }
    }
  }
  error = loc::Tr("AI_ANSWER_NO_TEXT");
  return false;
}

tcOpenAIController::tcOpenAIController() = default;
tcOpenAIController::~tcOpenAIController() = default;

void tcOpenAIController::SetAPIKey(const std::string& key) { m_sAPIKey = key; }

tcOpenAIController::teEnd tcOpenAIController::RunQuery(const tsAIQuery& q, std::wstring& answer, std::wstring& error) {
  tcDebugInfo scope("tcOpenAIController::RunQuery");
  answer.clear();
  error.clear();
  tcProperties* store = tPreferenceStore();
  const bool batch = store ? store->GetBool(L"/OpenAI", L"BatchMultiLineQueries", true) : true;
  const uint32_t pause = store ? store->GetInt(L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", 5000) : 5000;
  const bool progress = store ? store->GetBool(L"/OpenAI", L"ShowProgressDialog", true) : true;
  const std::vector<std::wstring> texts = BatchTexts(q.text, batch);
  // The requests are all built before the first is sent, so a bad address or a missing key fails
  // the query before anything goes out.
  std::vector<tsAIRequest> requests(texts.size());
  for (size_t i = 0; i < texts.size(); ++i)
    if (!tBuildAIRequest(q, texts[i], m_sAPIKey, requests[i], error)) return teEnd::Failed;
  kwLog(L"AI query: %ls %ls \"%ls\" (%d)", q.server.c_str(), q.model.c_str(), q.promptName.c_str(),
        static_cast<int>(requests.size()));

  // The worker owns copies of what it needs; the GUI thread waits for it.
  struct tsJob {
    std::vector<tsAIRequest> requests;
    uint32_t pause = 0;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    std::atomic<int> finished{0};
    // While the worker runs, the two sides meet only in the atomics above. The answers and the
    // error are plain and are read here only after the join.
    std::vector<std::wstring> answers;
    std::wstring error;
  };
  auto job = std::make_shared<tsJob>();
  job->requests = requests;
  job->pause = pause;
  std::thread worker([job] {
    for (size_t i = 0; i < job->requests.size() && !job->cancel; ++i) {
      // The pause is slept in slices of 50 ms so that a cancel is noticed soon: 5000 ms makes 100
      // slices. There is none before the first request.
      if (i > 0)
        for (uint32_t waited = 0; waited < job->pause && !job->cancel; waited += 50)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const tsAIRequest& r = job->requests[i];
      tsHttpPost post;
      post.url = r.url;
      post.headers = r.headers;
      post.body = r.body;
      post.cancel = &job->cancel;
      std::string body;
      std::wstring error, text;
      tPostURL(post, body, error);
      // A body is parsed even when the post reported trouble, since a server may say in it what
      // went wrong. The first failure ends the batch.
      if (!body.empty() && tParseAIAnswer(body, r.bGenerate, text, error)) {
        job->answers.push_back(text);
      } else {
        // A failure always says why: an empty reason reads as success.
        job->error = !error.empty() ? error : loc::Tr(body.empty() ? "AI_ANSWER_NO_TEXT" : "AI_SERVER_REPORTED_ERROR");
        break;
      }
      job->finished = static_cast<int>(i + 1);
    }
    job->done = true;
  });
  {
    tcProgressDialog dialog;
    if (progress)
      dialog.Init(loc::Tr("AI_QUERY_TITLE"), q.server + L" " + q.model + L": " + q.promptName,
                  static_cast<int>(requests.size()), 0);
    while (!job->done) {
      if (!dialog.Update(job->finished, std::wstring())) job->cancel = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Destroying a thread that is still joinable ends the program, and the join is also what makes
  // the worker's answers readable here.
  worker.join();
  // A cancel is the user's own doing, whatever the request it stopped
  // said of it.
  if (job->cancel && job->answers.size() < requests.size()) return teEnd::Cancelled;
  // A cancel that came after the last answer gets this far and counts for nothing. One failed
  // request discards the answers that came before it.
  if (!job->error.empty()) {
    error = job->error;
    return teEnd::Failed;
  }
  for (size_t i = 0; i < job->answers.size(); ++i) {
    if (i) answer += L"\n\n";
    answer += job->answers[i];
  }
  return teEnd::Answered;
}

std::wstring tcOpenAIController::AnswerPage(const tsAIQuery& q, const std::wstring& answer) {
  std::wstring page = L"<html><body><p><b>" + tEscapeHTMLChars(q.server + L" " + q.model + L": " + q.promptName) +
                      L"</b></p><p><i>" + tEscapeHTMLChars(q.text) + L"</i></p><pre style=\"white-space:pre-wrap\">" +
                      tEscapeHTMLChars(answer) + L"</pre></body></html>";
  return page;
}

void tcOpenAIController::Ask(const tsCommandContext& context, const tsAIQuery& q) {
  if (q.text.empty()) return;
  tcProperties* store = tPreferenceStore();
  // Quiet silences both the failure message and the answer page; the clipboard copy and the new
  // entries below do not depend on it.
  const bool quiet = store && store->GetBool(L"/OpenAI", L"NoMessageBoxes", false);
  std::wstring answer, error;
  switch (RunQuery(q, answer, error)) {
    case teEnd::Cancelled:
      kwLog(L"AI query cancelled");
      return;
    case teEnd::Failed:
      kwLog(L"AI query failed: %ls", error.c_str());
      if (!quiet) tMessageBox(loc::TrFill("AI_QUERY_FAILED", {error}), loc::Tr("AI_QUERY_TITLE"));
      return;
    case teEnd::Answered: break;
  }
  if (store && store->GetBool(L"/OpenAI", L"CopyToClipboard", false)) tCopyTextToClipboard(answer);
  if (!store || store->GetBool(L"/OpenAI", L"AutoCreateEntries", true)) {
    const std::vector<std::wstring> headwords = tAIAnswerHeadwords(answer);
    if (!headwords.empty()) tService<tiAIWindows>().CreateEntries(context, headwords);
  }
  if (!quiet) tHtmlWindows().Popup(AnswerPage(q, answer), loc::TrFill("AI_ANSWER_TITLE", {q.server, q.model}), 700, 500);
}

tcOpenAIController* tControllerOpenAI() { return g_pOpenAI; }

const char* const kAIQueryCommand = "ai.query";

namespace {
// The query's arguments in order.
const std::vector<tsRecordField<tsAIQuery>>& AIQueryFields() {
  static const std::vector<tsRecordField<tsAIQuery>> fields = {
      tField("text", &tsAIQuery::text),       tField("prompt", &tsAIQuery::promptTemplate),
      tField("prompt_name", &tsAIQuery::promptName), tField("return_format", &tsAIQuery::returnFormat),
      tField("server", &tsAIQuery::server),   tField("url", &tsAIQuery::url),
      tField("base_url", &tsAIQuery::baseURL), tField("model", &tsAIQuery::model)};
  return fields;
}
}  // namespace

void tRegisterAICommands(tcCommandRegistry& commands) {
  // Its address is the registry's key for this set of commands, so a second call finds the owner
  // and adds nothing.
  static const char kAICommandsOwner = 0;
  if (commands.HasOwner(&kAICommandsOwner)) return;
  tcCommandDeclarations d(commands, &kAICommandsOwner);
  // The query: its text, the prompt and its name, the return format, the
  // server, its address and base address, the model.
  // Scripts ask as "OpenAI"'s "DoQuery.<model>" (the query names its model).
  d.Add(kAIQueryCommand).Label("COMMAND_AI_QUERY").Usage(std::string("cmd,") + kAIQueryCommand).MethodsStartingWith("OpenAI", "DoQuery.", false);
  d.RunWithRecord<tsAIQuery>(AIQueryFields(), AIQueryFields().size(), [](const tsCommandContext& c, const tsAIQuery& q) {
    // Looked up at run time: the command can stay registered after the controller is dropped, and
    // then does nothing.
    if (g_pOpenAI) g_pOpenAI->Ask(c, q);
  });
  d.Add("ai.settings").Label("TEXTCMD_AI_SETTINGS").Usage("cmd,ai.settings").Method("OpenAI", "Settings");
  d.Run([](const tsCommandContext& c, int) { tService<tiAIWindows>().ShowSettings(c); });
}

void tRegisterOpenAIController(tcProperties* store) {
  // A second call keeps the controller and its key; a changed key needs SetAPIKey, or the
  // controller dropped first.
  if (g_pOpenAI) return;
  g_pOpenAI = new tcOpenAIController;
  if (store) g_pOpenAI->SetAPIKey(tToUTF8(store->GetValue(L"/OpenAI", L"APIKey", L"")));
}

void tUnregisterOpenAIController() {
  if (!g_pOpenAI) return;
  delete g_pOpenAI;
  g_pOpenAI = nullptr;
}
