// Traps in the translator. Receiving: real snmptrap -v1 child processes send
// to our trap port on loopback (corvan.ini TrapPort, a free port of the
// test's choosing) and the trap window's blocks are read back; the trap
// table is built by the test. Sending (type 8): the failures that end a
// send-trap request before anything goes out; the trap that reaches
// snmptrapd is xltr_trapsend_test.cpp.
#include <spawn.h>
#include <sys/wait.h>

#include <ctime>
#include <sstream>

#include "snmp/fieldcodec.h"
#include "snmp/xltrtrap.h"
#include "tests/common/files.h"
#include "tests/snmp/tmplimage.h"
#include "tests/snmp/xltrtest.h"

extern char** environ;

namespace {

using namespace xltrtest;
namespace t = xltrtrap;

// What reached the trap window (and the send-trap replies).
struct Got {
  UINT message;
  HGLOBAL block;
};
// The list lives in a function-local static because the window procedure has no test object to
// write to. It outlasts each test, so SetUp and TearDown both empty it.
std::vector<Got>& Gots() {
  static std::vector<Got> g;
  return g;
}
LRESULT TrapProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_XLTR_TRAP || m == WM_XLTR_TRAPSENT || m == WM_XLTR_REPLY) {
    // The block handle travels in the low word of lParam. Returning 0 afterwards keeps these
    // messages away from DefWindowProc.
    Gots().push_back({m, HGLOBAL{LOWORD(static_cast<std::uintmax_t>(l))}});
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

int FreeUdpPort() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Zero-initialising leaves sin_port at 0, which makes bind pick an unused port; getsockname then
  // reads back which one it was. The socket is closed before returning so that the translator can
  // bind the port itself.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(fd);
  return ntohs(a.sin_port);
}

// snmptrap -v1 to 127.0.0.1:port as a child process; its exit status. Its
// configuration is kept away from the user's files; no MIBs are read.
int SnmpTrap(int port, const std::string& community, std::vector<std::string> rest) {
  const std::filesystem::path dir = corvan::test::MakeTempDir("corvan-trap-XXXXXX");
  const std::string conf = dir.empty() ? "/nonexistent" : dir.string();
  std::vector<std::string> env = {"SNMPCONFPATH=" + conf, "SNMP_PERSISTENT_DIR=" + conf, "MIBS=", "MIBDIRS=" + conf,
                                  "HOME=" + conf, "PATH=/usr/bin:/bin"};
  std::vector<std::string> args = {"snmptrap", "-v1", "-c", community, "udp:127.0.0.1:" + std::to_string(port)};
  // `rest` follows the order of snmptrap -v1: enterprise OID, agent address, generic code,
  // specific code, uptime, then one OID, type and value triple per binding. The -v1 form takes the
  // generic and specific codes as separate numbers, so both must be given even when the specific
  // one is 0.
  args.insert(args.end(), rest.begin(), rest.end());
  // These vectors hold pointers into the strings of `env` and `args`, so neither may be changed or
  // destroyed before the spawn call. Both arrays must end in a null pointer.
  std::vector<char*> envp, argv;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Removed only after waitpid, since the child may read its configuration directory until it
  // exits.
  std::filesystem::remove_all(conf);
  // A child ended by a signal has no exit status and yields -1, so the callers' comparison with 0
  // fails for it too.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Copies the bytes into a new movable block and returns it unlocked. The caller owns the handle;
// the fixture passes it to Keep or adds it to table_ so that TearDown frees it.
HGLOBAL BlockOf(const Bytes& b) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, static_cast<DWORD>(b.size()));
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  std::copy(b.begin(), b.end(), p);
  GlobalUnlock(h);
  return h;
}

// Builds an OID as the trap table stores it: a 16-bit count, then one 16-bit word per id, all
// little-endian. {1, 3, 6} becomes the 8 bytes 03 00 01 00 03 00 06 00. An id above 65535 does not
// fit this form.
Bytes OidBytes(std::initializer_list<WORD> ids) {
  Bytes b(2 + 2 * ids.size());
  le::wr16(b.data(), 0, static_cast<WORD>(ids.size()));
  std::size_t i = 0;
  for (WORD id : ids) le::wr16(b.data(), 2 + 2 * i++, id);
  return b;
}

