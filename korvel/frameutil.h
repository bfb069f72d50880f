// The switch program's routines that need its main frame: message boxes
// shown through the frame (the count of open boxes raised while one is up),
// the program-wide busy flag with its cursor, and centring a window on the
// frame. One thread only.
#pragma once

#include "platform/win/windef.h"

// iStringBox (util.h) and the class library's application box, each while
// the count of open boxes is raised; the button pressed.
int iFrameStringBox(UINT id, const char* arg, UINT type);
int iFrameMessageBox(const char* text, UINT type);

// The busy flag: set with the hourglass cursor, cleared with the arrow.
void vBeginBusy();
void vEndBusy();
BOOL bIsBusy();

// Moves the window (its size and Z order kept) so that its rectangle is
// centred on the main frame's; nothing without a frame or window.
void vCentreOnFrame(HWND hwnd);
