#pragma once

// Puts real message boxes behind ShowMessageBox, the real busy cursor behind BusyCursor, and a
// waiting window behind the waits for a file another copy is changing.
// Called once the application object exists.
void InstallMessageBoxes();
