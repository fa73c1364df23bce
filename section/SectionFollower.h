#pragma once
// What a section window's model does with the document's events that change
// its rows, its selection and its marks (entries inserted, changed,
// re-sorted, deleted; index nodes; the index-by choice; the selection other
// code asks for; the check-out notices): each event becomes the intents of
// the model's concerns, which tell their own notices. The model starts and
// stops it (tcSectionModel::FollowDocument, StopFollowing); headless.
class tcEntry;
class tcEvent;
class tcNode;
class tcSectionModel;

class tcSectionFollower {
 public:
  explicit tcSectionFollower(tcSectionModel& model);
  ~tcSectionFollower() { Stop(); }
  tcSectionFollower(const tcSectionFollower&) = delete;
  tcSectionFollower& operator=(const tcSectionFollower&) = delete;

  void Start();
  void Stop();
  // The idle pass: after another user or other rights, the list follows
  // what he may see of the attribute chosen to sort by, and the snapshots
  // go where a field has turned hidden from him.
  void DoIdleWork();

 private:
  void OnEvent(tcEvent* evt, void* p1, void* p2);
  void OnEntryPreDelete(const void* sender, tcEntry* entry);
  void OnEntryChangedEvent(const void* sender, tcEntry* entry);
  void OnNodeInserted(tcNode* node);
  void OnNodeRemoved(tcNode* parent, tcNode* removed);
  static void EventHandler(tcEvent* evt, void* owner, void* p1, void* p2);
  static void CheckoutStatusChange(tcEntry* entry, void* owner);

  tcSectionModel& m_Model;
  bool m_bFollowing = false;
  bool m_bFieldRightsChanged = false;
};
