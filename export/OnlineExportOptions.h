#pragma once
// The online-publishing settings record: filled by the export command from
// the preferences of "/Exporters/OnlinePublishing" and the document's chosen
// publishing profile, completed by the online options page and handed to
// the online exporter (see docs/online-publishing.md).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fendcore/render/Render.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/LSMap.h"

class tcAttribute;

// A configured link around an element's (or one attribute's) output.
struct SLinkRule {
  int nElementID = 0;
  int nAttributeID = 0;
  std::wstring sHref;
  std::wstring sClass;
};

struct SOnlineExportOptions {
  std::wstring sOutputFolder;
  // Files of the run's names in the output folder (SQL files, their
  // archives, styles.css) are replaced without asking: a caller with nobody
  // to ask sets it; the windows ask the user instead.
  bool bReplaceFiles = false;
  std::wstring sTablePrefix = L"t";
  // Fields left out of the search index (the options page's field list).
  std::set<const tcAttribute*> ExcludedAttributes;
  std::wstring sStopWords =
      L"a,an,the,to,he,she,it,and,or,with,for,have,by,that,this,which,in,of,is,not,their,his,her,they,has,very,"
      L"usually";
  std::map<std::wstring, std::wstring> Replacements;
  std::vector<std::wstring> Prefixes;
  std::vector<std::wstring> Suffixes;
  std::vector<std::wstring> HeadwordRegexSplitters;
  // Label-set choices per entry table; empty means one entry table.
  std::vector<std::pair<tcLSMap, int32_t>> LanguageConfigs;
  std::vector<SLinkRule> LinkRules;
  SExportOptions ExportOptions;
  std::wstring sPublishURL;
  std::wstring sStyleSet;
  bool bUseCSS = false;
  bool bAlwaysOutputClassNames = false;
  int nTitleID = 1;
  int nEntryIDBase = 0;
  int nEntryIDMax = 9999999;
  bool bDropTables = false;
  bool bCreateTables = false;
  std::wstring sTableCharset = L"utf8mb4";
  std::wstring sTableCollation = L"utf8mb4_general_ci";
  std::wstring sCharset = L"utf8mb4";
  bool bDeleteEntries = true;
  bool bUpdateIndexes = true;
  int nBatchSize = 50000;
  std::wstring sEntryIDQuery;
  std::wstring sTitleIDQuery;
  std::wstring sOverridePathImages;
  std::wstring sOverridePathSounds;
  bool bAudioTag = true;
  bool bAudioTagNoDownload = true;
  bool bAudioTagControls = true;
  bool bIsTermDocument = false;
  int nMinScorePercent = 0;
  bool bGenerateTableList = true;
  bool bGenerateTableFullText = true;
  bool bGenerateTableReverseIndex = true;
  bool bGenerateTableRefs = true;
  // Gates the field index tables; no setting.
  bool bGenerateTableFields = true;
  // Gates the "OPTIMIZE TABLE" statements of the index rebuild; no setting.
  bool bOptimizeTables = true;

  // The chosen profile (1 and up), the trust subject of the document it
  // belongs to (its data source and what of it can run or act, as it was
  // when the options were made), whether the publish address is the
  // profile's (the document's, not the user's own setting), and the
  // publishing password. The password comes from the credential store (or
  // is asked for), never from the preferences, and is never logged.
  int nProfile = 1;
  tsTrustSubject trust;
  bool bPublishURLFromDocument = false;
  std::wstring sPassword;
};
