#pragma once
// A part of the main window: one piece of it (the document life cycle, ...)
// with its own state, commands and events. The main window (CFrameWindow)
// owns its parts; a part reaches the window, the open document and the
// other parts through the window's public interface only (Host().Documents(),
// Host().Status().UpdateTitle(), ...), never through its members.
class CFrameWindow;

class CFramePart {
 public:
  explicit CFramePart(CFrameWindow& host) : m_Host(host) {}
  virtual ~CFramePart() = default;
  CFramePart(const CFramePart&) = delete;
  CFramePart& operator=(const CFramePart&) = delete;

 protected:
  CFrameWindow& Host() const { return m_Host; }

 private:
  CFrameWindow& m_Host;
};
