// The chart controls as a container meets them: their registration, their
// interfaces, the four properties and method 2 against hand-made CHARTDATA
// blocks (also blocks whose counts run past their size), and the sinks that
// hear of each change.
#include "platform/charts/chartctl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/olefont.h"
#include "platform/win/regdb.h"
#include "tests/platform/charts/chartblock.h"

namespace {

using chartblock::Block;
using chartblock::Item;

// A sink of every kind, recording what it hears.
struct Recorder final : IPropertyNotifySink, IAdviseSink {
  // Ids are kept in order of arrival, repeats included, so a test can check both how often and in
  // what order the control notified.
  std::vector<DISPID> changed;
  int view_changes = 0, data_changes = 0, closes = 0;
  // Starts at 0 rather than 1 because tests keep the recorder on the stack and Release never
  // deletes it. The count is therefore just the references others hold, and 0 at the end of a test
  // means each AddRef was matched.
  ULONG refs = 0;
  // Both bases derive from IUnknown, so a request for IUnknown has to settle on one of them, here
  // IPropertyNotifySink, to give the same pointer each time. The out pointer is cleared first, so
  // a refused interface leaves null behind and takes no reference.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_IPropertyNotifySink) *out = static_cast<IPropertyNotifySink*>(this);
    else if (iid == IID_IAdviseSink) *out = static_cast<IAdviseSink*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT OnChanged(DISPID id) override {
    changed.push_back(id);
    return S_OK;
  }
  HRESULT OnRequestEdit(DISPID) override { return S_OK; }
  // Either pointer may be null. A missing medium is recorded as 99, which keeps it apart from a
  // medium that is there but has type TYMED_NULL, the case MethodTwoCopiesRowData expects.
  void OnDataChange(FORMATETC* f, STGMEDIUM* m) override {
    ++data_changes;
    last_format = f ? f->cfFormat : 0;
    last_tymed = m ? m->tymed : 99;
  }
  WORD last_format = 0;
  DWORD last_tymed = 99;
  void OnViewChange(DWORD, LONG) override { ++view_changes; }
  void OnRename(void*) override {}
  void OnSave() override {}
  void OnClose() override { ++closes; }
};

// Gives each test a fresh registration and one control in disp_, reached through IDispatch as a
// container would. TearDown compares live controls, strings and global blocks with the state
// before the test, so a leak in any test body fails that test.
class ChartCtlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ClearRegistrationTable();
    charts::RegisterChartControls();
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    // The baselines are taken after OleInitialize, so that anything allocated during start-up is
    // not counted against the test.
    bstrs_ = win::LiveBstrCount();
    blocks_ = win::GlobalBlocks().size();
  }
  void TearDown() override {
    // disp_ is a fixture member and would otherwise hold its reference until after TearDown,
    // making the live count below at least one. Smart pointers and blocks local to the test body
    // are already gone by now.
    disp_.Reset();
    EXPECT_EQ(charts::LiveChartControls(), 0u) << "every control went with its last reference";
    EXPECT_EQ(win::LiveBstrCount(), bstrs_);
    EXPECT_EQ(win::GlobalBlocks().size(), blocks_);
    OleUninitialize();
  }
  // A failure is only recorded, not fatal, so the returned pointer can be null after a failed
  // creation.
  IDispatch* Create(REFCLSID clsid) {
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(disp_.Out())),
              S_OK);
    return disp_.get();
  }
  // Takes over what the variant holds: the clear after Invoke frees the string or releases the
  // object, whether the put succeeded or not. The caller's copy must not be cleared or used again.
  // The value travels as the single argument, named DISPID_PROPERTYPUT, as Automation requires of
  // a property put.
  HRESULT Put(DISPID id, VARIANT v) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS p{&v, &named, 1, 1};
    const HRESULT hr = disp_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
    VariantClear(&v);
    return hr;
  }
  // The caller owns what comes back and has to clear a string or object before reusing the
  // variant.
  HRESULT Get(DISPID id, VARIANT* out) {
    DISPPARAMS none;
    return disp_->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, out, nullptr, nullptr);
  }
  // Method 2 with one argument; the I2 result in *result.
  HRESULT SetData(VARIANT arg, short* result = nullptr) {
    // One positional argument and no named ones, unlike the property put above.
    DISPPARAMS p{&arg, nullptr, 1, 0};
    VARIANT r;
    const HRESULT hr = disp_->Invoke(charts::kDispChartData, IID_NULL, 0, DISPATCH_METHOD, &p, &r, nullptr, nullptr);
    // *result is written only for a VT_I2 return. A caller that presets it to -1 and then finds 0
    // has checked the type of the result as well as its value.
    if (result && r.vt == VT_I2) *result = r.iVal;
    VariantClear(&r);
    VariantClear(&arg);
    return hr;
  }
  // Passes the handle as a 16-bit integer. A handle above 32767 goes in as a negative number with
  // the same low 16 bits, so the control has to read it back as unsigned.
  HRESULT SetData(HGLOBAL h, short* result = nullptr) {
    VARIANT v;
    v.vt = VT_I2;
    v.iVal = static_cast<short>(h.raw());
    return SetData(v, result);
  }
  // Needs a control in disp_, as the pointer is dereferenced unchecked. The reference leads to the
  // control's own model, so it is valid only while the control lives.
  const charts::ChartModel& Model() { return *charts::ChartModelOf(disp_.get()); }
  static VARIANT I4(LONG n) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }
  static VARIANT Str(const char* s) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(s);
    return v;
  }

  win::ComPtr<IDispatch> disp_;
  std::size_t bstrs_ = 0, blocks_ = 0;
};

