#pragma once
// User statistics: how many entries of each section were last changed on
// each day, for all users and per user, as HTML bar charts, and the
// per-day counts of all users as "YYYY-MM-DD,count" lines.
//
// An entry counts once, on the day and for the user of its last change
// (its change-date and changed-by tracking attributes). The change date may
// be stored as seconds since 1970 (the core's stamp) or as text beginning
// with the ISO date; the user as the user's ID or name.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class tcDocument;
class tcLanguage;

// The clip height of the charts: 500 / (users + 1), raised to cap when cap
// is above 0 and higher.
int tUserStatsClipHeight(int users, int cap);
// The date as three stacked lines: "'24<br>05<br>17" for 2024-05-17.
std::string tUserStatsStackedDate(const std::string& isoDate);

struct tsUserStatsDay {
  std::string date;  // YYYY-MM-DD
  int count = 0;
  bool workDay = true;
};

// The change counts of one section, bucketed by day and user in one pass.
class tcSectionUserStats {
 public:
  explicit tcSectionUserStats(const tcDocument* doc, const tcLanguage* section);
  bool HasEntries() const { return m_nEntries > 0; }
  int NumEntries() const { return m_nEntries; }
  // Every calendar day from the first to the last change date, with the
  // count of the user (0: all users).
  std::vector<tsUserStatsDay> Days(uint32_t user) const;

 private:
  int m_nEntries = 0;
  std::string m_sFirst, m_sLast;                               // ISO dates
  std::map<uint32_t, std::map<std::string, int>> m_Counts;     // user -> date -> count; 0: all
};

struct tsUserStatsOptions {
  int days = 180;         // shown per chart; -1 all
  int cap = 120;          // -1 none
  int width = 800;        // of the window showing the page
  int engine = 2;         // the HTML engine (label rows differ)
  std::wstring dataPath;  // the data folder (bar images)
};

// One chart (empty text when nothing was changed in the range).
std::string tUserStatsChart(const tcSectionUserStats& stats, uint32_t user, int clipHeight,
                            const tsUserStatsOptions& options);
// The whole page: per section the chart of all users ("<section>: all
// users") and one per user under the user's name; where a section has no
// dated change it says so in place of its charts, and a user without one
// "No changes.".
std::string tUserStatsPage(const tcDocument* doc, std::vector<tcSectionUserStats>& cache,
                           const tsUserStatsOptions& options);
// "YYYY-MM-DD,count\n" for every day of every section with two entries or
// more, all users together.
std::string tUserStatsExport(const tcDocument* doc);
