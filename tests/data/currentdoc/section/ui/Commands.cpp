// Handlers that read what their context hands them.
void Declare(tcCommandDeclarations& d) {
  d.Add("entry.first").Run([](int) { Step(tApp()->GetCurrentDoc()); });
  d.Add("file.import")
      .RunWith(
          [](const tsCommandContext& c, const tsCommandArguments& a) {
            Import(c.document, tApp()->GetCurrentIO());
          },
          {}, 1);
  d.Add("entry.last").Run([](const tsCommandContext& c, int) { Step(c.document); });
}
