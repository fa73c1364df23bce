// The field-distribution page: where in each section's entry order every
// element type, filled attribute and user's entries lie, as strips of
// one-pixel columns under an alphabet bar.
#include <algorithm>
#include <memory>

#include "common/FileTargets.h"
#include "common/HtmlPages.h"
#include "common/Reporters.h"
#include "fendcore/io/CheckoutController.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/work/Locks.h"
#include "statistics/StatsFieldDistribution.h"

#include "fendcore/model/FieldRights.h"

namespace {

// The page's alternating shade, kept across the bars it draws.
bool g_bShadeLetter = false;  // flips before every letter of every bar

// The text starts with a blank because Row puts it straight after "<td"; without it the tag name
// and the first attribute would run together.
const char* const kDistributionCell =
    " valign=top style=\"border-top:1px solid gray;font-size:1.1em;height:20px;padding:0;margin:0\"";
// The name column keeps a little room before the table's border.
const char* const kLabelCell =
    " valign=top style=\"border-top:1px solid gray;font-size:1.1em;height:20px;padding:0 0.4em 0 0;margin:0;"
    "white-space:nowrap\"";

// Writes the strip or bar on the left and its label on the right. Both are added with += and not
// through the format string, so a percent sign in a name stays as it is. They go in as HTML, so
// the caller escapes names first.
void Row(std::string& out, const std::string& content, const std::string& label) {
  tStrAppend(out, "<tr><td%s><font%s>", kDistributionCell, "");
  out += content;
  tStrAppend(out, "</font></td><td%s><font%s>", kLabelCell, "");
  out += label + "</font></td></tr>";
}

}  // namespace

// The lower bound of 2 matters because tPlotDistribution draws nothing for a narrower strip. One
// entry gives max(0, 2) = 2 columns, 4 entries give 3, 1400 give 1399 and 1401 give 1400. No
// entries also give 1400, but then there are no letters to draw.
unsigned tStatsFieldDistributionWidth(int entries) {
  if (entries >= 1 && entries <= 1400) return static_cast<unsigned>(std::max(entries - 1, 2));
  return 1400;
}

// Setting the 26 letters to zero first keeps the map's size and order the same for each section,
// which tPlotAlphabet's alternating shade builds on.
void tStatsLetterCounts(const tcLanguage* section, std::map<int, int>& counts) {
  counts.clear();
  for (int c = 'A'; c <= 'Z'; ++c) counts[c] = 0;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    // Of the headwords the user at work may see.
    const std::wstring head = tStrToUpper(tHeadwordShownToUser(section->GetEntry(i)));
    // Characters before the first A to Z are passed over: "3-way" counts under W and "éclair"
    // under C. A headword without such a letter is not counted, so the sum can be smaller than the
    // number of entries.
    for (wchar_t c : head)
      if (c >= L'A' && c <= L'Z') {
        ++counts[static_cast<int>(c)];
        break;
      }
  }
}

// Turns counts into pixel ranges: a letter starts at the share of the entries that come before it.
// Nothing is written when no entry was counted, which also keeps the division by the sum from
// having a zero divisor.
void tPlotAlphabet(std::string& html, const std::map<int, int>& counts, unsigned width) {
  tcDebugContext scope("tPlotAlphabet");
  long long sum = 0;
  for (const auto& kv : counts) sum += kv.second;
  if (counts.empty() || sum == 0) return;
  std::map<int, int> start, size;
  long long before = 0;
  for (const auto& [letter, count] : counts) {
    start[letter] = static_cast<int>(static_cast<double>(before) / static_cast<double>(sum) * width);
    before += count;
  }
  // A width is the distance to the next letter's start, and the last letter runs to the full
  // width. The rounding thus never adds up to a gap: three letters with one entry each on 10
  // pixels start at 0, 3 and 6 and get 3, 3 and 4 pixels.
  for (auto it = start.begin(); it != start.end(); ++it) {
    const auto next = std::next(it);
    size[it->first] = (next == start.end() ? static_cast<int>(width) : next->second) - it->second;
  }
  if (g_DebugSwitches.bShowDebugInfo)
    for (const auto& [letter, count] : counts)
      tStrAppend(html, "[%c,%d,%d,%d]<br>", static_cast<char>(letter), count, start[letter], size[letter]);
  for (const auto& kv : counts) {
    // The shade flips before the width test, so a letter without pixels flips it too. Over the 26
    // letters of tStatsLetterCounts the flips cancel out, so each bar starts on the same shade and
    // a letter looks the same in all bars of a page.
    g_bShadeLetter = !g_bShadeLetter;
    const int w = size[kv.first];
    if (w <= 0) continue;
    const std::string letter = tEscapeHTMLUTF8(std::wstring(1, static_cast<wchar_t>(kv.first)));
    // Minimum, maximum and plain width are all set to the same value, so that a letter wider than
    // its share is cut off and does not push the bar out of line with the strips below.
    tStrAppend(html,
               g_bShadeLetter ? "<span style=\"max-width:%dpx;overflow:hidden;padding:0;margin:0;display:inline-block;"
                                "min-width:%dpx;width:%dpx;font-size:0.6em;border:0;background-color:#C0C0C0;\">%s</span>"
                              : "<span style=\"max-width:%dpx;overflow:hidden;padding:0;margin:0;display:inline-block;"
                                "min-width:%dpx;width:%dpx;font-size:0.6em;border:0;\">%s</span>",
               w, w, w, letter.c_str());
  }
}

