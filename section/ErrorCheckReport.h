#pragma once
// The document error check of one section: eleven checks over every entry
// (child relations, order, required values, parse errors, undefined
// entities, invalid inline references, empty definitions, empty entries,
// markup nesting, redundant whitespace, duplicate translations) and the
// HTML report that lists them with filter, jump and fix links. Runs on the
// GUI thread; the progress may be cancelled, and the report then shows the
// checks that ran.
#include <string>
#include <vector>

#include "search/ErrorChecks.h"
#include "search/MarkupChecks.h"

class tcDocument;
class tcLanguage;
class tcProgress;
struct SFormat;

// At most this many items are listed under each check.
constexpr size_t kErrCheckMaxItems = 400;

struct tsErrCheckResults {
  std::vector<SConstraintViolation> bc;
  std::vector<SOrderViolation> bo;
  std::vector<SRequiredAttribute> mr;
  std::vector<std::pair<tcEntry*, tcNode*>> pa;
  std::vector<tcNode*> ue, ir, ed;
  std::vector<tcNode*> el;
  std::vector<SMarkupError> bm;
  std::vector<tcEntry*> rw, dt;
  bool bCancelled = false;
  size_t Total() const {
    return bc.size() + bo.size() + mr.size() + pa.size() + ue.size() + ir.size() + ed.size() + el.size() +
           bm.size() + rw.size() + dt.size();
  }
};

// Runs the checks; progress may be null.
void tRunErrorChecks(tcDocument* doc, tcLanguage* section, tcProgress* progress, tsErrCheckResults& out);

// How the report is written.
struct tsErrCheckReportOptions {
  const SFormat* format = nullptr;  // the section's format (entries are rendered with it)
  bool bClickToSelect = false;
  bool bCanFix = false;             // DTD-edit privilege on a single-user storage
  std::wstring sLinkColour = L"0000FF";
};

// The summary line and the detail heading of one check.
void tErrCheckSummaryLine(std::string& page, const char* anchor, const std::wstring& title, size_t count);
void tErrCheckSectionHeader(std::string& page, const char* anchor, const std::wstring& title, size_t count);

// The whole report page (UTF-8).
std::string tErrCheckReport(tcDocument* doc, tcLanguage* section, const tsErrCheckResults& r,
                            const tsErrCheckReportOptions& options);
