// Reading a screenshot back as a person would: tesseract on a crop enlarged
// (and, when asked, turned black and white) so that the screen's small
// fonts read; each word with its box in the image's own coordinates. And
// the pixel counts that show a colour on the screen.
#include <QColor>
#include <QImage>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <unistd.h>

#include "tests/desktop/xdesk.h"

namespace xdesk {

namespace {

// Only a null rectangle, the default QRect(), means the whole image. An area that lies outside the
// image comes out empty instead, and Words then returns nothing.
QRect Area(const QImage& image, QRect area) { return area.isNull() ? image.rect() : area.intersected(image.rect()); }

// The crop as tesseract should see it.
QImage Prepare(const QImage& image, QRect area, const OcrOptions& o) {
  // One byte per pixel, which the threshold loop below relies on when it walks scanLine.
  QImage crop = image.copy(area).convertToFormat(QImage::Format_Grayscale8);
  if (o.scale > 1)
    crop = crop.scaled(crop.width() * o.scale, crop.height() * o.scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // Inverting comes before the threshold, so the threshold applies to the inverted grey. With 51,
  // a pixel of 255 becomes 0 and ends black, while one of 204 becomes 51 and ends white: only the
  // brightest text is left, black on white.
  if (o.invert) crop.invertPixels();
  if (o.threshold >= 0) {
    for (int y = 0; y < crop.height(); ++y) {
      uchar* line = crop.scanLine(y);
      for (int x = 0; x < crop.width(); ++x) line[x] = line[x] < o.threshold ? 0 : 255;
    }
  }
  return crop;
}

// A word as Find compares it: lower case, without punctuation around it, and
// with the letters the screen's small fonts make alike folded together
// (O and 0; l, I, i, | and 1).
std::string Fold(const std::string& word) {
  // Both sides of a comparison must go through here: "Oil," becomes "011", which equals neither
  // spelling as written.
  std::string out;
  for (unsigned char c : word) {
    c = static_cast<unsigned char>(std::tolower(c));
    if (c == 'o') c = '0';
    if (c == 'l' || c == 'i' || c == '|') c = '1';
    out += static_cast<char>(c);
  }
  // Trimming follows the folding, so a '|' is already a 1 here and is kept as a letter. Bytes from
  // 0x80 up belong to UTF-8 sequences and must not be cut.
  const auto keep = [](unsigned char c) { return std::isalnum(c) || c >= 0x80; };
  size_t a = 0, b = out.size();
  while (a < b && !keep(static_cast<unsigned char>(out[a]))) ++a;
  while (b > a && !keep(static_cast<unsigned char>(out[b - 1]))) --b;
  return out.substr(a, b - a);
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

}  // namespace

std::vector<Word> Words(const QImage& image, QRect area, const OcrOptions& options) {
  area = Area(image, area);
  if (area.isEmpty()) return {};
  const QImage crop = Prepare(image, area, options);
  std::string tmpl = (std::filesystem::temp_directory_path() / "xdesk-ocr-XXXXXX.png").string();
  // The 4 is the length of ".png", which mkstemps leaves alone while it fills in the X's in place.
  const int fd = mkstemps(tmpl.data(), 4);
  if (fd < 0) return {};
  close(fd);
  crop.save(QString::fromStdString(tmpl), "PNG");
  const RunResult r = Run({"tesseract", tmpl, "stdout", "--psm", std::to_string(options.psm), "-l", "eng", "tsv"}, {},
                          {}, 60000);
  std::filesystem::remove(tmpl);
  std::vector<Word> words;
  // A failed run gives the same empty list as an image without text.
  if (r.status != 0) return words;
  // level page block par line word left top width height conf text
  std::istringstream in(r.out);
  std::string row;
  std::getline(in, row);  // the header
  std::map<std::string, int> lines;
  while (std::getline(in, row)) {
    std::vector<std::string> f;
    std::istringstream cells(row);
    for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
    // Level 5 rows are the words; the others describe the page, blocks, paragraphs and lines.
    if (f.size() < 12 || f[0] != "5") continue;
    std::string text = f[11];
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty()) continue;
    // Boxes come back in enlarged pixels. At scale 3 with area.x() 10, a left of 31 gives 20 and a
    // width of 32 gives 11: positions are cut, sizes rounded.
    const double s = options.scale > 1 ? options.scale : 1;
    Word w;
    w.text = text;
    w.box = QRect(area.x() + static_cast<int>(std::atoi(f[6].c_str()) / s), area.y() + static_cast<int>(std::atoi(f[7].c_str()) / s),
                  static_cast<int>(std::atoi(f[8].c_str()) / s + 0.5), static_cast<int>(std::atoi(f[9].c_str()) / s + 0.5));
    w.conf = static_cast<int>(std::atof(f[10].c_str()));
    // Line numbers start again in each paragraph, so block and paragraph are part of the key.
    const std::string key = f[2] + "." + f[3] + "." + f[4];
    // A new key gets the next number from 0; a known key keeps its own.
    w.line = lines.emplace(key, static_cast<int>(lines.size())).first->second;
    words.push_back(std::move(w));
  }
  return words;
}

std::string Text(const QImage& image, QRect area, const OcrOptions& options) {
  std::string out;
  int line = -1;
  for (const Word& w : Words(image, area, options)) {
    if (line >= 0) out += w.line == line ? " " : "\n";
    out += w.text;
    line = w.line;
  }
  return out;
}

// The phrase must be consecutive words of one line; the result is the union of their boxes for the
// first match. A blank phrase is never found.
std::optional<QRect> Find(const std::vector<Word>& words, const std::string& phrase) {
  std::vector<std::string> want;
  for (const std::string& w : SplitBlanks(phrase)) want.push_back(Fold(w));
  if (want.empty()) return std::nullopt;
  for (size_t i = 0; i + want.size() <= words.size(); ++i) {
    bool match = true;
    QRect box;
    for (size_t k = 0; k < want.size() && match; ++k) {
      const Word& w = words[i + k];
      match = w.line == words[i].line && Fold(w.text) == want[k];
      box = box.united(w.box);
    }
    if (match) return box;
  }
  return std::nullopt;
}

std::optional<QRect> Find(const QImage& image, const std::string& phrase, QRect area, const OcrOptions& options) {
  return Find(Words(image, area, options), phrase);
}

// The three readings are appended, so one word on the screen can appear up to three times.
std::vector<Word> ReadAll(const QImage& image, QRect area, int psm) {
  const OcrOptions readings[] = {{3, -1, false, psm}, {3, 115, false, psm}, {3, 51, true, psm}};
  std::vector<Word> all;
  int lines = 0;
  for (const OcrOptions& o : readings) {
    int most = -1;
    for (Word& w : Words(image, area, o)) {
      most = std::max(most, w.line);
      w.line += lines;
      all.push_back(std::move(w));
    }
    lines += most + 1;
  }
  return all;
}

bool Shows(const QImage& image, const std::string& phrase, QRect area) {
  return Find(ReadAll(image, area), phrase).has_value();
}

// Counts exact matches, ignoring alpha. QRect's bottom() and right() are inclusive, hence the <=
// in the loops.
int CountColour(const QImage& image, unsigned rgb, QRect area) {
  area = Area(image, area);
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if ((image.pixel(x, y) & 0xffffffu) == (rgb & 0xffffffu)) ++n;
  return n;
}

// The colours come in ascending numeric order, without those on fewer than min_pixels pixels.
std::vector<unsigned> Colours(const QImage& image, QRect area, int min_pixels) {
  area = Area(image, area);
  std::map<unsigned, int> count;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++count[image.pixel(x, y) & 0xffffffu];
  std::vector<unsigned> out;
  for (const auto& [c, n] : count)
    if (n >= min_pixels) out.push_back(c);
  return out;
}

}  // namespace xdesk
