// RONDEL.DLL: the template file format (what an image holds, and each kind
// of bad line named with its line number), the shipped default, and the
// library's entries over a real rondel.tpl in a suite directory of the
// test's own.
#include "include/rondel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "include/builtins.h"
#include "platform/win/module.h"
#include "platform/win/paths.h"

namespace {

// Checks template files at two levels: the parser called directly on text, and the library's
// entries reading a file from disk. The parser tests compare the image word by word, through a
// helper that reads 16 bits at a byte offset, or compare the exact error text. The library tests
// load the module in a directory of their own and call its entries in the order a user must:
// initialise, get, free. Both levels rest on one layout, instructions of seven words (14 bytes)
// followed by the OIDs they point to.
WORD W(const std::vector<BYTE>& img, std::size_t off) { return le::rd16(img.data(), off); }

TEST(Rondel, AnImageHoldsTheInstructionsThenTheirOids) {
  rondel::TemplateSet set;
  std::string error;
  // The text mixes what the parser has to accept: both comment signs, indented lines, a CR before
  // the line feed, an OID with and without its leading dot, hexadecimal and decimal numbers, and a
  // section name in capitals. Only the table and previous lines count as objects, hence bindings=2
  // for six instructions.
  ASSERT_TRUE(rondel::Parse("# comment\n"
                            "[service 0x12]\n"
                            "header request=getnext part=4 bindings=2\n"
                            "  table oid=.1.3.6.1.2.1.2.2.1.2 type=text data=0 size=64\r\n"
                            "index type=7 data=0 size=4 x2=3\n"
                            "; another comment\n"
                            "previous oid=1.3.6.1.2.1.2.2.1.5 type=gauge data=64 size=4\n"
                            "walk data=4 size=2 row=12 packed=0x20\n"
                            "12 key=1 type=0x21 data=2 size=4 x1=0 x2=4\n"
                            "[SERVICE 7]\n"
                            "header request=3 bindings=0\n",
                            &set, &error))
      << error;
  ASSERT_EQ(set.size(), 2u);
  const std::vector<BYTE>& img = set.at(0x12);
  // Seven instructions (six lines and the end), then two OIDs.
  const std::size_t code = 7 * 14;
  // An OID takes a count word and one word for each sub-identifier, here 2 + 20 = 22 bytes, so the
  // image is 98 + 22 + 22 = 142 bytes long.
  ASSERT_EQ(img.size(), code + (2 + 2 * 10) + (2 + 2 * 10));
  const WORD header[7] = {1, 0, 2, 4, 2, 0, 0};
  for (int w = 0; w < 7; ++w) EXPECT_EQ(W(img, 2 * w), header[w]) << "header word " << w;
  EXPECT_EQ(W(img, 14), 3);
  // OID offsets count from the start of the image, so the first is 7 * 14 = 98.
  EXPECT_EQ(W(img, 14 + 2), code) << "the first OID lies behind the instructions";
  EXPECT_EQ(W(img, 14 + 4), 4) << "type=text";
  EXPECT_EQ(W(img, code), 10);
  // The tenth sub-identifier lies at 98 + 2 + 18 = 118, behind the count and the nine before it.
  EXPECT_EQ(W(img, code + 2 + 2 * 9), 2) << "last sub-identifier of ifDescr";
  EXPECT_EQ(W(img, 28 + 4), 7);
  EXPECT_EQ(W(img, 28 + 12), 3) << "x2";
  EXPECT_EQ(W(img, 42 + 2), code + 22) << "the second OID";
  EXPECT_EQ(W(img, 42 + 4), 10) << "type=gauge";
  // Keys a line leaves out stay 0: walk gives no OID and no type, so words 1 and 2 are 0 and
  // data=4 lands in word 3.
  const WORD walk[7] = {10, 0, 0, 4, 2, 12, 0x20};
  for (int w = 0; w < 7; ++w) EXPECT_EQ(W(img, 56 + 2 * w), walk[w]) << "walk word " << w;
  // The key is stored in word 1, where other instructions hold their OID offset; that is why a
  // line giving both is refused.
  const WORD packed[7] = {12, 1, 0x21, 2, 4, 0, 4};
  for (int w = 0; w < 7; ++w) EXPECT_EQ(W(img, 70 + 2 * w), packed[w]) << "packed word " << w;
  for (int w = 0; w < 7; ++w) EXPECT_EQ(W(img, 84 + 2 * w), 0) << "the end instruction";
  EXPECT_EQ(W(set.at(7), 4), 3);
}

// Faults that show only when a section is complete, such as no instructions or a wrong count of
// bindings, are reported on the line that opened the section, not where it ends.
TEST(Rondel, BadLinesAreNamed) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"header request=get\n", "line 1: an instruction outside a [service] section"},
      {"[service 1]\nscalar oid=1.3\n", "line 2: a template begins with its header"},
      {"[service 1]\nheader\nheader\n", "line 3: a second header"},
      {"[service 1]\nheader\n[service 1]\nheader\n", "line 3: service 1 given twice"},
      {"[service 0x4001]\nheader\n", "line 1: service ids with bit 0x4000 are inline templates, not the library's"},
      {"[service 70000]\n", "line 1: a service id is a number of 0..65535"},
      {"[services 1]\n", "line 1: expected [service <id>]"},
      {"[service 1\n", "line 1: a section name must end in ']'"},
      {"[service 1]\n[service 2]\nheader\n", "line 1: service 1 has no instructions"},
      {"[service 1]\nheader\nscalor oid=1.3\n", "line 3: unknown instruction kind 'scalor'"},
      {"[service 1]\nheader\nscalar oid=1.3 typ=4\n", "line 3: unknown key 'typ'"},
      {"[service 1]\nheader\nscalar size=\n", "line 3: expected key=value, found 'size='"},
      {"[service 1]\nheader\nscalar type=bogus\n", "line 3: bad value 'bogus' for type"},
      {"[service 1]\nheader request=fetch\n", "line 2: bad value 'fetch' for request"},
      {"[service 1]\nheader\nscalar size=65536\n", "line 3: bad value '65536' for size"},
      {"[service 1]\nheader\nscalar oid=1.3.65536\n",
       "line 3: not an OID of at most 128 sub-identifiers of 0..65535: '1.3.65536'"},
      {"[service 1]\nheader\nscalar oid=1.3.\n",
       "line 3: not an OID of at most 128 sub-identifiers of 0..65535: '1.3.'"},
      {"[service 1]\nheader\nscalar oid=1.0x3\n",
       "line 3: not an OID of at most 128 sub-identifiers of 0..65535: '1.0x3'"},
      {"[service 1]\nheader\n12 key=1 oid=1.3\n", "line 3: oid and key both give the OID offset"},
      {"[service 1]\nheader\n0 type=1\n", "line 3: unknown instruction kind '0'"},
      // The header's count of bindings against the template's objects.
      {"[service 3]\nheader bindings=1\nscalar oid=1.3\nscalar oid=1.4\n",
       "line 1: service 3: the header announces 1 bindings, the template holds 2 objects"},
      {"[service 3]\nheader bindings=3\ntable oid=1.3\nindex type=1 size=4\nprevious oid=1.4\n[service 4]\n",
       "line 1: service 3: the header announces 3 bindings, the template holds 2 objects"},
      {"[service 3]\nheader bindings=2\ntable oid=1.3\nindex type=1 size=4\n12 key=1 type=0x20\n12 type=0x20\n",
       "line 1: service 3: the header announces 2 bindings, the template holds 1 objects"},
  };
  for (const Case& c : cases) {
    rondel::TemplateSet set;
    std::string error;
    EXPECT_FALSE(rondel::Parse(c.text, &set, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(set.empty());
  }
  // An OID of 129 sub-identifiers.
  std::string oid = "1";
  // One sub-identifier and 128 more make 129, just over the limit of 128.
  for (int i = 0; i < 128; ++i) oid += ".1";
  rondel::TemplateSet set;
  std::string error;
  EXPECT_FALSE(rondel::Parse("[service 1]\nheader\nscalar oid=" + oid + "\n", &set, &error));
}

TEST(Rondel, TheShippedDefaultParses) {
  const char* src = std::getenv("CORVAN_SOURCE_DIR");
  ASSERT_TRUE(src);
  std::string text;
  ASSERT_TRUE(win::ReadWholeFile(std::string(src) + "/etc/rondel.tpl", text));
  rondel::TemplateSet set;
  std::string error;
  EXPECT_TRUE(rondel::Parse(text, &set, &error)) << error;
  // A lower bound, so services can be added to the shipped file without touching this test.
  EXPECT_GE(set.size(), 4u);
}

class RondelLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    suite::RegisterBuiltinModules();
    std::string tmpl = (std::filesystem::temp_directory_path() / "rondel-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a string it may change.
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    ::setenv("CORVAN_DIR", dir_.c_str(), 1);
    lib_ = LoadLibrary("RONDEL.DLL");
    // LoadLibrary reports a failure as a handle value below HINSTANCE_ERROR, so testing for null
    // would not be enough.
    ASSERT_GE(lib_.raw(), HINSTANCE_ERROR);
    init_ = win::GetProc<SvcTemplateInitFn>(lib_, "iInitSvcTemplate");
    free_ = win::GetProc<SvcTemplateFreeFn>(lib_, "iFreeSvcTemplate");
    get_ = win::GetProc<GetSvcTemplateFn>(lib_, "iGetServiceTemplate");
    ASSERT_TRUE(init_ && free_ && get_);
  }
  // The free entry is called while the library is still loaded, since the pointer leads into it.
  // The directory is removed with an error code, so a failure there does not throw.
  void TearDown() override {
    free_();
    FreeLibrary(lib_);
    ::unsetenv("CORVAN_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int Get(WORD service, int which = 1) { return get_(which, service, &code_, &oids_); }

  std::string dir_;
  HINSTANCE lib_;
  SvcTemplateInitFn* init_ = nullptr;
  SvcTemplateFreeFn* free_ = nullptr;
  GetSvcTemplateFn* get_ = nullptr;
  le::Bytes code_, oids_;
};

TEST_F(RondelLibrary, ServesTheFileOfTheSuiteDirectory) {
  EXPECT_EQ(init_(), 1) << "no file: no templates, not an error";
  EXPECT_EQ(Get(1), -1);
  // Found by its bare name without regard to case, never in the working directory.
  std::ofstream(dir_ + "/RONDEL.TPL") << "[service 5]\nheader request=get bindings=1\nscalar oid=1.3.6.1.2.1.1.5 "
                                         "type=text size=64\n";
  // The temporary stream is closed at the end of its statement, so the file is complete when it is
  // read. The result 0 also shows that an earlier call without a file does not prevent loading
  // later.
  EXPECT_EQ(init_(), 0);
  ASSERT_EQ(Get(5), 0);
  ASSERT_TRUE(code_.data);
  EXPECT_EQ(code_.data, oids_.data) << "one image: the OIDs behind the instructions";
  // Header, scalar and end take 3 * 14 = 42 bytes, the OID a count and eight sub-identifiers, 18
  // bytes: 60 in all.
  EXPECT_EQ(code_.size, 3u * 14 + 2 + 2 * 8);
  EXPECT_EQ(le::rd16(code_.data, 0), 1);
  EXPECT_EQ(Get(6), -1) << "unknown service";
  EXPECT_EQ(Get(5, 2), -1) << "another template set";
  // Service 5 is loaded, so the missing output pointer alone causes the refusal.
  EXPECT_EQ(get_(1, 5, nullptr, &oids_), -1);
  EXPECT_EQ(free_(), 0);
  EXPECT_EQ(Get(5), -1) << "after the free";
  // A file that does not parse: -1, and nothing is served.
  std::ofstream(dir_ + "/RONDEL.TPL") << "[service 5]\nbogus\n";
  // A bad file gives -1, a missing one 1, so a caller can tell the two apart.
  EXPECT_EQ(init_(), -1);
  EXPECT_EQ(Get(5), -1);
}

}  // namespace
