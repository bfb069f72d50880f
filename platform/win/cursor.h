// Cursors and icons: the standard shapes, cursors and icons registered as
// resources of a module, SetCursor and the cursor shown.
//
// A cursor is a 16-bit HCURSOR standing for a shape (win::CursorShape); the
// standard ones come from LoadCursor(null, IDC_*) and are the same handle
// on every call. SetCursor tells the display host (Host::CursorChanged),
// which shows the shape; the busy cursor of the programs is IDC_WAIT. Icons
// are handles the host can draw by name. One thread only.
#pragma once

#include <string>

#include "platform/win/resource.h"
#include "platform/win/windef.h"

// The standard cursors and icons, as resource ids for a null module.
inline const char* const IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* const IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* const IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* const IDC_CROSS = MAKEINTRESOURCE(32515);
inline const char* const IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const char* const IDC_SIZE = MAKEINTRESOURCE(32640);
inline const char* const IDC_ICON = MAKEINTRESOURCE(32641);
inline const char* const IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const char* const IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const char* const IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const char* const IDC_SIZENS = MAKEINTRESOURCE(32645);

inline const char* const IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const char* const IDI_HAND = MAKEINTRESOURCE(32513);
inline const char* const IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const char* const IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const char* const IDI_ASTERISK = MAKEINTRESOURCE(32516);

namespace win {

enum class CursorShape { kNone, kArrow, kIBeam, kWait, kCross, kUpArrow, kSize, kIcon, kSizeNWSE, kSizeNESW,
                         kSizeWE, kSizeNS, kCustom };

// A program's own cursor or icon resource: a name the host draws it by (a
// custom cursor shows as the shape given); an icon's name is also the name
// of the module's bitmap that DrawIcon draws.
void RegisterCursor(HINSTANCE module, const char* name, CursorShape shape, std::string image = {});
void RegisterIcon(HINSTANCE module, const char* name, std::string image);

CursorShape ShapeOf(HCURSOR cursor);
// The image name of a registered cursor or icon ("" for the standard ones).
std::string CursorImage(HCURSOR cursor);
std::string IconImage(HICON icon);
// The standard icon id (32512...) of an icon from LoadIcon(null, ...), else 0.
UINT StandardIconId(HICON icon);

}  // namespace win

// Null for a resource that is not registered.
HCURSOR LoadCursor(HINSTANCE module, const char* name);
HICON LoadIcon(HINSTANCE module, const char* name);
// Draws the icon at (x, y), SM_CXICON by SM_CYICON: the bitmap of its
// module named by its image, stretched to that size. FALSE when the icon
// has no such bitmap (a standard icon, an image the module does not have).
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
BOOL DestroyIcon(HICON icon);
// Answers the previous cursor.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// Counts: the cursor shows while the count is 0 or more (it starts at 0).
int ShowCursor(BOOL show);
// The rectangle the cursor stays in (null: the screen); recorded only.
void ClipCursor(const RECT* rect);
void GetClipCursor(RECT* out);
