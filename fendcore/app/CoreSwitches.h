#pragma once
// Switches of the core.

// The switches of one running program, held by the application context
// (tApp()->Switches()); logic reads them from there. All are set on the GUI
// thread; start-up sets most of them from the preferences, and scripts read
// and write some of them under their old names (g_nZoom ...).
struct tsCoreSwitches {
  bool bMDI = false;                      // several documents open at once
  bool bAdminNoUpdateTimestamps = false;  // superuser: edits keep the change timestamps
  // The database administration dialog's switch (off at start, cleared when
  // that dialog closes); the preview header shows a banner while it is on.
  bool bAdminFeaturesEnabled = false;
  bool bRepairDupIDsOnSave = false;
  bool bUseNewEditController = false;
  bool bUseSearchIndex = false;
  bool bShowSenseNumbersIfAllSensesReferenced = false;
  bool bEnableExperimentalXRefs = false;
  bool bTermSynonymsAsXRefs = false;
  bool bNewHTMLAudioTags = false;
  bool bTreePCDATAUpgradeWarning = false;

  // Zoom steps of the HTML views: nZoom moves between nZoomMin and nZoomMax;
  // the reset goes back to nZoomDefault.
  int nZoom = 0;
  int nZoomDefault = 0;
  int nZoomMin = -4;
  int nZoomMax = 8;
};

// Edits in a scope keep the entries' change timestamps (batch actions,
// merges): raises the switch of the given set, by default the context's, and
// puts it back as it was.
class tcKeepTimestamps {
 public:
  tcKeepTimestamps();
  explicit tcKeepTimestamps(tsCoreSwitches& switches)
      : m_Switches(switches), m_bWas(switches.bAdminNoUpdateTimestamps) {
    switches.bAdminNoUpdateTimestamps = true;
  }
  ~tcKeepTimestamps() { m_Switches.bAdminNoUpdateTimestamps = m_bWas; }
  tcKeepTimestamps(const tcKeepTimestamps&) = delete;
  tcKeepTimestamps& operator=(const tcKeepTimestamps&) = delete;

 private:
  tsCoreSwitches& m_Switches;
  bool m_bWas;
};

struct tsSuperuserSettings {
  // May add children that the structure definition does not provide for.
  static bool bAllowAddChildWithNoChildRelation;
  // Edit events are suspended while the push count is above 0. A pop
  // without a push is ignored.
  static bool EditEventsSuspended();
  static void PushSuspendEditEvents();
  static void PopSuspendEditEvents();
};

struct tcSettings {
  // Commands such as quick filters apply to every section window.
  static bool bAllSections;
};

struct tcNodeParseSettings {
  // Parsing XML creates element types that the structure lacks.
  static bool m_bParseAutoCreateElements;
};
