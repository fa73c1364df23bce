#include "fendcore/io/IORegistry.h"

#include <map>
#include <mutex>

#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"

namespace {
// The formats the program knows.
tcIORegistry g_IORegistry;
}
// The formats the program knows, as every caller reaches them.
tcIORegistry* g_pIORegistry = &g_IORegistry;

tcIORegistry::tcIORegistry() = default;
tcIORegistry::~tcIORegistry() = default;

// The pointer leads into m_Types, so it holds only until the next Put or Unregister.
const tcIORegistry::tsIOType* tcIORegistry::Find(const tGUID& guid) const {
  for (const tsIOType& t : m_Types)
    if (t.guid == guid) return &t;
  return nullptr;
}

void tcIORegistry::Put(const tsIOType& t) {
  for (tsIOType& old : m_Types)
    if (old.guid == t.guid) {
      // The whole record is replaced, function pointers included: an exporter registered over an
      // IO's GUID leaves it without a factory, but at the same index.
      old = t;
      return;
    }
  m_Types.push_back(t);
}

void tcIORegistry::RegisterIO(const tGUID& guid, int flags, const std::wstring& tag, const std::wstring& name,
                              IO_ALLOCATER factory, IO_SELECTDATASOURCE chooser, IO_SELECTDATASOURCE saveChooser) {
  // The values follow the field order of tsIOType; the nullptr fills exportproc, which keeps
  // IsProcExporter false for the type.
  Put(tsIOType{guid, flags, tag, name, factory, nullptr, chooser, saveChooser});
}

void tcIORegistry::RegisterExporter(const tGUID& guid, int flags, const std::wstring& tag,
                                    const std::wstring& name, IO_EXPORTPROC exportproc,
                                    IO_SELECTDATASOURCE chooser) {
  // saveChooser is left at its null default, so SelectSaveDatasource falls back to chooser.
  Put(tsIOType{guid, flags, tag, name, nullptr, exportproc, chooser});
}

void tcIORegistry::RegisterExporter(const tGUID& guid, int flags, const std::wstring& tag,
                                    const std::wstring& name, IO_REPORTINGEXPORTPROC exportproc,
                                    IO_SELECTDATASOURCE chooser) {
  Put(tsIOType{guid, flags, tag, name, nullptr, nullptr, chooser, nullptr, exportproc});
}

bool tcIORegistry::Unregister(const tGUID& guid) {
  for (size_t i = 0; i < m_Types.size(); ++i)
    if (m_Types[i].guid == guid) {
      // Later registrations move down by one: after index 0 of three goes, the former 1 and 2 are
      // 0 and 1. Indexes fetched earlier must be looked up again.
      m_Types.erase(m_Types.begin() + (long)i);
      return true;
    }
  return false;
}

tGUID tcIORegistry::GetIOType(int index) const {
  if (index < 0 || index >= (int)m_Types.size()) return tGUID();
  return m_Types[(size_t)index].guid;
}

int tcIORegistry::GetIOIndex(const tGUID& guid) const {
  for (size_t i = 0; i < m_Types.size(); ++i)
    if (m_Types[i].guid == guid) return (int)i;
  return -1;
}

int tcIORegistry::GetIOFlags(const tGUID& guid) const {
  const tsIOType* t = Find(guid);
  return t ? t->flags : 0;
}

int tcIORegistry::GetIOFlags(const tcIO* io) const { return io ? GetIOFlags(io->GetDatasourceType()) : 0; }

std::wstring tcIORegistry::GetIOName(const tGUID& guid) const {
  const tsIOType* t = Find(guid);
  return t ? t->name : std::wstring();
}

std::wstring tcIORegistry::GetIOTag(const tGUID& guid) const {
  const tsIOType* t = Find(guid);
  return t ? t->tag : std::wstring();
}

bool tcIORegistry::GetIOTypeFromTag(const std::wstring& tag, tGUID& guid) const {
  for (const tsIOType& t : m_Types)
    if (t.tag == tag) {
      guid = t.guid;
      return true;
    }
  return false;
}

tcIO* tcIORegistry::AllocateIO(const tGUID& guid) const {
  const tsIOType* t = Find(guid);
  if (!t || !t->factory) return nullptr;
  tcIO* io = t->factory();
  // GetIOFlags(io) finds the registration through this GUID.
  if (io) io->SetDatasourceType(guid);
  return io;
}

