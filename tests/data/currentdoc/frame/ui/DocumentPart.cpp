// The part that makes a document the open one and builds its context.
tcDocument* CDocumentPart::Document() const { return tApp()->GetCurrentDoc(); }
void CDocumentPart::Declare(tcCommandDeclarations& d) {
  d.Add("file.save").Run([this](const tsCommandContext& c, int) { Save(c.document, c.io); });
  d.Add("file.export").Run([](const tsCommandContext& c, int) {
    tExport(c.document, g_pIORegistry->Find(L"csv"));
  });
}
