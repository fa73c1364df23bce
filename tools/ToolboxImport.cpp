/*
 * Reads marker lines into fields and entries, then turns them into counts that go to the log.
 * Import holds back lines without a marker until it meets the next marker or the end of the file,
 * and then adds them to the last field read. tToolboxStatistics works on the finished entries
 * alone and returns its lines in a fixed order. tToolboxImport joins the two: it asks for a file,
 * imports it, passes on the problems and logs entries and statistics. The document is only checked
 * for null and is not changed.
 */
#include "tools/ToolboxImport.h"

#include <map>
#include <set>

#include "common/Services.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "tools/ToolCommon.h"

namespace {

// The separator goes before each line, blank ones too: "a" followed by "b" and a blank line
// becomes "a%nb%n". A field with no value of its own that is followed by one blank line thus holds
// "%n" and counts as non-empty in the statistics.
void AppendLines(tsToolboxField& field, const std::vector<std::wstring>& lines) {
  for (const std::wstring& l : lines) field.value += L"%n" + l;
}

std::wstring FieldLine(const tsToolboxField& f) {
  return L"log{" + std::to_wstring(f.line) + L"} \\" + f.marker + L" " + f.value;
}

}  // namespace

bool tcToolboxImport::Import(const std::wstring& path, std::vector<tsToolboxEntry>& entries) {
  tcLog::LogStr("tcToolboxImport::Import");
  std::vector<std::wstring> lines;
  // Returns before entries is touched, so the caller's list is unchanged on failure.
  if (!tReadTextFileLines(path, lines)) return false;
  std::wstring marker;
  std::vector<std::wstring> pending;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    const std::wstring& line = lines[i];
    kwLog(L"LINE:%d:%ls", number, line.c_str());
    // The header is skipped on the first line only, and only with the blank after "\_sh".
    // Elsewhere, or without the blank, it is read as an ordinary field.
    if (number == 1 && line.compare(0, 5, L"\\_sh ") == 0) continue;
    if (line.empty() || line[0] != L'\\') {
      pending.push_back(line);
      continue;
    }
    const size_t space = line.find(L' ');
    tsToolboxField field;
    // Only the first blank separates. For "\lx foo" it is at index 3, so the marker is the 2
    // characters from index 1, "lx", and the value is "foo". A second blank would stay in the
    // value; a line without a blank is all marker.
    field.marker = line.substr(1, space == std::wstring::npos ? std::wstring::npos : space - 1);
    field.value = space == std::wstring::npos ? std::wstring() : line.substr(space + 1);
    field.line = number;
    // Must come before "\ge" opens a new entry: the held lines belong to the previous field, and
    // afterwards back() would be the new entry, which has no field yet.
    if (!marker.empty() && !entries.empty() && !entries.back().empty()) AppendLines(entries.back().back(), pending);
    pending.clear();
    if (field.marker == L"ge") entries.emplace_back();
    if (entries.empty()) {
      // The entry made here keeps the field. Later fields before "\ge" join it without another
      // message, since entries is no longer empty.
      m_aProblems.push_back(L"Line " + std::to_wstring(number) + L": a field before the first entry [" +
                            field.marker + L" " + field.value + L"]");
      entries.emplace_back();
    }
    entries.back().push_back(field);
    marker = field.marker;
  }
  // No marker follows the last field to flush its continuation lines, so that is done here.
  if (!pending.empty()) {
    if (entries.empty()) {
      m_aProblems.push_back(L"At the end of the file: lines without a field, and no entry");
      entries.emplace_back();
    }
    if (!entries.back().empty()) AppendLines(entries.back().back(), pending);
  }
  return true;
}

