#pragma once
// The export options dialog: the general export options (a copy of the
// caller's record), the fields to leave out, the advanced export settings,
// and one format page for exporters that have options of their own.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/panel.h>

#include "export/ExportPageOptions.h"
#include "fendcore/base/Guid.h"
#include "fendcore/render/Render.h"
#include "common/ui/ControlIds.h"

class wxNotebook;
class wxBoxSizer;
class wxCheckBox;
class wxButton;
class wxTextCtrl;
class CFieldList;
class tcDocument;
class tcIORegistry;
class tcProperties;

// Offsets into the block of control ids of the export options dialog and its
// pages (see ExportControlIds()).
enum {
  ID_EXPORT_USEFILTERS,
  ID_EXPORT_INCLUDEINCOMPLETE,
  ID_EXPORT_SHOWINCOMPLETE,
  ID_EXPORT_TIMESTAMPS,
  ID_EXPORT_USERNAMES,
  ID_EXPORT_NOTES,
  ID_EXPORT_FIELDLIST,
  ID_EXPORTHTML_OUTPUTAS,
  ID_EXPORTHTML_TEMPLATE,
  ID_EXPORTHTML_BROWSE,
  ID_EXPORTHTML_STYLESHEETS,
  ID_EXPORTHTML_OVERRIDEIMAGEPATH,
  ID_EXPORTHTML_IMAGEPATH,
  ID_EXPORTRTF_FLAG1,
  ID_EXPORTRTF_LAST_FLAG = ID_EXPORTRTF_FLAG1 + 3,
  ID_EXPORTXML_FLAG1,
  ID_EXPORTXML_LAST_FLAG = ID_EXPORTXML_FLAG1 + 4,
  ID_EXPORT_COUNT
};
const CControlIds& ExportControlIds();
inline int ExportId(int offset) { return ExportControlIds().Id(offset); }

// The base of every format page.
class CExportPanel : public wxPanel {
 public:
  explicit CExportPanel(wxWindow* parent);
  // After OK, in the order the pages were added.
  virtual void OnOK() {}
};

class CHTMLOptions : public CExportPanel {
 public:
  CHTMLOptions(wxWindow* parent, tsHTMLExportOptions* options);
  virtual void LoadPage();

 private:
  tsHTMLExportOptions* m_pOptions;
  wxTextCtrl* m_pTemplate = nullptr;
  wxTextCtrl* m_pImagePath = nullptr;
};

class CRTFOptions : public CExportPanel {
 public:
  CRTFOptions(wxWindow* parent, tsRTFOptions* options);
  virtual void LoadPage();
  void OnOK() override;

 private:
  tsRTFOptions* m_pOptions;
};

class CXMLOptions : public CExportPanel {
 public:
  CXMLOptions(wxWindow* parent, tsXMLExportOptions* options);
  virtual void LoadPage();

 private:
  tsXMLExportOptions* m_pOptions;
};

class CDlgExportOptions : public wxDialog {
 public:
  // formatted: the format writes formatted text (its format options apply).
  CDlgExportOptions(SExportOptions* pExportOptions, tcDocument* doc, bool formatted, wxWindow* parent,
                    const wxSize& size, const std::wstring& ioName, const std::wstring& note);
  ~CDlgExportOptions() override;

  void AddPage(wxWindow* page, const wxString& label);
  // The advanced options without the setting of that key (one the format
  // at hand does not read).
  void LeaveOutAdvancedSetting(const std::wstring& key);
  // The general options into the preferences; OutputEntryID back from them.
  void SaveOptions();

  SExportOptions m_ExportOptions;
  wxNotebook* m_pNotebook = nullptr;
  CFieldList* m_pFieldList = nullptr;
  std::vector<wxCheckBox*> m_apFormatCheckBoxes;
  wxButton* m_pButtonOK = nullptr;
  wxButton* m_pButtonCancel = nullptr;
  wxCheckBox* m_pCheckUseFilters = nullptr;
  wxCheckBox* m_pCheckIncludeIncomplete = nullptr;
  wxCheckBox* m_pCheckMasked = nullptr;
  wxTextCtrl* m_pNote = nullptr;
  std::vector<CExportPanel*> m_apPages;

 private:
  // The dialog's parts: the options as last stored, the general page (the
  // data, format and advanced options), the note and the buttons, and the
  // events.
  void ReadStoredOptions(tcProperties* prefs);
  void FillGeneralPage(wxPanel* general, tcProperties* prefs, bool formatted);
  void AddNoteAndButtons(wxBoxSizer* top, const std::wstring& note);
  void BindEvents();
  void OnCheck(wxCommandEvent& evt);
  void OnButton(wxCommandEvent& evt);
  class tcDebugContext* m_pDebugContext = nullptr;
  class wxPropertyGrid* m_pAdvanced = nullptr;
};

// The whole options step of an export: the dialog with the format page of
// the IO type ("html", "rtf", "xml" have one; formats: the registry that
// names it), shown unless the program runs
// without user interaction; after OK the pages and the dialog's choices go
// into the records. False when the user cancelled.
struct tsExportPageRecords {
  tsHTMLExportOptions html;
  tsRTFOptions rtf;
  tsXMLExportOptions xml;
};
bool tRunExportOptionsDialog(wxWindow* parent, const tcIORegistry& formats, tcDocument* doc, const tGUID& ioType,
                             SExportOptions& options, tsExportPageRecords& pages, const std::wstring& note = std::wstring());
// The same at a given size; addPages adds further pages (for formats whose
// page lives elsewhere) after the format page.
bool tRunExportOptionsDialog(wxWindow* parent, const tcIORegistry& formats, tcDocument* doc, const tGUID& ioType,
                             SExportOptions& options, tsExportPageRecords& pages, const std::wstring& note, const wxSize& size,
                             const std::function<void(CDlgExportOptions& dialog)>& addPages);

