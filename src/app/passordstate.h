#pragma once
// How the main window tells the entry dialog what it is for: 0 adds a password, 1 changes the
// selected one; PassordNr is the number the dialog shows. Both hold -1 until first used.
extern int PassordModus;
extern int PassordNr;
