// What differs between two versions of the pair, and every field of one, as
// lines for a terminal: each field under the name --dump gives it, lists
// indexed as jq shows them ("Akas[2]", "Domains[4].zone"), texts as UTF-8 in
// double quotes with their control bytes escaped. The areas of the two
// versions are matched, so that an area inserted, deleted or moved is one
// line. Pure: no files, no output of its own.
#pragma once

#include <string>
#include <vector>

#include "config/records.h"
#include "store/image.h"

namespace tavel {

// What the lines show of the bytes no field interprets: all but the bytes
// after a text's length inside its field, which an earlier, longer text left
// and which mean nothing; or all of them, that slack too.
enum class RawBytes { kMeaningful, kAll };

// One field of a record as the lines show it: its name, its value as shown,
// and the bytes the value is made of (two values are the same field value
// when these are equal).
struct FieldValue {
  std::string name;
  std::string shown;
  std::string bytes;
};
std::vector<FieldValue> ParamValues(const GlobalParams& params);
std::vector<FieldValue> AreaValues(const AreaRec& area);

// Which area of `after` each area of `before` became. Areas are matched by
// the longest common subsequence of whole records, then whole records that
// moved, then by tag (ignoring case), then by title and path together, then
// by title alone and by path alone; each pass pairs the areas left in their
// order. Of the matched areas, the longest
// chain that kept its order stays in place (unchanged areas first on a tie);
// the others moved. Quadratic in the areas, which the readers bound at 200.
struct AreaMatch {
  std::vector<int> after_of;   // per area of `before`: its index in `after`, -1 deleted
  std::vector<int> before_of;  // per area of `after`: its index in `before`, -1 added
  std::vector<bool> moved;     // per area of `after`: matched, out of the order kept
};
AreaMatch MatchAreas(const std::vector<AreaRec>& before, const std::vector<AreaRec>& after);

// How the lines name an area whose fields changed ("(FIDO.SYSOP)", its title
// when it has no tag), and one added or deleted (""Local chat" (LOCAL.CHAT)").
std::string AreaName(const AreaRec& area);
std::string AreaDescription(const AreaRec& area);

// What the change lines put around an old value and a new one (the colours
// of a terminal, say); empty: nothing.
struct ChangeMarks {
  std::string old_on, new_on, off;
};

// The changes of TAVEL.PRM from `before` to `after`, in the order of the
// record: "TAVEL.PRM: SysOp: "Joe" -> "Joe Smith"", then one line for the
// uninterpreted bytes that differ as `raw` counts them, the bytes after the
// record included ("TAVEL.PRM: raw bytes changed: 2-5, 4059").
std::vector<std::string> ParamChanges(const PairImage& before, const PairImage& after,
                                      RawBytes raw = RawBytes::kMeaningful,
                                      const ChangeMarks& marks = {});
// The changes of AREAS.PRM, in the order of the areas after the change, an
// area deleted where it stood (before what was added in its place): "AREAS.PRM: area 12 added:
// "Local chat" (LOCAL.CHAT)", "area 7 deleted: ...", "area 40 moved to 3: ...", and for a matched
// area its field and raw changes, named by its number after the change: "AREAS.PRM: area 12
// (FIDO.SYSOP): OriginNumber: 1 -> 4". An area deleted is marked old, one
// added new.
std::vector<std::string> AreaChanges(const PairImage& before, const PairImage& after,
                                     RawBytes raw = RawBytes::kMeaningful,
                                     const ChangeMarks& marks = {});

// Every field of TAVEL.PRM ("TAVEL.PRM: SysOp: "Joe""), then its
// uninterpreted bytes as --dump keeps them, the texts' slack only with
// RawBytes::kAll ("TAVEL.PRM: raw[4059]: 5a00", offsets in the file).
std::vector<std::string> ParamFields(const PairImage& image, RawBytes raw = RawBytes::kMeaningful);
// Every field of each area, the area named by its tag, else its path, else
// its title, and not by its number: an area inserted before it leaves its
// lines as they were, and a new title of an area without a tag is one line:
// "AREAS.PRM: area (FIDO.SYSOP): OriginNumber: 1", "AREAS.PRM: area
// ("C:\MAIL\LOCAL\"): Title: "Local chat"".
std::vector<std::string> AreaFields(const PairImage& image, RawBytes raw = RawBytes::kMeaningful);

}  // namespace tavel
