#pragma once
// Steps of the document set-up after loading (tcDocController::OnDocumentLoaded),
// usable on their own.
class tcDocument;

// Dictionary-type documents ("Plov") get an "xml:lang" attribute on their
// section element, filled from each section's name through the language
// database, unless the attribute exists or the current IO may not change
// the structure without locking. Marks the document dirty when it adds the
// attribute. True when it did.
bool tUpgradeSectionLanguageCodes(tcDocument* doc);
// Declares the document settings every document has, with the title preset.
void tDeclareDocumentSettings(tcDocument* doc);
