// The list panes of korvel's views: CListView and its subclasses, with the
// operations the view documents and the main frame call. Until the panes
// have their sheet they show nothing: no row is ever selected, the row
// count is 0, and the pop-up library's blocks handed to them are counted
// and left to their owner. One thread only.
#pragma once

#include <string>

#include "platform/afx/view.h"
#include "platform/win/windef.h"

class CListView : public CView {
  DECLARE_DYNCREATE(CListView)

 public:
  CListView() = default;

  virtual void SetUpSheet() {}
  virtual void Build() {}
  // The selected data row, or -1 for none.
  virtual long GetSelectedRow() const { return -1; }
  virtual long GetRowCount() const { return 0; }
  virtual void ClearRows() {}
  virtual void PrintList() {}
  virtual void SaveList() {}
  // A row's address text, device name, slot and port texts; 0 for no row.
  virtual int GetRowText(long row, std::string* addr, std::string* name, std::string* slot, std::string* port) const;
  // The caption of the pane.
  virtual void UpdateCaption() {}
  // A configuration or statistics block of the pop-up library (the block
  // stays its owner's): 1 when it held rows.
  virtual int OnConfigBlock(HGLOBAL block);
  virtual int OnStatsBlock(HGLOBAL block);

  int ConfigBlocks() const { return m_nConfigBlocks; }
  int StatsBlocks() const { return m_nStatsBlocks; }

  void OnDraw(CDC*) override {}

 protected:
  int m_nConfigBlocks = 0;
  int m_nStatsBlocks = 0;
};

class CPortListView : public CListView {
  DECLARE_DYNCREATE(CPortListView)
};
class CSwitchListView : public CPortListView {
  DECLARE_DYNCREATE(CSwitchListView)
};
class CVlanListView : public CPortListView {
  DECLARE_DYNCREATE(CVlanListView)
};
class CCommunityListView : public CListView {
  DECLARE_DYNCREATE(CCommunityListView)
};