const std::initializer_list<WORD> kIfDescr{1, 3, 6, 1, 2, 1, 2, 2, 1, 2};
const std::initializer_list<WORD> kIfIndex{1, 3, 6, 1, 2, 1, 2, 2, 1, 1};
const std::initializer_list<WORD> kSysUpTime{1, 3, 6, 1, 2, 1, 1, 3};

class XltrTraps : public XltrFixture {
 protected:
  void SetUp() override {
    XltrFixture::SetUp();
    // A window class name can be registered only once per process while SetUp runs for each test,
    // so the static initialiser does it the first time and later tests reuse the result.
    static bool registered = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = TrapProc;
      wc.lpszClassName = "XltrTrapWindow";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    trapwin_ = CreateWindow("XltrTrapWindow", "traps", 0, 0, 0, 0, 0, HWND{}, HMENU{}, HINSTANCE{}, nullptr);
    Gots().clear();
    trap_port_ = FreeUdpPort();
  }
  void TearDown() override {
    // The translator must stop first: it keeps the trap table locked while it runs and posts to
    // trapwin_, and both are released below. Blocks that came back as WM_XLTR_TRAPSENT are not
    // freed in the loop, because they were made by the base fixture, which cleans them up.
    iXltrDestroy();
    // The trap window owns its blocks; the table and its templates stay ours.
    for (const Got& g : Gots())
      if (g.message == WM_XLTR_TRAP) GlobalFree(g.block);
    for (HGLOBAL h : table_) GlobalFree(h);
    Gots().clear();
    DestroyWindow(trapwin_);
    XltrFixture::TearDown();
  }

  // Registers a handle for TearDown and returns it unchanged, so calls can be nested while a table
  // is being built.
  HGLOBAL Keep(HGLOBAL h) {
    table_.push_back(h);
    return h;
  }
  // A template block: get, `part` bytes of request part, its objects.
  HGLOBAL Template(WORD request_type, WORD part, const std::function<void(TemplateImage&)>& objects) {
    TemplateImage img;
    // The binding count is written as 0 here and patched once the objects are known. The counting
    // loop starts at 1 to pass over this header and relies on the kEnd record to stop.
    img.Add(svctmpl::kHeader, 0, request_type, part, 0, 0, 0);
    objects(img);
    img.Add(svctmpl::kEnd);
    // The header's binding count: every object.
    WORD n = 0;
    for (std::size_t i = 1; img.View().At(i).kind != svctmpl::kEnd; ++i) n += img.View().At(i).IsObject() ? 1 : 0;
    le::wr16(img.bytes().data(), svctmpl::size.offset, n);
    return Keep(BlockOf(img.bytes()));
  }
  struct Entry {
    // An initializer_list does not own its ids, so an Entry is good only within the call that
    // builds it. Table copies the ids into a block of their own before it returns.
    std::initializer_list<WORD> oid;
    // For entries under 1.3.6.1.2.1.11 this is the generic code, such as 2 for linkDown; for an
    // enterprise's own traps it is the specific code, such as 17.
    WORD code;
    HGLOBAL tmpl, desc;
  };
  // The trap table, one list of one entry per table entry.
  HGLOBAL Table(const std::vector<Entry>& entries) {
    // The table is a header followed by fixed-size entries, entry k starting at kTableHeader + k *
    // kTableEntry. An entry stores raw handles to its OID block and its list block, so those
    // blocks must live as long as the table.
    Bytes tab(t::kTableHeader + t::kTableEntry * entries.size());
    le::put(tab.data(), t::tabCount, static_cast<DWORD>(entries.size()));
    for (std::size_t k = 0; k < entries.size(); ++k) {
      Bytes list(t::kListEntry);
      le::put(list.data(), t::lstCode, entries[k].code);
      le::put(list.data(), t::lstTemplate, entries[k].tmpl.raw());
      le::put(list.data(), t::lstDesc, entries[k].desc.raw());
      BYTE* e = tab.data() + t::kTableHeader + k * t::kTableEntry;
      le::put(e, t::entOid, Keep(BlockOf(OidBytes(entries[k].oid))).raw());
      le::put(e, t::entList, Keep(BlockOf(list)).raw());
      le::put(e, t::entListCount, 1);
    }
    return Keep(BlockOf(tab));
  }
  // The trap tests compare only the handle, so the contents do not matter. Each call gives a new
  // handle, which lets a test tell which table entry was chosen.
  HGLOBAL Desc() { return Keep(BlockOf(Bytes{'d', 0})); }

