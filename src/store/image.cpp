/*
 * Rebuilds each file's contents by copying its records and then the kept tail, so bytes beyond the
 * records come back unchanged and an empty area list yields just the tail.
 */
#include "store/image.h"

namespace tavel {

Bytes PairImage::TavelBytes() const {
  Bytes out;
  out.reserve(params.bytes.size() + tavel_tail.size());
  out.insert(out.end(), params.bytes.begin(), params.bytes.end());
  out.insert(out.end(), tavel_tail.begin(), tavel_tail.end());
  return out;
}

Bytes PairImage::AreasBytes() const {
  Bytes out;
  out.reserve(areas.size() * ar::kSize + areas_tail.size());
  for (const AreaRec& a : areas) out.insert(out.end(), a.bytes.begin(), a.bytes.end());
  out.insert(out.end(), areas_tail.begin(), areas_tail.end());
  return out;
}

}  // namespace tavel
