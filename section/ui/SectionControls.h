#pragma once
// The controls of a section window as the display shows them, found among
// the window's child windows by their ids and kinds: for code that drives
// the window as a user would, with the keyboard and the mouse (the stress
// tester's monkey, the tests that click and type). Code that wants the
// window to do something asks its parts (intents) and reads its model.
class wxListCtrl;
class wxTextCtrl;
class wxToolBar;
class wxWindow;
class CAttributes1;
class CAttributes2;
class CDlgCorpSearch;
class CFilter;
class CFormat;
class CHtmlProvider;
class CLemmaTree;
class CSearch;
class CSection;
class CZVListCtrl;
class ZVXMLEditor;

// Each is null when the window shows no such control.
CZVListCtrl* tShownEntryList(wxWindow* window);
wxTextCtrl* tShownQuickSearch(wxWindow* window);
wxListCtrl* tShownRecentList(wxWindow* window);
CLemmaTree* tShownEntryTree(wxWindow* window);
CAttributes1* tShownAttributePane(wxWindow* window);
CAttributes2* tShownListPane(wxWindow* window);
ZVXMLEditor* tShownXMLEditor(wxWindow* window);
wxListCtrl* tShownReferencesList(wxWindow* window);
CSearch* tShownSearchPane(wxWindow* window);
CFormat* tShownFormatPane(wxWindow* window);
CFilter* tShownFilterPane(wxWindow* window);
CDlgCorpSearch* tShownCorpusPage(wxWindow* window);
// The section toolbar below the preview's formatting toolbar.
wxToolBar* tShownSectionToolbar(wxWindow* window);
// The preview's view (on the preview's side of the window).
CHtmlProvider* tShownPreview(CSection* window);
// The name the section toolbar's window has (for the finder above).
extern const char* const kSectionToolbarName;