std::vector<std::wstring> tToolboxStatistics(const std::vector<tsToolboxEntry>& entries) {
  // The key is a marker with its number of occurrences in one entry; the value is how many entries
  // have that number. If "lx" stands twice in one entry and once in each of three others, the
  // lines read "[lx => 1] => 3" and "[lx => 2] => 1".
  typedef std::map<std::pair<std::wstring, int>, int> tPerCount;
  tPerCount nonEmpty, empty, all;
  std::map<std::wstring, int> instances, instancesEmpty, instancesNonEmpty;
  for (const tsToolboxEntry& entry : entries) {
    // Fresh for each entry. A marker the entry lacks gets no record, so the tables have no lines
    // for a count of 0.
    std::map<std::wstring, int> a, e, n;
    for (const tsToolboxField& f : entry) {
      ++a[f.marker];
      ++instances[f.marker];
      if (f.value.empty()) {
        ++e[f.marker];
        ++instancesEmpty[f.marker];
      } else {
        ++n[f.marker];
        ++instancesNonEmpty[f.marker];
      }
    }
    for (const auto& p : n) ++nonEmpty[p];
    for (const auto& p : e) ++empty[p];
    for (const auto& p : a) ++all[p];
  }
  std::vector<std::wstring> out = {L"STATS"};
  const std::pair<const tPerCount*, const wchar_t*> tables[] = {
      {&nonEmpty, L"STAT: "}, {&empty, L"STAT empties: "}, {&all, L"STAT empty and non-empty: "}};
  for (const auto& t : tables)
    for (const auto& p : *t.first)
      out.push_back(std::wstring(t.second) + L"[" + p.first.first + L" => " + std::to_wstring(p.first.second) +
                    L"] => " + std::to_wstring(p.second));
  const std::pair<const std::map<std::wstring, int>*, const wchar_t*> counts[] = {
      {&instances, L"STATS-INSTANCES: "},
      {&instancesEmpty, L"STATS-INSTANCES-empty: "},
      {&instancesNonEmpty, L"STATS-INSTANCES-nonempty: "}};
  // Every marker in each list, 0 where it has no such field.
  for (const auto& c : counts)
    for (const auto& p : instances) {
      const auto it = c.first->find(p.first);
      out.push_back(c.second + p.first + L" => " + std::to_wstring(it == c.first->end() ? 0 : it->second));
    }
  const std::wstring dashes(66, L'-');
  out.push_back(dashes);
  out.push_back(L"STATS: Keys and key-values:");
  // Each field overwrites the one before, so STATS-KEYVALUES shows the last value met for a
  // marker. All its different values are in valueCounts.
  std::map<std::wstring, std::wstring> last;
  std::map<std::pair<std::wstring, std::wstring>, int> valueCounts;
  for (const tsToolboxEntry& entry : entries)
    for (const tsToolboxField& f : entry) {
      last[f.marker] = f.value;
      ++valueCounts[{f.marker, f.value}];
    }
  out.push_back(dashes + L" keys-occurring:");
  for (const auto& p : last) out.push_back(L"STATS-KEY: [" + p.first + L"]");
  out.push_back(dashes + L" key-values occurring:");
  for (const auto& p : last) out.push_back(L"STATS-KEYVALUES: [" + p.first + L"]=>[" + p.second + L"]");
  out.push_back(dashes + L" key-value occurrence counts:");
  for (const auto& p : valueCounts)
    out.push_back(L"STATS-KEYVALUES-COUNTS: [" + p.first.first + L"]=>[" + p.first.second + L"] " +
                  std::to_wstring(p.second) + L" occurrences");
  out.push_back(dashes);
  out.push_back(L"STATS done");
  out.push_back(L"DONE!");
  return out;
}

void tToolboxImport(tcDocument* doc) {
  tcLog::LogStr("tToolboxImport");
  if (!doc) return;
  const std::wstring path = tFileChoosers().OpenFile(
      L"", L"", L"", loc::Tr("FILETYPE_TOOLBOX") + L" (*.sf)|*.sf|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*", nullptr);
  kwLog(L"TOOLBOX IMPORT: %ls", path.c_str());
  // An empty path, or one where no file exists, ends the command without a message.
  if (path.empty() || !tFileExists(path)) return;
  std::vector<tsToolboxEntry> entries;
  tcToolboxImport importer;
  if (!importer.Import(path, entries)) {
    tToolMessage(teReportSeverity::Error, loc::Tr("TOOL_IMPORT_FAILED"), "MESSAGETITLE_ERROR");
    return;
  }
  tcToolWarnings warnings;
  // Problems do not stop the command: the entries read are still logged and counted.
  for (const std::wstring& problem : importer.Problems()) warnings.Add(problem);
  kwLog(L"logNumEntries : %d", static_cast<int>(entries.size()));
  for (int pass = 0; pass < 2; ++pass)
    for (const tsToolboxEntry& entry : entries) {
      kwLog(L"logENTRY! %d values:", static_cast<int>(entry.size()));
      for (const tsToolboxField& f : entry) kwLog(L"%ls", FieldLine(f).c_str());
    }
  for (const std::wstring& line : tToolboxStatistics(entries)) kwLog(L"%ls", line.c_str());
}
