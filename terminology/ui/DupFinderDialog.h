#pragma once
// The duplicate finder's windows: a modeless dialog with the result list,
// "Re-apply" and the "/DuplicateFinder" settings, and its controller (one
// per document, made on the first toggle). The search itself is
// terminology/DupFinder.h. GUI thread only.
#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "common/Services.h"
#include "fendcore/misc/UIControlMap.h"

class CDlgDupFinder;
class CPropertiesPanel;
class tcDocument;
class tcFilter;
class wxListCtrl;
class wxListEvent;

// What the duplicate finder needs of the document windows: a service
// (common/Services.h), installed by the composition root. Its own body is
// the answer without those windows: the filter goes nowhere.
class tiDupFinderWindows : public tiService {
 public:
  static constexpr const char* kServiceName = "dupfinder_windows";
  const char* ImplementationName() const override { return "unattended"; }
  // Every document window of doc takes a new duplicates filter from
  // makeFilter (each window keeps one, replacing the last).
  virtual void ApplyFilterToWindows(tcDocument* doc, const std::function<tcFilter*()>& makeFilter) {}
};

class CDupFinderController {
 public:
  CDupFinderController();
  virtual ~CDupFinderController();
  // Closes an open dialog, opens a new one on parent and searches.
  void InitDupFinder(wxWindow* parent, tcDocument* doc);
  // Destroys the dialog; filters already applied stay.
  void DoneDupFinder();
  // Searches with the current settings, applies the filter and fills the
  // list.
  void DoFind();

  CDlgDupFinder* GetDialog() const { return m_pDialog; }
  tcDocument* GetDocument() const { return m_pDoc; }

 private:
  void UpdateList();
  tcDocument* m_pDoc = nullptr;
  // Null once the dialog is gone, also when its parent took it along.
  wxWeakRef<CDlgDupFinder> m_pDialog;
};

class CDupFinderPanel : public wxPanel {
 public:
  CDupFinderPanel(wxWindow* parent, CDupFinderController* controller);
  ~CDupFinderPanel() override;
  wxListCtrl* GetDuplicateListCtrl() const;
  const tcUIControlMap& GetControls() const { return m_Controls; }
  // Selects the entry of a row in the document windows.
  void SelectRow(long row);
  CPropertiesPanel* GetSettings() const { return m_pSettings; }

 private:
  void OnCommandGeneric(wxCommandEvent& e);
  void OnListItemSelected(wxListEvent& e);
  CDupFinderController* m_pController;
  CPropertiesPanel* m_pSettings = nullptr;
  tcUIControlMap m_Controls;
};

class CDlgDupFinder : public wxDialog {
 public:
  CDlgDupFinder(wxWindow* parent, CDupFinderController* controller);
  ~CDlgDupFinder() override;
  CDupFinderPanel* GetPanel() const { return m_pPanel; }

 private:
  CDupFinderController* m_pController;
  CDupFinderPanel* m_pPanel = nullptr;
};
