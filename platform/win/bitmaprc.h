// Bitmap resources: images compiled in as C++ data and loaded by name.
//
// A program registers each bitmap it loads (a tool bar's strip of button
// images, say) under its module and resource name, as it registers dialog
// templates and menus; LoadBitmap makes a new bitmap object from it on every
// call (the caller deletes it). An image is its size and its pixels, top row
// first, as COLORREFs; BitmapFromPicture builds one from rows of characters
// and a colour per character, which keeps small images readable in source.
#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/gdi.h"
#include "platform/win/resource.h"
#include "platform/win/windef.h"

namespace win {

struct BitmapImage {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // width * height, top row first
};

// The image drawn by `rows` (all of one length), each character coloured by
// `colors`; a character without a colour is black.
BitmapImage BitmapFromPicture(std::initializer_list<std::string_view> rows,
                              std::initializer_list<std::pair<char, COLORREF>> colors);

// Registers (or replaces) the bitmap `name` of `module`. An image whose
// pixel count does not match its size is not registered (FALSE).
bool RegisterBitmap(HINSTANCE module, const char* name, BitmapImage image);
inline bool RegisterBitmap(HINSTANCE module, UINT id, BitmapImage image) {
  return RegisterBitmap(module, MAKEINTRESOURCE(id), std::move(image));
}
const BitmapImage* FindBitmap(HINSTANCE module, const char* name);

}  // namespace win

// A new bitmap object of the registered image, or null when there is none.
HBITMAP LoadBitmap(HINSTANCE module, const char* name);
