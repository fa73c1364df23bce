// The commands' handlers: one call of a window part's operation each.
void Declare(tcCommandDeclarations& d, CFrameWindow& f) {
  d.Add("entry.duplicate").Run(On(f, [](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryDuplicate(); }));
  d.Add("view.tree").Run([](const tsCommandContext&, int) { ForEachSection([](CSection* w) { w->Tree().ToggleTreeView(); }); });
  d.Add("entry.delete").Run(On(f, [](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryDeleteSelected(); }));
  d.Add("entry.new").Run(On(f, [](CFrameWindow&, CSection* s, const tsCommandContext&, int) { s->EntryEdit().EntryNew(L""); }));
}
// Handlers that are methods of their own, handed the context.
void CDatabaseMenuPart::OnErrorCheck(const tsCommandContext& context) { Host().ToolWindows().ErrorCheck(context.document); }
void CDatabaseMenuPart::OnShowStatistics(const tsCommandContext& context) {
  Host().ToolWindows().ShowStatistics(context.document, false);
}
void CDatabaseMenuPart::OnLock(const tsCommandContext& context) {
  tcDocument* doc = context.document;
  Host().Documents().Lock(doc);
}
// A part's handler that calls the part's own method, and a section part's.
void CSectionWindowsPart::Declare(tcCommandDeclarations& d) {
  d.Add("window.sections_changed").Run([this](const tsCommandContext&, int) { OnSectionsChanged(); });
  d.Add("window.shown").Run([this](const tsCommandContext&, int) { Refresh(); });
  tDeclarePartCommand<CTreePart>(d, "section.rebuild_tree", false, [](CTreePart& t, const tsCommandContext&, int) { t.RecreateLemmaTree(); });
}
// An operation a handler calls that runs one call on every window.
void CToolWindowsPart::ShowStatistics(const tcDocument* doc, bool full) {
  ForEachSection([full](CSection* s) { s->Statistics().ShowStatistics(full); });
}
