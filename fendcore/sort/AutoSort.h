#pragma once
// Automatic sorting of sibling nodes: per section, comparers bound to
// element types; tAutoResortAll puts the children of that type of every
// parent into ascending, stable order.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fendcore/model/Document.h"

class tcDocument;
class tcLanguage;
class tcEntry;
class tcNode;
class tcElement;
class tcAttribute;
class tcStrCmp;
class tcSortMethod;

// Compares two nodes: negative, 0 or positive.
class tcNodeCmp {
 public:
  virtual ~tcNodeCmp();
  virtual int CmpNode(tcNode* a, tcNode* b) = 0;
  // Releases what the comparer holds (it stays usable as an empty one).
  virtual void Destroy();

 protected:
  // Compares two values with the comparer given at Init (code points
  // without one).
  int CmpText(const std::wstring& a, const std::wstring& b) const;
  tcStrCmp* m_pStrCmp = nullptr;
  tcSortMethod* m_pMethod = nullptr;
};

// By the display value of an attribute (as numbers for integer attributes).
class tcNodeCmpAttr : public tcNodeCmp {
 public:
  void Init(tcAttribute* attr, tcStrCmp* cmp);
  void Init(tcAttribute* attr, tcSortMethod* method);
  int CmpNode(tcNode* a, tcNode* b) override;
  void Destroy() override;

 private:
  tcAttribute* m_pAttr = nullptr;
};

// By the text a query gives for each node, as the user at work may see it
// (tQueryS): a field he may not see orders as no value.
class tcNodeCmpQuery : public tcNodeCmp {
 public:
  void Init(const std::wstring& query, tcStrCmp* cmp);
  void Init(const std::wstring& query, tcSortMethod* method);
  int CmpNode(tcNode* a, tcNode* b) override;
  void Destroy() override;

 private:
  std::wstring m_sQuery;
};

// The comparers of one section, per element type, in order of precedence.
// Owns its comparers.
class tcNodeAutoSortConfig {
 public:
  tcNodeAutoSortConfig();
  ~tcNodeAutoSortConfig();
  tcNodeAutoSortConfig(const tcNodeAutoSortConfig&) = delete;
  tcNodeAutoSortConfig& operator=(const tcNodeAutoSortConfig&) = delete;
  void AddElementCmp(tcElement* element, tcNodeCmp* cmp);
  // The comparers of an element type, or null when it has none.
  const std::vector<tcNodeCmp*>* GetElemNodeCmps(const tcElement* element) const;
  bool IsEmpty() const { return m_Cmps.empty(); }
  const std::map<const tcElement*, std::vector<tcNodeCmp*>>& GetAll() const { return m_Cmps; }

 private:
  std::map<const tcElement*, std::vector<tcNodeCmp*>> m_Cmps;
};

// The configurations of a document's sections (owned).
class tcAutoSortManager : public tiDocumentPart {
 public:
  tcAutoSortManager();
  ~tcAutoSortManager();
  tcAutoSortManager(const tcAutoSortManager&) = delete;
  tcAutoSortManager& operator=(const tcAutoSortManager&) = delete;
  // Takes the configuration over, replacing (and freeing) an older one.
  void SetAutoSortConfig(const tcLanguage* section, tcNodeAutoSortConfig* config);
  tcNodeAutoSortConfig* GetAutoSortConfig(const tcLanguage* section) const;
  void Clear();

 private:
  std::map<const tcLanguage*, tcNodeAutoSortConfig*> m_Configs;
};

// The auto-sort manager that a document keeps for editing (made on first
// use, freed with the document or by tDeleteDocAutoSortManager).
tcAutoSortManager* tGetDocAutoSortManager(const tcDocument* doc);
void tDeleteDocAutoSortManager(const tcDocument* doc);

class tcAutoSortContext {
 public:
  // changed (may be null) receives every entry the re-sort changes, or in a
  // dry run would change; a dry run changes nothing.
  void InitSortContext(std::set<tcEntry*>* changed, bool dryRun);
  std::set<tcEntry*>* m_pChanged = nullptr;
  bool m_bDryRun = true;
  // Visit entries that have no node of a configured element type as well
  // (they never change; off skips them sooner).
  bool m_bIncludeEntriesWithoutElement = false;
  // Stamp changed entries (date and user changed) as well as marking them.
  bool m_bTagChangedEntries = false;
};

// The first comparer that tells a and b apart decides; 0 when none does.
int tNodeCmpHelper(tcNode* a, tcNode* b, const std::vector<tcNodeCmp*>& cmps);
// Re-sorts every configured section (stable, ascending). A real run marks
// the changed entries changed and the document dirty.
void tAutoResortAll(tcDocument* doc, tcAutoSortManager* manager, tcAutoSortContext* context);
