#pragma once
#include <QString>

// The engine's built-in page procedure: a fixed page that uses every drawing operation, so that
// the preview can be compared with the printout (margins, scale, line widths, fonts and the
// Norwegian letters). The start value of PageProc.
void DrawTestPage();

// The character ruler of the test page: "1234567890" nine times and "12", 92 characters.
QString TestPageRuler();
