/*
 * Checks each file as read and only then copies it into the PairImage, so a refusal leaves the
 * image as it was.
 */
#include "store/pair.h"

#include "store/errors.h"

namespace tavel {

void TakeTavel(PairImage& pair, const TavelFile& file, const std::string& dos_name,
               const PairRules& rules) {
  if (rules.keep_tail && !file.tail_read)
    throw FileRefused(TavelTooLongLine(Shown(dos_name), file.size));
  RequireWhole(file, dos_name);
  pair.params = file.params;
  pair.tavel_tail = rules.keep_tail ? file.tail : Bytes{};
}

void TakeAreas(PairImage& pair, const AreasFile& file, const std::string& dos_name,
               const PairRules& rules) {
  RequireUsable(file, dos_name, rules.keep_partial);
  pair.areas = file.areas;
  // Empty, or with keep_partial the bytes of an incomplete last record.
  pair.areas_tail = file.tail;
}

}  // namespace tavel
