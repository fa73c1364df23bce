#pragma once
// The core-events part of a section window: the core and program events
// the window follows, its reaction to each, the two check-out notices, and
// the reactions to structure, settings, privileges, fonts and the interface
// language (SectionCoreEvents.cpp).
#include <set>
#include <vector>

#include "section/ui/SectionPart.h"

class tcEntry;
class tcEvent;
class tcNode;

class CCoreEventsPart : public CSectionPart {
 public:
  explicit CCoreEventsPart(CSection& host) : CSectionPart(host) {}

  // The events the window follows, in the order it subscribes to them.
  static const std::vector<tcEvent*>& GetSubscribedEvents();
  // Subscribes the window (the handler's owner is the window) and its
  // check-out notices; Unregister undoes both.
  void Register();
  void Unregister();
  // Entries checked out by this user since the last save.
  const std::set<tcEntry*>& GetCheckoutChanges() const { return m_CheckoutChanges; }
  void ClearCheckoutChanges() { m_CheckoutChanges.clear(); }
  void ForgetCheckoutChange(tcEntry* entry) { m_CheckoutChanges.erase(entry); }

  void OnDTDChanged();
  void OnIODelete();
  void OnPrivilegesChanged();
  void OnFontsChanged();
  void OnInterfaceLanguageChanged();
  void OnPropertiesEdited();

 private:
  void OnEvent(tcEvent* evt, void* p1, void* p2);
  void OnEvent_NodeInserted(tcNode* node);
  void OnEvent_AttributeModified(tcNode* node);
  void OnNodeRemoved(tcNode* parent, tcNode* removed);
  void OnNodeDeleteFromDoc(tcNode* node);
  void OnEntryChangedEvent(void* sender, tcEntry* entry);
  void OnEntryPreDelete(void* sender, tcEntry* entry);
  void OnLemmaInsertedEvent(tcEntry* entry);
  bool IsOwnEditor(const void* sender) const;
  bool InThisSection(const tcNode* node) const;
  static void EventHandler(tcEvent* evt, void* owner, void* p1, void* p2);
  static void CheckoutPreChange(tcEntry* entry, void* owner);
  static void CheckoutStatusChange(tcEntry* entry, void* owner);
  std::set<tcEntry*> m_CheckoutChanges;
};
