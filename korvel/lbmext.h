// CLbmAnalysis, the load balance manager's traffic analysis and balancing:
// from the successive RMON traffic matrices that the topology engine
// fetches for the segments of a domain's ports it keeps one record per
// conversation and one list per station, computes each segment's
// utilisation and the traffic between the stations of every pair of ports
// (the balance information, korvel/lbmblk.h), forms the port groups, moves
// stations on paper between the segments of unbalanced pairs and lists the
// moves as recommendation rows.
//
// The manager frame (korvel/lbm.h) owns one and drives it by phase; the
// analysis reaches back only through ILbmHost: the manager's message pump,
// its boxes, its phase and threshold. Everything the analysis builds is its
// own; Release frees the working data of a run and keeps the results
// (balance information, both snapshots, recommendation rows), which the
// domain view reads until the manager is deleted. One thread; the long
// computations pump messages through the host and give up when it answers 0.
#pragma once

#include "platform/win/windef.h"

class CVlanTopoEng;

// What the analysis needs of the manager that runs it.
class ILbmHost {
 public:
  virtual ~ILbmHost() = default;
  // The manager's pump (milliseconds, always 20000): 0 when a stop was asked for.
  virtual BOOL PumpMessages(DWORD milliseconds) = 0;
  // A box of string `id` through the manager's box count, with the error icon.
  virtual void LbmBox(UINT id) = 0;
  // Phase 8 at the end of Balance.
  virtual void EnterPhase(WORD phase) = 0;
  // The manager's current phase (2 during analysis, 5 while balancing).
  virtual WORD Phase() const = 0;
  // The imbalance threshold of the run, in percent of utilisation.
  virtual float Threshold() const = 0;
};

class CLbmAnalysis {
 public:
  // Placements: where the stations were when the run began, and after moves.
  enum Placement { kHome = 0, kCurrent = 1 };

  // Allocates the live balance information for nPorts ports (at most 128)
  // and the working blocks; bReady answers 0 when memory ran out.
  CLbmAnalysis(CVlanTopoEng& engine, WORD nPorts, ILbmHost& host);
  ~CLbmAnalysis();
  CLbmAnalysis(const CLbmAnalysis&) = delete;
  CLbmAnalysis& operator=(const CLbmAnalysis&) = delete;
  BOOL bReady() const;

  // After an analysis reply with status 0: 1 when some port's page table
  // holds matrix rows (only such a reply counts as a good one).
  BOOL bMatrixHasRows() const;
  // After each good reply: the conversation records from the new matrices.
  void UpdateConversations();
  // Refreshes the live balance information for a placement; 0 after a
  // low-memory failure (LV-010 shown, once in the run).
  BOOL Recompute(Placement placement);
  // Copies the live block into the pre-traffic snapshot (a new block the
  // first time); 0 when no memory. The end of analysis takes it.
  BOOL SnapshotPreTraffic();

  // Phase 5: the port groups, then balancing, which ends with phase 8
  // through the host; then phase 6's recommendation rows.
  void FormGroups();
  void Balance();
  void BuildRecommendation();

  // The end of a run: frees the working data, keeps the results.
  void Release();

  // ---- Results, read by the domain view ---------------------------------------------
  HGLOBAL hBalInfo() const;
  HGLOBAL hPreTraffic() const;
  HGLOBAL hPostTraffic() const;
  WORD RecommendCount() const;
  HGLOBAL hRecommend() const;

 private:
  struct Impl;
  Impl* m_p = nullptr;
};
