#pragma once
#include <QString>

class QWidget;

// Window placements live in the per-user settings file, section "VINDU-" + name.
void SaveWindowPlacement(QWidget *form, const QString &name, const QString &misc);
// Restores what was stored; `option` "OnlyPos" keeps the window's size. On return `option` holds
// the stored free text.
void RestoreWindowPlacement(QWidget *form, const QString &name, QString &option);
