#pragma once
// The questions and file choices the utility dialogs put to the user go
// through these two functions, so that tests (and runs without a user) can
// answer them. By default they show wxMessageBox and wxFileDialog.
#include <wx/string.h>

class wxWindow;

// Returns wxYES, wxNO, wxCANCEL or wxOK as wxMessageBox does.
int tAskUser(const wxString& text, const wxString& caption, long style, wxWindow* parent);
// A save-file choice: the chosen path, or "" when cancelled. The working
// folder is kept.
wxString tAskSaveFile(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& name,
                      const wxString& wildcard);
// An open-file choice, the same way.
wxString tAskOpenFile(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& wildcard);

// A folder choice: the chosen folder, or "" when cancelled.
wxString tAskFolder(wxWindow* parent, const wxString& message, const wxString& start);

typedef int (*tPROC_ASKUSER)(const wxString& text, const wxString& caption, long style, wxWindow* parent);
typedef wxString (*tPROC_ASKFILE)(bool save, const wxString& title, const wxString& folder, const wxString& name,
                                  const wxString& wildcard);
typedef wxString (*tPROC_ASKFOLDER)(const wxString& message, const wxString& start);
// Null restores the default.
void tSetAskUserHook(tPROC_ASKUSER hook);
void tSetAskFileHook(tPROC_ASKFILE hook);
void tSetAskFolderHook(tPROC_ASKFOLDER hook);
