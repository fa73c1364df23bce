#pragma once
// Links media files to entries: each file name gives a headword, a homonym
// number and a variant number ("cat_2^3.mp3"); the file name goes into the
// variant-th sound, image or video attribute of the structure on the entry
// (or its first node of the attribute's element type). One report per kind
// lists the linked entries, the files without an entry and the entries
// without a file.
#include <string>
#include <vector>

class tcDocument;
class tcLanguage;

struct tsMediaLinkSettings {
  // File patterns per kind (sound, image, video), "/"-separated.
  std::wstring patterns[3] = {L"*.mp3/*.wav/*.ogg/*.wma", L"*.gif/*.bmp/*.png/*.jpg/*.jpeg/*.tif/*.tiff/*.webp",
                              L"*.mov/*.avi/*.mp4/*.flv/*.wmv/*.mpg/*.mpeg"};
  std::wstring nameExpression = L"(.+)_([1-9][0-9]*)\\^?([1-9]*)";
  std::wstring query;  // "": match the headword; else a query on each entry
};

// Runs over the files of folder for the section's entries; the paths of
// the reports written go to reports.
void tMapMediaFilesIn(tcDocument* doc, tcLanguage* section, const std::wstring& folder,
                      const tsMediaLinkSettings& settings, std::vector<std::wstring>* reports = nullptr);

// Tools menu: "Auto-link sound/image/video files". False when nothing ran:
// no section selected, the entries' load cancelled, the question declined
// or the form cancelled.
bool MapMediaFiles(tcDocument* doc);