  int StartTraps(HGLOBAL table, const std::string& stacks = "WINSOCK") {
    WriteFile("rondel.tpl", kTemplates);
    WriteIni("Protocols=IP\nStacks=" + stacks + "\nTrapPort=" + std::to_string(trap_port_) + "\n");
    // The 1 after the null pointer turns traps on; TrapsOffLeaveNothing passes 0 there and no
    // table. The files are written first because the translator is configured from them.
    return iXltrInit(HINSTANCE{}, trapwin_, "XltrTestClass", nullptr, 1, 0, &xltr_, table);
  }
  // The next trap block (real time, bounded).
  HGLOBAL NextTrap() {
    // Only a trap that arrives after this point counts. Sending first and calling this afterwards
    // still works, because nothing pumps messages in between. Call it once per trap; after 5
    // seconds without one it returns a null handle.
    const std::size_t n = Gots().size();
    if (!win::PumpUntil([&] { return Gots().size() > n; }, 5000)) return HGLOBAL{};
    EXPECT_EQ(Gots().back().message, WM_XLTR_TRAP);
    return Gots().back().block;
  }

  HWND trapwin_;
  int trap_port_ = 0;
  std::vector<HGLOBAL> table_;
};

// A received trap block, read through the layouts.
struct TrapView {
  explicit TrapView(HGLOBAL h) : lock(h), req(XLTRREQ::Over(lock)) {}
  // A trap block is laid out as short header, request part, trap record, decoded values.
  // DataOffset is the length of the request part, 4 for a template with one integer index and 0
  // when no template was found.
  const BYTE* record() const { return lock.data() + xltrreq::kShortHeader + req->DataOffset(); }
  std::size_t record_size() const { return le::get(record(), t::recSize); }
  // The values start where the record's own size says it ends, which varies with the enterprise: 8
  // ids make the record kRecordBase + 16 bytes long.
  const BYTE* values() const { return record() + record_size(); }
  const BYTE* part() const { return lock.data() + xltrreq::kShortHeader; }
  std::string enterprise() const {
    std::string s;
    const std::size_t n = le::get(record(), t::recOidCount);
    for (std::size_t k = 0; k < n; ++k) s += (k ? "." : "") + std::to_string(le::rd16(record(), t::kRecordBase + 2 * k));
    return s;
  }
  // Must stay declared before `req`, which is built over the locked memory. Members are
  // initialised in declaration order, and the block stays locked for as long as the view exists.
  win::GlobalLockGuard lock;
  std::optional<XLTRREQ> req;
};

