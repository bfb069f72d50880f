// Bitmap resources: a picture registered under a module and a name loads as
// a bitmap with those pixels; bad images and unknown names load nothing.
#include "platform/win/bitmaprc.h"

#include <gtest/gtest.h>

namespace {

const HINSTANCE kModule{0x51};

TEST(BitmapResource, PictureLoadsWithItsPixelsByNameOrNumber) {
  const COLORREF grey = RGB(192, 192, 192), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  ASSERT_TRUE(win::RegisterBitmap(kModule, 7u,
                                  win::BitmapFromPicture({"..r", "b.?"}, {{'.', grey}, {'r', red}, {'b', blue}})));
  for (const char* name : {MAKEINTRESOURCE(7), "#7"}) {
    HBITMAP bmp = LoadBitmap(kModule, name);
    ASSERT_TRUE(bmp) << name;
    BITMAP info;
    ASSERT_GT(GetObject(bmp, static_cast<int>(sizeof info), &info), 0);
    EXPECT_EQ(info.bmWidth, 3);
    EXPECT_EQ(info.bmHeight, 2);
    HDC mem = CreateCompatibleDC(HDC{});
    HBITMAP old = SelectObject(mem, bmp);
    EXPECT_EQ(GetPixel(mem, 0, 0), grey);
    EXPECT_EQ(GetPixel(mem, 2, 0), red);
    EXPECT_EQ(GetPixel(mem, 0, 1), blue);
    EXPECT_EQ(GetPixel(mem, 2, 1), RGB(0, 0, 0));  // a character without a colour
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
  }
}

TEST(BitmapResource, BadImagesAndUnknownNamesLoadNothing) {
  EXPECT_FALSE(win::RegisterBitmap(kModule, "EMPTY", win::BitmapImage{}));
  EXPECT_FALSE(win::RegisterBitmap(kModule, "SHORT", win::BitmapImage{2, 2, {0, 0, 0}}));
  EXPECT_FALSE(LoadBitmap(kModule, "EMPTY"));
  EXPECT_FALSE(LoadBitmap(kModule, "NONE"));
  EXPECT_FALSE(LoadBitmap(HINSTANCE{0x52}, MAKEINTRESOURCE(7)));
}

}  // namespace
