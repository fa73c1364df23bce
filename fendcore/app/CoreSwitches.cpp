#include "fendcore/app/CoreSwitches.h"

#include <atomic>

bool g_bMDI = false;
bool g_bAdminNoUpdateTimestamps = false;
bool g_bAdminFeaturesEnabled = false;
bool g_bRepairDupIDsOnSave = false;
bool g_bUseNewEditController = false;
bool g_bUseSearchIndex = false;
bool g_bShowSenseNumbersIfAllSensesReferenced = false;
bool g_bEnableExperimentalXRefs = false;
bool g_bTermSynonymsAsXRefs = false;
bool g_bNewHTMLAudioTags = false;
bool g_bTreePCDATAUpgradeWarning = false;

int g_nZoom = 0;
int g_nZoomDefault = 0;
int g_nZoomMin = -4;
int g_nZoomMax = 8;

bool tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
bool tcSettings::bAllSections = false;
bool tcNodeParseSettings::m_bParseAutoCreateElements = false;

namespace {
std::atomic<int> g_nSuspendEditEvents{0};
}

bool tsSuperuserSettings::EditEventsSuspended() { return g_nSuspendEditEvents.load() > 0; }

void tsSuperuserSettings::PushSuspendEditEvents() { ++g_nSuspendEditEvents; }

void tsSuperuserSettings::PopSuspendEditEvents() {
  int n = g_nSuspendEditEvents.load();
  while (n > 0 && !g_nSuspendEditEvents.compare_exchange_weak(n, n - 1)) {
  }
}
