#include "fendcore/script/Trust.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

namespace {

// One remembered answer.
struct tsRecord {
  bool trusted = false;
  bool digestsKnown = false;  // false: a line of a version that kept none
  std::wstring digest;
  std::map<std::wstring, std::wstring> items;  // name -> digest
};

typedef std::map<std::wstring, tsRecord> tRecords;

// Guards the variables below. It is not recursive, so a member function that locks it must not be
// called while it is held.
std::mutex s_mutex;
bool s_trustAll = false;
// Empty means the default file in the user's configuration folder.
std::wstring s_path;
// The file as last read or written, and what it was then (so that a
// change by another instance of the program is read again).
tRecords s_records;
// Device and inode show that the file was replaced by another, size and modification time that it
// was written in place.
struct tsFileMark {
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  struct timespec mtime = {0, 0};
  bool operator==(const tsFileMark& o) const {
    return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec;
  }
};
tsFileMark s_mark;
// False makes LoadLocked read the file whatever its mark says.
bool s_loaded = false;
// Sources whose question is on the screen: a run that comes meanwhile (a
// timer in the question's modal loop) is refused, not asked twice.
std::set<std::wstring> s_asking;

std::wstring PathLocked() {
  return s_path.empty() ? tGetUserConfigFolder() + L"NomyraTrustedDocuments.txt" : s_path;
}

tsFileMark MarkOf(const std::wstring& path) {
  tsFileMark m;
  struct stat st;
  // A file that can't be examined gives the default mark. Two such marks are equal, so a missing
  // file is not looked for again by reading until it appears.
  if (stat(tToUTF8(path).c_str(), &st) != 0) return m;
  m.exists = true;
  m.dev = st.st_dev;
  m.ino = st.st_ino;
  m.size = st.st_size;
  m.mtime = st.st_mtim;
  return m;
}

// Empty fields are kept, and an empty line gives one empty field: "a", two tabs and "b" make three
// fields.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// A line is Y or N, the source, the digest of the whole and then one field per item, separated by
// tabs. Lines of another shape are skipped, and a later line for the same source replaces the
// earlier one.
void TakeLine(const std::string& line, tRecords& records) {
  if (line.size() < 3 || line[1] != '\t' || (line[0] != 'Y' && line[0] != 'N')) return;
  const std::vector<std::string> fields = SplitTabs(line.substr(2));
  if (fields.empty() || fields[0].empty()) return;
  tsRecord r;
  r.trusted = line[0] == 'Y';
  // With the source alone on the line, digestsKnown stays false and the old answer serves only to
  // word the question.
  if (fields.size() >= 2) {
    r.digestsKnown = true;
    r.digest = tFromUTF8(fields[1]);
    for (size_t i = 2; i < fields.size(); ++i) {
      // The digest comes first because an item's name may hold spaces: "ab12 my script" splits
      // into "ab12" and "my script".
      const size_t space = fields[i].find(' ');
      if (space == std::string::npos || space == 0) continue;
      r.items[tFromUTF8(fields[i].substr(space + 1))] = tFromUTF8(fields[i].substr(0, space));
    }
  }
  records[tFromUTF8(fields[0])] = r;
}

// The records as the file holds them now.
const tRecords& LoadLocked() {
  const std::wstring path = PathLocked();
  // Taken before reading: if the file is written meanwhile, the stored mark is already out of date
  // and the next call reads again.
  const tsFileMark mark = MarkOf(path);
  if (s_loaded && mark == s_mark) return s_records;
  // Emptied before the file is opened, so a missing or unreadable file means no remembered answers
  // instead of stale ones.
  s_records.clear();
  s_mark = mark;
  s_loaded = true;
  FILE* f = mark.exists ? fopen(tToUTF8(path).c_str(), "rb") : nullptr;
  if (!f) return s_records;
  std::string line;
  int c;
  while ((c = fgetc(f)) != EOF) {
    if (c == '\n') {
      TakeLine(line, s_records);
      line.clear();
    } else if (c != '\r') {
      line.push_back(static_cast<char>(c));
    }
  }
  // The last line may lack its line break; when it does not, the line is empty and TakeLine skips
  // it.
  TakeLine(line, s_records);
  fclose(f);
  // A reference to the shared map: it may be used only while the caller holds the lock.
  return s_records;
}

// Tabs and line breaks separate fields and records in the file, so one inside a value would split
// its record.
std::string OneLine(const std::wstring& s) {
  std::wstring t = s;
  for (wchar_t& c : t)
    if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
  return tToUTF8(t);
}

// The lock file of the store's turn: it is read, changed and replaced in
// its turn with the program's other instances, so that each keeps the
// answers the others gave meanwhile.
std::string TurnFileLocked() {
  const std::wstring path = PathLocked();
  const size_t slash = path.rfind(L'/');
  if (slash != std::wstring::npos) tEnsureFolderTreeExists(path.substr(0, slash));
  return tToUTF8(path + L".lock");
}

// False when the file cannot take the records: notKept (when given)
// receives the warning, logged as a visible one.
bool SaveLocked(const tRecords& records, std::wstring* notKept = nullptr) {
  std::wstring path = PathLocked();
  size_t slash = path.rfind(L'/');
  if (slash != std::wstring::npos) tEnsureFolderTreeExists(path.substr(0, slash));
  std::string text;
  for (const auto& [source, r] : records) {
    text += std::string(r.trusted ? "Y\t" : "N\t") + OneLine(source);
    if (r.digestsKnown) {
      text += "\t" + OneLine(r.digest);
      for (const auto& [name, digest] : r.items) text += "\t" + OneLine(digest) + " " + OneLine(name);
    }
    text += "\n";
  }
  std::wstring error;
  // Private to its owner: what the user trusts is theirs to know. A file
  // an earlier version left readable to others gets the mode as it is
  // written again.
  if (!tWriteFileAtomically(path, text, error, 0600)) {
    // The user's answer holds for this run only: said, so that the next
    // question about the same scripts does not come as a surprise.
    const std::wstring warning = loc::TrFill("TRUST_ANSWER_NOT_KEPT", {path, error});
    kwLogVisibleWarning(L"%ls", warning.c_str());
    if (notKept) *notKept = warning;
    s_records = records;  // the file is as it was: its mark stays, and this run keeps the answer
    return false;
  }
  s_records = records;
  s_mark = MarkOf(path);
  s_loaded = true;
  return true;
}

// OneLine would alter a source with a tab or line break, and the record would not be found under
// its own name after a reload. TakeLine skips an empty source.
bool Storable(const std::wstring& s) { return !s.empty() && s.find_first_of(L"\r\n\t") == std::wstring::npos; }

tsRecord RecordOf(const tsTrustSubject& subject, bool trusted) {
  tsRecord r;
  r.trusted = trusted;
  r.digestsKnown = true;
  r.digest = subject.digest;
  // Keyed by name: of two items with the same name the later digest stays.
  for (const tsTrustItem& item : subject.items) r.items[item.name] = item.digest;
  return r;
}

// The first lines of a text, each cut short, for the question.
std::wstring Excerpt(const std::wstring& text) {
  const size_t kLines = 4, kWidth = 90;
  std::wstring out;
  size_t start = 0, lines = 0;
  // Stored scripts keep their line breaks as "%n".
  std::wstring t = text;
  for (size_t p = 0; (p = t.find(L"%n", p)) != std::wstring::npos;) t.replace(p, 2, L"\n");
  while (start < t.size() && lines < kLines) {
    size_t end = t.find(L'\n', start);
    if (end == std::wstring::npos) end = t.size();
    std::wstring line = t.substr(start, end - start);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (line.size() > kWidth) line = line.substr(0, kWidth) + L"\u2026";
    out += L"      " + line + L"\n";
    ++lines;
    start = end + 1;
  }
  // Text is left over after four lines, which an ellipsis on a line of its own shows.
  if (start < t.size()) out += L"      \u2026\n";
  return out;
}

// The caller passes the same count for successive lists, so six items are shown over all of them
// together. The seventh becomes an ellipsis and raises the count to 7, which silences the rest.
void ListItems(std::wstring& out, const std::vector<const tsTrustItem*>& items, size_t& shown) {
  const size_t kShown = 6;
  for (const tsTrustItem* item : items) {
    if (shown == kShown) {
      out += L"  \u2022 \u2026\n";
      ++shown;
    }
    if (shown > kShown) continue;
    out += L"  \u2022 " + item->name + L"\n" + Excerpt(item->text);
    ++shown;
  }
}

}  // namespace

