#pragma once
// The actions the stress-test tick performs itself (rather than through a
// tcMonkey method), one function per action id. Each works on the action
// window, and those given doc on that document too (the one the main window
// shows); each does nothing without what it needs.
class tcDocument;

void tTickSelectEntry();             // 3 SELECTENTRY
void tTickSelectFirstEntry(tcDocument* doc);  // 9 SELECT_FIRST_ENTRY
void tTickSelectLastEntry(tcDocument* doc);   // 10 SELECT_LAST_ENTRY
void tTickDeleteEntry();             // 13 DELETEENTRY
void tTickF2Attr();                  // 23 F2ATTR
void tTickSelectSubElement();        // 25 SELECTSUBELEMENT
void tTickDeleteSubElement();        // 26 DELETESUBELEMENT
void tTickFilterClearConditions();   // 31
void tTickFilterTickConditions(bool include);  // 32 (true), 33 (false)
void tTickFilterInclude();           // 34
void tTickFilterExclude();           // 35
void tTickFilterUnapply();           // 36
void tTickFilterGoto();              // 37
void tTickFilterTag();               // 38
void tTickFilterUntag();             // 39
void tTickFilterToggleAutocheck();   // 40
void tTickF3Search();                // 41 MONKEY_F3_SEARCH
void tTickSortBy();                  // 42 MONKEY_SORTBY
void tTickSortByClear();             // 43 MONKEY_SORTBY_CLEAR
void tTickF6Search();                // 47 MONKEY_F6_SEARCH
void tTickF6CreateFile();            // 48 MONKEY_F6_CREATE_FILE
void tTickCorpusRemoveFile();        // 49 CORPUS_REMOVE_FILE
void tTickF6ToggleAutosearch();      // 50 MONKEY_F6_TOGGLE_AUTOSEARCH
void tTickMenuCommand();             // 51 MONKEY_MENUCOMMAND
void tTickExportXML(tcDocument* doc);         // 61 MONKEY_EXPORTXML
void tTickExportHTML();              // 62 MONKEY_EXPORTHTML
void tTickExportRTF();               // 63 MONKEY_EXPORTRTF
void tTickNodeMenu(bool editMenu);   // 68 TREEVIEW_RIGHTCLICK (false), 70 NODE_EDITMENU (true)
void tTickFakeIdle();                // 71 MONKEY_FAKE_IDLE
void tTickStyles(tcDocument* doc);            // 72 MONKEY_STYLES
void tTickSetZeroID();               // 74 MONKEY_SET_ZERO_ID
void tTickUsersPrivilege(tcDocument* doc);    // 75 MONKEY_USERS (privilege toggle)
void tTickUsersCheckout(tcDocument* doc);     // 76 MONKEY_USERS (check-out test)

