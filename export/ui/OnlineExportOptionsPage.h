#pragma once
// The "Online export options" page of the export options dialog: the
// fields to leave out of the search index beside the online-publishing
// settings.
#include "export/ui/DlgExportOptions.h"

struct SOnlineExportOptions;
class CFieldList;
class CPropertiesPanel;
class tcDocument;
class tcEvent;

class COnlineExportOptions : public CExportPanel {
 public:
  COnlineExportOptions(wxWindow* parent, SOnlineExportOptions* options, tcDocument* doc);
  ~COnlineExportOptions() override;
  // Reads every online-publishing setting into the record.
  void OnOK() override;
  virtual void LoadPage();

  CFieldList* GetFieldList() const { return m_pFieldList; }
  // The field list's control id, reserved once for every page of this kind.
  static int FieldListId();
  CPropertiesPanel* GetSettingsPanel() const { return m_pSettings; }

 private:
  static void OnSelectionChanged(tcEvent* evt, void* owner, void* p1, void* p2);

  SOnlineExportOptions* m_pOptions;
  tcDocument* m_pDocument;
  CFieldList* m_pFieldList = nullptr;
  CPropertiesPanel* m_pSettings = nullptr;
};
