// The string map and the growable record store of the switch program.
//
// CStrMap maps a short text key to a 32-bit value; CGrowArray hands out
// zero-filled records of one fixed size. Both keep every byte of their data
// in tracked global memory (control blocks, a bucket table, 8192-byte node
// pools, record blocks of up to 32000 bytes), never on the program's heap,
// so the topology engine, the view documents and the load balance manager can
// hold thousands of entries. Links inside those blocks are 4-byte references
// (a block number in the high word, a position in the low word), so nodes
// and records keep their sizes and can be named from other 4-byte fields.
// The map's iteration order (lowest bucket first, newest node first within a
// bucket) is part of its contract: later results depend on it. Neither class
// gives memory back before RemoveAll or its destructor. One thread only.
#pragma once

#include <array>
#include <cstddef>

#include "platform/afx/object.h"
#include "platform/win/le.h"
#include "platform/win/windef.h"

namespace maputil {

// ---- CStrMap blocks -----------------------------------------------------------

// Control block (20 bytes, locked for the map's life).
inline constexpr le::Field kMapCount{0, 2};       // entries in the map
inline constexpr le::Field kMapKeySize{2, 2};     // key size given at construction
inline constexpr le::Field kMapPoolCount{4, 2};   // node pools in use, at most kMaxPools
inline constexpr le::Field kMapPoolArray{6, 4};   // -> the pool handles (table handle : offset)
inline constexpr le::Field kMapFreeHead{10, 4};   // node reference of the first free node, 0 = none
inline constexpr le::Field kMapTableHandle{14, 2};
inline constexpr le::Field kMapTablePtr{16, 4};   // -> the table block (table handle : 0)
inline constexpr std::size_t kMapControlSize = 20;
static_assert(kMapTablePtr.end() == kMapControlSize);

// Table block (2244 bytes, zero-filled): the bucket heads, then the handles of
// the node pools in the order they were allocated.
inline constexpr int kBuckets = 511;
inline constexpr int kMaxPools = 100;
inline constexpr le::Field kBucketHeads{0, 4 * kBuckets};
inline constexpr le::Field kPoolHandles{kBucketHeads.end(), 2 * kMaxPools};
inline constexpr std::size_t kMapTableSize = 2244;
static_assert(kBucketHeads.size == 2044 && kPoolHandles.end() == kMapTableSize);

// Node (key size + 11 bytes), carved from 8192-byte pools: a 10-byte header
// and a key field of key size + 1 bytes holding at most key size - 1
// characters and a NUL.
inline constexpr le::Field kNodeNext{0, 4};    // next node of the bucket or of the free list
inline constexpr le::Field kNodeValue{4, 4};
inline constexpr le::Field kNodeBucket{8, 2};
inline constexpr std::size_t kNodeHeaderSize = 10;
inline constexpr std::size_t kNodeExtra = 11;  // node size = key size + kNodeExtra
inline constexpr std::size_t kPoolSize = 8192;
static_assert(kNodeBucket.end() == kNodeHeaderSize && kNodeHeaderSize < kNodeExtra);

// A pool holds the nodes that lie wholly below its last byte: offsets 0, n,
// 2n, ... while offset + n < kPoolSize. (A key size of 25 gives 227 nodes of
// 36 bytes.)
constexpr std::size_t NodesPerPool(std::size_t keySize) { return (kPoolSize - 1) / (keySize + kNodeExtra); }
static_assert(NodesPerPool(25) == 227);

// ---- CGrowArray block -----------------------------------------------------------

// Control block (210 bytes, zero-filled).
inline constexpr int kMaxBlocks = 50;
inline constexpr WORD kRecordStep = 20;       // records carved at a time
inline constexpr DWORD kBlockBytes = 32000;   // records a block may hold = kBlockBytes / record size
inline constexpr le::Field kArrRecordSize{0, 2};
inline constexpr le::Field kArrFreeHead{2, 4};  // record reference of the first record not handed out
inline constexpr le::Field kArrBlock{6, 2};     // the block being filled, 0 .. kMaxBlocks - 1
inline constexpr le::Field kArrCounts{8, 2 * kMaxBlocks};     // records carved in each block
inline constexpr le::Field kArrHandles{kArrCounts.end(), 2 * kMaxBlocks};
inline constexpr le::Field kArrPerBlock{kArrHandles.end(), 2};
inline constexpr std::size_t kArrControlSize = 210;
static_assert(kArrPerBlock.end() == kArrControlSize);

}  // namespace maputil