TEST_F(XltrTraps, TrapsOffLeaveNothing) {
  // With traps off the trap port is not even listened on; a trap that comes
  // in on the request port (where our request went out) is counted only.
  Responder agent;
  WriteFile("rondel.tpl", kTemplates);
  WriteIpIni(agent.port(), "TrapPort=" + std::to_string(trap_port_) + "\n");
  ASSERT_EQ(iXltrInit(HINSTANCE{}, trapwin_, "XltrTestClass", nullptr, 0, 0, &xltr_, HGLOBAL{}), 0);
  EXPECT_EQ(xltr::GetCounters().trap_ready, 0);
  // A request goes out from our request port.
  ASSERT_EQ(iXltrSubmit(Make(Plan(1))), 0);
  win::PumpMessages();
  Bytes req;
  ASSERT_TRUE(agent.Receive(&req));
  // The agent's reply goes to our port: instead of it, a trap to the same place.
  // Our request socket: the UDP socket of this process that is not the agent's.
  std::set<std::string> ours;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
    // The link text looks like socket:[12345]. Cutting 8 characters in front and the bracket
    // behind leaves the inode number, here 14 - 9 = 5 digits.
    if (!ec && target.rfind("socket:[", 0) == 0) ours.insert(target.substr(8, target.size() - 9));
  }
  int our_port = 0;
  std::ifstream udp("/proc/net/udp");
  std::string line;
  std::getline(udp, line);
  while (std::getline(udp, line)) {
    std::istringstream in(line);
    std::string f[10];
    for (std::string& x : f) in >> x;
    // Field 1 is the local address and port in hex, so 0100007F:1F90 gives port 8080. Field 9 is
    // the socket's inode, matched against the set collected above.
    const int port = std::stoi(f[1].substr(f[1].find(':') + 1), nullptr, 16);
    if (ours.count(f[9]) && port != agent.port()) our_port = port;
  }
  ASSERT_NE(our_port, 0);
  // Counted after the request block exists, so that any difference later comes from the trap
  // alone.
  const std::size_t blocks = win::GlobalBlocks().size();
  ASSERT_EQ(SnmpTrap(our_port, "public", {"1.3.6.1.4.1.32473", "127.0.0.7", "2", "0", "100"}), 0);
  ASSERT_TRUE(win::PumpUntil([] { return xltr::GetCounters().traps == 1; }, 5000));
  win::PumpMessages();
  EXPECT_TRUE(Gots().empty()) << "nothing posted to the trap window";
  EXPECT_EQ(win::GlobalBlocks().size(), blocks) << "no block left behind";
  // A trap sent to the trap port finds nobody listening.
  ASSERT_EQ(SnmpTrap(trap_port_, "public", {"1.3.6.1.4.1.32473", "127.0.0.7", "2", "0", "100"}), 0);
  // snmptrap exits with 0 even so, because a v1 trap gets no answer. The counter staying at 1 is
  // what shows that nobody read it.
  win::PumpMessages();
  EXPECT_EQ(xltr::GetCounters().traps, 1u);
}

