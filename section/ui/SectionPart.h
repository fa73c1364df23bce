#pragma once
// A part of a section window: one piece of the window (the search pane, the
// filter builder, ...) with its own state, commands and events. The window
// (CSection) owns its parts and lays them out; a part reaches the document,
// the selection and the other parts through the window's public interface
// only (host.Search(), host.GetDocument(), ...), never through its members.
#include <string>

class CSection;
class wxBitmap;

// A picture of the window's controls: the PNG file under the data folder's
// relative path; an invalid bitmap when the file is missing or unreadable.
wxBitmap tSectionImage(const std::wstring& relative);

class CSectionPart {
 public:
  explicit CSectionPart(CSection& host) : m_Host(host) {}
  virtual ~CSectionPart() = default;
  CSectionPart(const CSectionPart&) = delete;
  CSectionPart& operator=(const CSectionPart&) = delete;

 protected:
  CSection& Host() const { return m_Host; }

 private:
  CSection& m_Host;
};