void tcLuaTrust::SetTrustAllDocuments(bool on) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_trustAll = on;
}

bool tcLuaTrust::GetTrustAllDocuments() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_trustAll;
}

void tcLuaTrust::SetStorePath(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_path = path;
  // The records belong to the former path; the new file is read at the next lookup.
  s_loaded = false;
}

std::wstring tcLuaTrust::GetStorePath() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return PathLocked();
}

// Looks up without asking. A record without digests or with another digest is unknown, so neither
// a Yes nor a No carries over to changed contents.
tcLuaTrust::teAnswer tcLuaTrust::GetRemembered(const tsTrustSubject& subject) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!Storable(subject.source)) return ANSWER_UNKNOWN;
  const tRecords& records = LoadLocked();
  auto it = records.find(subject.source);
  if (it == records.end() || !it->second.digestsKnown || it->second.digest != subject.digest) return ANSWER_UNKNOWN;
  return it->second.trusted ? ANSWER_YES : ANSWER_NO;
}

namespace {
bool RememberTold(const tsTrustSubject& subject, bool trusted, std::wstring* notKept) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (!Storable(subject.source)) return false;
  const tcFileTurn turn(TurnFileLocked(), true, 5000);
  tRecords records = LoadLocked();
  records[subject.source] = RecordOf(subject, trusted);
  return SaveLocked(records, notKept);
}
}  // namespace

