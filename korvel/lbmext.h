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
#include "platform/win/module.h"

class CVlanTopoEng;
class CStrMap;

constexpr UINT IDS_LV010 = 7010;  // "LV-010: Low memory condition. ..."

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

  // ---- The computations balancing works on ----------------------------------------
  // Station keys are MACs as twelve lower-case hex digits.
  // The utilisation of a port's segment (current placement), every
  // conversation touching it counted once; answers the status code.
  BYTE SegmentUtil(WORD port, float& out) const;
  // The traffic between the stations of ports a and b (a = b: within the
  // segment) in a placement; answers the status code of lbmblk.h.
  BYTE PortPairTraffic(WORD a, WORD b, float& out, Placement placement) const;
  // A station's mean utilisation with the stations of `with` (null: with
  // anyone); sourceOnly counts only conversations it is the source of.
  float TrafficWith(const char* station, const CStrMap* with, BOOL sourceOnly) const;
  // The sum of a station's conversations: kAsSource, kAsDest or kAll (once each).
  enum TrafficType { kAsSource = 1, kAsDest = 2, kAll = 3 };
  float TotalTraffic(const char* station, int type) const;
  // A recommendation's priority for a station's total traffic.
  static DWORD Priority(float totalTraffic);
  // The port a station is on in a placement, -1 when it is on none.
  int PortOf(const char* station, Placement placement) const;

  // ---- Results, read by the domain view ---------------------------------------------
  HGLOBAL hBalInfo() const;
  HGLOBAL hPreTraffic() const;
  HGLOBAL hPostTraffic() const;
  WORD RecommendCount() const;
  HGLOBAL hRecommend() const;
  // The group block (34308 bytes: internal traffic, group numbers, group
  // count, utilisations, pairs balanced); null after Release.
  HGLOBAL hGroups() const;

 private:
  struct Impl;
  Impl* m_p = nullptr;
};

namespace korvel {
// The analysis's strings, for the program's string table.
win::StringTable LbmAnalysisStrings();
}  // namespace korvel