bool tcIORegistry::SelectDatasource(const tGUID& guid, const tcDocument* doc, tiReporter& reporter,
                                    wchar_t* buffer) const {
  const tsIOType* t = Find(guid);
  if (!t || !t->chooser || !buffer) return false;
  return t->chooser(doc, reporter, buffer);
}

bool tcIORegistry::SelectSaveDatasource(const tGUID& guid, const tcDocument* doc, tiReporter& reporter,
                                        wchar_t* buffer) const {
  return SelectSaveDatasource(guid, doc, 0, reporter, buffer);
}

bool tcIORegistry::SetSectionChooser(const tGUID& guid, IO_SELECTSECTIONDATASOURCE chooser) {
  for (tsIOType& t : m_Types)
    if (t.guid == guid) {
      t.sectionChooser = chooser;
      return true;
    }
  return false;
}

bool tcIORegistry::SelectSaveDatasource(const tGUID& guid, const tcDocument* doc, int section, tiReporter& reporter,
                                        wchar_t* buffer) const {
  const tsIOType* t = Find(guid);
  if (!t || !buffer) return false;
  if (t->sectionChooser) return t->sectionChooser(doc, section, reporter, buffer);
  if (t->saveChooser) return t->saveChooser(doc, reporter, buffer);
  return t->chooser && t->chooser(doc, reporter, buffer);
}

bool tcIORegistry::IsProcExporter(const tGUID& guid) const {
  const tsIOType* t = Find(guid);
  return t && (t->exportproc || t->reportingproc);
}

int tcIORegistry::Export(const tGUID& guid, tcDocument* doc, const SExportOptions& options, void* context,
                         tiReporter& reporter) const {
  const tsIOType* t = Find(guid);
  // A refusal is told where the export's caller looks, as its failures are.
  const char* refusal = !doc ? "EXPORT_NO_DOCUMENT" : !t || (!t->reportingproc && !t->exportproc) ? "EXPORT_NO_EXPORTER" : nullptr;
  if (refusal) {
    reporter.Message(teReportSeverity::Error, loc::Tr(refusal), loc::Tr("MESSAGETITLE_ERROR"));
    return -1;
  }
  if (t->reportingproc) return t->reportingproc(doc, options, context, reporter);
  return t->exportproc(doc, options, context);
}

void Init_XMLLineByLine() {}
void Done_XMLLineByLine() {}

// Formatted exporters.

namespace {
struct tsFormattedExporter {
  std::wstring name;
  FORMATTEDEXPORTER_ALLOCATER factory = nullptr;
};
// A static inside a function is built on first use, so a registration made during static
// initialization finds it ready.
std::mutex& FormattedMutex() {
  static std::mutex m;
  return m;
}
// Callers hold FormattedMutex for as long as they use the returned reference.
std::map<int, tsFormattedExporter>& FormattedExporters() {
  static std::map<int, tsFormattedExporter> m;
  return m;
}
}  // namespace

void tcFormattedExporterRegistry::RegisterFormattedExporter(int index, const std::wstring& name,
                                                            FORMATTEDEXPORTER_ALLOCATER factory) {
  std::lock_guard<std::mutex> lock(FormattedMutex());
  FormattedExporters()[index] = tsFormattedExporter{name, factory};
}

void tcFormattedExporterRegistry::UnregisterAll() {
  std::lock_guard<std::mutex> lock(FormattedMutex());
  FormattedExporters().clear();
}

bool tcFormattedExporterRegistry::IsValidExporterID(int index) {
  std::lock_guard<std::mutex> lock(FormattedMutex());
  return FormattedExporters().count(index) != 0;
}

std::wstring tcFormattedExporterRegistry::GetFormattedExporterName(int index) {
  std::lock_guard<std::mutex> lock(FormattedMutex());
  auto it = FormattedExporters().find(index);
  return it == FormattedExporters().end() ? std::wstring() : it->second.name;
}

tcExportFormatted* tcFormattedExporterRegistry::AllocateFormattedExporter(int index) {
  // The factory is copied under the lock and called after its release, because a factory that used
  // this registry would otherwise block on the non-recursive mutex.
  FORMATTEDEXPORTER_ALLOCATER factory = nullptr;
  {
    std::lock_guard<std::mutex> lock(FormattedMutex());
    auto it = FormattedExporters().find(index);
    if (it != FormattedExporters().end()) factory = it->second.factory;
  }
  return factory ? factory() : nullptr;
}
