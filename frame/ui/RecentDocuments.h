#pragma once
// The main window's list of recent documents, which File > Recent file and
// the start page show: entries "tag|data source", newest first, kept in the
// user's settings. A part of the document part (Documents().Recent()),
// which adds what it opens and saves and takes off what cannot be opened.
// Every change is an intent that the menu follows and the settings keep;
// the list itself stays inside. It keeps no secret: a data source that
// still carries a password is not remembered, nor a file that is only ever
// imported into a document.
#include <memory>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "frame/ui/FramePart.h"

class tcIORegistry;
class tcMRU;

class CRecentDocuments : public CFramePart {
 public:
  CRecentDocuments(CFrameWindow& host, const tcIORegistry& formats);
  ~CRecentDocuments() override;

  // Reads the list from the user's settings (Init), writes it back.
  void Load();
  void Save() const;
  // The data source of the type at the front (once), or taken off.
  void Add(const tGUID& type, const std::wstring& datasource);
  void Remove(const tGUID& type, const std::wstring& datasource);
  // The same for an entry as the list keeps it ("tag|data source"), also
  // one of a type no IO has.
  void AddEntry(const std::wstring& entry);
  void RemoveEntry(const std::wstring& entry);

  int Count() const;
  // The entry at the index, "" past the end.
  std::wstring Entry(int index) const;
  std::vector<std::wstring> Entries() const;

 private:
  // The menu follows, the settings keep it.
  void Changed();

  const tcIORegistry& m_Formats;
  std::unique_ptr<tcMRU> m_pList;
};
