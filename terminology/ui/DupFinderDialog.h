#pragma once
// The duplicate finder's windows: a modeless dialog with the result list,
// "Re-apply" and the "/DuplicateFinder" settings, and its controller (one
// per document, made on the first toggle). The search itself is
// terminology/DupFinder.h. GUI thread only.
#include <functional>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "common/CommandRegistry.h"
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
  // reapply: what the Re-apply button does.
  CDupFinderPanel(wxWindow* parent, CDupFinderController* controller, std::function<void()> reapply);
  ~CDupFinderPanel() override;
  wxListCtrl* GetDuplicateListCtrl() const;
  const tcUIControlMap& GetControls() const { return m_Controls; }
  // Selects the entry of a row in the document windows.
  void SelectRow(long row);
  CPropertiesPanel* GetSettings() const { return m_pSettings; }
  void EnableReapply(bool on);

 private:
  void OnCommandGeneric(wxCommandEvent& e);
  void OnListItemSelected(wxListEvent& e);
  CDupFinderController* m_pController;
  std::function<void()> m_Reapply;
  CPropertiesPanel* m_pSettings = nullptr;
  tcUIControlMap m_Controls;
};

// The dialog is what its command "duplicates.reapply" acts on (its Re-apply
// button runs it through the registry, scripts and the stress tester name
// it); it is part of no document window.
class CDlgDupFinder : public wxDialog, public tiCommandTarget {
 public:
  CDlgDupFinder(wxWindow* parent, CDupFinderController* controller);
  ~CDlgDupFinder() override;
  CDupFinderPanel* GetPanel() const { return m_pPanel; }
  // Searches again with the current settings (the command's action);
  // whether it may now: the finder's document is a termbase.
  void Reapply();
  bool ReapplyEnabled() const;
  // The Re-apply button enabled as its command's rule says.
  void UpdateButtonStates();
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  CDupFinderController* m_pController;
  CDupFinderPanel* m_pPanel = nullptr;
};
