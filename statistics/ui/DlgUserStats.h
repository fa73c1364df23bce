#pragma once
// The user statistics window: per section, a bar chart of the entries last
// changed on each day for all users and for each user, with the number of
// days shown and the clip height (Cap) to choose, and the per-day counts to
// export.
#include <vector>

#include <wx/dialog.h>

#include "common/CommandRegistry.h"
#include "statistics/UserStats.h"
#include "common/ui/ControlIds.h"

class CHtmlProvider;
class tcDocument;
class wxChoice;

// Offsets into the block of control ids of the user statistics dialog (see UserStatsControlIds()).
enum {
  ID_USERSTATS_DAYS,
  ID_USERSTATS_CAP,
  ID_USERSTATS_EXPORT,
  ID_USERSTATS_COUNT
};
const CControlIds& UserStatsControlIds();
inline int UserStatsId(int offset) { return UserStatsControlIds().Id(offset); }

// The dialog is what its command acts on ("user_stats.export": its Export
// button runs it through the registry, scripts and the stress tester name
// it); it is part of no document window.
class CDlgUserStats : public wxDialog, public tiCommandTarget {
 public:
  CDlgUserStats(wxWindow* parent, tcDocument* doc, const wxSize& size);
  ~CDlgUserStats() override;

  void OnDaysChoice(wxCommandEvent& event);
  void OnCapChoice(wxCommandEvent& event);
  // The per-day counts of all users saved where the user chooses (the
  // command "user_stats.export", with the dialog's document).
  void Export();
  bool MayExport() const { return m_pDoc != nullptr; }
  tiCommandTarget* OwningWindow() override { return nullptr; }
  // Rebuilds the page.
  void UpdateStats();

  int GetDays() const { return m_nDays; }
  int GetCap() const { return m_nCap; }
  const std::string& GetReport() const { return m_sReport; }

 private:
  tcDocument* m_pDoc;
  std::vector<tcSectionUserStats> m_aSectionStats;
  int m_nDays = 180;
  int m_nCap = 120;
  wxChoice* m_pDays = nullptr;
  wxChoice* m_pCap = nullptr;
  CHtmlProvider* m_pHTML = nullptr;
  std::string m_sReport;
};

// Runs the window modally over the frame.
void tRunUserStatsDialog(wxWindow* parent, tcDocument* doc, const wxSize& size);
