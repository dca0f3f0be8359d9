// The field catalogue against the record layouts: every byte of both records
// is one field's or one reserved range's, and no field is forgotten by the
// profile.
#include "store/fields.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace tavel::fields {
namespace {

// Who owns each byte of a record: the names of the fields and reserved
// ranges that cover it ("Origins[3]", "ReservedBlock").
std::vector<std::vector<std::string>> Owners(size_t size, std::span<const FieldSpec> specs,
                                             std::span<const Reserved> reserved) {
  std::vector<std::vector<std::string>> owners(size);
  for (const FieldSpec& f : specs)
    for (int k = 0; k < std::max(f.count, 1); ++k) {
      const std::string name =
          f.count ? std::string(f.name) + "[" + std::to_string(k) + "]" : f.name;
      for (size_t i = 0; i < EntrySize(f); ++i) {
        const size_t at = EntryOffset(f, k) + i;
        if (at >= size) {
          ADD_FAILURE() << name << " runs past the record at byte " << at;
          break;
        }
        owners[at].push_back(name);
      }
    }
  for (const Reserved& r : reserved)
    for (size_t i = 0; i < r.size; ++i) {
      if (r.offset + i >= size) {
        ADD_FAILURE() << r.name << " runs past the record";
        break;
      }
      owners[r.offset + i].push_back(r.name);
    }
  return owners;
}

TEST(FieldCatalogue, EveryByteOfBothRecordsHasExactlyOneOwner) {
  const struct {
    const char* record;
    size_t size;
    std::span<const FieldSpec> specs;
    std::span<const Reserved> reserved;
  } records[] = {
      {"TAVEL.PRM", gp::kSize, kParamFields, kParamReserved},
      {"AREAS.PRM", ar::kSize, kAreaFields, kAreaReserved},
  };
  for (const auto& r : records) {
    const auto owners = Owners(r.size, r.specs, r.reserved);
    for (size_t i = 0; i < r.size; ++i) {
      if (owners[i].empty()) ADD_FAILURE() << r.record << " byte " << i << " belongs to no field";
      if (owners[i].size() > 1)
        ADD_FAILURE() << r.record << " byte " << i << " belongs to " << owners[i][0] << " and "
                      << owners[i][1];
    }
  }
}

}  // namespace
}  // namespace tavel::fields
