// Parsing the page header and footer codes.
#include "platform/vbx/spreadhdr.h"

#include <charconv>

namespace vbx {
namespace {

// Reads a header or footer string once from left to right and turns its slash codes into lines of
// three parts, each a list of runs that share a font number. Codes work in either case, and what
// is not a valid code stays as text. Fonts take two steps: attribute codes change a working font,
// and /fs with a digit copies it into that numbered slot, while /f with a digit selects a slot for
// the text that follows. Runs hold only the number, so redefining a slot later also affects
// earlier runs.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  PageText Run() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      // A slash at the very end has no code after it and is kept as text.
      if (c != '/' || i_ + 1 >= s_.size()) {
        Text(std::string_view(&s_[i_], 1));
        ++i_;
        continue;
      }
      char code = Lower(s_[i_ + 1]);
      switch (code) {
        case '/': Text("/"); i_ += 2; break;
        case 'l': part_ = 0; i_ += 2; break;
        case 'c': part_ = 1; i_ += 2; break;
        case 'r': part_ = 2; i_ += 2; break;
        case 'n': EndLine(); i_ += 2; break;
        case 'p':
          // The run only marks the place; PartText puts the number in, so one parse serves every
          // page.
          Part().push_back(PageRun{font_, "", true});
          i_ += 2;
          break;
        case 'f':
          // On failure FontCode has not moved i_, so only the slash is consumed here and the "f"
          // and what follows are read as ordinary text.
          if (!FontCode()) {
            Text("/");
            ++i_;
          }
          break;
        default:
          Text("/");
          ++i_;
      }
    }
    line_.font = font_;
    // A line break at the end adds no line: "a/n" gives one line, while "a/n/n" gives two, the
    // second empty.
    if (!LineEmpty()) out_.lines.push_back(line_);
    // The result is moved out, so a Parser is good for one Run.
    return std::move(out_);
  }

 private:
  static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

  std::vector<PageRun>& Part() { return line_.parts[static_cast<std::size_t>(part_)]; }
  void Text(std::string_view t) {
    std::vector<PageRun>& p = Part();
    // Run passes plain text one character at a time; joining it here makes "abc" one run. A page
    // mark or a font change starts a new one.
    if (!p.empty() && !p.back().page && p.back().font == font_) p.back().text += t;
    else p.push_back(PageRun{font_, std::string(t), false});
  }
  bool LineEmpty() const {
    for (const auto& p : line_.parts)
      if (!p.empty()) return false;
    return true;
  }
  void EndLine() {
    line_.font = font_;
    out_.lines.push_back(line_);
    // Only the line and part start afresh; the selected font and the working font carry over to
    // the next line.
    line_ = PageLine{};
    part_ = 0;
  }
  // A quoted value after a code: "..." (the quotes are required).
  bool Quoted(std::size_t at, std::string& value, std::size_t& end) const {
    // The value ends at the next quote, with no way to escape one inside it. On failure neither
    // output is touched.
    if (at >= s_.size() || s_[at] != '"') return false;
    std::size_t close = s_.find('"', at + 1);
    if (close == std::string_view::npos) return false;
    value.assign(s_.substr(at + 1, close - at - 1));
    end = close + 1;
    return true;
  }
  // Swallows one space as the end of a definition code; a second space is text. Selecting a font
  // does not come through here, so "/f1 x" keeps its space.
  void EatSpace(std::size_t end) { i_ = (end < s_.size() && s_[end] == ' ') ? end + 1 : end; }

  // At "/f": a font code. False when it is none (the slash is text then).
  bool FontCode() {
    if (i_ + 2 >= s_.size()) return false;
    char k = Lower(s_[i_ + 2]);
    std::size_t at = i_ + 3;
    if (k >= '1' && k <= '9') {
      font_ = k - '0';
      i_ += 3;
      return true;
    }
    if (k == 'n' || k == 'z') {
      std::string value;
      std::size_t end = 0;
      if (!Quoted(at, value, end)) return false;
      if (k == 'n') {
        // An empty name leaves the face as it was, but the code still counts as valid and is
        // consumed.
        if (!value.empty()) def_.face = value.substr(0, 31);
      } else {
        int points = 0;
        auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), points);
        // The whole value must be a number from 1 to 500: "12" passes, while "12pt", an empty
        // value or "501" turns the code back into text.
        if (ec != std::errc() || p != value.data() + value.size() || points < 1 || points > 500) return false;
        def_.points = points;
      }
      EatSpace(end);
      return true;
    }
    if (at >= s_.size()) return false;
    char d = s_[at];
    if (k == 's') {
      if (d < '1' || d > '9') return false;
      // The working font is not reset after the copy, so definitions build on each other:
      // "/fb1/fs1/fi1/fs2" makes font 1 bold and font 2 bold and italic.
      out_.fonts[static_cast<std::size_t>(d - '0')] = def_;
      EatSpace(at + 1);
      return true;
    }
    if (d != '0' && d != '1') return false;
    bool on = d == '1';
    switch (k) {
      case 'b': def_.bold = on; break;
      case 'i': def_.italic = on; break;
      case 'u': def_.underline = on; break;
      case 'k': def_.strike = on; break;
      default: return false;
    }
    EatSpace(at + 1);
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
  PageText out_;
  PageLine line_;
  PageFont def_;  // the font being defined
  int part_ = 0;
  int font_ = 0;
};

}  // namespace

PageText ParsePageText(std::string_view codes) { return Parser(codes).Run(); }

std::string PartText(const std::vector<PageRun>& part, int page) {
  std::string out;
  // With page 3, a text run "Page " followed by a page mark gives "Page 3"; fonts play no part
  // here.
  for (const PageRun& r : part) out += r.page ? std::to_string(page) : r.text;
  return out;
}

}  // namespace vbx
