#pragma once

// Puts real message boxes behind ShowMessageBox. Called once the application object exists.
void InstallMessageBoxes();
