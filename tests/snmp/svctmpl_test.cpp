// Finding a request block's template in each of its three places, and
// reading instructions and OIDs only inside the template's storage.
#include "snmp/svctmpl.h"

#include <gtest/gtest.h>

#include "platform/win/module.h"
#include "snmp/fieldcodec.h"
#include "tests/snmp/tmplimage.h"

namespace {

// get sysName.0 into a 32-byte text field: header, scalar object, end.
TemplateImage SysNameGet(WORD request_part) {
  TemplateImage t(4);
  t.Add(svctmpl::kHeader, 0, svctmpl::kGet, request_part, 1);
  // The name has no instance. ObjectOid adds the 0, which is why ExpectSysNameGet looks for
  // 1.3.6.1.2.1.1.5.0 and for "0" as the instance.
  WORD oid = t.Oid({1, 3, 6, 1, 2, 1, 1, 5});
  t.Add(svctmpl::kScalar, oid, fieldcodec::ftype::kText, 0, 32);
  t.Add(svctmpl::kEnd);
  return t;
}

// The library's side: one service, 0x0123.
TemplateImage* g_library_template = nullptr;
// Set to 0 before each lookup test, so that a test can show that the library was not asked at all.
int g_library_calls = 0;
// The service number picks the outcome: 0x0123 gives the template a test has put in
// g_library_template, 0x0BAD the error -21, 0x0E0E success with empty storage, and others -1.
// Instructions and OID base are the same bytes, so OID offsets count from the start of the image.
int StubGetServiceTemplate(int which, WORD service, le::Bytes* instrs, le::Bytes* oid_base) {
  ++g_library_calls;
  if (which != svctmpl::kTemplateSet) return -1;
  if (service == 0x0BAD) return -21;
  if (service == 0x0E0E) {
    *instrs = *oid_base = le::Bytes{};
    return 0;
  }
  if (service != 0x0123 || !g_library_template) return -1;
  *instrs = *oid_base = le::Bytes{g_library_template->bytes().data(), g_library_template->bytes().size()};
  return 0;
}

// Gives each test a zeroed request block of 128 bytes in the short format. TearDown compares the
// number of global blocks with that before the test, so a test has to free what it allocates.
class TemplateLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = win::GlobalBlocks().size();
    block_.assign(128, 0);
    block_[0] = xltrreq::kShortFormat;
    g_library_calls = 0;
  }
  void TearDown() override { EXPECT_EQ(win::GlobalBlocks().size(), before_); }
  // Made anew at each call, since a test may append to block_ and the vector may then move; a view
  // from before would point at the old storage.
  XLTRREQ Req() { return *XLTRREQ::Over(block_.data(), block_.size()); }

  // The template found must ask for sysName.0 as a get of one binding.
  void ExpectSysNameGet(const SVCTMPL& t) {
    SvcHeader h;
    ASSERT_EQ(t.Header(&h), xltrcode::kOk);
    EXPECT_EQ(h.request_type, svctmpl::kGet);
    EXPECT_EQ(h.bindings, 1);
    fieldcodec::InstanceContext cx;
    snmp::Oid oid, inst;
    ASSERT_EQ(fieldcodec::ObjectOid(t, 1, &cx, &oid, &inst), xltrcode::kOk);
    EXPECT_EQ(snmp::OidToText(oid), "1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(snmp::OidToText(inst), "0");
    EXPECT_EQ(t.At(2).kind, svctmpl::kEnd);
  }

  std::vector<BYTE> block_;
  std::size_t before_ = 0;
};

TEST_F(TemplateLookup, InlineInTheRequestPart) {
  TemplateImage img = SysNameGet(0);
  // The size is known only once the image is complete, so SysNameGet was given 0 and the header's
  // word at offset 6 is filled in here.
  le::wr16(img.bytes().data(), 6, static_cast<WORD>(img.bytes().size()));  // request part = the template
  block_.insert(block_.end(), img.bytes().begin(), img.bytes().end());
  // With 0x4000 beside the service number the template is looked for right behind the 128 bytes of
  // the block.
  Req().SetService(0x4000 | 0x0123);
  Req().SetTemplateHandle(HGLOBAL{0x0999});  // an inline template wins over the rest
  SVCTMPL t;
  ASSERT_EQ(FindTemplate(Req(), &StubGetServiceTemplate, &t), xltrcode::kOk);
  EXPECT_EQ(t.code.data, block_.data() + 128);
  EXPECT_EQ(t.oids.data, block_.data() + 128) << "the OID base is the template's own place";
  ExpectSysNameGet(t);
  EXPECT_EQ(g_library_calls, 0);
  ReleaseTemplate(&t);
}

