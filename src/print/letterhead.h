#pragma once
#include <QString>

// The standard head of a printed page: clears and frames the page between the margins, lays a
// light grid over the page body, draws the head rule and a green title box with `title`, and
// writes the company's name, address and contact details from the settings ("Firma_..."). A page
// procedure calls it first. Leaves the origin on the top-left margin corner, the pen black at
// SetPenWidth(1), the brush white, the font Arial 6 points and AutoLineFeed set.
void DrawLetterhead(const QString &title);
