// A command's work handed on by a number.
void Styles(tcDocument* doc) { tController()->DocSignal(doc, DOCSIGNAL_FORMAT_STYLES, nullptr); }
void Tree(CFrameWindowBase* frame, CZVWindowBase* w) { frame->SectionCommand(w, 26072); }
// The node commands' statistics pages go by the node command's id.
void Node(tcDocument* doc, int id, tcNode* node) { tController()->DocSignal(doc, id, node); }
void Declare(tcCommandDeclarations& d) { tDeclareSectionCommand(d, "section.load_all", false, Handler); }
void Styled(tcDocument* doc) { tController()->OpenStylesDialog(doc, nullptr); }
