// TRAWLAPI's entries as `reports` calls them: the block of a collection,
// whether it is live (the export is trawlsave.cpp). See
// include/trawlapi.h.
#include "include/trawlapi.h"

int iTrawlGetData(WORD, DWORD id, HGLOBAL* handle) {
  if (!handle) return TR_RC_UNKNOWN;
  *handle = HGLOBAL{};
  trawl::Store store;
  if (store.Open(trawl::StorePath()) != TR_OK) return TR_RC_STORE;
  trawl::Collection c;
  const int got = store.Get(id, &c);
  if (got != TR_OK) return got;
  trawl::Accumulator acc(c);
  trawl::BuildState state;
  const int rc = trawl::BuildBlock(store, c, acc, handle, &state);
  if (rc != TR_OK) return rc;
  if (c.Live()) trawl::live::Follow(c, std::move(acc), state);
  return TR_OK;
}

int iTrawlIsLive(WORD, DWORD id, WORD) {
  trawl::Store store;
  trawl::Collection c;
  if (store.Open(trawl::StorePath()) != TR_OK || store.Get(id, &c) != TR_OK) return 0;
  return c.Live() ? 1 : 0;
}
