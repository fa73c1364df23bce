// The quick filters' words are commands of their own: no switch over them.
tcFilter* tNewLinkFilter(tcDocument* doc, const tsLink& link) {
  switch (link.word) {
    case LINK_FILTER_CHILD: return nullptr;
    default: return nullptr;
  }
}
const tsLinkFilterWord kRows[] = {{LINK_FILTER_CHILD, &Build, nullptr, nullptr}};
