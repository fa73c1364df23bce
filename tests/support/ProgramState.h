#pragma once
// Fresh program state for a test: the options record, the edit queue, the
// multi-document search's documents, the search indexes and the matches of
// the last Find, installed for the object's lifetime as the composition
// root installs them for a run (tInstallProgramState); what was installed
// before comes back afterwards, and so do the process's switches that
// commands flip (the debug information, the superuser's children without
// a relation, quick filters on every section, elements made by parsing).
#include <memory>

#include "app/Options.h"
#include "editing/EditQueue.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/Service.h"
#include "fendcore/log/Debug.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/search/SearchIndex.h"
#include "search/MultiDocManager.h"

struct tsProgramStateForTest {
  std::shared_ptr<tcInterfaceOptions> options = std::make_shared<tcInterfaceOptions>();
  std::shared_ptr<tcEditController> editQueue = std::make_shared<tcEditController>();
  std::shared_ptr<tcMultiDocumentManager> multiDocuments = std::make_shared<tcMultiDocumentManager>();
  std::shared_ptr<tcSearchIndexManager> searchIndexes = std::make_shared<tcSearchIndexManager>();
  std::shared_ptr<tsFindHighlights> findHighlights = std::make_shared<tsFindHighlights>();

 private:
  struct tsFlippedSwitches {
    bool debugInfo = g_DebugSwitches.bShowDebugInfo, benchmarkInfo = g_DebugSwitches.bShowBenchmarkInfo,
         ids = g_DebugSwitches.bShowIDs, withoutRelation = tsSuperuserSettings::bAllowAddChildWithNoChildRelation,
         allSections = tApp()->Switches().bAllSections, autoCreate = tApp()->Switches().bParseAutoCreateElements;
    ~tsFlippedSwitches() {
      g_DebugSwitches.bShowDebugInfo = debugInfo;
      g_DebugSwitches.bShowBenchmarkInfo = benchmarkInfo;
      g_DebugSwitches.bShowIDs = ids;
      tsSuperuserSettings::bAllowAddChildWithNoChildRelation = withoutRelation;
      tApp()->Switches().bAllSections = allSections;
      tApp()->Switches().bParseAutoCreateElements = autoCreate;
    }
  } m_switches;
  tcScopedService<tcInterfaceOptions> m_options{options};
  tcScopedService<tcEditController> m_editQueue{editQueue};
  tcScopedService<tcMultiDocumentManager> m_multiDocuments{multiDocuments};
  tcScopedService<tcSearchIndexManager> m_searchIndexes{searchIndexes};
  tcScopedService<tsFindHighlights> m_findHighlights{findHighlights};
};
