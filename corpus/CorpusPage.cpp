/*
 * Does the work behind the corpus page and its dialog: builds queries and copied text, lays out
 * the result columns, and adds, removes or encrypts texts. The functions hold no state of their
 * own and change the corpus through its public calls.
 */
#include "corpus/CorpusPage.h"

#include <algorithm>

#include <wx/wfstream.h>

#include "corpus/Corpus.h"
#include "corpus/TextCrypt.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Regex.h"
#include "fendcore/log/Log.h"

// Escaping comes first, since it would otherwise make the inserted ".*" literal. A lone "-"
// becomes one ".*", because the last character is then "*". When the pattern is built the dot
// excludes blanks and punctuation, so the wildcard stays within a word.
std::wstring tCorpusAutoSearchQuery(const std::wstring& entryText) {
  std::wstring q = tRegExEscape(entryText);
  if (!q.empty() && q.front() == L'-') q.replace(0, 1, L".*");
  if (!q.empty() && q.back() == L'-') q.replace(q.size() - 1, 1, L".*");
  return q;
}

std::wstring tCorpusCopyText(const std::vector<std::vector<std::wstring>>& rows) {
  std::wstring out = L"\n";
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) out += L'\t';
      out += row[i];
    }
    out += L'\n';
  }
  return out;
}

// With room 1000, keyword 200, file 300 and share 0.5 the widths are 250, 200, 250 and 300. With
// room 300, keyword 120 and file 200 just 30 pixels are left for the name, so it gets 0 and the
// contexts share 180. The minimum widths can exceed a tiny room: room 0 gives 10, 0, 10, 0.
std::array<int, 4> tCorpusColumnWidths(int room, int keyword, int file, double leftShare) {
  room = std::max(room, 0);
  const int word = std::max(0, std::min(keyword, room * 2 / 5));
  const int rest = room - word;
  int name = std::max(0, std::min(file, rest - room / 2));
  if (name < std::min(file, 40)) name = 0;
  const int contexts = std::max(20, rest - name);
  const int left = std::max(10, std::min(contexts - 10, static_cast<int>(contexts * std::clamp(leftShare, 0.0, 1.0) + 0.5)));
  return {left, word, contexts - left, name};
}

void tRemoveCorpusTexts(tcCorpus* corpus, std::vector<int> rows) {
  if (!corpus) return;
  // Repeats have to go: removing the same row twice would also take the text that moved into its
  // place.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) corpus->RemoveTextByIndex(*it);
}

int tEncryptCorpusTexts(tcCorpus* corpus, const std::vector<int>& indexes, const std::wstring& password,
                        std::vector<std::wstring>& failed) {
  if (!corpus || indexes.empty() || password.empty()) return 0;
  // The searches are dropped before any text is replaced, as their results refer to the texts by
  // handle.
  corpus->ClearSearches();
  std::vector<int> replaced;
  for (int i : indexes) {
    tcCorpusText* text = corpus->GetText(i);
    if (!text) continue;
    std::wstring path, enc;
    text->GetReadableFile(path, enc);
    // For a converted type the readable file is the plain copy; the original file is the one to
    // encrypt.
    if (text->NeedsConversion()) path = text->GetFilePath();
    if (path.find(L".tecrypt") != std::wstring::npos) continue;
    std::wstring error;
    // A new file beside the text: an encrypted copy there already (another
    // password's, another corpus's) stays, and this one is "<name> (2).tecrypt".
    const size_t slash = path.find_last_of(L'/');
    const std::wstring target =
        tClaimNewFile(slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash),
                      (slash == std::wstring::npos ? path : path.substr(slash + 1)) + L".tecrypt");
    if (target.empty() || !tEncryptFile(path, target, password, error)) {
      kwLog(L"Corpus: could not encrypt %ls: %ls", path.c_str(), target.empty() ? L"no new file" : error.c_str());
      // The target was already created when its name was claimed, so a failed encryption has to
      // delete it.
      if (!target.empty()) tRmFile(target);
      failed.push_back(path);
      continue;
    }
    tcCorpusText* copy = corpus->AddText(target, text->GetName() + L".tecrypt");
    if (copy) copy->SetPassword(password);
    replaced.push_back(i);
  }
  // Removal waits until the loop is done, because removing a text earlier would shift the indexes
  // still to be handled.
  tRemoveCorpusTexts(corpus, replaced);
  return static_cast<int>(replaced.size());
}

tcCorpusText* tAddCorpusFile(tcCorpus* corpus, const std::wstring& path, const std::wstring& password, bool& wrongPassword) {
  wrongPassword = false;
  if (!corpus) return nullptr;
  const size_t slash = path.find_last_of(L"/");
  tcCorpusText* text = corpus->AddText(path, slash == std::wstring::npos ? path : path.substr(slash + 1));
  if (!text || path.find(L".tecrypt") == std::wstring::npos) return text;
  text->SetPassword(password);
  try {
    wxFFileInputStream file(path, wxT("rb"));
    // Constructing the stream is the password check: a wrong key throws, and nothing is read here.
    // A file that can't be opened is not checked and its text stays.
    if (file.IsOk()) tcXTEAInputStream probe(file, password);
  } catch (const teInvalidKeyError&) {
    wrongPassword = true;
    corpus->RemoveTextByText(text);
    return nullptr;
  }
  return text;
}
