#pragma once
// Command ids of the main window and the document windows: menu items,
// submenus, the IO item blocks, timers, posted commands and the document
// windows' keys. The ids are fixed: scripts, toolbars, the start page and
// posted commands name them.

namespace frameid {

// Toolkit ids.
constexpr int kExit = 5006;
constexpr int kAbout = 5014;
constexpr int kPreferences = 5022;

// File.
constexpr int kFileNew = 26002;
constexpr int kFileClose = 26003;
constexpr int kFileSave = 26004;
constexpr int kFileSaveACopyMenu = 26005;
constexpr int kFileExportMenu = 26006;
constexpr int kFileExportEntryMenu = 26007;
constexpr int kFileImportMenu = 26008;
constexpr int kFileBackup = 26009;
constexpr int kFileCompare = 26010;
constexpr int kFileCompareOutputText = 26011;
constexpr int kFileMultiDocument = 26012;
constexpr int kRecentFirst = 26014;  // 16 ids reserved
constexpr int kRecentLast = 26029;

// Edit.
constexpr int kEditFind = 26030;
constexpr int kEditRestore = 26031;
constexpr int kEditReplace = 26032;
constexpr int kEditNextFilterMatch = 26033;
constexpr int kEditTag = 26034;
// The stress tester's action table (stresstest/ActionTable.cpp) names the
// tag commands by number.
constexpr int kEditTagAllSections = 26035;  // 26035..26039 all sections
constexpr int kEditTagCurrentSection = 26040;  // 26040..26044 current section
constexpr int kEditTagCommandLast = 26045;
constexpr int kEditShowTagged = 26046;
constexpr int kEditNextTagged = 26047;
constexpr int kEditViewTagged = 26048;
constexpr int kEditBold = 26049;
constexpr int kEditItalics = 26050;
constexpr int kEditUnderline = 26051;
constexpr int kEditPasteExamples = 26052;
constexpr int kEditCopyEntryList = 26053;
constexpr int kEditCopyLemmaSign = 26054;
constexpr int kEditCopyArticle = 26055;
constexpr int kEditCopyArticleHTML = 26056;
constexpr int kEditCopyEntryXML = 26057;

// View.
constexpr int kViewToggleLinkedView = 26058;
// Scripts post these two by number ("PostUICommand"), and the stress
// tester's action table names them.
constexpr int kViewLinkedViewTE = 26059;
constexpr int kViewToggleXML = 26060;
constexpr int kViewFanouts = 26061;
constexpr int kViewStatusBar = 26062;
constexpr int kViewFullscreen = 26063;
constexpr int kViewHtmlProviderMenu = 26064;
constexpr int kViewHtmlWX = 26065;
constexpr int kViewHtmlWebView = 26066;
constexpr int kViewHtmlIE = 26067;
constexpr int kViewAttributeColours = 26068;
constexpr int kViewWideToolsWindow = 26069;
constexpr int kViewTreeDragAndDrop = 26070;
constexpr int kViewToggleTree = 26071;
constexpr int kViewTreeView = 26072;
constexpr int kViewFocusPreview = 26073;
constexpr int kViewZoomDefault = 26074;
constexpr int kViewZoomIn = 26075;
constexpr int kViewZoomOut = 26076;

// Entry.
constexpr int kEntryNew = 26077;
constexpr int kEntryDuplicate = 26078;
constexpr int kEntryDelete = 26079;
constexpr int kEntryDeleteTagged = 26080;
constexpr int kEntryToggleIncomplete = 26081;
constexpr int kEntryWebSearch = 26082;
constexpr int kEntryImageSearch = 26083;
constexpr int kEntryFirst = 12396;
constexpr int kEntryPrevious = 12397;
constexpr int kEntryNext = 12398;
constexpr int kEntryLast = 12399;
// Runs "Entry.lua" on the selected entry (a document window's key).
constexpr int kEntryLua = 12400;

// Database.
constexpr int kDatabaseProperties = 26084;
constexpr int kDatabaseCustomiseDTD = 26085;
constexpr int kDatabaseSaveDTD = 26086;
constexpr int kDatabaseLock = 26087;
constexpr int kDatabaseUserManagement = 26088;
constexpr int kDatabaseSorting = 26089;
constexpr int kDatabaseFullStatistics = 26090;
constexpr int kDatabaseElementStatistics = 26091;
constexpr int kDatabaseUserStatistics = 26092;
constexpr int kDatabaseErrorCheck = 26093;

// Format.
constexpr int kFormatStyles = 26094;
constexpr int kFormatShowWhitespace = 26095;
constexpr int kFormatLoadColourScheme = 26096;
constexpr int kFormatSaveColourScheme = 26097;
constexpr int kFormatHighlightUndefinedTEs = 26099;
constexpr int kFormatHighlightUndefinedEx = 26100;
constexpr int kFormatHighlightDuplicates = 26101;
constexpr int kFormatHighlightSelected = 26102;
constexpr int kFormatClickToSelect = 26103;
constexpr int kFormatPreviewSelectedOnly = 26104;
constexpr int kFormatPreviewSelectedSubtree = 26105;
constexpr int kFormatUnderlineLinks = 26106;
constexpr int kFormatShowAll = 26107;
constexpr int kFormatPreviewAllStyleSets = 26108;
constexpr int kFormatToggleStyleSet = 26109;

// Tools.
constexpr int kToolsCharacter = 26110;
constexpr int kToolsCharacterWebsite = 26111;
constexpr int kToolsWordCount = 26112;
constexpr int kToolsWordCountTagged = 26113;
constexpr int kToolsPluginFirst = 26114;  // 80 ids
constexpr int kToolsPluginLast = 26193;
constexpr int kToolsPluginMaximum = 80;
constexpr int kToolsRAYT = 26194;
constexpr int kToolsRAYTHelp = 26195;
constexpr int kToolsAdministration = 26196;
constexpr int kToolsSpellCheck = 26197;
constexpr int kToolsInstallExtensions = 26198;
constexpr int kToolsGetExtensions = 26199;
constexpr int kToolsShowExtensions = 26200;
constexpr int kSectionsChanged = 26201;
constexpr int kToolsWordIntegration = 26202;

// Window.
constexpr int kWindowNext = 26203;
constexpr int kWindowPrevious = 26204;
constexpr int kWindowTabbed = 26205;
constexpr int kWindowSwop = 26206;
constexpr int kWindowExpanded = 26207;
constexpr int kWindowAlwaysOnTop = 26208;

// Help.
constexpr int kHelpUserGuide = 26337;
constexpr int kHelpFAQ = 26338;
constexpr int kHelpVideos = 26339;
constexpr int kHelpWebsite = 26340;
constexpr int kHelpSupport = 26341;
constexpr int kHelpUpdates = 26342;
constexpr int kHelpAutoUpdate = 26343;

// IO blocks of 128 ids each: block base + IO registry index.
constexpr int kIOOpen = 26344;
constexpr int kIOSaveAs = 26472;
constexpr int kIOImport = 26600;
constexpr int kIOExport = 26728;  // Save a copy and Export share this block
constexpr int kIOExportEntry = 26856;

// Timers and posted commands.
constexpr int kTimerMain = 26984;
// The toolbar plan (frame/ToolbarPlan.h) and the stress tester's action
// table name these two by number.
constexpr int kUICommand = 26985;
constexpr int kHamburgerMenu = 26986;
constexpr int kTimerUserIdle = 26987;
constexpr int kTimerEditQueue = 26988;

// Items of a one-call popup menu.
constexpr int kPopupFirst = 20000;

// The main window's own window id.
constexpr int kFrameWindowId = 500;

}  // namespace frameid