TEST_F(TemplateLookup, InTheTemplateBlockWhichStaysLockedUntilReleased) {
  TemplateImage img = SysNameGet(0);
  // The guard's lock ends with the inner scope. The lock count of 1 seen below is therefore
  // FindTemplate's own, and ReleaseTemplate has to bring it to 0 before the block is freed.
  HGLOBAL h = GlobalAlloc(GHND, static_cast<DWORD>(img.bytes().size()));
  {
    win::GlobalLockGuard g(h);
    std::copy(img.bytes().begin(), img.bytes().end(), g.data());
  }
  Req().SetService(0x0123);
  Req().SetTemplateHandle(h);
  SVCTMPL t;
  ASSERT_EQ(FindTemplate(Req(), &StubGetServiceTemplate, &t), xltrcode::kOk);
  EXPECT_EQ(t.locked, h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  ExpectSysNameGet(t);
  EXPECT_EQ(g_library_calls, 0);
  ReleaseTemplate(&t);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  GlobalFree(h);

  // A handle that is no block does not lock.
  Req().SetTemplateHandle(HGLOBAL{0xFFEE});
  EXPECT_EQ(FindTemplate(Req(), &StubGetServiceTemplate, &t), xltrcode::kLockFailed);
}

TEST_F(TemplateLookup, FromTheTemplateLibraryModule) {
  TemplateImage img = SysNameGet(0);
  g_library_template = &img;
  win::RegisterModule("RONDEL.DLL", {win::Export("iGetServiceTemplate", &StubGetServiceTemplate)});
  HINSTANCE lib = LoadLibrary("RONDEL.DLL");
  // LoadLibrary answers a failure with a number below HINSTANCE_ERROR and not with a null handle.
  ASSERT_GE(lib.raw(), HINSTANCE_ERROR);
  GetServiceTemplateFn* get = win::GetProc<GetServiceTemplateFn>(lib, "iGetServiceTemplate");
  ASSERT_NE(get, nullptr);

  // Neither the 0x4000 bit nor a template handle is set in the zeroed block, which leaves the
  // library as the place to look.
  Req().SetService(0x0123);
  SVCTMPL t;
  ASSERT_EQ(FindTemplate(Req(), get, &t), xltrcode::kOk);
  ExpectSysNameGet(t);
  ReleaseTemplate(&t);

  Req().SetService(0x0BAD);
  EXPECT_EQ(FindTemplate(Req(), get, &t), -21) << "the library's own result";
  Req().SetService(0x0E0E);
  EXPECT_EQ(FindTemplate(Req(), get, &t), xltrcode::kNotHeader) << "an answer without storage";
  EXPECT_EQ(FindTemplate(Req(), nullptr, &t), -1) << "no library: the substitute's answer";

  FreeLibrary(lib);
  win::UnregisterModule("RONDEL.DLL");
  // The pointer leads to img, which ends with this test.
  g_library_template = nullptr;
}

TEST(SvcTemplate, ReadsStayInsideTheStorage) {
  TemplateImage img(3);
  img.Add(svctmpl::kScalar, 0, 1, 0, 4);  // no header, no end
  WORD oid = img.Oid({1, 3, 6});
  // The view refers to the image's bytes and holds no copy, so the counts written into img further
  // down are what t reads.
  SVCTMPL t = img.View();
  SvcHeader h;
  EXPECT_EQ(t.Header(&h), xltrcode::kNotHeader);
  // Past the end of the storage every instruction reads as the end.
  SVCTMPL cut = t;
  // Room for one whole instruction and 5 bytes of a second. The cut one does not count: it reads
  // as the end, and Set refuses to write to it.
  cut.code.size = svctmpl::kInstrSize + 5;
  EXPECT_EQ(cut.count(), 1u);
  EXPECT_EQ(cut.At(1).kind, svctmpl::kEnd);
  EXPECT_FALSE(cut.Set(1, svctmpl::extra2, 9));
  EXPECT_TRUE(cut.Set(0, svctmpl::extra2, 9));
  EXPECT_EQ(cut.At(0).extra2, 9);

  snmp::Oid o;
  EXPECT_TRUE(t.ReadOid(oid, &o));
  EXPECT_EQ(snmp::OidToText(o), "1.3.6");
  // One byte is left at this offset, and the count word takes two.
  EXPECT_FALSE(t.ReadOid(static_cast<WORD>(img.bytes().size() - 1), &o)) << "count word past the end";
  // An OID is stored as a count word with its sub-identifiers behind it. With 4 in place of 3 the
  // last one would lie past the storage, and ReadOid has to refuse the OID as a whole.
  le::wr16(img.bytes().data(), oid, 4);  // one sub-identifier more than there are
  EXPECT_FALSE(t.ReadOid(oid, &o));
  le::wr16(img.bytes().data(), oid, 200);
  EXPECT_FALSE(t.ReadOid(oid, &o));
}

TEST(SvcTemplate, LengthAndNextObjectSeeThroughIndexAndBoundInstructions) {
  TemplateImage img;
  img.Add(svctmpl::kHeader, 0, svctmpl::kWalkBounded, 8, 2);
  img.Add(svctmpl::kTable, 0, 3, 0, 6);   // 1
  img.Add(svctmpl::kIndex, 0, 1, 0, 1);   // 2
  img.Add(svctmpl::kBound, 0, 1, 1, 1);   // 3
  img.Add(svctmpl::kLength, 0, 0, 6, 1);  // 4
  img.Add(svctmpl::kScalar, 0, 1, 8, 2);  // 5
  img.Add(svctmpl::kEnd);                 // 6
  SVCTMPL t = img.View();
  // Instructions 2 to 4 belong to the table object at 1. LengthOf passes over the index and the
  // bound to the length at 4, whose data offset is 6; the scalar at 5 has the end behind it and so
  // no length.
  ASSERT_TRUE(t.LengthOf(1));
  EXPECT_EQ(t.LengthOf(1)->data_offset, 6);
  EXPECT_FALSE(t.LengthOf(5));
  // The next object after 1 is thus at 5, and after 5 comes the end at 6.
  EXPECT_EQ(t.NextAfterObject(1), 5u);
  EXPECT_EQ(t.NextAfterObject(5), 6u);
}

}  // namespace
