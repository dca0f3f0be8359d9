// The configuration built from the two files as read: the one way both front
// ends and every command-line action take TAVEL.PRM and AREAS.PRM into a
// PairImage (a file that is not there is taken as DefaultParams or NewArea
// give it, where a front end makes one).
#pragma once

#include <string>

#include "store/image.h"
#include "store/read.h"

namespace tavel {

// How a front end takes the files.
struct PairRules {
  // TAVEL.PRM's bytes after its record are kept (the command line's round
  // trip); a file whose bytes after the record were not read, more than
  // kMaxTavelTail, is refused.
  bool keep_tail = false;
  // An incomplete last area record is kept after the areas, not refused.
  bool keep_partial = false;
};

// TAVEL.PRM into `pair`: refuses a file shorter than its record (IoError 100)
// and, keeping the tail, a file far longer (FileRefused, naming the file as
// Shown does).
void TakeTavel(PairImage& pair, const TavelFile& file, const std::string& dos_name,
               const PairRules& rules);
// AREAS.PRM into `pair`: refuses more than 200 records (TooManyAreas) and an
// incomplete last one unless kept (IoError 100).
void TakeAreas(PairImage& pair, const AreasFile& file, const std::string& dos_name,
               const PairRules& rules);

}  // namespace tavel
