// CStrMap and CGrowArray: the bucket table, node pools and record blocks in
// tracked global memory, and the 4-byte references that link them.
//
// A node reference is the pool number (1 .. 100, in allocation order) in the
// high word and the node's byte offset in the pool in the low word; a record
// reference is the block number (1 .. 50) and the record's index. 0 is the
// null reference. The control block's own pointers (to the table and to the
// pool handles in it) are kept as table handle : offset. Every pool and block
// stays locked while the object owns it, so the addresses cached beside the
// handles stay valid.
#include "korvel/maputil.h"

#include <cstdint>
#include <cstring>

#include "include/corvan.h"

using namespace maputil;

namespace {

// A locked tracked block, or the null handle (and nothing held) when either
// step fails.
HGLOBAL alloc_locked(DWORD size, BYTE*& address, const char* file, int line) {
  address = nullptr;
  HGLOBAL h = hAllocMem(CVM_PRIVATE, size, file, line);
  if (!h) return h;
  address = static_cast<BYTE*>(lpLockMem(h, file, line));
  if (!address) {
    vFreeMem(h, file, line);
    return HGLOBAL{};
  }
  return h;
}

void free_locked(HGLOBAL h) {
  vUnlockMem(h, __FILE__, __LINE__);
  vFreeMem(h, __FILE__, __LINE__);
}

constexpr int kMaxKeySize = static_cast<int>(kPoolSize - kNodeExtra - 1);  // one node must fit a pool
static_assert(NodesPerPool(kMaxKeySize) == 1);

}  // namespace

// ---- CStrMap -----------------------------------------------------------------

CStrMap::CStrMap(int keySize) {
  if (keySize < 1 || keySize > kMaxKeySize) return;
  m_hControl = alloc_locked(kMapControlSize, m_pControl, __FILE__, __LINE__);
  if (!m_hControl) return;
  m_hTable = alloc_locked(kMapTableSize, m_pTable, __FILE__, __LINE__);
  if (!m_hTable) {
    free_locked(m_hControl);
    m_hControl = HGLOBAL{};
    m_pControl = nullptr;
    return;
  }
  le::put(m_pControl, kMapCount, 0);
  le::put(m_pControl, kMapKeySize, static_cast<DWORD>(keySize));
  le::put(m_pControl, kMapPoolCount, 0);
  le::put(m_pControl, kMapPoolArray, MAKELONG(static_cast<WORD>(kPoolHandles.offset), m_hTable.raw()));
  le::put(m_pControl, kMapFreeHead, 0);
  le::put(m_pControl, kMapTableHandle, m_hTable.raw());
  le::put(m_pControl, kMapTablePtr, MAKELONG(0, m_hTable.raw()));
}

CStrMap::~CStrMap() {
  if (!m_pControl) return;
  RemoveAll();
  free_locked(m_hTable);
  free_locked(m_hControl);
}

WORD CStrMap::Bucket(const char* key) {
  std::int16_t sum = 0;
  for (const char* p = key; p && *p; ++p) {
    // 16-bit arithmetic: the sum wraps as it did on the original machine.
    sum = static_cast<std::int16_t>(sum + static_cast<std::int8_t>(*p));
  }
  int r = sum % kBuckets;
  if (r < 0) r += kBuckets;
  return static_cast<WORD>(r);
}

std::size_t CStrMap::NodeSize() const { return le::get(m_pControl, kMapKeySize) + kNodeExtra; }

int CStrMap::GetCount() const { return m_pControl ? static_cast<int>(le::get(m_pControl, kMapCount)) : 0; }

DWORD CStrMap::Head(int bucket) const {
  return le::rd32(m_pTable, kBucketHeads.offset + 4 * static_cast<std::size_t>(bucket));
}

void CStrMap::SetHead(int bucket, DWORD ref) {
  le::wr32(m_pTable, kBucketHeads.offset + 4 * static_cast<std::size_t>(bucket), ref);
}

BYTE* CStrMap::Node(DWORD ref) const {
  if (!m_pControl) return nullptr;
  WORD pool = HIWORD(ref);
  WORD offset = LOWORD(ref);
  if (pool == 0 || pool > le::get(m_pControl, kMapPoolCount)) return nullptr;
  std::size_t n = NodeSize();
  if (offset % n != 0 || offset + n >= kPoolSize) return nullptr;
  return m_pools[pool - 1] + offset;
}

