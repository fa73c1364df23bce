// The section a chooser names its file after; GetSelectedSectionSlot() in a comment is no read.
int ChooserSection(const tcDocument* doc) {
  const tcSection* slot = tApp()->GetSelectedSectionSlot();
  return slot && doc ? 1 : 0;
}
int HandedIn(const tcDocument* doc, int section) { return doc ? section : 0; }
int Slots() { return (int)tApp()->aSections.size(); }
