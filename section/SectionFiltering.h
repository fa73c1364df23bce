#pragma once
// The filter applied to one section window's entry list (the document keeps
// it per section): applying one or removing it lists the rows again and is
// told as FilterChanged. Part of the section window's model
// (section/SectionModel.h), which owns it and whose rows and selection it
// moves; headless.
#include "fendcore/misc/Signal.h"

class tcFilter;
class tcSectionModel;

class tcSectionFiltering {
 public:
  explicit tcSectionFiltering(tcSectionModel& model);
  tcSectionFiltering(const tcSectionFiltering&) = delete;
  tcSectionFiltering& operator=(const tcSectionFiltering&) = delete;

  tcFilter* Filter() const;
  bool IsFiltered() const { return Filter() != nullptr; }
  // Makes the filter the section's (null: none) and lists the rows again;
  // the selected entry is selected again at the idle pass when the filter
  // lists it.
  void SetFilter(tcFilter* filter);
  // Removes the section's filter, lists the rows again and selects the
  // selected entry again.
  void RemoveFilter();

  // The section's filter was applied or removed.
  tcSignal<> FilterChanged;

 private:
  tcSectionModel& m_Model;
};
