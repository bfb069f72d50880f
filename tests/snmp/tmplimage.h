// Test helper: lays out a service template as bytes (instructions first,
// their OIDs behind them), the way a template block or an inline template
// holds one.
#pragma once

#include <initializer_list>
#include <vector>

#include "snmp/svctmpl.h"

class TemplateImage {
 public:
  // Room for `max_instrs` instructions; the OIDs follow.
  explicit TemplateImage(std::size_t max_instrs = 16)
      : oid_base_(max_instrs * svctmpl::kInstrSize), bytes_(oid_base_, 0) {}

  // Appends an instruction and answers its index.
  std::size_t Add(WORD kind, WORD oid_offset = 0, WORD type = 0, WORD data_offset = 0, WORD size = 0,
                  WORD extra1 = 0, WORD extra2 = 0) {
    const std::size_t at = n_++ * svctmpl::kInstrSize;
    const WORD words[7] = {kind, oid_offset, type, data_offset, size, extra1, extra2};
    for (int i = 0; i < 7; ++i) le::wr16(bytes_.data(), at + 2 * static_cast<std::size_t>(i), words[i]);
    return n_ - 1;
  }
  // Appends an OID (count word, 16-bit sub-identifiers) and answers its offset.
  WORD Oid(std::initializer_list<WORD> ids) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 2 + 2 * ids.size());
    le::wr16(bytes_.data(), at, static_cast<WORD>(ids.size()));
    std::size_t i = 0;
    for (WORD id : ids) le::wr16(bytes_.data(), at + 2 + 2 * i++, id);
    return static_cast<WORD>(at);
  }

  std::vector<BYTE>& bytes() { return bytes_; }
  SVCTMPL View() { return SVCTMPL{le::Bytes{bytes_.data(), bytes_.size()}, le::Bytes{bytes_.data(), bytes_.size()}, {}}; }

 private:
  std::size_t oid_base_;
  std::size_t n_ = 0;
  std::vector<BYTE> bytes_;
};