bool tcLuaTrust::Remember(const tsTrustSubject& subject, bool trusted) { return RememberTold(subject, trusted, nullptr); }

bool tcLuaTrust::Forget(const std::wstring& source) {
  std::lock_guard<std::mutex> lock(s_mutex);
  const tcFileTurn turn(TurnFileLocked(), true, 5000);
  tRecords records = LoadLocked();
  if (!records.erase(source)) return false;
  return SaveLocked(records);
}

void tcLuaTrust::QuestionTexts(const tsTrustQuestion& q, std::wstring& text, std::wstring& details) {
  static const tsTrustSubject kNone;
  const tsTrustSubject& s = q.subject ? *q.subject : kNone;
  std::vector<const tsTrustItem*> all;
  for (const tsTrustItem& item : s.items) all.push_back(&item);
  size_t shown = 0;
  details.clear();
  const std::wstring carries = loc::TrFill("TRUST_DOCUMENT_CARRIES_SCRIPTS", {s.source});
  if (!q.answeredBefore || !q.reason.empty()) {
    text = q.reason.empty() ? carries : q.reason + L"\n\n" + carries;
    if (!all.empty()) {
      details = loc::Tr("TRUST_WHAT_CAN_RUN") + L"\n";
      ListItems(details, all, shown);
    }
  } else if (!q.digestsKnown) {
    text = carries + L"\n\n" +
           loc::Tr(q.trustedBefore ? "TRUST_ANSWERED_YES_BEFORE_DIGESTS" : "TRUST_ANSWERED_NO_BEFORE_DIGESTS");
    details = loc::Tr("TRUST_WHAT_CAN_RUN_NOW") + L"\n";
    ListItems(details, all, shown);
  } else {
    text = loc::TrFill(q.trustedBefore ? "TRUST_CHANGED_SINCE_YES" : "TRUST_CHANGED_SINCE_NO", {s.source});
    if (!q.changed.empty()) {
      details += loc::Tr("TRUST_ITEMS_CHANGED") + L"\n";
      ListItems(details, q.changed, shown);
    }
    if (!q.added.empty()) {
      details += loc::Tr("TRUST_ITEMS_NEW") + L"\n";
      ListItems(details, q.added, shown);
    }
    if (!q.removed.empty()) {
      details += loc::Tr("TRUST_ITEMS_REMOVED") + L"\n";
      for (size_t i = 0; i < q.removed.size() && i < 6; ++i) details += L"  \u2022 " + q.removed[i] + L"\n";
      if (q.removed.size() > 6) details += L"  \u2022 \u2026\n";
    }
  }
  text += L"\n\n" + loc::Tr("TRUST_RUN_THEM");
  while (!details.empty() && details.back() == L'\n') details.pop_back();
}

