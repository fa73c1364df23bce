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

  // Views and windows.
  // Quick filters and their removal apply to every document window of the
  // main window they run in, not to the one window alone (the quick
  // settings' "all sections").
  bool bAllSections = false;
  bool bLowPowerMode = false;  // command line, preference or battery (tDecideLowPowerMode)
  // The linked view (View menu) and the linked view of translation
  // equivalents (read by the section windows).
  bool bLinkedViewMode = false;
  bool bLinkedViewModeTE = false;
  // The preview shows the entry as XML, or as an XML tree below the selected
  // entry; the preview's rendering flags.
  bool bPreviewShowXML = false;
  bool bPreviewShowXMLTree = false;
  bool bPreviewShowAllFieldsDuringFind = false;
  bool bPreviewShowMaskedEntries = false;
  // The spell-checking switch of the interface options (the main window's
  // spell-check command toggles it).
  bool bSpellCheckEnabled = false;
  // Read by the snapshot comparison of document windows.
  bool bSnapshotDiffStripPunctuation = false;
  // Whether the tree's font draws the scissors and label symbols; else the
  // markers are "[8<] " and "[tag] ". Set by the tree control.
  bool bTreeMarkerSymbols = false;
  // The large-icon flag, set by the main toolbar and read by the section
  // windows for their second preview toolbar.
  int nToolbarLargeIcons = 0;
  // The attributes menu's XML editor item; each section window then sets up
  // its F7 page again.
  bool bXMLEditControl = false;
  // Web layout engine: 0 wxHtmlWindow, 2 the web view; 2 until read from the
  // settings.
  int nWebLayoutEngine = 2;
  // The automatic check-out setting; ORed into every request's flag. The
  // options layer keeps it in step with its AutoCheckout preference.
  bool bRequestModifyAutoCheckout = false;
  // Index of the formatted exporter the previews use (the section windows'
  // layout toggle sets it).
  int nFormattedExporter = 0;
  // The quick settings' switch of element types made by parsing XML that
  // names types the structure lacks: a user's parse of markup into the
  // document first makes the types and fields it lacks
  // (common/MarkupStructure.h).
  bool bParseAutoCreateElements = false;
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

