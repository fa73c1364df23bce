#pragma once
// Closes each popup menu the program shows as soon as it is up, as a user
// who presses Escape closes it: nothing in it is chosen. While it lives,
// every menu shown counts (shown), and each one closed (closed); a menu
// that will not close is tried again, a bounded number of times.
//
//   tcPopupCloser closePopups;
//   tCommands().Run(id, true);          // shows its menu, which closes again
//   EXPECT_EQ(1, closePopups.closed);
#include <dlfcn.h>

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/timer.h>

class tcPopupCloser : public wxEventFilter {
 public:
  tcPopupCloser() {
    wxEvtHandler::AddFilter(this);
#ifdef __WXGTK__
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      using tPopdown = void (*)(GtkWidget*);
      static const auto popdown = reinterpret_cast<tPopdown>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
      if (!m_shown) return;
      if (m_shown->m_popupShown && popdown) popdown(m_shown->m_menu);
      if (!m_shown->m_popupShown) {
        ++closed;
        m_shown = nullptr;
      } else if (++m_tries < kTries) {
        m_timer.StartOnce(kDelayMs);
      }
    });
#endif
  }
  ~tcPopupCloser() override { wxEvtHandler::RemoveFilter(this); }
  tcPopupCloser(const tcPopupCloser&) = delete;
  tcPopupCloser& operator=(const tcPopupCloser&) = delete;

  int FilterEvent(wxEvent& event) override {
#ifdef __WXGTK__
    if (event.GetEventType() == wxEVT_MENU_OPEN)
      if (wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu())
        if (menu->m_popupShown && menu->m_menu && !m_shown) {
          m_shown = menu;
          m_tries = 0;
          m_timer.StartOnce(kDelayMs);
          ++shown;
        }
#endif
    return Event_Skip;
  }
  int shown = 0;
  int closed = 0;

 private:
  static constexpr int kDelayMs = 50;
  static constexpr int kTries = 100;
  wxTimer m_timer;
  wxMenu* m_shown = nullptr;
  int m_tries = 0;
};
