// The chart control object (chartctl.h): its interfaces, its properties and
// method 2, which copies a CHARTDATA block and its point blocks.
#include "platform/charts/chartctl.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/charts/chartdata.h"
#include "platform/win/memory.h"
#include "platform/win/olefont.h"
#include "platform/win/regdb.h"

namespace charts {
namespace {

// Answers the object itself, for ChartModelOf; no interface of the model.
// {6F1C2A41-3B8E-4D52-9A17-5C0E8B2D7AFF}
constexpr IID kIidSelf{0x6F1C2A41, 0x3B8E, 0x4D52, {0x9A, 0x17, 0x5C, 0x0E, 0x8B, 0x2D, 0x7A, 0xFF}};

// Raised and lowered by ChartControl's constructor and destructor alone, so it counts objects that
// exist, whatever interface keeps them alive.
std::size_t g_live = 0;

// Sinks advised under cookies.
template <class T>
class Sinks {
 public:
  ~Sinks() { Clear(); }
  // Takes its own reference on the sink. Cookies count up from 1, so 0 can mean no connection, and
  // adding the same sink twice gives two cookies, each to be removed separately.
  DWORD Add(T* sink) {
    sink->AddRef();
    sinks_[++last_] = sink;
    return last_;
  }
  bool Remove(DWORD cookie) {
    auto it = sinks_.find(cookie);
    if (it == sinks_.end()) return false;
    T* s = it->second;
    // The entry goes before the reference does: Release can run the sink's own code, which may
    // call back into this list.
    sinks_.erase(it);
    s->Release();
    return true;
  }
  void Clear() {
    while (!sinks_.empty()) Remove(sinks_.begin()->first);
  }
  // A copy, so a sink may unadvise while it is told.
  std::vector<win::ComPtr<T>> All() const {
    // A sink removed while the round is running is still in this copy and hears that round to its
    // end.
    std::vector<win::ComPtr<T>> out;
    for (auto& [c, s] : sinks_) out.emplace_back(s);
    return out;
  }
  // Changed needs the cookie as well, to look up the format the data sink asked for.
  std::vector<std::pair<DWORD, win::ComPtr<T>>> AllWithCookies() const {
    std::vector<std::pair<DWORD, win::ComPtr<T>>> out;
    for (auto& [c, s] : sinks_) out.emplace_back(c, win::ComPtr<T>(s));
    return out;
  }

 private:
  std::map<DWORD, T*> sinks_;
  DWORD last_ = 0;
};

// Declared early because the two helper classes below point back to the control; their methods
// that call it are defined after it.
class ChartControl;

// The property-notify connection point; its references are the control's.
class PropNotifyPoint final : public IConnectionPoint {
 public:
  explicit PropNotifyPoint(ChartControl* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* out) override {
    if (!out) return E_POINTER;
    *out = IID_IPropertyNotifySink;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** out) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    // The list takes its own reference in Add, so the one held by s may end with this call. A sink
    // without the interface is refused with the cookie left at 0.
    auto s = win::QueryAs<IPropertyNotifySink>(sink, IID_IPropertyNotifySink);
    if (!s) return CONNECT_E_CANNOTCONNECT;
    *cookie = sinks.Add(s.get());
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override { return sinks.Remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION; }

  Sinks<IPropertyNotifySink> sinks;

 private:
  // Not counted: the point is a member of the control, and a reference to its own owner would keep
  // the control alive for good.
  ChartControl* owner_;
};

// The class's type information: its GUID is the class id.
class ClassTypeInfo final : public ITypeInfo {
 public:
  explicit ClassTypeInfo(ChartControl* owner) : owner_(owner) {}
  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTypeAttr(TYPEATTR** out) override;
  // Pairs with the new in GetTypeAttr; attributes obtained there must come back here to be freed.
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

