// The service page's memo, the same in every instrument settings window:
// a hint below three empty lines until the service document has content
// of its own, then the document's XML text; typed text goes back into the
// document when the memo is left.
#pragma once

class wxTextCtrl;
class InstServiceDataCT;

// The hint (text 1685); the memo counts as unchanged.
void ShowServiceHint(wxTextCtrl &memo);

// The document's text; a document without content (a bare root element)
// leaves the memo as it is, so the hint stays.
void ShowServiceText(wxTextCtrl &memo, const InstServiceDataCT &doc);

// Hands a typed text to the document. True when the document took it;
// false when the memo was not changed, or the text is no valid XML: then
// a box says why and the document keeps its text.
bool TakeServiceText(wxTextCtrl &memo, InstServiceDataCT &doc);
