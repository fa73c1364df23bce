#pragma once
// Installation settings ("AppConfig.txt" in the data folder, read once at
// start-up into the application properties) and the documents folders.
#include <string>

class tcProperties;
class wxString;

// The global application properties (a plain property store, never written).
tcProperties* tAppProperties();

// Reads key=value lines into props as text properties with an empty group
// path: lines beginning with "#", lines without "=" and lines with an empty
// key are skipped; nothing is trimmed; the value is everything after the
// first "=". False when the file can't be opened.
bool tLoadAppProperties(tcProperties* props, const wxString& path);

// The default documents folder: the personal documents folder with the
// application property DefaultUserDocumentsFolder appended when set; the
// application folder + "/Projects" when there is no personal folder.
wxString GetDefaultAppDocumentsFolder();
std::wstring tGetDefaultAppDocumentsFolder();
