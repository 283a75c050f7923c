#pragma once
// The recovery sheet: the page, drawn by the print engine, that carries an encrypted list's
// recovery key on paper. Letterhead, the date, the list's folder, the key in its fourteen groups
// of four in a large fixed-width face, each group spelled with the phonetic alphabet, and how to
// keep and use the sheet. The key is held in guarded memory only while the sheet is shown or
// written; it goes into no setting, no log and no file but the one printed or asked for.
#include "keeper/encryption/secretbytes.h"
#include "print/utskrift.h"

#include <QString>

class QWidget;

// Shows the sheet in the preview window (made with `parent` when the program has none), from
// where it is printed on a printer or, through the printer dialog, to a PDF file. When the preview
// closes, the page goes back to the test page and the copy of the key is wiped.
void ShowRecoverySheet(QWidget *parent, const SecretBytes &recoverySeed, const QString &listFolder);

// Writes the sheet as a one-page PDF file at `pdfPath`, readable by its owner only. Throws
// KodeskrinError when the file cannot be written; no half-written file is left behind.
void SaveRecoverySheetPdf(const QString &pdfPath, const SecretBytes &recoverySeed, const QString &listFolder);

// Whether `page` (the print engine's page procedure) draws a recovery sheet: a PDF of it holds the
// key and is made readable by its owner only.
bool PageShowsRecoveryKey(const PageProcedure &page);
