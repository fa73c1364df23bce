// What every part of a section window shares: its window, the model, the
// notices and document events it follows, its step of the idle pass.
#include "section/ui/SectionPart.h"

#include "fendcore/events/Event.h"
#include "app/ZVWindowList.h"
#include "section/ui/Section.h"

// Connects a part to document events and signals, and undoes both. FollowEvents only collects
// events; StartFollowing registers them and StopFollowing removes them in reverse, while signal
// connections, idle steps included, last until the destructor.
std::vector<CSectionPart*> tSectionWindowParts(CSection* window) {
  return window ? window->Parts() : std::vector<CSectionPart*>();
}

std::vector<CSection*> tSectionWindows() {
  std::vector<CSection*> out;
  // Stops at the first null window; windows of other classes are skipped.
  for (int i = 0; CZVWindowBase* w = tGetZVWindowOfType(i, 0); ++i)
    if (CSection* s = dynamic_cast<CSection*>(w)) out.push_back(s);
  return out;
}

CSectionPart::CSectionPart(CSection& host) : m_Host(host) {}

CSectionPart::~CSectionPart() {
  StopFollowing();
  // Each disconnect uses its signal by reference, so the signals must outlive the part.
  for (auto it = m_Disconnects.rbegin(); it != m_Disconnects.rend(); ++it) (*it)();
}

tcSectionModel& CSectionPart::Model() const { return m_Host.Model(); }

wxWindow* CSectionPart::Window() const { return &m_Host; }

tiCommandTarget* CSectionPart::CommandTarget() const { return &m_Host; }

bool CSectionPart::WindowSelected() const { return m_Host.IsSelectedInItsMainWindow(); }

void CSectionPart::FollowEvents(std::initializer_list<tcEvent*> events) {
  // Call before StartFollowing: events added later are not registered.
  m_Events.insert(m_Events.end(), events.begin(), events.end());
}

void CSectionPart::StartFollowing() {
  // A second call would otherwise register every handler twice.
  if (m_bFollowing) return;
  m_bFollowing = true;
  for (tcEvent* evt : m_Events) evt->AddHandler(this, &CSectionPart::EventHandler);
}

void CSectionPart::StopFollowing() {
  if (!m_bFollowing) return;
  m_bFollowing = false;
  for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it) (*it)->RemoveHandler(this);
}

void CSectionPart::AtIdle(std::function<void()> step) { Follow(m_Host.IdlePass(), std::move(step)); }

void CSectionPart::EventHandler(tcEvent* evt, void* owner, void* p1, void* p2) {
  // StartFollowing registered a CSectionPart pointer as owner, so this cast matches it exactly.
  if (owner) static_cast<CSectionPart*>(owner)->OnDocumentEvent(evt, p1, p2);
}