DWORD CStrMap::TakeNode() {
  DWORD head = le::get(m_pControl, kMapFreeHead);
  if (head == 0) {
    DWORD pools = le::get(m_pControl, kMapPoolCount);
    if (pools >= kMaxPools) return 0;
    BYTE* base = nullptr;
    HGLOBAL h = alloc_locked(kPoolSize, base, __FILE__, __LINE__);
    if (!h) return 0;
    m_pools[pools] = base;
    le::wr16(m_pTable, kPoolHandles.offset + 2 * pools, h.raw());
    le::put(m_pControl, kMapPoolCount, pools + 1);
    const WORD number = static_cast<WORD>(pools + 1);
    const std::size_t n = NodeSize();
    for (std::size_t off = 0; off + n < kPoolSize; off += n) {
      le::put(base + off, kNodeNext, head);
      head = MAKELONG(static_cast<WORD>(off), number);
    }
  }
  BYTE* node = Node(head);
  le::put(m_pControl, kMapFreeHead, le::get(node, kNodeNext));
  std::memset(node, 0, kNodeHeaderSize);
  return head;
}

// The reference of the key's node in its bucket, or 0; *prev gets the node
// before it (0 when it is the bucket's head).
DWORD CStrMap::Find(const char* key, WORD bucket, DWORD* prev) const {
  const std::size_t keyField = le::get(m_pControl, kMapKeySize);
  DWORD before = 0;
  for (DWORD ref = Head(bucket); ref != 0;) {
    const BYTE* node = Node(ref);
    if (!node) break;
    std::string_view stored = le::get_text(node, {kNodeHeaderSize, keyField});
    if (stored == key) {
      if (prev) *prev = before;
      return ref;
    }
    before = ref;
    ref = le::get(node, kNodeNext);
  }
  return 0;
}

BOOL CStrMap::SetAt(const char* key, DWORD value) {
  if (!m_pControl || !key) return FALSE;
  const WORD bucket = Bucket(key);
  if (DWORD ref = Find(key, bucket, nullptr)) {
    le::put(Node(ref), kNodeValue, value);
    return TRUE;
  }
  DWORD ref = TakeNode();
  if (ref == 0) return FALSE;
  BYTE* node = Node(ref);
  le::put(node, kNodeValue, value);
  le::put(node, kNodeBucket, bucket);
  le::put_text(node, {kNodeHeaderSize, le::get(m_pControl, kMapKeySize)}, key);
  le::put(node, kNodeNext, Head(bucket));
  SetHead(bucket, ref);
  le::put(m_pControl, kMapCount, le::get(m_pControl, kMapCount) + 1);
  return TRUE;
}

BOOL CStrMap::Lookup(const char* key, DWORD& value) const {
  if (!m_pControl || !key) return FALSE;
  DWORD ref = Find(key, Bucket(key), nullptr);
  if (ref == 0) return FALSE;
  value = le::get(Node(ref), kNodeValue);
  return TRUE;
}

BOOL CStrMap::RemoveKey(const char* key) {
  if (!m_pControl || !key) return FALSE;
  const WORD bucket = Bucket(key);
  DWORD prev = 0;
  DWORD ref = Find(key, bucket, &prev);
  if (ref == 0) return FALSE;
  BYTE* node = Node(ref);
  DWORD next = le::get(node, kNodeNext);
  if (prev == 0) {
    SetHead(bucket, next);
  } else {
    le::put(Node(prev), kNodeNext, next);
  }
  le::put(node, kNodeNext, le::get(m_pControl, kMapFreeHead));
  le::put(m_pControl, kMapFreeHead, ref);
  le::put(m_pControl, kMapCount, le::get(m_pControl, kMapCount) - 1);
  return TRUE;
}

void CStrMap::RemoveAll() {
  if (!m_pControl) return;
  const DWORD pools = le::get(m_pControl, kMapPoolCount);
  for (DWORD i = 0; i < pools; ++i) {
    free_locked(HGLOBAL{le::rd16(m_pTable, kPoolHandles.offset + 2 * i)});
    m_pools[i] = nullptr;
  }
  le::put(m_pControl, kMapCount, 0);
  le::put(m_pControl, kMapPoolCount, 0);
  le::put(m_pControl, kMapFreeHead, 0);
  std::memset(m_pTable, 0, kMapTableSize);
}

CStrMap::POSITION CStrMap::GetStartPosition() const {
  if (GetCount() == 0) return 0;
  for (int b = 0; b < kBuckets; ++b) {
    if (DWORD ref = Head(b)) return ref;
  }
  return 0;
}

