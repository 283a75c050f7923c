#pragma once
// The desktop lock-down switches: each locks down or hides a part of the Windows desktop at once,
// or undoes that. Every call finds the shell's windows anew by class name; a window that is not
// there (another shell, another system) ends the call without a word. Nothing is stored: the
// effects outlast the program.

// Tells Windows that a screen saver runs (true) or not, which holds back the system keys.
void BlockSystemKeys(bool block);
// Shows the taskbar without activating it, or hides it.
void ShowTaskbar(bool show);
// Enables or disables the whole taskbar.
void EnableTaskbar(bool enable);
// Enables or disables the taskbar's start button only.
void EnableStartButton(bool enable);
// Shows or hides the desktop's icons.
void ShowDesktopIcons(bool show);
// Shows or hides the toolbar in the taskbar's rebar.
void ShowTaskbarToolbar(bool show);
