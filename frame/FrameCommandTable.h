#pragma once
// The logic of the main window's commands that needs no window: the
// display options the menus flip; zoom, style-set and HTML-engine steps;
// and what a dropped file does. The commands themselves are registered in
// the command registry by the main window (frame/ui/FrameCommands.cpp).
// wxBase only.
#include <string>
#include <vector>

class tcInterfaceOptions;
struct tsCoreSwitches;
class tcDocument;
class tcEvent;
class wxConfigBase;

// A display option of the menus.
struct tsFrameOption {
  int id;
  bool tcInterfaceOptions::*flag;
  // The key under "/UserInterface" that keeps it, or null when every run
  // starts with it off.
  const wchar_t* storedKey;
  // The event triggered after the flip (null: none).
  tcEvent* event;
  // Whether the flip saves the options.
  bool save;
};
const std::vector<tsFrameOption>& tFrameOptions();
const tsFrameOption* tFindFrameOption(int id);
// Flips the option in the global options and saves them when the row says
// so (SaveOptions writes only the stored ones). The new value.
bool tFlipFrameOption(const tsFrameOption& option);

// Zoom of the previews (ids 26074 default, 26075 in, 26076 out): moves
// the switches' nZoom within nZoomMin..nZoomMax. True when the level
// changed.
bool tFrameZoom(int id, tsCoreSwitches& switches);
// The zoom level of the switches (of the program's: the scripts' call) as a
// percentage of the normal size: 10 % per step.
int tGetZoomLevelPercentage(const tsCoreSwitches& switches);
int tGetZoomLevelPercentage();

// The next style set of a document with more than one: (index + 1) modulo
// the number of style sets. False (and nothing changed) with one or none.
bool tToggleStyleSet(tcDocument* doc);

// The HTML engine of a menu item (26065 the plain HTML window 0, 26066 the
// web view 2, 26067 the fallback 1); -1 for another id.
int tHtmlEngineForMenuId(int id);
// Stores the choice under "/WebLayoutEngine" "SelectedBrowserComponent" and
// flushes the store. False without a store.
bool tStoreHtmlEngineChoice(wxConfigBase* config, int engine);
// The HTML engine the user chose: the stored choice, else the running one.
int tChosenHtmlEngine(wxConfigBase* config);

// What dropping files on the main window does with the first one.
enum teDropAction { tDropNothing, tDropOpenDocument, tDropRunScript };
teDropAction tDroppedFileAction(const std::vector<std::wstring>& files, std::wstring& file);
// The question asked before a dropped script runs: the confirmation text,
// two line breaks and the path.
std::wstring tDroppedScriptQuestion(const std::wstring& confirmText, const std::wstring& path);

// The character-identification web page (Tools menu) and its usage name.
extern const wchar_t* const kCharacterWebPage;
extern const char* const kCharacterWebPageName;
