#pragma once
// The option records of the format pages of the export options dialog. The
// export command creates them before the dialog and hands them to the
// exporter afterwards.
#include <cstdint>
#include <string>

#include "fendcore/io/ExportXML.h"

class tcProperties;

struct tsHTMLExportOptions {
  int nOutputMode = 0;  // 0 one large file, 1 one file per alphabetic section, 2 one file per entry
  std::wstring sTemplateFile;
  bool bUseStyleSheets = false;
  bool bOverrideImagePath = false;
  std::wstring sImageFilesPath;
  std::wstring sSoundPath;
  tcProperties* pPreferences = nullptr;
};

struct tsRTFOptions {
  bool bRunningHeader = true;
  bool bColours = false;
  bool bOpenFile = true;
  bool bSplitAlphabet = false;
  bool bGroupConsecutiveParagraphBorders = false;
  uint32_t nElementID = 0;
  uint32_t nAttributeID = 0;
  tcProperties* pPreferences = nullptr;
};

// The XML page's record belongs to the program's own XML exporter.