 private:
  ChartControl* owner_;
};

// One object behind all the interfaces, with one reference count that the embedded connection
// point and type information share. Writes come in through Invoke, which changes model_ and then
// calls Changed to tell the sinks; Draw only reads model_. Activation is windowless and consists
// of two flags and calls to the client site. The raw interface pointers among the members each own
// one reference, taken when stored and given back when replaced or in the destructor.
class ChartControl final : public IOleObject,
                           public IViewObject,
                           public IOleInPlaceObject,
                           public IOleControl,
                           public IDataObject,
                           public IConnectionPointContainer,
                           public IProvideClassInfo,
                           public IDispatch {
 public:
  ChartControl(ChartKind kind, REFCLSID clsid) : clsid_(clsid), point_(this), type_info_(this) {
    model_.kind = kind;
    ++g_live;
  }
  // Only the raw pointers need releasing by hand; the sink lists release their sinks in their own
  // destructors.
  ~ChartControl() {
    --g_live;
    if (view_sink_) view_sink_->Release();
    if (site_) site_->Release();
    if (font_) font_->Release();
  }

  const ChartModel& model() const { return model_; }
  REFCLSID clsid() const { return clsid_; }

  // ---- IUnknown
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // IUnknown is a base of several of the interfaces, so one branch is chosen for it. COM
    // compares IUnknown pointers to tell objects apart, so it must remain the same branch.
    if (iid == IID_IUnknown || iid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (iid == IID_IViewObject) *out = static_cast<IViewObject*>(this);
    else if (iid == IID_IOleInPlaceObject) *out = static_cast<IOleInPlaceObject*>(this);
    else if (iid == IID_IOleControl) *out = static_cast<IOleControl*>(this);
    else if (iid == IID_IDataObject) *out = static_cast<IDataObject*>(this);
    else if (iid == IID_IConnectionPointContainer) *out = static_cast<IConnectionPointContainer*>(this);
    else if (iid == IID_IProvideClassInfo) *out = static_cast<IProvideClassInfo*>(this);
    else if (iid == IID_IDispatch) *out = static_cast<IDispatch*>(this);
    else if (iid == kIidSelf) *out = this;
    else return E_NOINTERFACE;
    // The private id lends the object without a reference, because ChartModelOf only looks and
    // does not release.
    if (iid != kIidSelf) AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is copied out because refs_ is gone once the object has deleted itself.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // ---- IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    // The new site is counted before the old one is released, so setting the same site again
    // cannot drop its last reference. A null site just lets go of the old one.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** out) override {
    if (!out) return E_POINTER;
    *out = site_;
    if (site_) site_->AddRef();
    return S_OK;
  }
  HRESULT Close(DWORD) override {
    // The site hears of the deactivation before the advise sinks hear OnClose.
    InPlaceDeactivate();
    for (auto& s : object_sinks_.All()) s->OnClose();
    return S_OK;
  }
  HRESULT DoVerb(LONG verb, const MSG*, IOleClientSite* site, LONG, HWND, const RECT* pos) override {
    // The stored site only fills in for a null one; a site given here serves this call and is not
    // kept.
    if (!site) site = site_;
    switch (verb) {
      case OLEIVERB_HIDE:
        InPlaceDeactivate();
        if (site) site->OnShowWindow(FALSE);
        return S_OK;
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
        // Showing stops at in-place activation, while the primary, open and UI verbs below go on
        // to UI activation.
        return Activate(site, pos, false);
      case OLEIVERB_PRIMARY:
      case OLEIVERB_OPEN:
      case OLEIVERB_UIACTIVATE:
        return Activate(site, pos, true);
      default:
        // Positive numbers are verbs an object defines itself, and this one has none; the
        // remaining negative ones are standard verbs it does not carry out.
        return verb > 0 ? OLEOBJ_E_INVALIDVERB : E_NOTIMPL;
    }
  }
  HRESULT GetUserClassID(CLSID* out) override {
    if (!out) return E_POINTER;
    *out = clsid_;
    return S_OK;
  }
  HRESULT SetExtent(DWORD aspect, const SIZE* size) override {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // A zero or negative side is refused and the previous extent stays in force.
    if (size->cx <= 0 || size->cy <= 0) return E_INVALIDARG;
    extent_ = *size;
    return S_OK;
  }
  HRESULT GetExtent(DWORD aspect, SIZE* out) override {
    if (!out) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *out = extent_;
    return S_OK;
  }
  HRESULT Advise(IAdviseSink* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    *cookie = object_sinks_.Add(sink);
    return S_OK;
  }
  // Answers an unknown cookie with the OLE advise error, not the connection point error that
  // PropNotifyPoint uses.
  HRESULT Unadvise(DWORD cookie) override { return object_sinks_.Remove(cookie) ? S_OK : OLE_E_NOCONNECTION; }
  HRESULT GetMiscStatus(DWORD, DWORD* out) override {
    if (!out) return E_POINTER;
    *out = kChartMiscStatus;
    return S_OK;
  }

  // ---- IViewObject
  HRESULT Draw(DWORD aspect, LONG, void*, void*, HDC, HDC hdc, const RECT* bounds, const RECT*, BOOL (*)(DWORD),
               DWORD) override {
    if (aspect != DVASPECT_CONTENT && aspect != DVASPECT_DOCPRINT) return DV_E_DVASPECT;
    if (!bounds) return E_INVALIDARG;
    // The bounds are in the caller's logical units. They are converted while the caller's mapping
    // is still set, since the chart is drawn in device pixels.
    POINT corners[2] = {{bounds->left, bounds->top}, {bounds->right, bounds->bottom}};
    if (!LPtoDP(hdc, corners, 2)) return E_HANDLE;
    // A mapping whose y axis points up swaps top and bottom on conversion. Corners 10, 90 and 210,
    // 10 become the rectangle 10, 10, 210, 90.
    const RECT device{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                      std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    const int saved = SaveDC(hdc);
    // With MM_TEXT and both origins at 0, logical and device coordinates agree, which the
    // converted rectangle relies on. RestoreDC gives the caller's mapping back.
    SetMapMode(hdc, MM_TEXT);
    SetWindowOrgEx(hdc, 0, 0, nullptr);
    SetViewportOrgEx(hdc, 0, 0, nullptr);
    DrawChart(hdc, device, model_);
    RestoreDC(hdc, saved);
    return S_OK;
  }
  HRESULT SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override {
    // There is room for one view sink: a new one replaces the old, and null ends the connection.
    // Counting first covers the case where both are the same object.
    if (sink) sink->AddRef();
    if (view_sink_) view_sink_->Release();
    view_sink_ = sink;
    view_aspects_ = aspects;
    view_advf_ = advf;
    return S_OK;
  }
  HRESULT GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override {
    // Each output is optional; a sink handed out carries a reference that the caller must release.
    if (aspects) *aspects = view_aspects_;
    if (advf) *advf = view_advf_;
    if (sink) {
      *sink = view_sink_;
      if (view_sink_) view_sink_->AddRef();
    }
    return S_OK;
  }

  // ---- IOleInPlaceObject
  HRESULT InPlaceDeactivate() override {
    if (!in_place_) return S_OK;
    // UI activation ends before in-place activation, the reverse of the order in Activate.
    UIDeactivate();
    // Cleared before the site is called, so a site that deactivates the object again from its
    // handler finds nothing left to do.
    in_place_ = false;
    if (auto ip = InPlaceSite(site_)) ip->OnInPlaceDeactivate();
    return S_OK;
  }
  HRESULT UIDeactivate() override {
    if (!ui_active_) return S_OK;
    ui_active_ = false;
    if (auto ip = InPlaceSite(site_)) ip->OnUIDeactivate(FALSE);
    return S_OK;
  }
  HRESULT SetObjectRects(const RECT* pos, const RECT*) override {
    if (!pos) return E_POINTER;
    pos_ = *pos;
    return S_OK;
  }

  // ---- IOleControl
  HRESULT GetControlInfo(CONTROLINFO* out) override {
    if (!out) return E_POINTER;
    *out = CONTROLINFO{};
    return S_OK;
  }
  HRESULT OnMnemonic(MSG*) override { return S_OK; }
  HRESULT OnAmbientPropertyChange(DISPID) override { return S_OK; }
  HRESULT FreezeEvents(BOOL freeze) override {
    frozen_ += freeze ? 1 : (frozen_ > 0 ? -1 : 0);
    return S_OK;
  }

  // ---- IDataObject
  HRESULT GetData(FORMATETC*, STGMEDIUM* out) override {
    // The medium is blanked even though the call fails, so the caller finds nothing in it to
    // release.
    if (out) *out = STGMEDIUM{};
    return DV_E_FORMATETC;
  }
  HRESULT DAdvise(FORMATETC* format, DWORD advf, IAdviseSink* sink, DWORD* cookie) override {
    if (!sink || !cookie) return E_POINTER;
    if (!(advf & ADVF_NODATA)) return DV_E_FORMATETC;  // there is no data to send, only notices
    *cookie = data_sinks_.Add(sink);
    // formats_ runs parallel to data_sinks_ under the same cookies. A null format is stored as an
    // empty one, and Changed hands the stored format back with each notice.
    formats_[*cookie] = format ? *format : FORMATETC{};
    return S_OK;
  }
  HRESULT DUnadvise(DWORD cookie) override {
    formats_.erase(cookie);
    return data_sinks_.Remove(cookie) ? S_OK : OLE_E_NOCONNECTION;
  }

  // ---- IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IPropertyNotifySink) return CONNECT_E_NOCONNECTION;
    *out = &point_;
    // The reference lands on the control, so a client holding only the connection point keeps the
    // whole control alive.
    point_.AddRef();
    return S_OK;
  }

  // ---- IProvideClassInfo
  HRESULT GetClassInfo(ITypeInfo** out) override {
    if (!out) return E_POINTER;
    *out = &type_info_;
    // Counts on the control as well; the type information lives exactly as long as it does.
    type_info_.AddRef();
    return S_OK;
  }

  // ---- IDispatch
  HRESULT GetTypeInfoCount(UINT* count) override {
    // No type information for IDispatch itself, in line with GetTypeInfo below; the class id is
    // available through GetClassInfo instead.
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** out) override {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }
  // Names are not resolved, so callers must use the numeric ids.
  HRESULT GetIDsOfNames(REFIID, char**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* arg_err) override {
    // The data id is settled before the properties and works only as a method: a plain get or put
    // of it ends in DISP_E_MEMBERNOTFOUND.
    if (id == kDispChartData) {
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      VARIANT handle;
      if (FAILED(VariantChangeType(&handle, &params->rgvarg[0], 0, VT_I2))) {
        if (arg_err) *arg_err = 0;
        return DISP_E_TYPEMISMATCH;
      }
      // The global handle travels as a signed 16-bit number, so a high one arrives negative: -2
      // becomes 0xFFFE again.
      const HRESULT hr = ReadChartData(HGLOBAL{static_cast<WORD>(handle.iVal)});
      if (FAILED(hr)) return hr;
      if (result) {
        VariantClear(result);
        result->vt = VT_I2;
        result->iVal = 0;
      }
      // Sinks are told only after the model has been replaced, so one that redraws at once gets
      // the new data.
      Changed(kDispChartData);
      return S_OK;
    }
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
      const HRESULT hr = PutProperty(id, params->rgvarg[0]);
      // A refused value changes nothing and so raises no notice.
      if (SUCCEEDED(hr)) Changed(id);
      return hr;
    }
    // Only the get bit is tested, so a call that combines it with DISPATCH_METHOD still reads the
    // property.
    if (flags & DISPATCH_PROPERTYGET) return GetProperty(id, result);
    return DISP_E_MEMBERNOTFOUND;
  }