std::wstring tcLuaTrust::QuestionText(const tsTrustQuestion& q) {
  std::wstring text, details;
  QuestionTexts(q, text, details);
  return details.empty() ? text : text + L"\n\n" + details;
}

namespace {
// Asks the question (not while it is on the screen for the same source) and
// remembers the answer given; ANSWER_UNKNOWN when none was.
tcLuaTrust::teAnswer AskAndRemember(const tsTrustSubject& subject, const tsTrustQuestion& question) {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (!s_asking.insert(subject.source).second) return tcLuaTrust::ANSWER_UNKNOWN;
  }
  const int answer = tService<tiScriptTrustQuestion>().Ask(question);
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    s_asking.erase(subject.source);
  }
  if (answer != tcLuaTrust::ANSWER_YES && answer != tcLuaTrust::ANSWER_NO) return tcLuaTrust::ANSWER_UNKNOWN;
  const bool yes = answer == tcLuaTrust::ANSWER_YES;
  // The user who answered is told when his answer is not kept.
  std::wstring notKept;
  if (!RememberTold(subject, yes, &notKept) && !notKept.empty())
    tService<tiScriptTrustQuestion>().TellNotKept(notKept);
  kwLog(L"Document scripts of %ls (%d items): %ls", subject.source.c_str(), static_cast<int>(subject.items.size()),
        yes ? L"trusted" : L"not trusted");
  return yes ? tcLuaTrust::ANSWER_YES : tcLuaTrust::ANSWER_NO;
}
}  // namespace

bool tcLuaTrust::IsTrusted(const tsTrustSubject& subject) {
  if (GetTrustAllDocuments()) return true;
  // A document no IO keeps has no source to answer for.
  if (subject.source.empty()) return false;
  tsTrustQuestion question;
  question.subject = &subject;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (Storable(subject.source)) {
      const tRecords& records = LoadLocked();
      auto it = records.find(subject.source);
      if (it != records.end()) {
        const tsRecord& r = it->second;
        if (r.digestsKnown && r.digest == subject.digest) return r.trusted;
        question.answeredBefore = true;
        question.trustedBefore = r.trusted;
        question.digestsKnown = r.digestsKnown;
        if (r.digestsKnown) {
          std::set<std::wstring> now;
          for (const tsTrustItem& item : subject.items) {
            now.insert(item.name);
            auto was = r.items.find(item.name);
            if (was == r.items.end())
              question.added.push_back(&item);
            else if (was->second != item.digest)
              question.changed.push_back(&item);
          }
          for (const auto& [name, digest] : r.items)
            if (!now.count(name)) question.removed.push_back(name);
        }
      }
    }
    // Nobody to ask: not trusted, and nothing remembered.
    if (tApp() && tApp()->GetNoUserInteraction()) return false;
  }
  return AskAndRemember(subject, question) == ANSWER_YES;
}

tcLuaTrust::teAnswer tcLuaTrust::AskAgain(const tsTrustSubject& subject, const std::wstring& reason) {
  if (GetTrustAllDocuments() || GetRemembered(subject) != ANSWER_NO) return ANSWER_UNKNOWN;
  if (tApp() && tApp()->GetNoUserInteraction()) return ANSWER_UNKNOWN;
  tsTrustQuestion question;
  question.subject = &subject;
  question.answeredBefore = true;
  question.digestsKnown = true;
  question.reason = reason;
  return AskAndRemember(subject, question);
}
