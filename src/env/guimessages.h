#pragma once

// Puts real message boxes behind ShowMessageBox, and the real busy cursor behind BusyCursor.
// Called once the application object exists.
void InstallMessageBoxes();