TEST_F(XltrTraps, LinkDownUnderSnmpTrapsWithoutBindings) {
  // Three IP stand-ins started with traps: only one binds the trap port, the
  // translator reads traps through Novell IP.
  const HGLOBAL tmpl = Template(svctmpl::kGet, 4, [](TemplateImage& i) {
    // This object does match the ifIndex.2 binding sent below, so the zeros checked at the end
    // show that bindings of a generic trap are left undecoded, although room for the value is
    // reserved.
    i.Add(svctmpl::kTable, i.Oid(kIfIndex), fieldcodec::ftype::kInteger, 0, 4);
    i.Add(svctmpl::kIndex, 0, fieldcodec::ftype::kInteger, 0, 4);
  });
  const HGLOBAL desc = Desc();
  const HGLOBAL other = Template(svctmpl::kGet, 0, [](TemplateImage&) {});
  // The trap below carries enterprise 1.3.6.1.4.1.32473.5 and generic code 2, so the second entry
  // would fit it by prefix and number. The first must be chosen, as a generic trap is looked up
  // under 1.3.6.1.2.1.11; the record still keeps the enterprise that was sent.
  const HGLOBAL table = Table({{{1, 3, 6, 1, 2, 1, 11}, 2, tmpl, desc},
                               {{1, 3, 6, 1, 4, 1, 32473}, 2, other, desc}});  // not a prefix of snmp 11
  ASSERT_EQ(StartTraps(table, "WINSOCK,NETMANAGEIP,NOVELLIP"), 0);
  const auto k = xltr::GetCounters();
  EXPECT_TRUE(k.winsock_up && k.netmanage_up && k.novell_up);
  EXPECT_EQ(k.trap_ready, transport::kTrapBitIp | transport::kTrapBitNovell);
  EXPECT_NE(GlobalFlags(table) & GMEM_LOCKCOUNT, 0u) << "the table is locked while running";

  // The record's time is the clock time of arrival and not the uptime 4242 from the trap, so it is
  // bracketed by two readings in whole seconds.
  const DWORD before = static_cast<DWORD>(std::time(nullptr));
  ASSERT_EQ(SnmpTrap(trap_port_, "public",
                     {"1.3.6.1.4.1.32473.5", "127.0.0.7", "2", "0", "4242", "1.3.6.1.2.1.2.2.1.1.2", "i", "2"}),
            0);
  const HGLOBAL h = NextTrap();
  ASSERT_TRUE(h);
  const DWORD after = static_cast<DWORD>(std::time(nullptr));
  TrapView v(h);
  ASSERT_TRUE(v.req);
  const XLTRREQ& r = *v.req;
  EXPECT_TRUE(r.IsShort());
  EXPECT_EQ(r.ReplyWindow(), trapwin_);
  EXPECT_EQ(r.Tag(), 0);
  EXPECT_EQ(r.Service(), t::kTrapService);
  EXPECT_EQ(r.Status(), 0);
  EXPECT_EQ(r.TemplateHandle(), tmpl);
  EXPECT_EQ(r.VarDesc(), desc);
  EXPECT_EQ(r.HasData(), 1);
  EXPECT_FALSE(r.DataHandle());
  for (BYTE b : r.Dest()) EXPECT_EQ(b, 0);
  EXPECT_EQ(r.DataOffset(), 4);
  const std::size_t rec = t::kRecordBase + 2 * 8;
  EXPECT_EQ(v.record_size(), rec);
  EXPECT_EQ(r.DataSize(), rec + 4);
  EXPECT_EQ(v.lock.size(), xltrreq::kShortHeader + 4 + rec + 4);
  const BYTE* p = v.record();
  EXPECT_EQ(p[t::recAgent.offset], xltrreq::kAddrIp);
  EXPECT_EQ(Bytes(p + 3, p + 7), (Bytes{127, 0, 0, 7}));
  EXPECT_EQ(le::get(p, t::recGeneric), 2u);
  EXPECT_EQ(le::get(p, t::recSpecific), 0u);
  EXPECT_GE(le::get(p, t::recTime), before);
  EXPECT_LE(le::get(p, t::recTime), after);
  EXPECT_EQ(le::get_text(p, t::recCommunity), "public");
  EXPECT_EQ(v.enterprise(), "1.3.6.1.4.1.32473.5");
  EXPECT_EQ(le::rd32(v.part(), 0), 0u) << "no instance decoded";
  EXPECT_EQ(le::rd32(v.values(), 0), 0u) << "no value decoded";
}

