// .sec files: the written text byte for byte, a round trip of texts that a
// plain comma-separated line would break, and the files that Load refuses,
// each with the fault it names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drelmax/secfile.h"
#include "drelmax/secprof.h"
#include "drelmax/sectable.h"
#include "tests/drelmax/drelmaxtest.h"

namespace {

using drelmaxtest::DrelmaxTest;

// Format writes these as IP, SecureType, Name and Version. Parse gets the same header as the
// device to load for: another IP, SecureType or Name stops a load, another Version does not.
const secfile::Header kHeader{"127.0.0.21", 1, "Q700", "3.2"};

// The members stand in the order of the fields on an entry line, so a test row reads like the line
// it becomes. The type is a DWORD and can hold more than the file keeps.
struct EntrySpec {
  WORD nodes, first, last, slot, port, id;
  DWORD type;
  const char *loc, *mac, *status, *cls, *name;
};
struct NodeSpec {
  WORD next, segtype, segment, slot, port;
  const char *seg, *mac, *access, *value, *host;
};

// Writes the records straight into the tables' binary layout. Node counts and indexes are taken
// from the specs as they are, so a test has to make them agree with its node list. An ASSERT that
// fails here ends Fill alone; the calling test runs on.
void Fill(CSecureTables& t, const std::vector<EntrySpec>& entries, const std::vector<NodeSpec>& nodes) {
  for (const EntrySpec& s : entries) {
    std::vector<BYTE> r(secentry::kSize, 0);
    le::put(r.data(), secentry::nNumberOfNodes, s.nodes);
    le::put(r.data(), secentry::nFirstNodeIndex, s.first);
    le::put(r.data(), secentry::nLastNodeIndex, s.last);
    le::put(r.data(), secentry::nSlot, s.slot);
    le::put(r.data(), secentry::nPort, s.port);
    le::put(r.data(), secentry::nSecureTypeID, s.id);
    le::put(r.data(), secentry::lAuthCfgSecurityType, s.type);
    le::put(r.data(), secentry::nEditMark, 2);  // marks and states are not written
    le::put(r.data(), secentry::nEntryState, 2);
    le::put_text(r.data(), secentry::szLocString, s.loc);
    le::put_text(r.data(), secentry::szMACAddr, s.mac);
    le::put_text(r.data(), secentry::szStatusMACAddr, s.status);
    le::put_text(r.data(), secentry::szSecureClass, s.cls);
    le::put_text(r.data(), secentry::szSecureType, s.name);
    ASSERT_GE(t.AppendEntry(r.data()), 0);
  }
  // Four places more than the nodes need, so room and number differ: one node asks for 5 places,
  // yet the file must say NumberOfAccessNodes=1.
  ASSERT_TRUE(t.AllocNodeTable(static_cast<WORD>(nodes.size() + 4)));
  for (const NodeSpec& s : nodes) {
    // Node gets the count from before the increment, but the count is already raised when it runs,
    // since arguments are evaluated in full before a call. The first node has index 0 with a count
    // of 1.
    BYTE* r = t.Node(t.nodes().count++);
    le::put(r, nodeentry::nNextInSet, s.next);
    le::put(r, nodeentry::nSegmentType, s.segtype);
    le::put(r, nodeentry::nSegment, s.segment);
    le::put(r, nodeentry::nSlot, s.slot);
    le::put(r, nodeentry::nPort, s.port);
    le::put_text(r, nodeentry::szSegString, s.seg);
    le::put_text(r, nodeentry::szMACAddr, s.mac);
    le::put_text(r, nodeentry::szAccessType, s.access);
    le::put_text(r, nodeentry::szAccessEnum, s.value);
    le::put_text(r, nodeentry::szHostName, s.host);
  }
}

using SecFile = DrelmaxTest;

TEST_F(SecFile, TheFileIsTheFormatByteForByte) {
  CSecureTables t;
  // The first type is 0x10005 and comes out as 5, its low 16 bits. The second entry is zero
  // throughout and still gets a line, so the entry after it stays number 3. Empty texts come out
  // as (null).
  Fill(t,
       {{1, 0, 0, 2, 3, 15, 0x10005, "Slot 2 Port 3", "0232470300A1", "0232470300A2**", "", "Single MAC"},
        {0, 0, 0, 0, 0, 0, 0, "", "", "", "", ""},  // removed on the agent
        {0, 0, 0, 4, 0, 1, 1, "", "", "", "", "No Security"}},
       {{0, 1, 1, 2, 3, "Ethernet 1", "0232470300A1", "Allowed", "nodeAllow", ""}});
  const std::string want =
      "[Target]\r\nIP=127.0.0.21\r\nSecureType=1\r\n\r\n"
      "[Agent]\r\nName=Q700\r\nVersion=3.2\r\n\r\n"
      ";nNumberOfNodes,nFirstNodeIndex,nLastNodeIndex,nSlot,nPort,nSecureTypeID,lAuthCfgSecurityType,szLocString,"
      "szMACAddr,szStatusMACAddr,szSecureClass,szSecureType\r\n"
      "[SecureEntries]\r\nNumberOfEntry=3\r\n"
      "1=1,0,0,2,3,15,5,Slot 2 Port 3,0232470300A1,0232470300A2**,(null),Single MAC\r\n"
      "2=0,0,0,0,0,0,0,(null),(null),(null),(null),(null)\r\n"
      "3=0,0,0,4,0,1,1,(null),(null),(null),(null),No Security\r\n"
      "\r\n;nNextInSet,nSegmentType,nSegment,nSlot,nPort,szSegString,szMACAddr,szAccessType,szAccessEnum,"
      "szHostName\r\n"
      "[AccessNodes]\r\nNumberOfAccessNodes=1\r\n"
      "1=0,1,1,2,3,Ethernet 1,0232470300A1,Allowed,nodeAllow,(null)\r\n";
  EXPECT_EQ(secfile::Format(kHeader, t), want);

  CSecureTables empty;
  const std::string none = secfile::Format(kHeader, empty);
  EXPECT_NE(none.find("NumberOfEntry=0\r\n\r\n;"), std::string::npos) << none;
  EXPECT_TRUE(none.ends_with("NumberOfAccessNodes=0\r\n")) << none;
}

TEST_F(SecFile, AwkwardTextsComeBackAsTheyWere) {
  // These clash with the line format: separators, quotes, blanks at the ends, and the word that
  // stands for an empty text. The literal (null) has to come back as six characters and not as an
  // empty string.
  const char* awkward[] = {"Bay 2, Jack 3", "\"quoted\" name", " lead", "trail ", "(null)", "a\"b", ","};
  for (const char* text : awkward) {
    SCOPED_TRACE(text);
    CSecureTables t;
    // The text is tried in the middle and at the end of both kinds of line. 0xFFFF is the largest
    // type that 16 bits hold, and the MAC starts in lower case to show the change to upper case.
    Fill(t, {{1, 0, 0, 2, 3, 15, 0xFFFF, text, "0232470300a1", "", text, text}},
         {{0, 2, 0xFFFF, 2, 3, text, "0232470300A1", "Not Allowed", "nodeNotAllow", text}});
    CQ7SecureProfile profile;
    secfile::Loaded loaded;
    // An empty string from Parse means success; otherwise it is the text of the fault.
    ASSERT_EQ(secfile::Parse(secfile::Format(kHeader, t), kHeader, &profile, &loaded), "");
    ASSERT_EQ(loaded.entries.size(), 1u);
    ASSERT_EQ(loaded.nodes.size(), 1u);
    const BYTE* e = loaded.entries[0].data();
    EXPECT_EQ(le::get_text(e, secentry::szLocString), text);
    EXPECT_EQ(le::get_text(e, secentry::szSecureClass), text);
    EXPECT_EQ(le::get_text(e, secentry::szSecureType), text);
    EXPECT_EQ(le::get_text(e, secentry::szMACAddr), "0232470300A1");  // kept upper-case
    EXPECT_EQ(le::get(e, secentry::lAuthCfgSecurityType), 0xFFFFu);
    // Fill set the state and the mark to 2, so the zeros here come from the load.
    EXPECT_EQ(le::get(e, secentry::nEntryState), 0u);
    EXPECT_EQ(le::get(e, secentry::nEditMark), 0u);
    const BYTE* n = loaded.nodes[0].data();
    EXPECT_EQ(le::get_text(n, nodeentry::szSegString), text);
    EXPECT_EQ(le::get_text(n, nodeentry::szHostName), text);
    EXPECT_EQ(le::get(n, nodeentry::nSegment), 0xFFFFu);
    EXPECT_EQ(le::get(n, nodeentry::nSegmentType), 2u);
  }
  // A control character cannot end a line early: it becomes a blank.
  EXPECT_EQ(secfile::FieldText("a\r\nb"), "a  b");
}

TEST_F(SecFile, RefusedFilesNameTheirFirstFault) {
  CSecureTables t;
  Fill(t,
       {{1, 0, 0, 2, 3, 15, 5, "Slot 2 Port 3", "0232470300A1", "", "", "Single MAC"},
        {0, 0, 0, 0, 0, 0, 0, "", "", "", "", ""}},
       {{0, 1, 1, 2, 3, "Ethernet 1", "0232470300A1", "Allowed", "nodeAllow", ""}});
  // This text loads without a fault, as the changed copy at the end of the test shows, so the
  // fault of an edited copy comes from its edit.
  const std::string good = secfile::Format(kHeader, t);
  // Edits a copy of the good text at the first place where the pattern stands. If a change of
  // format removes the pattern, the EXPECT reports it and the text comes back unedited.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  const std::string entry1 = "1=1,0,0,2,3,15,5,Slot 2 Port 3,0232470300A1,(null),(null),Single MAC";
  // The fault is a part of the message, not the whole of it. Where there is a limit the value sits
  // just past it: slot 256, a name of 21 characters, node index 1 when the single node is 0. The
  // NUL text is built with its length, 10, because a string made from the bare literal would stop
  // at the NUL.
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  } cases[] = {
      {"another device", replace("IP=127.0.0.21", "IP=127.0.0.23"), "saved from the device 127.0.0.23"},
      {"another agent family", replace("SecureType=1", "SecureType=2"), "another kind of agent"},
      {"another agent type", replace("Name=Q700", "Name=Q400"), "another agent type (Q400)"},
      {"a count above the limit", replace("NumberOfEntry=2", "NumberOfEntry=65532"), "NumberOfEntry"},
      {"a missing key", replace("NumberOfEntry=2", "NumberOfEntry=3"), "entry 3 is missing"},
      {"a short line", replace(entry1, "1=1,0,0,2,3,15,5,Slot 2 Port 3"), "entry 1 does not parse"},
      {"an open quote", replace(entry1, "1=1,0,0,2,3,15,5,\"Slot 2,0232470300A1,(null),(null),Single MAC"),
       "entry 1 does not parse"},
      {"a slot beyond 255", replace(entry1, "1=1,0,0,256,3,15,5,Slot 2 Port 3,0232470300A1,(null),(null),Single MAC"),
       "nSlot \"256\" is out of range"},
      {"a number with letters", replace(entry1, "1=1,0,0,2,3x,15,5,Slot 2 Port 3,0232470300A1,(null),(null),Single MAC"),
       "nPort \"3x\""},
      {"a node index past the nodes", replace(entry1, "1=1,1,0,2,3,15,5,Slot 2 Port 3,0232470300A1,(null),(null),Single MAC"),
       "nFirstNodeIndex"},
      {"an unknown secure type", replace(entry1, "1=1,0,0,2,3,99,5,Slot 2 Port 3,0232470300A1,(null),(null),Single MAC"),
       "nSecureTypeID 99"},
      {"a text too long", replace("Single MAC", std::string(21, 'x')), "szSecureType is too long"},
      {"a MAC of 11 digits", replace("3,15,5,Slot 2 Port 3,0232470300A1", "3,15,5,Slot 2 Port 3,0232470300A"),
       "szMACAddr \"0232470300A\""},
      {"a node MAC with separators", replace("Ethernet 1,0232470300A1", "Ethernet 1,02:32:47:03:00"),
       "node 1: szMACAddr"},
      {"an unknown access text", replace(",Allowed,nodeAllow", ",Maybe,nodeAllow"), "szAccessType \"Maybe\""},
      {"two entries at one place",
       replace("2=0,0,0,0,0,0,0,(null),(null),(null),(null),(null)",
               "2=0,0,0,2,3,1,1,(null),(null),(null),(null),No Security"),
       "entry 2 has the location of entry 1"},
      {"an empty file", "", "the file is empty"},
      {"blank lines only", "\r\n  \r\n\t\n", "the file is empty"},
      {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" + good, "byte-order mark"},
      {"another kind of file", "[Settings]\r\nIP=127.0.0.21\r\n", "no [Target] section"},
      {"no address", replace("IP=127.0.0.21", "Host=hub21"), "names no IP address"},
      {"an empty address", replace("IP=127.0.0.21", "IP="), "names no IP address"},
      {"a NUL byte", replace("Version=3.2", std::string("Version=3\0002", 10)), "NUL"},
      {"a line over 511 characters", replace("Version=3.2", "Version=" + std::string(520, '3')), "longer than 511"},
  };
  CQ7SecureProfile profile;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    secfile::Loaded loaded;
    // One record is put in beforehand so that a refused Parse which touched the result would show:
    // with a two-entry text the size would be 2 after replacing, 3 after appending and 0 after
    // clearing.
    loaded.entries.push_back(std::vector<BYTE>(secentry::kSize, 7));
    const std::string fault = secfile::Parse(c.text, kHeader, &profile, &loaded);
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    EXPECT_EQ(loaded.entries.size(), 1u) << "nothing is handed over";
  }
  // Another version of the same agent type loads; keys in any case too.
  secfile::Loaded loaded;
  std::string other = replace("Version=3.2", "Version=3.1");
  // Swaps 13 characters for 13, brackets included, in the copy that already has the other version,
  // so one load covers both changes.
  other.replace(other.find("[AccessNodes]"), 13, "[accessnodes]");
  EXPECT_EQ(secfile::Parse(other, kHeader, &profile, &loaded), "");
  ASSERT_EQ(loaded.entries.size(), 2u);
  // States are not in the file; Parse works this one out from the all-zero line.
  EXPECT_EQ(le::get(loaded.entries[1].data(), secentry::nEntryState), SE_STATE_REMOVED);
  EXPECT_EQ(loaded.nodes.size(), 1u);
  // Far too big a file is refused before it is read.
  EXPECT_NE(secfile::Parse(std::string(secfile::kMaxFileSize + 1, ';'), kHeader, &profile, &loaded).find("64 MiB"),
            std::string::npos);
}

}  // namespace
