// The two lists of DRELMAX's main window over the frame's security tables
// (sectable.h): the security configuration list (one row per SecureEntry:
// CSecureCfgList for q7 agents, CQ4SecureCfgList for q4) and the node access
// list of the selected entry's place (CNodeList, CQ4NodeList); the document
// CSecureDoc that finds the nodes of a place; and CSecureView, the empty
// view of a profile with no lists. The lists never copy records: each row
// keeps its record's table index as its row value, each entry its row in
// nListRow; Delete and Undelete change only the mark fields. One thread.
#pragma once

#include "drelmax/spreadvw.h"
#include "platform/afx/doc.h"
#include "platform/afx/view.h"

// Results of the lists' operations.
constexpr int SL_OK = 0;
constexpr int SL_INVALID = 1;

class CSecureDoc : public CDocument {
  DECLARE_DYNCREATE(CSecureDoc)

 public:
  CSecureDoc() = default;
  BOOL OnNewDocument() override;
  // The first node at or after *position + 1 (0xFFFF: from 0) whose place is
  // (slot, port), (slot, 0) or (0, 0): copied out (154 bytes), *position
  // its index, 0; 1 when there is none.
  virtual int FindNextNode(const BYTE* nodes, WORD count, WORD* position, WORD slot, WORD port, BYTE* out);
};

class CSecureView : public CView {
  DECLARE_DYNCREATE(CSecureView)

 public:
  CSecureView() = default;
  void OnDraw(CDC* dc) override;
};

// The mark column's text of an entry's or a node's mark fields.
const char* MarkText(WORD state, WORD edit_mark, bool entry);

class CNodeList : public CSpreadFormView {
  DECLARE_DYNCREATE(CNodeList)

 public:
  CNodeList();

  // Shows the nodes of the place (the caller clears the list first); 1
  // when the table is not valid for count x 154 bytes.
  virtual int FillNodes(const BYTE* nodes, WORD count, const char* location, WORD slot, WORD port);
  // The row text; 0 when the node is invalid or has neither MAC address
  // nor access type.
  virtual int FormatNodeRow(const BYTE* node, char* out);
  virtual LONG GetNextSelected(LONG row);
  virtual LONG GetSelectedCount();
  virtual int RefreshNodeRow(LONG row, const BYTE* node);

  int AddRow(const char* text, LONG* row) override;
  void GetTitle(CString& title) override;
  const char* Caption() const { return m_szCaption; }

 protected:
  char m_szCaption[81] = {};
  const BYTE* m_pNodes = nullptr;
  WORD m_nNodes = 0;
};

class CQ4NodeList : public CNodeList {
  DECLARE_DYNCREATE(CQ4NodeList)

 public:
  int FormatNodeRow(const BYTE* node, char* out) override;
};

class CSecureCfgList : public CSpreadFormView {
  DECLARE_DYNCREATE(CSecureCfgList)

 public:
  CSecureCfgList() = default;

  virtual void SetTables(BYTE* entries, WORD entry_count, BYTE* nodes, WORD node_count);
  virtual void FillEntries();
  // The row text's length; 1 when the entry pointer is not valid.
  virtual int FormatEntryRow(const BYTE* entry, char* out);
  virtual void AddEntryRow(LONG* row, WORD index);
  virtual void SetNodeList(CNodeList* list);
  virtual int GetSelectedEntry(WORD* index);
  virtual WORD GetEntryOfRow(LONG row);
  virtual int RefreshEntry(WORD index);
  virtual int DeleteOrUndelete(int d);
  virtual void MarkNodesOfEntry(int d, const BYTE* entry);
  virtual void MarkEntry(int d, BYTE* entry);
  virtual void MarkNode(int d, BYTE* node);
  virtual int MarkSelectedNodes(int d);
  virtual void OnSelectionChanged();

  int AddRow(const char* text, LONG* row) override;
  void DeleteRow(LONG row) override { CSpreadFormView::DeleteRow(row); }
  void GetTitle(CString& title) override;

  CNodeList* NodeList() const { return m_pNodeList; }
  LONG SelectedRow() const { return m_nSelectedRow; }

 protected:
  // The entry at the index, or null when the index is out of the table.
  BYTE* EntryAt(WORD index) const;
  BYTE* NodeAt(WORD index) const;
  bool ValidEntry(const BYTE* entry) const;
  void ShowNodesOf(const BYTE* entry);

  afx_msg void OnDestroy();
  afx_msg void OnListClick(UINT id, int index, CWnd* control, void* params);
  afx_msg void OnListKeyDown(UINT id, int index, CWnd* control, void* params);
  afx_msg void OnListNothing(UINT id, int index, CWnd* control, void* params);
  DECLARE_MESSAGE_MAP()

  CNodeList* m_pNodeList = nullptr;
  LONG m_nSelectedRow = 0;
  BYTE* m_pEntries = nullptr;
  WORD m_nEntries = 0;
  BYTE* m_pNodes = nullptr;
  WORD m_nNodes = 0;
};

class CQ4SecureCfgList : public CSecureCfgList {
  DECLARE_DYNCREATE(CQ4SecureCfgList)

 public:
  int FormatEntryRow(const BYTE* entry, char* out) override;
};