 private:
  static win::ComPtr<IOleInPlaceSite> InPlaceSite(IOleClientSite* site) {
    return win::QueryAs<IOleInPlaceSite>(site, IID_IOleInPlaceSite);
  }

  // Windowless in-place activation through the site (a site without it is
  // only asked to show the object).
  HRESULT Activate(IOleClientSite* site, const RECT* pos, bool ui) {
    // The position is kept even when there is no site or the site refuses activation.
    if (pos) pos_ = *pos;
    if (!site) return S_OK;
    site->ShowObject();
    auto ip = InPlaceSite(site);
    if (!ip) return S_OK;
    if (!in_place_) {
      // Any answer but S_OK is a refusal. The verb still succeeds, with the object shown but not
      // active.
      if (ip->CanInPlaceActivate() != S_OK) return S_OK;
      in_place_ = true;
      ip->OnInPlaceActivate();
    }
    // An object already active in place can be raised to UI active later without a second
    // OnInPlaceActivate.
    if (ui && !ui_active_) {
      ui_active_ = true;
      ip->OnUIActivate();
    }
    return S_OK;
  }

  HRESULT GetProperty(DISPID id, VARIANT* result) {
    if (!result) return E_POINTER;
    // Frees whatever the variant held, so the caller must pass an initialised one.
    VariantClear(result);
    switch (id) {
      case DISPID_BACKCOLOR:
      case DISPID_FORECOLOR:
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(id == DISPID_BACKCOLOR ? model_.back : model_.fore);
        return S_OK;
      case DISPID_CAPTION:
        result->vt = VT_BSTR;
        // The caller receives its own copy of the caption and must free it.
        result->bstrVal = SysAllocString(model_.caption.c_str());
        return S_OK;
      case DISPID_FONT:
        result->vt = VT_DISPATCH;
        // Gives back the very object last put, with a reference for the caller; before any was put
        // this is a null VT_DISPATCH.
        result->pdispVal = font_;
        if (font_) font_->AddRef();
        return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  HRESULT PutProperty(DISPID id, const VARIANT& v) {
    switch (id) {
      case DISPID_BACKCOLOR:
      case DISPID_FORECOLOR: {
        VARIANT n;
        // Any type that converts to a 32-bit integer is accepted. Only the low three bytes are
        // stored: 0x02FF8040 becomes 0xFF8040.
        if (FAILED(VariantChangeType(&n, &v, 0, VT_I4))) return DISP_E_TYPEMISMATCH;
        (id == DISPID_BACKCOLOR ? model_.back : model_.fore) = static_cast<COLORREF>(n.lVal) & 0xFFFFFF;
        return S_OK;
      }
      case DISPID_CAPTION:
        // The caption is not converted from other types, unlike the colours.
        if (v.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
        // A null BSTR counts as the empty string. The stored length is used, so the text does not
        // end at an embedded zero character.
        model_.caption = v.bstrVal ? std::string(v.bstrVal, SysStringLen(v.bstrVal)) : std::string();
        return S_OK;
      case DISPID_FONT: return PutFont(v);
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

  // Keeps the font twice: its attributes copied into the model for drawing, and the object itself
  // for later reads. The copy is a snapshot, so a change made to the font object afterwards shows
  // only once it is put again.
  HRESULT PutFont(const VARIANT& v) {
    if (v.vt != VT_DISPATCH || !v.pdispVal) return DISP_E_TYPEMISMATCH;
    auto font = win::QueryAs<IFont>(v.pdispVal, IID_IFont);
    if (!font) return DISP_E_TYPEMISMATCH;
    // Starts from ChartFont's defaults, and a getter that fails leaves its default in place
    // instead of failing the whole put.
    ChartFont f;
    BSTR name = nullptr;
    if (SUCCEEDED(font->get_Name(&name)) && name) f.face = name;
    // get_Name passes ownership of the string; the face was copied above.
    SysFreeString(name);
    CY size;
    if (SUCCEEDED(font->get_Size(&size)) && size.int64 > 0) f.size_cy = size.int64;
    SHORT s = 0;
    if (SUCCEEDED(font->get_Weight(&s))) f.weight = s;
    if (SUCCEEDED(font->get_Charset(&s))) f.charset = s;
    BOOL b = FALSE;
    if (SUCCEEDED(font->get_Italic(&b))) f.italic = b != 0;
    if (SUCCEEDED(font->get_Underline(&b))) f.underline = b != 0;
    if (SUCCEEDED(font->get_Strikethrough(&b))) f.strike = b != 0;
    model_.font = f;
    // Counted before the old font is released, since both may be the same object.
    v.pdispVal->AddRef();
    if (font_) font_->Release();
    font_ = v.pdispVal;
    return S_OK;
  }

  // Copies what lies inside the block (and inside each point block): whole
  // items up to the count (at most 12), the points up to the count per
  // item, the text.
  HRESULT ReadChartData(HGLOBAL h) {
    // The guard keeps the block locked until return. Everything wanted from it is copied, so the
    // model holds no pointer into the caller's memory.
    win::GlobalLockGuard lock(h);
    if (!lock) return E_HANDLE;
    const le::Bytes b{lock.data(), lock.size()};
    using namespace chartdata;
    std::vector<ChartItem> items;
    // A block too short for one of the header fields is not an error: the counts fall back to 0
    // and the kind to kKindRow.
    const std::size_t count = b.holds(kCount) ? le::get(b.data, kCount) : 0;
    const WORD kind = b.holds(kKind) ? static_cast<WORD>(le::get(b.data, kKind)) : kKindRow;
    const std::size_t points = b.holds(kPointCount) ? le::get(b.data, kPointCount) : 0;
    for (std::size_t i = 0; i < std::min(count, kMaxItems); ++i) {
      // The block's real size overrides its count: a count of 5 in a block that holds 3 items
      // gives 3.
      if (!b.holds(ItemField(i, kItemPoints))) break;
      ChartItem it;
      it.value = GetFloat(b.data, ItemField(i, kItemValue));
      it.name = std::string(le::get_text(b.data, ItemField(i, kItemName)));
      // Only line charts have point blocks read, one handle per item, all with the same point
      // count.
      if (kind == kKindLine) ReadPoints(HGLOBAL{static_cast<WORD>(le::get(b.data, ItemField(i, kItemPoints)))},
                                        points, it.points);
      items.push_back(std::move(it));
    }
    std::string date;
    // The text field may be cut off by the end of the block. If only 10 bytes of a longer field
    // are present, at most those 10 are read.
    if (b.size > kText.offset)
      date = std::string(le::get_text(b.data, Field{kText.offset, std::min(kText.size, b.size - kText.offset)}));
    // The new items and date replace the old ones outright, with no merging. A bad main handle has
    // returned earlier and left the model as it was.
    model_.items = std::move(items);
    model_.date = std::move(date);
    return S_OK;
  }

  static void ReadPoints(HGLOBAL h, std::size_t count, std::vector<ChartPoint>& out) {
    // A null handle, a zero count or a block that cannot be locked leaves the item without points,
    // and the item is still kept.
    if (!h || count == 0) return;
    win::GlobalLockGuard lock(h);
    if (!lock) return;
    const le::Bytes b{lock.data(), lock.size()};
    for (std::size_t k = 0; k < count; ++k) {
      const le::Field value = chartdata::PointField(k, chartdata::kPointValue);
      // The count is an upper limit: 100 announced with room for 40 gives 40 points.
      if (!b.holds(value)) break;
      out.push_back(ChartPoint{le::get(b.data, chartdata::PointField(k, chartdata::kPointTime)),
                               chartdata::GetFloat(b.data, value)});
    }
  }

  // A property or the data changed: the property-notify sinks, the view
  // sink and the data sinks hear of it.
  void Changed(DISPID id) {
    for (auto& s : point_.sinks.All()) s->OnChanged(id);
    // The view sink is told only if it asked for the content aspect.
    if (view_sink_ && (view_aspects_ & DVASPECT_CONTENT)) {
      // The sink may call SetAdvise from its handler and so replace view_sink_; the call goes
      // through this local pointer.
      win::ComPtr<IAdviseSink> keep(view_sink_);
      keep->OnViewChange(DVASPECT_CONTENT, -1);
    }
    for (auto& [cookie, sink] : data_sinks_.AllWithCookies()) {
      // A copy, because the sink gets its address and may unadvise meanwhile, which erases the
      // entry in the map.
      FORMATETC f = formats_[cookie];
      STGMEDIUM m;  // no data: the sinks asked for notices only
      sink->OnDataChange(&f, &m);
    }
  }

  // Starts at 0; NewChartControl takes the first reference.
  ULONG refs_ = 0;
  CLSID clsid_;
  ChartModel model_;
  IOleClientSite* site_ = nullptr;
  // What the font property reads back; drawing uses model_.font.
  IDispatch* font_ = nullptr;
  IAdviseSink* view_sink_ = nullptr;
  DWORD view_aspects_ = 0, view_advf_ = 0;
  Sinks<IAdviseSink> object_sinks_;
  Sinks<IAdviseSink> data_sinks_;
  std::map<DWORD, FORMATETC> formats_;
  SIZE extent_ = kDefaultExtent;
  RECT pos_;
  // ui_active_ is raised after in_place_ and dropped before it.
  bool in_place_ = false, ui_active_ = false;
  int frozen_ = 0;
  PropNotifyPoint point_;
  ClassTypeInfo type_info_;

  friend class PropNotifyPoint;
  friend class ClassTypeInfo;
};

HRESULT PropNotifyPoint::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The point answers only for itself, as an object apart from the control;
  // GetConnectionPointContainer is the way back.
  if (iid != IID_IUnknown && iid != IID_IConnectionPoint) return E_NOINTERFACE;
  *out = static_cast<IConnectionPoint*>(this);
  AddRef();
  return S_OK;
}
ULONG PropNotifyPoint::AddRef() { return owner_->AddRef(); }
ULONG PropNotifyPoint::Release() { return owner_->Release(); }
HRESULT PropNotifyPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
  // The control's QueryInterface checks out for null and adds the caller's reference.
  return owner_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
}

HRESULT ClassTypeInfo::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid != IID_IUnknown && iid != IID_ITypeInfo) return E_NOINTERFACE;
  *out = static_cast<ITypeInfo*>(this);
  AddRef();
  return S_OK;
}
ULONG ClassTypeInfo::AddRef() { return owner_->AddRef(); }
ULONG ClassTypeInfo::Release() { return owner_->Release(); }
HRESULT ClassTypeInfo::GetTypeAttr(TYPEATTR** out) {
  if (!out) return E_POINTER;
  *out = new TYPEATTR{owner_->clsid(), TKIND_COCLASS, 0, 0};
  return S_OK;
}

REFCLSID ClsidOf(ChartKind kind) {
  switch (kind) {
    case ChartKind::kPie: return kPieClsid;
    case ChartKind::kLine: return kLineClsid;
    case ChartKind::kBar: return kBarClsid;
  }
  // Reached only by a value outside the enumeration, which is treated as a pie.
  return kPieClsid;
}

// The registered creator functions take no chart kind, so each kind has its own.
HRESULT NewPie(REFIID iid, void** out) { return NewChartControl(ChartKind::kPie, iid, out); }
HRESULT NewLine(REFIID iid, void** out) { return NewChartControl(ChartKind::kLine, iid, out); }
HRESULT NewBar(REFIID iid, void** out) { return NewChartControl(ChartKind::kBar, iid, out); }

}  // namespace

// A further kind needs an entry here, a creator function and a case in ClsidOf.
void RegisterChartControls() {
  win::RegisterOleClass({kPieClsid, kPieProgId, kPieName, kChartMiscStatus, &NewPie});
  win::RegisterOleClass({kLineClsid, kLineProgId, kLineName, kChartMiscStatus, &NewLine});
  win::RegisterOleClass({kBarClsid, kBarProgId, kBarName, kChartMiscStatus, &NewBar});
}

HRESULT NewChartControl(ChartKind kind, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* c = new ChartControl(kind, ClsidOf(kind));
  // Holds the object during the query. On success the count goes 1, 2 and back to 1, the caller's;
  // on failure Release takes it from 1 to 0 and the object deletes itself.
  c->AddRef();
  // The private id adds no reference, so the Release below would delete the object and leave out
  // dangling; it is refused here.
  const HRESULT hr = iid == kIidSelf ? E_NOINTERFACE : c->QueryInterface(iid, out);
  c->Release();
  return hr;
}

const ChartModel* ChartModelOf(IUnknown* control) {
  if (!control) return nullptr;
  void* self = nullptr;
  // An object of another class does not know the private id and gives null. The model returned is
  // borrowed and valid only while the caller keeps the control alive.
  if (FAILED(control->QueryInterface(kIidSelf, &self)) || !self) return nullptr;
  return &static_cast<ChartControl*>(self)->model();
}

std::size_t LiveChartControls() { return g_live; }

}  // namespace charts