TEST_F(XltrTraps, TheLaterOfTwoPrefixesDecodesTheBindings) {
  // Entry 1 and 2 are both prefixes of the trap's enterprise; entry 3 is not.
  const HGLOBAL first = Template(svctmpl::kGet, 0, [](TemplateImage& i) {
    i.Add(svctmpl::kScalar, i.Oid(kSysUpTime), fieldcodec::ftype::kTimeTicks, 0, 4);
  });
  const HGLOBAL later = Template(svctmpl::kGet, 4, [](TemplateImage& i) {
    i.Add(svctmpl::kTable, i.Oid(kIfDescr), fieldcodec::ftype::kText, 0, 32);
    i.Add(svctmpl::kIndex, 0, fieldcodec::ftype::kInteger, 0, 4);
    i.Add(svctmpl::kScalar, i.Oid(kSysUpTime), fieldcodec::ftype::kTimeTicks, 32, 4);
  });
  const HGLOBAL none = Template(svctmpl::kGet, 0, [](TemplateImage&) {});
  const HGLOBAL d1 = Desc(), d2 = Desc();
  const HGLOBAL table = Table({{{1, 3, 6, 1, 4, 1, 32473}, 17, first, d1},
                               {{1, 3, 6, 1, 4, 1, 32473, 2}, 17, later, d2},
                               {{1, 3, 6, 1, 4, 1, 32473, 3}, 17, none, d1}});
  ASSERT_EQ(StartTraps(table), 0);
  ASSERT_EQ(SnmpTrap(trap_port_, "public",
                     {"1.3.6.1.4.1.32473.2.9", "127.0.0.8", "6", "17", "100", "1.3.6.1.2.1.2.2.1.2.3", "s",
                      "port three", "1.3.6.1.2.1.1.3.0", "t", "4242"}),
            0);
  const HGLOBAL h = NextTrap();
  ASSERT_TRUE(h);
  TrapView v(h);
  ASSERT_TRUE(v.req);
  EXPECT_EQ(v.req->Status(), 0);
  EXPECT_EQ(v.req->TemplateHandle(), later);
  EXPECT_EQ(v.req->VarDesc(), d2);
  EXPECT_EQ(v.req->DataOffset(), 4);
  EXPECT_EQ(le::rd32(v.part(), 0), 3u) << "the instance into the request part";
  EXPECT_STREQ(reinterpret_cast<const char*>(v.values()), "port three");
  EXPECT_EQ(le::rd32(v.values(), 32), 4242u);
  // The text field takes 32 bytes and the ticks 4, which makes 36 behind the record. The request
  // part is not included in DataSize.
  EXPECT_EQ(v.req->DataSize(), v.record_size() + 36);
  EXPECT_EQ(le::get(v.record(), t::recSpecific), 17u);

  // A binding outside its object: delivered, with the code as the status.
  ASSERT_EQ(SnmpTrap(trap_port_, "public",
                     {"1.3.6.1.4.1.32473.2.9", "127.0.0.8", "6", "17", "100", "1.3.6.1.2.1.2.2.1.3.3", "s", "x"}),
            0);
  // The binding names column 3 of the interface table, while the template's first object is column
  // 2.
  const HGLOBAL bad = NextTrap();
  ASSERT_TRUE(bad);
  EXPECT_EQ(TrapView(bad).req->Status(), xltrcode::StatusOf(xltrcode::kOutsideObject));
}

TEST_F(XltrTraps, CommunityCutAndTrapsNotPosted) {
  // A walk template (request type 4) means: not posted, freed at once.
  const HGLOBAL walk = Template(svctmpl::kWalk, 0, [](TemplateImage&) {});
  const HGLOBAL table = Table({{{1, 3, 6, 1, 2, 1, 11}, 3, walk, Desc()}});
  ASSERT_EQ(StartTraps(table), 0);
  const std::string community = "abcdefghijklmnopqrstuvwxyz0123";  // 30 characters
  ASSERT_EQ(SnmpTrap(trap_port_, community, {"1.3.6.1.4.1.32473", "127.0.0.9", "0", "0", "1"}), 0);
  const HGLOBAL h = NextTrap();
  ASSERT_TRUE(h);
  {
    TrapView v(h);
    // The record keeps 25 characters of the community, so this one ends at "y".
    EXPECT_EQ(le::get_text(v.record(), t::recCommunity), community.substr(0, 25));
    EXPECT_FALSE(v.req->TemplateHandle()) << "coldStart has no entry";
    EXPECT_EQ(v.req->DataOffset(), 0);
    EXPECT_EQ(v.req->DataSize(), v.record_size());
  }
  const std::size_t blocks = win::GlobalBlocks().size();
  ASSERT_EQ(SnmpTrap(trap_port_, "public", {"1.3.6.1.4.1.32473", "127.0.0.9", "3", "0", "1"}), 0);
  // No window message will announce this trap, so the counter is the only sign that it has been
  // handled.
  ASSERT_TRUE(win::PumpUntil([] { return xltr::GetCounters().traps == 2; }, 5000));
  win::PumpMessages();
  EXPECT_EQ(Gots().size(), 1u) << "the linkUp trap of a walk template is not posted";
  EXPECT_EQ(win::GlobalBlocks().size(), blocks) << "and freed at once";
  // Called early so that the lock count can be checked while the table still exists. TearDown
  // calls it again, so it has to accept a translator that is already shut down.
  iXltrDestroy();
  EXPECT_EQ(GlobalFlags(table) & GMEM_LOCKCOUNT, 0u) << "shut-down unlocks the table";
}