TEST_F(ChartCtlTest, TheThreeControlsAreInTheRegistrationTable) {
  struct Case {
    const char* prog_id;
    const char* name;
    CLSID clsid;
    charts::ChartKind kind;
  } cases[] = {
      {charts::kPieProgId, "Pie Control", charts::kPieClsid, charts::ChartKind::kPie},
      {charts::kLineProgId, "Line Control", charts::kLineClsid, charts::ChartKind::kLine},
      {charts::kBarProgId, "Bar Control", charts::kBarClsid, charts::ChartKind::kBar},
  };
  for (const Case& c : cases) {
    char value[81];
    // RegQueryValue takes the buffer's capacity here and overwrites it with the length it stored,
    // so it is set anew for each control.
    LONG size = sizeof value;
    ASSERT_EQ(RegQueryValue(HKEY_CLASSES_ROOT, c.prog_id, value, &size), ERROR_SUCCESS) << c.prog_id;
    EXPECT_STREQ(value, c.name);
    CLSID clsid;
    ASSERT_EQ(CLSIDFromProgID(c.prog_id, &clsid), S_OK);
    EXPECT_EQ(clsid, c.clsid) << c.prog_id;
    DWORD status = 0;
    EXPECT_EQ(OleRegGetMiscStatus(clsid, DVASPECT_CONTENT, &status), S_OK);
    // Compared with a literal, not with charts::kChartMiscStatus, so a change to that constant
    // cannot carry this check along with it.
    EXPECT_EQ(status, 0x20180u) << c.prog_id;
    Create(clsid);
    ASSERT_NE(charts::ChartModelOf(disp_.get()), nullptr);
    EXPECT_EQ(Model().kind, c.kind) << c.prog_id;
  }
}

