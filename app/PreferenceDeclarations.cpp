/*
 * Holds the built-in user preferences as one constant table and declares them into a property
 * store. tInitUserPreferenceProperties drives the work: it adds the AI lookup options first, then
 * passes the table to the store in numbered slices through Declare, registering the online export
 * and comparison settings between slices. After certain slices it reads a preference back from the
 * store and copies it into the application's switches. The slices must together cover each row
 * number exactly once, and the application object must exist before the run. The table is constant
 * and can also be read through tGetPreferenceRows.
 */
#include "app/PreferenceDeclarations.h"

#include "app/AppProperties.h"
#include "app/Options.h"
#include "app/Preferences.h"
#include "compare/CompareSettings.h"
#include "export/OnlineSettings.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/log/Log.h"
#include "fendcore/props/Properties.h"
#include "fendcore/app/AppContext.h"


namespace {
// AI completion servers. Only servers on this computer are active by default;
// servers elsewhere are examples to be filled in by the user.
const wchar_t* const kDefaultAIServers =
    L"\n"
    L"# LM Studio localhost (same computer)\n"
    L"127.0.0.1:1234\n"
    L"API=LMStudio\n"
    L"# ollama localhost (same computer)\n"
    L"127.0.0.1:11434\n"
    L"API=ollama\n"
    L"# LM Studio remote on Local Area Network (change this for your own config)\n"
    L"#10.0.0.12:1234\n"
    L"#API=LMStudio\n"
    L"# ollama remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.14:11434\n"
    L"#API=ollama\n"
    L"# LiteLLM localhost (same computer)\n"
    L"#127.0.0.1:8000\n"
    L"#API=LiteLLM\n"
    L"# LiteLLM remote on Local Area Network (change this for your config)\n"
    L"#10.0.0.10:8000\n"
    L"#API=LiteLLM\n";

// One string made of adjacent literals, so each line needs its own "\n" or two prompts would run
// together. Tabs separate the columns that the "#" line names: name, prompt and return format. The
// "Write Funny Story About" line, for example, splits into that name, the prompt "Write a funny
// story about $term$" and an empty format, while "Extract keywords" ends after its prompt and has
// no third column at all. A tab typed inside a prompt would therefore start a new column. The
// string is defined ahead of kRows because row 2 uses it as its default.
const wchar_t* const kDefaultCustomPrompts =
    L"\n"
    L"#Name\tPrompt\tReturn format\t\n"
    L"Create a quality, professional dictionary entry for $term$ [XML]\t . Create a quality, professional dictionary entry for '$term$'. Return as XML\tStructured XML\n"
    L"Create a detailed, quality, professional dictionary entry for . Return in structured XML\tCreate a detailed, quality, professional dictionary entry for . Return in structured XML\n"
    L"Check and Correct Grammar\tCheck and correct the grammar: $term$\t\n"
    L"List all Senses (Meanings) of\tList all the different senses (meanings) of the word '$term'\t\n"
    L"Term in South African Languages\tCreate a terminology entry for the English term '$term$' and add translations in all other official languages of South Africa, and return in structured XML format\t\n"
    L"Create Humorous English Dutch Entry [XML]\tPlease create a humorous English dictionary entry for the word '$term$' (with Dutch translations), in the following structured XML format: <entry><headword></headword><partOfSpeech></partOfSpeech><definition><en></en><nl></nl></definition><humorousExample><en></en><nl></nl></humorousExample></entry>\t\n"
    L"Write Funny Story About\tWrite a funny story about $term$\t\n"
    L"Write Funny Short Story About\tWrite a funny short story about $term$\t\n"
    L"Create Funny Story About\tCreate a funny story about $term$\t\n"
    L"Create Funny Short Story About\tCreate a funny short story about $term$\t\n"
    L"noTell Joke About\tTell me a joke about $term$\t\n"
    L"Extract keywords\tExtract keywords from this text: $term$\n"
    L"Write a dictionary definition for\tWrite a dictionary definition for '$term$'\n"
    L"Write a dictionary usage example for\tWrite a dictionary usage example for '$term$'\n"
    L"Write a few dictionary definitions for\tWrite a few dictionary definitions for '$term$'\n"
    L"Write a few dictionary usage examples for\tWrite a few dictionary usage example for '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and\tCreate a humorous conversation between a ChatGPT and a '$term$'\n"
    L"Create a humorous conversation between a ChatGPT and [dictionary entry]\tCreate a humorous conversation between a ChatGPT and a '$term$' in which the '$term$' asks the ChatGPT for help on writing a dictionary entry for itself\n";

// The first member of each row is its number, and the numbers run from 1 without gaps, so row n
// sits at index n - 1. tInitUserPreferenceProperties cuts its slices by these numbers: a row
// inserted in the middle means renumbering the rows after it and moving the slice limits, and a
// row added at the end stays undeclared until the last slice is extended. Defaults are text
// whatever the type, such as "280" for an integer, "0.55" for a double and "ON", "true" or "1" for
// a switch. Path and key together name the preference and must match the strings used to read it.
const tsPreferenceRow kRows[] = {
    {1, tTYPE_STRING, L"/AI", L"Servers", kDefaultAIServers, L"", tMETATYPE_UNSPECIFIED},
    {2, tTYPE_STRING, L"/OpenAI", L"CustomPrompts", kDefaultCustomPrompts, L"", tMETATYPE_UNSPECIFIED},
    {3, tTYPE_BOOL, L"/OpenAI", L"AutoCreateEntries", L"ON", L"Create entries from entries that an AI answer returns as XML", tMETATYPE_UNSPECIFIED},
    {4, tTYPE_BOOL, L"/OpenAI", L"AutoSaveChanges", L"OFF", L"Save the document after automatic changes made from an AI answer", tMETATYPE_UNSPECIFIED},
    {5, tTYPE_BOOL, L"/OpenAI", L"MarkNewEntriesIncomplete", L"OFF", L"Mark automatically created entries incomplete", tMETATYPE_UNSPECIFIED},
    {6, tTYPE_BOOL, L"/EditOptions", L"DisableAutoSortElements", L"false", L"", tMETATYPE_UNSPECIFIED},
    {7, tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"", L"Folder from which to run conversion scripts (XSLT, Lua, RegEx search and replace); to enable multi-pass, create subfolders in this folder named Pass001, Pass002 etc.", tMETATYPE_FOLDER},
    {8, tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", L"ON", L"Off: the final pass replaces the original entry", tMETATYPE_UNSPECIFIED},
    {9, tTYPE_BOOL, L"/Custom/XSLT", L"KeepAllPasses", L"ON", L"Off: intermediate passes are pruned, the final pass kept", tMETATYPE_UNSPECIFIED},
    {10, tTYPE_BOOL, L"/Snapshots", L"DiffStripPunctation", L"OFF", L"Ignore common punctuation when showing differences", tMETATYPE_UNSPECIFIED},
    {11, tTYPE_INTEGER, L"/UserInterface/Section", L"SidePanelWidth", L"280", L"Width in pixels of the entry-list side panel", tMETATYPE_UNSPECIFIED},
    {12, tTYPE_DOUBLE, L"/UserInterface/Section", L"PreviewWidth", L"0.55", L"Preview area width as a share, 0.05 to 0.95, of the section window less the side panel, measured from the right", tMETATYPE_UNSPECIFIED},
    {13, tTYPE_DOUBLE, L"/UserInterface/Section", L"EditPanelsHeight", L"0.6", L"Height of the tools-and-attributes notebook as a share, 0.05 to 0.95, of the section window, measured from the bottom", tMETATYPE_UNSPECIFIED},
    {14, tTYPE_BOOL, L"/UserInterface/Section", L"ShowDeleteEntryButton", L"ON", L"Show the delete-entry button", tMETATYPE_UNSPECIFIED},
    {15, tTYPE_INTEGER, L"/UserInterface", L"ExpandedViewDefault", L"0", L"Expanded View: 0 = off by default, 1 = on by default, 2 = remember last setting for each document", tMETATYPE_UNSPECIFIED},
    {16, tTYPE_BOOL, L"/UserInterface", L"ShowWordCount", L"ON", L"Show the word count of the selected entry", tMETATYPE_UNSPECIFIED},
    {17, tTYPE_BOOL, L"/UserInterface", L"AutoCheckout", L"OFF", L"Check an entry out without warning when editing starts in a multi-user document", tMETATYPE_UNSPECIFIED},
    {18, tTYPE_BOOL, L"/Preview", L"MultipleStyleSetsColumnView", L"OFF", L"Several style sets side by side in columns instead of one below the other", tMETATYPE_UNSPECIFIED},
    {19, tTYPE_BOOL, L"/UserInterface/NewEntry", L"PreserveEmptyColumns", L"ON", L"[Nomyra] Specifies whether to preserve or remove empty columns when using multiple columns (i.e. separated by tab or #) to immediately specify multiple terms/translations at once (e.g. if you enter 'cat#kat##katse', then if this option is ticked, the empty column at '##' will cause 'katse' to be mapped to the 4th language in your Nomyra document; if unticked, 'katse' will be mapped to the 3rd language)", tMETATYPE_UNSPECIFIED},
    {20, tTYPE_BOOL, L"/MSWordIntegration", L"EnableWordIntegration", L"false", L"Integration with the word processor", tMETATYPE_UNSPECIFIED},
    {21, tTYPE_BOOL, L"/Find", L"WholeWordOnly", L"false", L"", tMETATYPE_UNSPECIFIED},
    {22, tTYPE_BOOL, L"/Find", L"CaseSensitive", L"true", L"", tMETATYPE_UNSPECIFIED},
    {23, tTYPE_BOOL, L"/Find", L"RegularExpression", L"false", L"", tMETATYPE_UNSPECIFIED},
    {24, tTYPE_BOOL, L"/Find", L"UpdateTimestamps", L"true", L"", tMETATYPE_UNSPECIFIED},
    {25, tTYPE_BOOL, L"/Find", L"UpdateModifiedBy", L"true", L"", tMETATYPE_UNSPECIFIED},
    {26, tTYPE_BOOL, L"/Find", L"UseFilters", L"false", L"", tMETATYPE_UNSPECIFIED},
    {27, tTYPE_BOOL, L"/Find", L"UseMasks", L"false", L"Search only nodes that pass the current mask", tMETATYPE_UNSPECIFIED},
    {28, tTYPE_INTEGER, L"/Find", L"SearchMode", L"0", L"Search mode", tMETATYPE_UNSPECIFIED},
    {29, tTYPE_INTEGER, L"/Find", L"FilterMode", L"0", L"[BETA] 0=default; 2=Match only on actual NODES (elements) that pass the current filter [applies to normal default field search/replace mode only]", tMETATYPE_UNSPECIFIED},
    {30, tTYPE_INTEGER, L"/Find", L"FilterMode", L"0", L"", tMETATYPE_UNSPECIFIED},
    {31, tTYPE_BOOL, L"/Filter", L"TreeSelectionList", L"ON", L"Tree-based hierarchical condition list in the filter pane instead of the flat check list", tMETATYPE_UNSPECIFIED},
    {32, tTYPE_BOOL, L"/Corpus", L"GrabExampleSource", L"true", L"If enabled, the 'Paste Examples From Sarvio' and Ctrl+F7 corpus commands for grabbing usage examples from corpus lines will also fill in the example 'Source' field based on the filename", tMETATYPE_UNSPECIFIED},
    {33, tTYPE_STRING, L"/CorpusConfigure", L"LastFolderAddMulti", L"", L"Last folder used to add several corpus files", tMETATYPE_FOLDER},
    {34, tTYPE_STRING, L"/Corpus", L"RegexExtractTranslation", L"", L"Regular expression that extracts the translation part of a corpus line", tMETATYPE_UNSPECIFIED},
    {35, tTYPE_STRING, L"/Corpus", L"RegexExtractExample", L"", L"Regular expression that extracts the example part of a corpus line", tMETATYPE_UNSPECIFIED},
    {36, tTYPE_BOOL, L"/TreeView", L"LetterShortcuts", L"false", L"Letter keys as shortcuts for the tree's add commands beyond 1 to 9", tMETATYPE_UNSPECIFIED},
    {37, tTYPE_BOOL, L"/TreeView", L"ShowNumberingAsLetters", L"OFF", L"Show integer attributes in the styles' numbering scheme", tMETATYPE_UNSPECIFIED},
    {38, tTYPE_STRING, L"/TreeView", L"AttributeSeparator", L", ", L"Text shown between attribute values", tMETATYPE_UNSPECIFIED},
    {39, tTYPE_BOOL, L"/TreeView", L"ShowMaskedItemsBold", L"true", L"Masked (excluded) elements in bold", tMETATYPE_UNSPECIFIED},
    {40, tTYPE_BOOL, L"/TreeView", L"NoIntelliCollapse", L"OFF", L"Always expand elements (no smart collapse of configured elements)", tMETATYPE_UNSPECIFIED},
    {41, tTYPE_INTEGER, L"/TreeView", L"MaxDepth", L"3", L"Depth of the right-click add-element commands, range 1 to 100", tMETATYPE_UNSPECIFIED},
    {42, tTYPE_BOOL, L"/Exporters/HTML", L"GenerateIndex", L"1", L"Alphabetic index when every entry goes to a file of its own", tMETATYPE_UNSPECIFIED},
    {43, tTYPE_BOOL, L"/Exporters/HTML", L"GenerateHTMLHeader", L"1", L"Write header and footer (off: body content only)", tMETATYPE_UNSPECIFIED},
    {44, tTYPE_STRING, L"/Exporters/HTML", L"FilenameQuery", L"", L"Query expression run on each entry to give its base file name in one-file-per-entry mode", tMETATYPE_UNSPECIFIED},
    {45, tTYPE_STRING, L"/Exporters/HTML", L"OverridePathImages", L"", L"Path or address of the image files on the publishing server", tMETATYPE_UNSPECIFIED},
    {46, tTYPE_STRING, L"/Exporters/HTML/Sounds", L"OverridePathSounds", L"", L"Path or address of the sound files on the publishing server", tMETATYPE_UNSPECIFIED},
    {47, tTYPE_BOOL, L"/Exporters/HTML/Sounds", L"AudioTag", L"true", L"Export sounds with the HTML5 audio tag", tMETATYPE_UNSPECIFIED},
    {48, tTYPE_BOOL, L"/Exporters/HTML/Sounds", L"AudioTagNoDownload", L"true", L"Add the nodownload option to it", tMETATYPE_UNSPECIFIED},
    {49, tTYPE_BOOL, L"/Exporters/HTML/Sounds", L"AudioTagControls", L"true", L"Add controls to it", tMETATYPE_UNSPECIFIED},
    {50, tTYPE_BOOL, L"/Exporters/RichTextFormat", L"GenerateParagraphStyles", L"OFF", L"Also write RTF paragraph styles for paragraph styles", tMETATYPE_UNSPECIFIED},
    {51, tTYPE_BOOL, L"/Exporters/RichTextFormat", L"OutputPlainWithDirectionTag", L"OFF", L"Alternative output of right-to-left text", tMETATYPE_UNSPECIFIED},
    {52, tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoNFiles", L"0", L"Split the output into N files; 0 off; excludes the alphabetic split and SplitIntoFilesOfNEntriesEach", tMETATYPE_UNSPECIFIED},
    {53, tTYPE_INTEGER, L"/Exporters/RichTextFormat", L"SplitIntoFilesOfNEntriesEach", L"0", L"Files of N entries each; 0 off; excludes the alphabetic split and SplitIntoNFiles", tMETATYPE_UNSPECIFIED},
    {54, tTYPE_STRING, L"/Exporters/XMLFormatted", L"ExportEntryID", L"", L"Name of an attribute that carries each entry's unique id; empty: none written", tMETATYPE_UNSPECIFIED},
    {55, tTYPE_STRING, L"/Exporters/XMLFormatted", L"ExportReferenceTargets", L"", L"Name of an attribute that carries the target entry's id on references; empty: none", tMETATYPE_UNSPECIFIED},
    {56, tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputRTLMarkersAtCharStyles", L"OFF", L"Right-to-left markers at character styles", tMETATYPE_UNSPECIFIED},
    {57, tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputLTRMarkersAtCharStyles", L"OFF", L"Left-to-right markers at character styles", tMETATYPE_UNSPECIFIED},
    {58, tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputBothDirectionMarkersWithCharStyles", L"OFF", L"Both markers; when on, the right-to-left and left-to-right marker settings have no effect", tMETATYPE_UNSPECIFIED},
    {59, tTYPE_BOOL, L"/Exporters/RichTextFormat/Direction", L"OutputZeroWidthNonJoiner", L"ON", L"Zero-width non-joiner after direction runs", tMETATYPE_UNSPECIFIED},
    {60, tTYPE_BOOL, L"/UserInterface", L"TabbedMode", L"true", L"Tabs for documents with two or more sections", tMETATYPE_UNSPECIFIED},
    {61, tTYPE_BOOL, L"/Preview", L"ShowWhitespace", L"false", L"Show whitespace and paragraph marks", tMETATYPE_UNSPECIFIED},
    {62, tTYPE_BOOL, L"/Preview", L"SmartPreview", L"false", L"Experimental smart preview (needs the web-view HTML engine)", tMETATYPE_UNSPECIFIED},
    {63, tTYPE_BOOL, L"/Preview", L"EditPreview", L"false", L"Experimental editable preview (needs the web-view HTML engine)", tMETATYPE_UNSPECIFIED},
    {64, tTYPE_BOOL, L"/Preview", L"RealTimeErrorChecks", L"true", L"Off: all real-time error checks off", tMETATYPE_UNSPECIFIED},
    {65, tTYPE_BOOL, L"/Preview", L"EditInPreviewShowEditTags", L"true", L"Element edit-menu tags when editing in the preview", tMETATYPE_UNSPECIFIED},
    {66, tTYPE_BOOL, L"/Preview", L"NoPreviewHighlights", L"false", L"No highlighting of selected, edited or pointed-at nodes in the preview", tMETATYPE_UNSPECIFIED},
    {67, tTYPE_BOOL, L"/Preview", L"ShowOriginalSnapshot", L"ON", L"Show the entry as it was before the current changes below it", tMETATYPE_UNSPECIFIED},
    {68, tTYPE_INTEGER, L"/Preview", L"MaxRefreshTime", L"1000", L"If Preview Area is taking longer than this amount of time to redraw, then it stops displaying 'extras'. 0 disables. [Milliseconds]", tMETATYPE_UNSPECIFIED},
    {69, tTYPE_BOOL, L"/AttrWindow", L"ShowNewBoxes", L"ON", L"Special \"new\" boxes in the attribute pane", tMETATYPE_UNSPECIFIED},
    {70, tTYPE_BOOL, L"/AttrWindow", L"GroupFields", L"ON", L"Related text fields on one row", tMETATYPE_UNSPECIFIED},
    {71, tTYPE_BOOL, L"/AttrWindow", L"BoldHeadings", L"ON", L"Headings in bold", tMETATYPE_UNSPECIFIED},
    {72, tTYPE_BOOL, L"/AttrWindow", L"BoldLabels", L"OFF", L"Labels in bold", tMETATYPE_UNSPECIFIED},
    {73, tTYPE_BOOL, L"/AttrWindow", L"ShowFixedAttributes", L"OFF", L"Show read-only fixed-value attributes", tMETATYPE_UNSPECIFIED},
    {74, tTYPE_BOOL, L"/AttrWindow", L"ShowFixedScriptAttributes", L"OFF", L"Show fixed script attribute values", tMETATYPE_UNSPECIFIED},
    {75, tTYPE_BOOL, L"/AttrWindow", L"EditNumberingAsLetters", L"OFF", L"Show and edit integer attributes in the styles' numbering scheme", tMETATYPE_UNSPECIFIED},
    {76, tTYPE_BOOL, L"/AttrWindow", L"ShowHeadingHierarchy", L"OFF", L"Headings show the nesting, such as Grandparent/Parent/Element", tMETATYPE_UNSPECIFIED},
    {77, tTYPE_INTEGER, L"/AttrWindow", L"TextLabelWidth", L"90", L"Width in pixels of the labels left of the edit controls", tMETATYPE_UNSPECIFIED},
    {78, tTYPE_INTEGER, L"/AttrWindow", L"MaxRebuildTime", L"6000", L"If attributes windows is taking longer than this amount of time to rebuild, then stop. [Milliseconds]", tMETATYPE_UNSPECIFIED},
    {79, tTYPE_INTEGER, L"/SectionSearch", L"ResultsPerPage", L"200", L"Maximum number of results to display at a time (use/increase with caution)", tMETATYPE_UNSPECIFIED},
    {80, tTYPE_BOOL, L"/SectionSearch", L"UseFilters", L"true", L"If a filter is currently applied, search only in entries that pass the filter", tMETATYPE_UNSPECIFIED},
    {81, tTYPE_BOOL, L"/Exporters/Options", L"ExportAllStyleSets", L"false", L"Every style set to a file of its own (text export only)", tMETATYPE_UNSPECIFIED},
    {82, tTYPE_BOOL, L"/Exporters/DataOptions", L"UseFilters", L"false", L"Leave out entries hidden by the applied filters", tMETATYPE_UNSPECIFIED},
    {83, tTYPE_BOOL, L"/Exporters/DataOptions", L"IncludeIncomplete", L"false", L"Include entries marked incomplete", tMETATYPE_UNSPECIFIED},
    {84, tTYPE_BOOL, L"/Exporters/FormatOptions", L"IncompleteMarker", L"true", L"", tMETATYPE_UNSPECIFIED},
    {85, tTYPE_BOOL, L"/Exporters/Options", L"OutputEntryID", L"OFF", L"Output entry IDs (allows re-import onto the same entries)", tMETATYPE_UNSPECIFIED},
    {86, tTYPE_BOOL, L"/Exporters/XML", L"OutputElementIDs", L"OFF", L"Output element ID attributes where the exporter supports it", tMETATYPE_UNSPECIFIED},
    {87, tTYPE_BOOL, L"/Exporters/XML", L"OutputElementIDs", L"OFF", L"Output element ID attributes where the exporter supports it", tMETATYPE_UNSPECIFIED},
    {88, tTYPE_BOOL, L"/Exporters/XML", L"SingleCombinedTopLevelElement", L"OFF", L"One top-level root element for the dictionary and section elements, on import and export", tMETATYPE_UNSPECIFIED},
    {89, tTYPE_BOOL, L"/DuplicateFinder", L"CaseSensitive", L"OFF", L"Match case", tMETATYPE_UNSPECIFIED},
    {90, tTYPE_BOOL, L"/DuplicateFinder", L"IgnorePunctuationFront", L"ON", L"Treat 'com' and '.com' as the same", tMETATYPE_UNSPECIFIED},
    {91, tTYPE_BOOL, L"/DuplicateFinder", L"IgnorePunctuationEnd", L"ON", L"Treat 'word' and 'word:' as the same", tMETATYPE_UNSPECIFIED},
    {92, tTYPE_BOOL, L"/DuplicateFinder", L"IncludeDefinitions", L"OFF", L"Include definitions", tMETATYPE_UNSPECIFIED},
    {93, tTYPE_BOOL, L"/DuplicateFinder", L"IncludePartOfSpeech", L"OFF", L"Include the term's part of speech where there is one", tMETATYPE_UNSPECIFIED},
    {94, tTYPE_BOOL, L"/Exporters/FormatOptions", L"Timestamps", L"false", L"", tMETATYPE_UNSPECIFIED},
    {95, tTYPE_BOOL, L"/Exporters/FormatOptions", L"UserNames", L"false", L"", tMETATYPE_UNSPECIFIED},
    {96, tTYPE_BOOL, L"/Exporters/FormatOptions", L"Notes", L"false", L"", tMETATYPE_UNSPECIFIED},
    {97, tTYPE_BOOL, L"/Exporters/RTF", L"RunningHeader", L"true", L"Running header on each page", tMETATYPE_UNSPECIFIED},
    {98, tTYPE_BOOL, L"/Exporters/RTF", L"Colors", L"false", L"Colours in the output", tMETATYPE_UNSPECIFIED},
    {99, tTYPE_BOOL, L"/Exporters/RTF", L"OpenFile", L"true", L"Open the files when they are written", tMETATYPE_UNSPECIFIED},
    {100, tTYPE_BOOL, L"/Exporters/RTF", L"SplitAlphabet", L"false", L"Split the file into alphabet sections", tMETATYPE_UNSPECIFIED},
    {101, tTYPE_BOOL, L"/Exporters/RTF", L"GroupConsecutiveParagraphBorders", L"false", L"Consecutive paragraphs with the same border form one bordered group", tMETATYPE_UNSPECIFIED},
    {102, tTYPE_BOOL, L"/Importers/XML", L"AutoSort", L"ON", L"Sort the sections that an import creates (off: keep the XML order)", tMETATYPE_UNSPECIFIED},
    {103, tTYPE_BOOL, L"/Importers/XML", L"PreferPCDATAToSecondChild", L"false", L"Prefer making an element text content over a second out-of-order child relation", tMETATYPE_UNSPECIFIED},
    {104, tTYPE_STRING, L"/Importers/XML", L"StyleBetween", L",", L"Default 'between' value of styles", tMETATYPE_UNSPECIFIED},
    {105, tTYPE_BOOL, L"/Importers/XML", L"VisibleLogging", L"false", L"Visible logging of the importer's work", tMETATYPE_UNSPECIFIED},
    {106, tTYPE_BOOL, L"/Importers/XML", L"RemoveLeadingWhitespace", L"false", L"Preprocessing: remove leading whitespace of lines", tMETATYPE_UNSPECIFIED},
    {107, tTYPE_BOOL, L"/Importers/XML", L"CombineEntryLines", L"false", L"Preprocessing: join an entry's lines into one", tMETATYPE_UNSPECIFIED},
    {108, tTYPE_BOOL, L"/Importers/XML", L"StripEntryTags", L"false", L"Preprocessing: strip entry start and end tags from each line", tMETATYPE_UNSPECIFIED},
    {109, tTYPE_BOOL, L"/TermDisplay", L"SynonymsAsXRefs", L"true", L"Second and later synonyms of an entry shown as generated cross-reference entries (off: the entry repeated)", tMETATYPE_UNSPECIFIED},
    {110, tTYPE_STRING, L"/TermDisplay", L"ReferenceArrowString", L" → ", L"Text of the generated cross-references of synonyms", tMETATYPE_UNSPECIFIED},
    {111, tTYPE_BOOL, L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", L"ON", L"Always show the target sense numbers of cross-referenced senses", tMETATYPE_UNSPECIFIED},
    {112, tTYPE_BOOL, L"/App", L"UseBetaSearchIndex", L"OFF", L"Use the search index to speed up searches", tMETATYPE_UNSPECIFIED},
    {113, tTYPE_BOOL, L"/App", L"UseNewerEditController", L"ON", L"Use the newer edit controller", tMETATYPE_UNSPECIFIED},
    {114, tTYPE_INTEGER, L"/UserInterface/Section", L"EntryListWidthCol0", L"0", L"Width in pixels of Entry List column [user preference]. 0 means reset to default width.", tMETATYPE_UNSPECIFIED},
    {115, tTYPE_INTEGER, L"/UserInterface/Section", L"EntryListWidthCol1", L"0", L"Width in pixels of Entry List column [user preference]. 0 means reset to default width.", tMETATYPE_UNSPECIFIED},
    {116, tTYPE_INTEGER, L"/UserInterface", L"MainToolbarIconSize", L"0", L"Preferred icon size in pixels (or if '0' use default auto-size)", tMETATYPE_UNSPECIFIED},
    {117, tTYPE_INTEGER, L"/UserInterface", L"PreviewToolbarIconSize", L"0", L"Preferred icon size in pixels (or if '0' use default auto-size)", tMETATYPE_UNSPECIFIED},
    {118, tTYPE_INTEGER, L"/UserInterface", L"AdvancedSearch", L"1", L"", tMETATYPE_UNSPECIFIED},
    {119, tTYPE_INTEGER, L"/UserInterface", L"Snapshots", L"0", L"", tMETATYPE_UNSPECIFIED},
};

// Total size divided by the size of one row, so the count follows the table when rows are added or
// removed. This works only because kRows is a true array here; the pointer that tGetPreferenceRows
// hands out has lost that size.
const size_t kNumRows = sizeof(kRows) / sizeof(kRows[0]);

// Adds the rows numbered first to last, both ends included, to the store in table order. A range
// with first greater than last, or one outside the table, adds nothing and reports nothing, so a
// mistyped limit shows up only as missing preferences. The store is used without a null check;
// tInitUserPreferenceProperties settles that before its first call.
void Declare(tcProperties* store, int first, int last) {
  // Scans the whole table on each call rather than jumping to the slice. The seven calls made
  // below come to 7 times 119, or 833 short steps, which is negligible for work done once per run.
  for (size_t i = 0; i < kNumRows; ++i) {
    const tsPreferenceRow& r = kRows[i];
    // Compares the number stored in the row, not the loop index, which is one lower. With first 11
    // and last 35, the row at index 9 has number 10 and is skipped, the row at index 10 has number
    // 11 and is the first one added, and the row at index 34 has number 35 and is the last.
    if (r.nRow < first || r.nRow > last) continue;
    // The row number stays behind: it serves to choose slices and is not passed to the store. The
    // other six members go over in the order of the struct, with the default still as text, so
    // turning it into the declared type is left to the store.
    store->AddProperty(r.nType, r.szPath, r.szKey, r.szDefault, r.szDescription, r.nMetatype);
  }
}
}  // namespace

// Gives read access to the table without declaring anything. The array has static storage, so the
// pointer stays valid for the whole run and the caller must not free it. The table is not the full
// set of preferences: the options added by tDeclareOpenAIOptions, and whatever the online export
// and comparison code register for themselves, are not among these rows.
const tsPreferenceRow* tGetPreferenceRows(size_t& count) {
  // The caller's previous value is overwritten. A caller needs this number to stop its loop, since
  // the table has no end marker.
  count = kNumRows;
  return kRows;
}

// Adds these options with direct calls instead of table rows, so they do not appear in
// tGetPreferenceRows. They share the "/OpenAI" path with rows 2 to 5 of the table, which means a
// new key has to be checked against both places. The store must not be null: unlike
// tInitUserPreferenceProperties, this function has no fallback, so a caller from elsewhere must
// pass a real one.
void tDeclareOpenAIOptions(tcProperties* store) {
  // The metatype is what sets this option apart from an ordinary string. It is the one declaration
  // in these sources that uses tMETATYPE_PASSWORD, and replacing it with tMETATYPE_UNSPECIFIED
  // would declare the key just like any other text preference.
  store->AddProperty(tTYPE_STRING, L"/OpenAI", L"APIKey", L"", L"API key of the AI completion service",
                     tMETATYPE_PASSWORD);
  // On by default. As described, a query of three lines goes out as three queries, and the pause
  // declared next is the one that applies between them.
  store->AddProperty(tTYPE_BOOL, L"/OpenAI", L"BatchMultiLineQueries", L"ON",
                     L"Send a query of several lines as one query per line", tMETATYPE_UNSPECIFIED);
  // The value is in milliseconds, as the key and the description both say, so the default is five
  // seconds. A batch of four queries has three gaps between them and would spend 3 times 5000, or
  // 15000 milliseconds, waiting. Keep the unit in mind when changing the default.
  store->AddProperty(tTYPE_INTEGER, L"/OpenAI", L"SleepMillisecondsBetweenBatchQueries", L"5000",
                     L"Pause between the queries of a batch [Milliseconds]", tMETATYPE_UNSPECIFIED);
  // The key is phrased as a negative, so OFF means that message boxes are shown. The progress
  // dialog option below is phrased the other way round, with ON meaning shown.
  store->AddProperty(tTYPE_BOOL, L"/OpenAI", L"NoMessageBoxes", L"OFF", L"Show no message boxes during AI lookups",
                     tMETATYPE_UNSPECIFIED);
  // Declared off, so copying answers over the user's clipboard is something to be opted into.
  store->AddProperty(tTYPE_BOOL, L"/OpenAI", L"CopyToClipboard", L"OFF", L"Copy AI answers to the clipboard",
                     tMETATYPE_UNSPECIFIED);
  // A separate setting from NoMessageBoxes: turning the message boxes off does not change the
  // value of this one.
  store->AddProperty(tTYPE_BOOL, L"/OpenAI", L"ShowProgressDialog", L"ON", L"Show a progress dialog during AI lookups",
                     tMETATYPE_UNSPECIFIED);
}

// The order of the calls is the order in which the preferences reach the store: the AI options,
// rows 1 to 35, the online export settings, rows 36 to 101, the comparison settings, and rows 102
// to 119. The slices hold 10, 25, 66, 10, 1, 1 and 6 rows, which adds up to the 119 of the table;
// check this sum after changing any limit. Each switch is set right after the slice that declares
// its preference. The switches are copies, so a later change in the store does not reach them
// through this function.
void tInitUserPreferenceProperties(tcProperties* store) {
  // Must stay ahead of everything else, because the helpers below use the pointer as it is and
  // tRegisterCompareSettings receives it dereferenced. A caller can pass a store of its own to
  // have the same declarations made there, but the switches set below still belong to the one
  // application object.
  if (!store) store = tOptions();
  tcLog::Log(L"tcController::InitUserPreferenceProperties");
  // Comes before the first slice, so the connection and batch options of "/OpenAI" are declared
  // ahead of that path's table rows, 2 to 5.
  tDeclareOpenAIOptions(store);
  // Ends at row 10 because that row is the snapshot preference read on the next line. The slice
  // also holds the AI server list and the custom prompts, whose long default texts are defined
  // above the table.
  Declare(store, 1, 10);
  // Read only after row 10 has been declared. The path and key must stay spelled exactly as they
  // are in that row, since the pair is what links the two; changing one place alone would separate
  // the switch from its preference. The last argument is the fallback and agrees with the row's
  // default of OFF, so change both together.
  tApp()->Switches().bSnapshotDiffStripPunctuation = store->GetBool(L"/Snapshots", L"DiffStripPunctation", false);
  // Includes the section window layout. By their descriptions, the defaults of rows 11 and 12 work
  // together: in a window 1280 pixels wide, the side panel takes 280, which leaves 1000, and the
  // preview gets 0.55 of that, or 550 pixels. Rows 29 and 30 declare the same FilterMode key one
  // after the other; keep their defaults equal so that the result does not depend on which one
  // counts.
  Declare(store, 11, 35);
  // Stands between rows 35 and 36 to keep this group's place in the declaration order. The default
  // documents folder is looked up at this moment and passed along, so whatever that lookup relies
  // on has to be ready before this function is called.
  tcOnlineExportController::InitLocalSettings(store, tGetDefaultAppDocumentsFolder());
  // The largest slice, 66 rows from the tree view to the RTF exporter. Rows 86 and 87 repeat one
  // key with identical contents, so an edit to either of them should be made to both.
  Declare(store, 36, 101);
  // Takes the store by reference, so it relies on the null check at the top. Its place puts the
  // comparison settings after the export rows and before the XML import rows.
  tRegisterCompareSettings(*store);
  // Stops at row 111, the sense number preference that the next statement reads back.
  Declare(store, 102, 111);
  // The fallback of true matches the ON of row 111. It differs from the snapshot and search index
  // reads, which fall back to false, so these calls should not be copied from one another without
  // checking the row.
  tApp()->Switches().bShowSenseNumbersIfAllSensesReferenced =
      store->GetBool(L"/Output", L"ShowSenseNumbersIfAllSensesReferenced", true);
  // A slice of one row, with both limits the same, so that the search index preference is declared
  // just before it is read.
  Declare(store, 112, 112);
  // Falls back to false in line with the OFF of row 112, so the index stays unused unless the
  // store says otherwise.
  tApp()->Switches().bUseSearchIndex = store->GetBool(L"/App", L"UseBetaSearchIndex", false);
  // Again a single row. It could be joined with the slice before it only if both reads were moved
  // below the joined call.
  Declare(store, 113, 113);
  // Falls back to true in line with the ON of row 113. The store's key says "Newer" where the
  // switch says "New", so a search for one name does not find the other.
  tApp()->Switches().bUseNewEditController = store->GetBool(L"/App", L"UseNewerEditController", true);
  // The last limit has to equal the highest row number in the table. A row 120 would be visible
  // through tGetPreferenceRows but would never reach the store until this limit is raised.
  Declare(store, 114, 119);
  // Placed last so that it works on a store in which the whole table has been declared. The word
  // count and automatic check-out preferences it copies are rows 16 and 17, so it must in any case
  // stay below the slice of rows 11 to 35. It gets the same store as the calls above, which keeps
  // the general options in step with the switches when a caller passes a store of its own.
  tInterfaceOptions().GetSomeSettingsFromOptions(store);
}
