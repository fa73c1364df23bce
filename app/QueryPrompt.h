#pragma once
// "Run tQuery expression" of a node's element menu: asks for an expression
// (a small subset of XPath: "@Attribute", "/", "/Child/",
// "/Child[1]/Subchild[2]/" ...), evaluates it on the node and shows the
// result as the user may see it (tQueryS). Without user interaction the
// expression is the prompt's empty default and the result goes to the log
// as a visible warning.
class tcNode;

void tRunQueryPrompt(tcNode* node);
