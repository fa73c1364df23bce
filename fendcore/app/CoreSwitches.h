#pragma once
// Program-wide switches of the core. Scripts read and write most of them, so
// they are plain variables. All are set on the GUI thread; start-up sets
// most of them from the preferences.

extern bool g_bMDI;                      // several documents open at once
extern bool g_bAdminNoUpdateTimestamps;  // superuser: edits keep the change timestamps
// Edits in a scope keep the entries' change timestamps (batch actions,
// merges); the switch is put back as it was.
class tcKeepTimestamps {
 public:
  tcKeepTimestamps() : m_bWas(g_bAdminNoUpdateTimestamps) { g_bAdminNoUpdateTimestamps = true; }
  ~tcKeepTimestamps() { g_bAdminNoUpdateTimestamps = m_bWas; }
  tcKeepTimestamps(const tcKeepTimestamps&) = delete;
  tcKeepTimestamps& operator=(const tcKeepTimestamps&) = delete;

 private:
  bool m_bWas;
};
// The database administration dialog's switch (off at start, cleared when
// that dialog closes); the preview header shows a banner while it is on.
extern bool g_bAdminFeaturesEnabled;
extern bool g_bRepairDupIDsOnSave;
extern bool g_bUseNewEditController;
extern bool g_bUseSearchIndex;
extern bool g_bShowSenseNumbersIfAllSensesReferenced;
extern bool g_bEnableExperimentalXRefs;
extern bool g_bTermSynonymsAsXRefs;
extern bool g_bNewHTMLAudioTags;
extern bool g_bTreePCDATAUpgradeWarning;

// Zoom steps of the HTML views: g_nZoom moves between g_nZoomMin and
// g_nZoomMax; the reset goes back to g_nZoomDefault.
extern int g_nZoom;
extern int g_nZoomDefault;
extern int g_nZoomMin;
extern int g_nZoomMax;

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