// A hash map from a text key to a 32-bit value: 511 buckets, nodes of
// key size + 11 bytes taken from at most 100 pools. A key keeps at most
// key size - 1 characters; a longer key is stored cut and is not found again
// by its full text (callers keep their keys short enough). Keys compare as
// whole strings, case sensitive.
class CStrMap : public CObject {
 public:
  // A position of a walk over the map: a node reference, 0 after the last.
  using POSITION = DWORD;

  // Key sizes from 1 to 8180 bytes (a pool must hold one node); the program
  // passes 25. A map whose blocks could not be had refuses every SetAt.
  explicit CStrMap(int keySize = 25);
  ~CStrMap() override;

  // Nonzero when the value was stored: replaced when the key is present,
  // otherwise in a new node. 0 (and the map unchanged) when no node could be
  // had or the key is null.
  BOOL SetAt(const char* key, DWORD value);
  // 1 and the value when the key is present; 0 (value untouched) otherwise.
  BOOL Lookup(const char* key, DWORD& value) const;
  // 1 when the key's node was removed (its node goes to the free list).
  BOOL RemoveKey(const char* key);
  // Frees every pool; the map is empty and takes a fresh pool for its next entry.
  void RemoveAll();

  int GetCount() const;
  BOOL IsEmpty() const { return GetCount() == 0; }

  // 0 for an empty map, else the first node of the lowest non-empty bucket.
  POSITION GetStartPosition() const;
  // The key (cut to fit keyBufSize with its NUL; keyBuf may be null) and the
  // value of the node at pos; pos moves to the next node of its bucket or the
  // head of the next non-empty bucket, 0 after the last. The entry just
  // returned may be removed before the next call. A position that names no
  // node gives an empty key, 0 and ends the walk.
  void GetNextAssoc(POSITION& pos, char* keyBuf, std::size_t keyBufSize, DWORD& value) const;
  template <std::size_t N>
  void GetNextAssoc(POSITION& pos, char (&keyBuf)[N], DWORD& value) const {
    GetNextAssoc(pos, keyBuf, N, value);
  }

  // The bucket of a key: the sum of its bytes as signed 8-bit values in a
  // 16-bit signed sum, modulo 511, brought into 0 .. 510 (a key with bytes
  // above 127, or one so long that the sum wraps, would otherwise give a
  // negative remainder).
  static WORD Bucket(const char* key);

 private:
  BYTE* Node(DWORD ref) const;  // null for a reference that names no node
  DWORD Head(int bucket) const;
  void SetHead(int bucket, DWORD ref);
  DWORD TakeNode();             // 0 when no node can be had
  DWORD Find(const char* key, WORD bucket, DWORD* prev) const;
  std::size_t NodeSize() const;

  HGLOBAL m_hControl{};
  BYTE* m_pControl = nullptr;
  HGLOBAL m_hTable{};
  BYTE* m_pTable = nullptr;
  std::array<BYTE*, maputil::kMaxPools> m_pools{};  // addresses of the locked pools
};

// A store of zero-filled records of one size. Records are carved 20 at a
// time from up to 50 blocks; each block is allocated once at the size it
// will reach, so a record's address never changes for the store's life.
// Records are never given back one by one; the destructor frees them all.
class CGrowArray : public CObject {
 public:
  // Record sizes from 4 bytes (a record not yet handed out holds a link) to
  // 65535; a store of another size, or whose control block could not be had,
  // gives no records.
  explicit CGrowArray(UINT recordSize);
  ~CGrowArray() override;

  // A zero-filled record of the store's size, or null when no block can be
  // had or the 50 blocks are used up.
  BYTE* NewRecord();

  // A record's 4-byte reference (block number 1..50 in the high word, record
  // index in the low word) for fields that hold a record; 0 for an address
  // that is no record of this store. RecordAt turns it back (null for 0 or a
  // reference that names no record).
  DWORD RecordRef(const void* record) const;
  BYTE* RecordAt(DWORD ref) const;

  UINT RecordSize() const;
  // Records a block may hold (32000 / record size) and the records a block
  // gets in steps of 20 before the next step would reach that limit.
  UINT RecordsPerBlock() const;
  UINT BlockCapacity() const;

 private:
  WORD Count(int block) const;

  HGLOBAL m_hControl{};
  BYTE* m_pControl = nullptr;
  std::array<BYTE*, maputil::kMaxBlocks> m_blocks{};  // addresses of the locked blocks
};