// Counts the hits per pixel column, then draws each column as a one-pixel border. The order of the
// positions does not matter, and repeated ones make a column stronger.
void tPlotDistribution(std::string& html, const std::vector<double>& positions, unsigned width, uint32_t colour) {
  tcDebugContext scope("tPlotDistribution");
  if (width < 2) return;
  std::vector<uint32_t> columns(width, 0);
  for (double p : positions) {
    // Scaling by width - 1 puts position 1.0 into the last column and not one past it. With 4
    // entries and 3 columns the entries fall at 0, 0.67, 1.33 and 2, so the first two share column
    // 0.
    const double at = (width - 1) * p;
    if (at < 0 || at >= width) {
      tAssert(__FILE__, __LINE__, "uPos<uWidthPixels");
      continue;
    }
    ++columns[static_cast<size_t>(at)];
  }
  // At least 1, so that a strip without hits does not divide by zero; it is drawn all white.
  const uint32_t max = std::max<uint32_t>(1, *std::max_element(columns.begin(), columns.end()));
  tStrAppend(html,
             "<table width=%u cellpadding=0 cellspacing=0 style=\"margin:0;padding:0;width:%upx;height:16px\"><tr><td "
             "style=\"width:%upx;height:16px;padding:0;margin:0\">",
             width, width, width);
  html += "<div style=\"margin:0;padding:0;height:16px;position:relative\">";
  for (unsigned x = 0; x < width; ++x) {
    const uint32_t c = columns[x];
    if (c > 0) {
      // Hits map to a strength above 50 and up to 255, so that a rare hit still shows against
      // white. One hit where the fullest column has 4 gives v = 101 and g = 154 (0x9A), which
      // turns 0xFF0000 into 0xFF9A9A; the fullest column gets the pure colour. The OR works as a
      // tint because the colours passed in have each channel at 00 or FF.
      const int v = static_cast<int>(static_cast<float>(c) / static_cast<float>(max) * 205.0f + 50.0f);
      const uint32_t g = static_cast<uint8_t>(255 - v);
      tStrAppend(html,
                 "<div style=\"width:0px;height:16px;border-right:1px solid #%06x;position:absolute;left:%upx;top:0px\">"
                 "</div>",
                 colour | (g * 0x010101u), x);
    } else {
      tStrAppend(html,
                 "<div style=\"width:0px;height:16px;border-right:1px solid white;position:absolute;left:%upx;top:0px\">"
                 "</div>",
                 x);
    }
  }
  html += "</div></td></tr></table>";
}