TEST_F(ChartCtlTest, TheInterfacesAContainerAsksFor) {
  Create(charts::kBarClsid);
  struct Case {
    IID iid;
    HRESULT hr;
  } cases[] = {
      {IID_IUnknown, S_OK},           {IID_IOleObject, S_OK},        {IID_IViewObject, S_OK},
      {IID_IOleInPlaceObject, S_OK},  {IID_IOleControl, S_OK},       {IID_IDataObject, S_OK},
      {IID_IConnectionPointContainer, S_OK}, {IID_IProvideClassInfo, S_OK}, {IID_IDispatch, S_OK},
      {IID_IOleClientSite, E_NOINTERFACE},   {IID_IFont, E_NOINTERFACE},
  };
  for (const Case& c : cases) {
    // Starts as a non-null dummy, so the check below proves that a refused interface has its out
    // pointer set to null.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(disp_->QueryInterface(c.iid, &p), c.hr) << win::GuidText(c.iid);
    EXPECT_EQ(p != nullptr, c.hr == S_OK);
    // Each successful query added a reference. Without this release the control would outlive the
    // test and fail the count in TearDown.
    if (p) static_cast<IUnknown*>(p)->Release();
  }
  auto obj = win::QueryAs<IOleObject>(disp_.get(), IID_IOleObject);
  DWORD status = 0;
  obj->GetMiscStatus(DVASPECT_CONTENT, &status);
  EXPECT_EQ(status, charts::kChartMiscStatus);
  CLSID id;
  obj->GetUserClassID(&id);
  EXPECT_EQ(id, charts::kBarClsid);
  SIZE extent{};
  EXPECT_EQ(obj->GetExtent(DVASPECT_CONTENT, &extent), S_OK);
  EXPECT_EQ(extent.cx, charts::kDefaultExtent.cx);
  EXPECT_EQ(obj->GetExtent(DVASPECT_ICON, &extent), DV_E_DVASPECT);

  // Only the property-notify connection point is there.
  auto cpc = win::QueryAs<IConnectionPointContainer>(disp_.get(), IID_IConnectionPointContainer);
  win::ComPtr<IConnectionPoint> cp;
  EXPECT_EQ(cpc->FindConnectionPoint(GUID_NULL, cp.Out()), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(cpc->FindConnectionPoint(charts::kBarClsid, cp.Out()), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, cp.Out()), S_OK);
  IID which;
  cp->GetConnectionInterface(&which);
  EXPECT_EQ(which, IID_IPropertyNotifySink);

  // The class information's type attributes carry the class id.
  auto pci = win::QueryAs<IProvideClassInfo>(disp_.get(), IID_IProvideClassInfo);
  win::ComPtr<ITypeInfo> ti;
  ASSERT_EQ(pci->GetClassInfo(ti.Out()), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(ti->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, charts::kBarClsid);
  ti->ReleaseTypeAttr(attr);

  auto ctl = win::QueryAs<IOleControl>(disp_.get(), IID_IOleControl);
  CONTROLINFO info;
  // Preset to a nonzero value, so the 0 checked below must have been written by GetControlInfo.
  info.cAccel = 9;
  EXPECT_EQ(ctl->GetControlInfo(&info), S_OK);
  EXPECT_EQ(info.cAccel, 0);
}

TEST_F(ChartCtlTest, TheFourPropertiesAreSetReadBackAndNotified) {
  Create(charts::kPieClsid);
  Recorder rec;
  auto cpc = win::QueryAs<IConnectionPointContainer>(disp_.get(), IID_IConnectionPointContainer);
  win::ComPtr<IConnectionPoint> cp;
  ASSERT_EQ(cpc->FindConnectionPoint(IID_IPropertyNotifySink, cp.Out()), S_OK);
  DWORD cookie = 0;
  // The cast picks one of the recorder's two IUnknown bases; passing &rec alone would be
  // ambiguous.
  ASSERT_EQ(cp->Advise(static_cast<IPropertyNotifySink*>(&rec), &cookie), S_OK);

  FONTDESC fd;
  fd.lpstrName = "Arial";
  // A CY counts ten-thousandths, so 80000 is a size of 8 points.
  fd.cySize.int64 = 80000;
  fd.sWeight = 400;
  IDispatch* font = nullptr;
  ASSERT_EQ(OleCreateFontIndirect(&fd, IID_IDispatch, reinterpret_cast<void**>(&font)), S_OK);
  VARIANT fv;
  fv.vt = VT_DISPATCH;
  fv.pdispVal = font;  // the put's variant holds the test's reference

  EXPECT_EQ(Put(DISPID_BACKCOLOR, I4(0xC0C0C0)), S_OK);
  EXPECT_EQ(Put(DISPID_FORECOLOR, I4(0)), S_OK);
  EXPECT_EQ(Put(DISPID_CAPTION, Str("Graph")), S_OK);
  EXPECT_EQ(Put(DISPID_FONT, fv), S_OK);
  // One notice per put, in the order of the puts: back colour, fore colour, caption, font.
  EXPECT_EQ(rec.changed, (std::vector<DISPID>{-501, -513, -518, -512}));

  EXPECT_EQ(Model().back, 0xC0C0C0u);
  EXPECT_EQ(Model().fore, 0u);
  EXPECT_EQ(Model().caption, "Graph");
  EXPECT_EQ(Model().font.face, "Arial");
  EXPECT_EQ(Model().font.size_cy, 80000);
  VARIANT v;
  ASSERT_EQ(Get(DISPID_BACKCOLOR, &v), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 0xC0C0C0);
  ASSERT_EQ(Get(DISPID_CAPTION, &v), S_OK);
  EXPECT_STREQ(v.bstrVal, "Graph");
  // Get is about to write a new value into v. Without this clear the caption string would leak and
  // show up in the string count of TearDown.
  VariantClear(&v);
  ASSERT_EQ(Get(DISPID_FONT, &v), S_OK);
  EXPECT_EQ(v.vt, VT_DISPATCH);
  VariantClear(&v);

  // Wrong types, unknown members and the method read as a property.
  struct Case {
    DISPID id;
    VARIANT value;
    HRESULT hr;
  } bad[] = {
      {DISPID_CAPTION, I4(5), DISP_E_TYPEMISMATCH},
      {DISPID_BACKCOLOR, Str("red"), DISP_E_TYPEMISMATCH},
      {DISPID_FONT, I4(0), DISP_E_TYPEMISMATCH},
      {77, I4(1), DISP_E_MEMBERNOTFOUND},
  };
  // Put frees the string of the "red" row, so each row can be used only once.
  for (Case& c : bad) EXPECT_EQ(Put(c.id, c.value), c.hr) << c.id;
  EXPECT_EQ(Get(charts::kDispChartData, &v), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(rec.changed.size(), 4u) << "refused puts tell nobody";
  EXPECT_EQ(cp->Unadvise(cookie), S_OK);
  // The first call used up the cookie, so a repeat is reported as an unknown connection.
  EXPECT_EQ(cp->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(rec.refs, 0u) << "the control let go of the sink";
}

TEST_F(ChartCtlTest, MethodTwoCopiesRowData) {
  Create(charts::kPieClsid);
  Recorder rec;
  auto data = win::QueryAs<IDataObject>(disp_.get(), IID_IDataObject);
  FORMATETC fmt{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  DWORD cookie = 0;
  EXPECT_EQ(data->DAdvise(&fmt, 0, &rec, &cookie), DV_E_FORMATETC) << "notices only: there is no data to send";
  ASSERT_EQ(data->DAdvise(&fmt, ADVF_NODATA, &rec, &cookie), S_OK);
  auto view = win::QueryAs<IViewObject>(disp_.get(), IID_IViewObject);
  view->SetAdvise(DVASPECT_CONTENT, 0, &rec);

  {
    // Lives in an inner scope so that its memory is freed before the model is examined. A control
    // that kept pointers into the block instead of copying would be caught.
    Block b;
    chartblock::Make(b, {{"InOctets", 9}, {"OutOctets", 9}, {"Errors", 5}, {"Drops", 1}}, chartdata::kKindRow,
                     "06/05/24");
    short result = -1;
    ASSERT_EQ(SetData(b.h, &result), S_OK);
    EXPECT_EQ(result, 0);
  }
  // The block is gone; the control keeps its copy.
  const auto& m = Model();
  ASSERT_EQ(m.items.size(), 4u);
  const char* names[] = {"InOctets", "OutOctets", "Errors", "Drops"};
  const float values[] = {9, 9, 5, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.items[i].name, names[i]);
    EXPECT_EQ(m.items[i].value, values[i]);
    EXPECT_TRUE(m.items[i].points.empty());
  }
  EXPECT_EQ(m.date, "06/05/24");
  // Four items and a date arrived in one call, yet each sink hears of a single change.
  EXPECT_EQ(rec.view_changes, 1);
  EXPECT_EQ(rec.data_changes, 1);
  EXPECT_EQ(rec.last_format, CF_TEXT) << "the format advised";
  EXPECT_EQ(rec.last_tymed, TYMED_NULL) << "and no medium";
  // The recorder is a local of this test while disp_ lasts until TearDown, so both sinks are
  // disconnected here. The count of 0 also shows that the refused DAdvise kept no reference.
  data->DUnadvise(cookie);
  view->SetAdvise(0, 0, nullptr);
  EXPECT_EQ(rec.refs, 0u);
}

TEST_F(ChartCtlTest, MethodTwoCopiesLinePoints) {
  Create(charts::kLineClsid);
  Block b;
  chartblock::Make(b,
                   {{"InOctets", 0, {{1000, 1.5f}, {1060, 2.5f}, {1120, 4}}},
                    {"OutOctets", 0, {{1000, 7}, {1060, 8}, {1120, 9}}}},
                   chartdata::kKindLine, "");
  ASSERT_EQ(SetData(b.h), S_OK);
  const auto& m = Model();
  ASSERT_EQ(m.items.size(), 2u);
  ASSERT_EQ(m.items[0].points.size(), 3u);
  EXPECT_EQ(m.items[0].points[1].time, 1060u);
  // 1.5, 2.5 and the whole numbers are exact in a float, so plain equality is enough.
  EXPECT_EQ(m.items[0].points[1].value, 2.5f);
  EXPECT_EQ(m.items[1].points[2].value, 9.0f);
  EXPECT_EQ(m.items[1].name, "OutOctets");
}

TEST_F(ChartCtlTest, OnlyWhatLiesInsideTheBlocksIsRead) {
  Create(charts::kLineClsid);
  const std::vector<Item> three = {{"A", 3, {{10, 1}, {20, 2}, {30, 3}}},
                                   {"B", 2, {{10, 4}, {20, 5}, {30, 6}}},
                                   {"C", 1, {{10, 7}, {20, 8}, {30, 9}}}};
  std::vector<Item> many;
  // Fourteen items, more than the twelve a block has room for. Make leaves out the surplus, while
  // the count field of that case claims 40.
  for (int i = 0; i < 14; ++i) many.push_back({"S" + std::to_string(i), float(i), {{5, 1}}});
  struct Case {
    const char* what;
    const std::vector<Item>* items;
    // Bytes of the block actually allocated. 4 + 2 * 54 + 10 = 122 ends ten bytes into the third
    // item, so only the two whole items are expected although the count field says 3.
    std::size_t size;
    int count;
    // The points-per-item field, with -1 for the true maximum. The case with 50 claims far more
    // than the three points each point block holds, and three are expected.
    int per_item;
    std::size_t want_items;
    std::size_t want_points;  // of the first item
    std::string want_text;
  } cases[] = {
      {"a whole block", &three, chartdata::kSize, -1, -1, 3, 3, "x"},
      {"count 40: at most 12 items", &many, chartdata::kSize, 40, -1, 12, 1, "x"},
      {"two items inside, count 3", &three, 4 + 2 * 54 + 10, -1, -1, 2, 0, ""},
      {"points per item past the point blocks", &three, chartdata::kSize, -1, 50, 3, 3, "x"},
      {"the text cut by the end", &three, 658, -1, -1, 3, 3, "x"},
      {"too small for the count", &three, 1, -1, -1, 0, 0, ""},
  };
  // All cases go to the same control, so each call must also replace what the one before left. The
  // last case, a one-byte block, is accepted and has to leave no items and no text.
  for (const Case& c : cases) {
    Block b;
    chartblock::Make(b, *c.items, chartdata::kKindLine, "x", c.size, c.count, c.per_item);
    short result = -1;
    ASSERT_EQ(SetData(b.h, &result), S_OK) << c.what;
    EXPECT_EQ(result, 0) << c.what;
    const auto& m = Model();
    EXPECT_EQ(m.items.size(), c.want_items) << c.what;
    if (!m.items.empty()) {
      EXPECT_EQ(m.items[0].points.size(), c.want_points) << c.what;
    }
    EXPECT_EQ(m.date, c.want_text) << c.what;
  }
}

TEST_F(ChartCtlTest, MethodTwoRefusesWhatIsNoBlock) {
  Create(charts::kBarClsid);
  // A handle that the test never allocated.
  EXPECT_EQ(SetData(HGLOBAL{0x7777}), E_HANDLE);
  // The text would read as a number, but strings are not converted to a handle.
  EXPECT_EQ(SetData(Str("12")), DISP_E_TYPEMISMATCH);
  DISPPARAMS none;
  EXPECT_EQ(disp_->Invoke(charts::kDispChartData, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
  // An I4 handle converts.
  Block b;
  chartblock::Make(b, {{"A", 2}}, chartdata::kKindRow, "01/02/03");
  EXPECT_EQ(SetData(I4(b.h.raw())), S_OK);
  EXPECT_EQ(Model().items.size(), 1u);
}

TEST_F(ChartCtlTest, CloseTellsTheObjectsSinks) {
  Create(charts::kPieClsid);
  Recorder rec;
  auto obj = win::QueryAs<IOleObject>(disp_.get(), IID_IOleObject);
  DWORD cookie = 0;
  ASSERT_EQ(obj->Advise(&rec, &cookie), S_OK);
  EXPECT_EQ(obj->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_EQ(rec.closes, 1);
  // An unknown verb is refused with its own error, also after Close.
  EXPECT_EQ(obj->DoVerb(7, nullptr, nullptr, -1, HWND{}, nullptr), OLEOBJ_E_INVALIDVERB);
  // Close notifies the sink but does not drop it: the cookie is still good here and is spent only
  // by this call.
  EXPECT_EQ(obj->Unadvise(cookie), S_OK);
  EXPECT_EQ(obj->Unadvise(cookie), OLE_E_NOCONNECTION);
}

}  // namespace