void CStrMap::GetNextAssoc(POSITION& pos, char* keyBuf, std::size_t keyBufSize, DWORD& value) const {
  const BYTE* node = Node(pos);
  if (keyBuf && keyBufSize > 0) keyBuf[0] = '\0';
  if (!node) {
    value = 0;
    pos = 0;
    return;
  }
  if (keyBuf && keyBufSize > 0) {
    std::string_view key = le::get_text(node, {kNodeHeaderSize, le::get(m_pControl, kMapKeySize)});
    std::size_t n = key.size() < keyBufSize - 1 ? key.size() : keyBufSize - 1;
    std::memcpy(keyBuf, key.data(), n);
    keyBuf[n] = '\0';
  }
  value = le::get(node, kNodeValue);
  DWORD next = le::get(node, kNodeNext);
  for (int b = static_cast<int>(le::get(node, kNodeBucket)) + 1; next == 0 && b < kBuckets; ++b) next = Head(b);
  pos = next;
}

// ---- CGrowArray ----------------------------------------------------------------

CGrowArray::CGrowArray(UINT recordSize) {
  if (recordSize < 4 || recordSize > 0xFFFF) return;
  m_hControl = alloc_locked(kArrControlSize, m_pControl, __FILE__, __LINE__);
  if (!m_hControl) return;
  le::put(m_pControl, kArrRecordSize, recordSize);
  le::put(m_pControl, kArrPerBlock, kBlockBytes / recordSize);
}

CGrowArray::~CGrowArray() {
  if (!m_pControl) return;
  for (int b = 0; b < kMaxBlocks; ++b) {
    HGLOBAL h{le::rd16(m_pControl, kArrHandles.offset + 2 * static_cast<std::size_t>(b))};
    if (h) free_locked(h);
  }
  free_locked(m_hControl);
}

UINT CGrowArray::RecordSize() const { return m_pControl ? le::get(m_pControl, kArrRecordSize) : 0; }

UINT CGrowArray::RecordsPerBlock() const { return m_pControl ? le::get(m_pControl, kArrPerBlock) : 0; }

// A block takes steps of 20 records while the count after the step stays
// below the limit; a block entered afresh always takes its first step.
UINT CGrowArray::BlockCapacity() const {
  if (!m_pControl) return 0;
  const UINT limit = RecordsPerBlock();
  UINT capacity = kRecordStep;
  while (capacity + kRecordStep < limit) capacity += kRecordStep;
  return capacity;
}

WORD CGrowArray::Count(int block) const {
  return le::rd16(m_pControl, kArrCounts.offset + 2 * static_cast<std::size_t>(block));
}

BYTE* CGrowArray::NewRecord() {
  if (!m_pControl) return nullptr;
  const UINT size = RecordSize();
  DWORD head = le::get(m_pControl, kArrFreeHead);
  if (head == 0) {
    int block = static_cast<int>(le::get(m_pControl, kArrBlock));
    UINT k = Count(block);
    if (k + kRecordStep >= RecordsPerBlock()) {
      if (++block >= kMaxBlocks) return nullptr;
      k = Count(block);
    }
    if (k == 0) {
      // The block is allocated once at the size it will reach: records never move.
      BYTE* base = nullptr;
      HGLOBAL h = alloc_locked(BlockCapacity() * size, base, __FILE__, __LINE__);
      if (!h) return nullptr;
      m_blocks[block] = base;
      le::wr16(m_pControl, kArrHandles.offset + 2 * static_cast<std::size_t>(block), h.raw());
    }
    le::put(m_pControl, kArrBlock, static_cast<DWORD>(block));
    le::wr16(m_pControl, kArrCounts.offset + 2 * static_cast<std::size_t>(block), static_cast<WORD>(k + kRecordStep));
    for (UINT i = k; i < k + kRecordStep; ++i) {
      le::wr32(m_blocks[block] + std::size_t{i} * size, 0, head);
      head = MAKELONG(static_cast<WORD>(i), static_cast<WORD>(block + 1));
    }
  }
  BYTE* record = RecordAt(head);
  le::put(m_pControl, kArrFreeHead, le::rd32(record, 0));
  std::memset(record, 0, size);
  return record;
}

BYTE* CGrowArray::RecordAt(DWORD ref) const {
  if (!m_pControl) return nullptr;
  const WORD block = HIWORD(ref);
  const WORD index = LOWORD(ref);
  if (block == 0 || block > kMaxBlocks || index >= Count(block - 1)) return nullptr;
  return m_blocks[block - 1] + std::size_t{index} * RecordSize();
}

DWORD CGrowArray::RecordRef(const void* record) const {
  if (!m_pControl || !record) return 0;
  const std::uintptr_t p = reinterpret_cast<std::uintptr_t>(record);
  const std::size_t size = RecordSize();
  for (int b = 0; b < kMaxBlocks; ++b) {
    if (!m_blocks[b]) continue;
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(m_blocks[b]);
    if (p < base || p >= base + Count(b) * size) continue;
    if ((p - base) % size != 0) return 0;
    return MAKELONG(static_cast<WORD>((p - base) / size), static_cast<WORD>(b + 1));
  }
  return 0;
}
