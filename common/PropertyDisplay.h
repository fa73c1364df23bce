#pragma once
// How the properties panel shows and edits the entries of a property store:
// the texts of its cells, which rows a path prefix keeps, which editor an
// entry gets and how a typed value is cleaned before it is stored.
#include <string>

class tcVar;

// The text a value (or default) cell shows. masked: password entries show
// "**********" when set (the Default column is never masked). On/off reads
// "ON" or "OFF"; a number as stored, ungrouped (0 where empty).
std::wstring tPropertyCellText(const tcVar& var, const std::wstring& value, bool masked);
// The Type column: the type's name, plus " (" + metatype name + ")" when
// the metatype has a name.
std::wstring tPropertyTypeText(const tcVar& var);
// Whether a row for var is shown under prefix, and its category: its path
// with the prefix cut off (the whole path for an empty prefix). What the
// import of a TBX, TMX or XLIFF file kept to write the file back (the
// groups "/TBX", "/TMX", "/XLIFF", tIsOwnXMLCarriedProperty: its form, its
// header, its own spellings, the IDs it read) is the file's, no setting:
// it has no row.
bool tPropertyCategory(const tcVar& var, const std::wstring& prefix, std::wstring& category);

// A declared setting's description as the user reads it: the running
// catalogue's text of its key (tPropertyDescriptionKey) while the English
// text of that key is the description declared, else the description as
// stored (a document's own, one the catalogue does not know). The
// catalogue's text has "%%" for each percent sign of the description.
std::wstring tShownPropertyDescription(const tcVar& var);
// "PREF_" with the setting's path and name in capitals, each run of other
// characters one "_": "/OpenAI", "AutoSaveChanges" make
// "PREF_OPENAI_AUTOSAVECHANGES". A run of digits alone is "N", so the
// settings of each numbered group share one text: "OnlinePublishing/2",
// "StyleSet" make "PREF_ONLINEPUBLISHING_N_STYLESET".
std::string tPropertyDescriptionKey(const tcVar& var);
// The same key with another prefix for another text of the setting, from
// its path and name: "PREFLABEL", "/CopyField", "Element" make
// "PREFLABEL_COPYFIELD_ELEMENT".
std::string tSettingTextKey(const char* prefix, const std::wstring& path, const std::wstring& name);

enum tePropertyEditor {
  tPROPEDIT_FONT = 0,    // the font chooser
  tPROPEDIT_FOLDER,      // the folder chooser
  tPROPEDIT_TEXT,        // the one-line (or multi-line) prompt
  tPROPEDIT_BOOL,        // a check box in the text input dialog
};
tePropertyEditor tPropertyEditorFor(const tcVar& var);
// The text prompt: multi-line except for on/off, numbers and passwords.
bool tPropertyEditIsMultiLine(const tcVar& var);
// "Enter new value (<name>)" and the description on its own line.
std::wstring tPropertyTextEditMessage(const tcVar& var);
// The message of the on/off editor, and the check box caption
// (path + "/" + name, or the name alone without a path).
std::wstring tPropertyBoolEditCaption(const tcVar& var);
std::wstring tPropertyBoolEditMessage(const tcVar& var);
// The value written for an integer entry: without ",", spaces, tabs and
// line breaks.
std::wstring tPropertyCleanInteger(const std::wstring& text);
// The width of the Value column after a resize: its fitted width, but not
// more than a quarter of the panel, and then not less than 50.
int tPropertyValueColumnWidth(int panelWidth, int fittedWidth);
