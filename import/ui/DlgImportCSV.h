#pragma once
// The CSV import dialog: CSV or word-list mode, separator, qualifier and
// the file's encoding, the first rows of the file as they will be split,
// the field of each column picked from the paths the structure offers, the
// matching and creation options and the advanced options. The columns are
// kept between runs in "ImportCSVDefaults.txt". In its workbook form (the
// spreadsheet importer's copy of a workbook) it has a title of its own and
// none of the file's form to choose: no mode, separator, qualifier or
// encoding, and no tip on how to save the file.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "import/CSVLines.h"

class wxButton;
class wxChoice;
class wxCheckBox;
class wxListCtrl;
class wxListEvent;
class wxScrolledWindow;
class wxSizer;
class wxTextCtrl;
class wxWindow;
class tcDocument;
class tiReporter;

class CDlgImportCSV : public wxDialog {
 public:
  // path: the file to import, whose first rows the dialog shows.
  CDlgImportCSV(wxWindow* parent, tcDocument* doc, const std::wstring& path = std::wstring(),
                teCSVImportSource source = teCSVImportSource::TextFile);
  ~CDlgImportCSV() override;

  // Writes the defaults file (called by the run after OK); what the write
  // tells (another name of the file left as it was) goes to the reporter.
  void OnOK(tiReporter& reporter);

  tsCSVImportSettings m_Settings;
  std::wstring m_sSeparator = L",";
  std::wstring m_sQualifier = L"\"";

  // For the run and tests.
  const std::vector<std::wstring>& GetSourceNames() const { return m_aSourceNames; }
  std::wstring GetFieldListStringHelper(int index) const;
  void AppendColumn(const std::wstring& source);
  void DoFieldRemove(int index);
  void SetColumnFlag(int index, int flag);
  wxListCtrl* GetFieldsList() const { return m_pListFields; }
  wxListCtrl* GetSourceList() const { return m_pListSource; }
  wxButton* GetAddButton() const { return m_pAdd; }
  wxButton* GetRemoveButton() const { return m_pRemove; }
  // Null in the workbook form, as the encoding choice and the separator.
  wxCheckBox* GetCSVEnableBox() const { return m_pCSVEnable; }
  const std::vector<wxWindow*>& GetCSVControls() const { return m_aCSVControls; }
  wxChoice* GetEncodingChoice() const { return m_pEncoding; }
  wxListCtrl* GetPreviewList() const { return m_pPreview; }
  wxTextCtrl* GetSeparatorField() const { return m_pSeparator; }
  // Reads the first rows again with the dialog's present choices.
  void RefreshPreview();

 private:
  // The dialog's parts, top to bottom, and their events.
  void ReadLastChoices();
  void AddFileRows(wxSizer* top, int width);
  void AddPreview(wxSizer* top, const wxString& heading);
  void AddCSVOptions(wxSizer* top);
  void AddDialect(wxSizer* group, wxWindow* box);
  void AddFieldLists(wxSizer* group, wxWindow* box);
  void AddGeneralOptions(wxSizer* top);
  void AddButtons(wxSizer* top);
  void BindControls();
  void BindFileForm();
  // A control greyed in word-list mode.
  void AddCSVControl(wxSizer* s, wxWindow* w, int prop = 0, int flags = wxALL);
  // A check box that sets the setting as it is ticked.
  wxCheckBox* AddCheck(wxWindow* parent, wxSizer* s, const wxString& label, bool& setting, bool csv);
  void EnableCSVControls();
  void RefreshRow(int index);
  void OnFieldsSrc(wxListEvent& e);
  void OnFieldAdd(wxCommandEvent& e);
  void OnFieldRem(wxCommandEvent& e);
  void OnFields(wxListEvent& e);
  void OnListFieldsRightClick(wxListEvent& e);
  void OnCommand(wxCommandEvent& e);
  void OnTimer(wxTimerEvent& e);
  int SelectedRow(wxListCtrl* list) const;

  tcDocument* m_pDoc;
  std::wstring m_sPath;
  teCSVImportSource m_Source;
  int m_nDetectedEncoding = -1;  // the file's encoding as detected, once; 0 when unreadable
  wxChoice* m_pEncoding = nullptr;
  wxListCtrl* m_pPreview = nullptr;
  wxScrolledWindow* m_pBody = nullptr;
  std::vector<std::wstring> m_aSourceNames;
  std::vector<wxWindow*> m_aCSVControls;
  wxTimer m_Timer;
  wxListCtrl* m_pListFields = nullptr;
  wxListCtrl* m_pListSource = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pRemove = nullptr;
  wxCheckBox* m_pCSVEnable = nullptr;
  wxTextCtrl* m_pSeparator = nullptr;
  wxTextCtrl* m_pQualifier = nullptr;
  wxTextCtrl* m_pNotes = nullptr;
  bool m_bBuilding = true;
  int m_nMenuRow = -1;
};

// The dialog, modal, on the document and the file to import; on OK it has
// written its column defaults and filled the three outputs. False for any
// other answer. What writing the defaults tells goes to the reporter (the
// import's).
bool tShowCSVImportDialog(tcDocument* doc, const std::wstring& path, teCSVImportSource source,
                          tsCSVImportSettings& settings, std::wstring& separator, std::wstring& qualifier,
                          tiReporter& reporter);
