// The bitmap resource table and LoadBitmap.
#include "platform/win/bitmaprc.h"

#include <cstddef>

namespace {

// Keeps registered images in one table shared by the whole program and turns them into bitmap
// objects on request. RegisterBitmap admits an image when its size and pixel count agree.
// LoadBitmap finds it and packs its colours into the byte layout that CreateBitmap reads. That
// packing indexes the pixels without tests of its own, so it relies on the check made at
// registration.
win::ResourceTable<win::BitmapImage>& table() {
  static win::ResourceTable<win::BitmapImage> t;
  return t;
}

}  // namespace

win::BitmapImage win::BitmapFromPicture(std::initializer_list<std::string_view> rows,
                                        std::initializer_list<std::pair<char, COLORREF>> colors) {
  BitmapImage image;
  image.height = static_cast<int>(rows.size());
  image.width = rows.size() ? static_cast<int>(rows.begin()->size()) : 0;
  for (std::string_view row : rows) {
    for (int x = 0; x < image.width; ++x) {
      COLORREF c = 0;
      // The first row sets the width. A shorter row yields '\0' past its end, and a longer one is
      // cut.
      const char ch = static_cast<std::size_t>(x) < row.size() ? row[static_cast<std::size_t>(x)] : '\0';
      // The search runs to the end, so the last of several entries for one character wins.
      for (const auto& [key, color] : colors)
        if (key == ch) c = color;
      image.pixels.push_back(c);
    }
  }
  return image;
}

bool win::RegisterBitmap(HINSTANCE module, const char* name, BitmapImage image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
    return false;
  table().Add(module, name, std::move(image));
  return true;
}

const win::BitmapImage* win::FindBitmap(HINSTANCE module, const char* name) { return table().Find(module, name); }

HBITMAP LoadBitmap(HINSTANCE module, const char* name) {
  const win::BitmapImage* image = win::FindBitmap(module, name);
  if (!image) return HBITMAP{};
  // 24 bits per pixel, blue-green-red, rows WORD-aligned, as CreateBitmap takes them.
  const std::size_t w = static_cast<std::size_t>(image->width);
  // Three pixels take 72 bits: (72 + 15) / 16 is 5 words, so a row has 10 bytes, the last one zero
  // padding.
  const std::size_t stride = ((w * 24 + 15) / 16) * 2;
  std::vector<BYTE> bits(stride * static_cast<std::size_t>(image->height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image->height); ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const COLORREF c = image->pixels[y * w + x];
      BYTE* px = &bits[y * stride + x * 3];
      px[0] = GetBValue(c);
      px[1] = GetGValue(c);
      px[2] = GetRValue(c);
    }
  return CreateBitmap(image->width, image->height, 1, 24, bits.data());
}