// ---- Sending: the failures before anything is sent ----

constexpr const char* kTrapTemplates = R"(
[service 20]
header request=trap part=4 bindings=2
table oid=1.3.6.1.2.1.2.2.1.2 type=text data=0 size=32
index type=integer data=0 size=4
scalar oid=1.3.6.1.2.1.1.3 type=ticks data=32 size=4
)";

// The claimed id count is separate from the ids really stored. Claiming 40 with 8 stored needs 80
// bytes behind kRecordBase where the block has 16.
HGLOBAL Record(std::size_t oid_count_claimed, std::initializer_list<WORD> oid, std::size_t extra = 0) {
  Bytes rec(t::kRecordBase + 2 * oid.size() + extra);
  le::put(rec.data(), t::recSize, static_cast<DWORD>(rec.size()));
  rec[t::recAgent.offset] = xltrreq::kAddrIp;
  // Together with the zeroed bytes between them this gives the agent address 127.0.0.9.
  rec[3] = 127, rec[6] = 9;
  le::put(rec.data(), t::recGeneric, 6);
  le::put(rec.data(), t::recSpecific, 33);
  le::put(rec.data(), t::recTime, 1234);
  le::put_text(rec.data(), t::recCommunity, "public");
  le::put(rec.data(), t::recOidCount, static_cast<DWORD>(oid_count_claimed));
  std::size_t k = 0;
  for (WORD id : oid) le::wr16(rec.data(), t::kRecordBase + 2 * k++, id);
  return BlockOf(rec);
}

TEST_F(XltrTraps, SendTrapFailures) {
  Responder agent;
  WriteFile("rondel.tpl", std::string(kTemplates) + kTrapTemplates);
  // Sent traps go to TrapPort, so pointing it at the responder lets the Quiet check at the end
  // notice one that slipped out.
  WriteIpIni(agent.port(), "TrapPort=" + std::to_string(agent.port()) + "\n");
  ASSERT_EQ(Start(), 0);
  struct Case {
    const char* what;
    bool record, overlong, has_data;
    const char* dest;
    int status;
  } cases[] = {
      {"no trap record", false, false, true, "127.0.0.1", 22},
      {"a record whose OID count runs past its block", true, true, true, "127.0.0.1", 22},
      {"no data area", true, false, false, "127.0.0.1", 16},
      {"an IPX destination without IPX", true, false, true, "00000001:000000000001", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlockPlan p = Plan(20);
    p.reply = trapwin_;
    p.dest = c.dest;
    p.request_part = {7, 0, 0, 0};
    p.has_data = c.has_data;
    HGLOBAL rec = c.record ? Record(c.overlong ? 40 : 8, {1, 3, 6, 1, 4, 1, 32473, 7}) : HGLOBAL{};
    if (rec) table_.push_back(rec);
    p.hdata = rec;
    HGLOBAL b = Make(p);
    Gots().clear();
    ASSERT_EQ(iXltrSubmit(b), 0);
    ASSERT_TRUE(win::PumpUntil([] { return !Gots().empty(); }, 5000));
    EXPECT_EQ(Gots().back().message, WM_XLTR_TRAPSENT);
    // A failed send hands back the submitted block itself, with the reason in its status, so the
    // requester gets its block back in either case.
    EXPECT_EQ(Gots().back().block, b);
    EXPECT_EQ(View(b).status(), c.status);
    EXPECT_EQ(xltr::GetCounters().outstanding, 0u);
    if (rec) {
      EXPECT_EQ(GlobalFlags(rec) & GMEM_LOCKCOUNT, 0u) << "the record is unlocked again";
    }
    // The fixture's block cleanup must not free the record with the block.
    win::GlobalLockGuard g(b);
    XLTRREQ::Over(g)->SetDataHandle(HGLOBAL{});
  }
  Gots().clear();
  EXPECT_TRUE(agent.Quiet()) << "nothing was sent";
}

}  // namespace