// Takes no lock itself; DoStatsFieldDistribution holds the document's read lock around the call.
// Letter counts and width are worked out once, so that bars and strips share one scale.
void tcStatisticsView::DoStatsFieldDistribution_Section(std::string& html, tcLanguage* section) {
  tcLog::Log(L"tcStatisticsView::DoStatsFieldDistribution_Section");
  html += "<table border=0 cellspacing=0 cellpadding=0 style=\"margin:0;padding:0;border:1px solid blue\">";
  const int n = section->GetNumEntries();
  const unsigned W = tStatsFieldDistributionWidth(n);
  std::map<int, int> letters;
  tStatsLetterCounts(section, letters);
  auto alphabet = [&]() {
    std::string bar;
    tPlotAlphabet(bar, letters, W);
    Row(html, bar, "&nbsp;");
  };
  alphabet();
  if (n >= 1) {
    // With a single entry the span is 0, and the position is then set to 0 in place of dividing by
    // it.
    const double span = n - 1;
    auto position = [&](int k) { return span <= 0.000001f ? 0.0 : k / span; };
    // The instances below each entry, found once per element type.
    const tcDTD* dtd = m_pDoc->GetDTD();
    for (int j = 0; j < dtd->GetNumElements(); ++j) {
      tcElement* e = dtd->GetElement(j);
      if (tIsSpecialElementID(e->GetID())) continue;
      // Kept per entry because the attribute strips below go through the same nodes again. An
      // entry with three instances adds its position three times, so strips show instances and not
      // entries.
      std::vector<std::vector<tcNode*>> instances(static_cast<size_t>(n));
      std::vector<double> positions;
      for (int k = 0; k < n; ++k) {
        tcEntry* entry = section->GetEntry(k);
        entry->FindDescendantsOfElementType(e->GetID(), instances[static_cast<size_t>(k)]);
        for (size_t x = 0; x < instances[static_cast<size_t>(k)].size(); ++x) positions.push_back(position(k));
      }
      if (j % 2 == 0) alphabet();
      std::string strip;
      tPlotDistribution(strip, positions, W, 0xFF0000);
      Row(html, strip, tEscapeHTMLUTF8(e->GetName()));
      for (int v = 0; v < e->GetNumAttributes(); ++v) {
        const tcAttribute* a = e->GetAttribute(v);
        positions.clear();
        for (int k = 0; k < n; ++k)
          for (const tcNode* node : instances[static_cast<size_t>(k)])
            if (tAttributeHasValue(node, a)) positions.push_back(position(k));
        strip.clear();
        tPlotDistribution(strip, positions, W, 0x00FF00);
        Row(html, strip, "&nbsp;&nbsp;&nbsp;" + tEscapeHTMLUTF8(a->GetName()));
        if (v % 2 == 1) alphabet();
        const tcUserManager* users = m_pDoc->GetUserManager();
        // User strips belong to the created-by and changed-by attributes of element type 4. They
        // read the attribute from the entry itself, not from the instances found above, so an
        // entry counts at most once per user.
        if (e->GetID() != 4 || !users ||
            (a->GetDefaultType() != ATTRDEF_USERCHANGED && a->GetDefaultType() != ATTRDEF_USERCREATED))
          continue;
        for (int u = 0; u < users->GetNumUsers(); ++u) {
          const tcUser* user = users->GetUser(u);
          positions.clear();
          for (int k = 0; k < n; ++k)
            if (static_cast<uint32_t>(section->GetEntry(k)->GetAttributeI(a)) == user->GetID())
              positions.push_back(position(k));
          strip.clear();
          tPlotDistribution(strip, positions, W, 0x0000FF);
          Row(html, strip, "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;" + tEscapeHTMLUTF8(user->GetName()));
        }
      }
      Row(html, "&nbsp;", "&nbsp;");
    }
  }
  html += "</table>";
}

// The page grows from section to section, so the file offered after the second section holds the
// first two. An empty path skips the saving, and a failed write is reported; in both cases the
// loop goes on with the next section.
void tcStatisticsView::DoStatsFieldDistribution(std::string& html) {
  tcLog::Log(L"tcStatisticsView::DoStatsFieldDistribution");
  if (!m_pDoc) return;
  std::unique_ptr<tcReadLocker> lock(new tcReadLocker(m_pDoc->GetLock()));
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    DoStatsFieldDistribution_Section(html, m_pDoc->GetSection(i));
    // Without user interaction there is nobody to ask where to save.
    if (tApp()->GetNoUserInteraction()) continue;
    const std::wstring path =
        tFileChoosers().SaveFile(std::wstring(), std::wstring(), L"StatsFieldDistribution.html", L"*.html|*.html", nullptr);
    if (path.empty()) continue;
    kwLog(L"Saving file:%ls", path.c_str());
    std::wstring error;
    if (tWriteChosenFile(path, html, error, tReporterOf(tDocumentIO(m_pDoc)))) {
      kwLog(L"Saving file:%ls:DONE", path.c_str());
    } else {
      kwLog(L"Saving file:%ls: %ls", path.c_str(), error.c_str());
      tMessageBox(tCouldNotSaveText(path, error), g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"),
                  wxOK | wxICON_ERROR);
    }
  }
}

bool tStatsWriteFieldDistributionPage(tcStatisticsView* view, const tsStatsLink&, std::string& page) {
  view->DoStatsFieldDistribution(page);
  return true;
}
