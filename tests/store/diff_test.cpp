// The comparison of two versions of the pair: the change lines of both
// records, the matching of areas inserted, deleted, moved and edited, the
// bytes no field interprets, and the field listing.
#include "store/diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "config/records.h"
#include "store/fields.h"

namespace tavel {
namespace {

using Lines = std::vector<std::string>;

// An area with given names over a new area's defaults. The title is written over the longer
// default title, whose end stays in the record as slack; the raw listings in PairFields count on
// those bytes.
AreaRec Area(const std::string& title, const std::string& tag, const std::string& path) {
  AreaRec a{};
  DefaultArea(a, path);
  a.Set(ar::Title, title);
  a.Set(ar::Tag, tag);
  // The kind follows the tag: without one the area is Local (1), with one EchoMail (2).
  a.Set(ar::Kind, tag.empty() ? kKindLocal : kKindEcho);
  return a;
}

// Area k: "Area k", tag AREA.k, its own directory.
AreaRec Numbered(int k) {
  // Title, tag and path all carry the number, so two numbered areas share no key the matcher could
  // confuse.
  const std::string n = std::to_string(k);
  return Area("Area " + n, "AREA." + n, "C:\\MAIL\\" + n + "\\");
}

// A pair with default parameters and areas 1 to the number given. Area k stands at index k - 1, so
// areas[4] in the cases is area 5.
PairImage Pair(int areas) {
  PairImage p;
  DefaultParams(p.params);
  for (int k = 1; k <= areas; ++k) p.areas.push_back(Numbered(k));
  return p;
}

// All change lines of a pair, those of TAVEL.PRM first, as the cases expect them.
Lines Changes(const PairImage& before, const PairImage& after, RawBytes raw) {
  Lines lines = ParamChanges(before, after, raw);
  for (const std::string& l : AreaChanges(before, after, raw)) lines.push_back(l);
  return lines;
}

// Takes the item out before putting it back, so the second index is its final place: from 39 to 2
// makes area 40 the third.
template <typename List>
void Move(List& v, size_t from, size_t to) {
  // A copy, since the erase below destroys the element.
  typename List::value_type item = v[from];
  v.erase(v.begin() + ptrdiff_t(from));
  v.insert(v.begin() + ptrdiff_t(to), item);
}

// Both sides start equal, a case changes them, and the lines must match exactly. An edit therefore
// may neither hide nor show up twice, once as a field and again as raw bytes.
TEST(PairChanges, OneLineAChange) {
  struct Case {
    const char* name;
    // How many numbered areas both sides start with.
    int areas;
    // Gets both sides, because some cases need a starting value other than the default.
    std::function<void(PairImage& before, PairImage& after)> change;
    Lines lines;
    // By default the slack after a text is left out; only the cases about slack ask for all bytes.
    RawBytes raw = RawBytes::kMeaningful;
  };
  // A text typed longer and then cut back to a new one: what the longer text
  // left after it is the text's slack, no change.
  const auto renamed = [](PairImage& b, PairImage& a) {
    // "Ann" over "Ann Smith" leaves the 6 bytes of " Smith" behind it. They are bytes 23-28 of the
    // record, which only the case with RawBytes::kAll may report.
    b.params.Set(gp::SysOp, "Joe");
    a.params.Set(gp::SysOp, "Ann Smith");
    a.params.Set(gp::SysOp, "Ann");
  };
  const std::vector<Case> cases = {
      {"identical", 20, [](PairImage&, PairImage&) {}, {}},
      {"text",
       1,
       [](PairImage& b, PairImage& a) {
         b.params.Set(gp::SysOp, "Joe");
         a.params.Set(gp::SysOp, "Joe Smith");
       },
       {"TAVEL.PRM: SysOp: \"Joe\" -> \"Joe Smith\""}},
      // A save that shortens a text leaves the old bytes after it: no raw line.
      {"shortened text",
       1,
       [](PairImage& b, PairImage& a) {
         b.params.Set(gp::SysOp, "Joe Smith");
         // Setting the longer text first makes both sides agree in their bytes, so that the second
         // Set leaves " Smith" as slack, as a real save would.
         a.params.Set(gp::SysOp, "Joe Smith");
         a.params.Set(gp::SysOp, "Joe");
       },
       {"TAVEL.PRM: SysOp: \"Joe Smith\" -> \"Joe\""}},
      {"renamed over a longer text", 1, renamed, {"TAVEL.PRM: SysOp: \"Joe\" -> \"Ann\""}},
      {"renamed over a longer text, the slack shown",
       1,
       renamed,
       {"TAVEL.PRM: SysOp: \"Joe\" -> \"Ann\"", "TAVEL.PRM: raw bytes changed: 23-28 (6 bytes)"},
       RawBytes::kAll},
      {"area renamed over a longer title",
       3,
       [](PairImage&, PairImage& a) {
         // The long title exists only to leave slack behind "Fido"; the title line alone is
         // expected.
         a.areas[1].Set(ar::Title, "Fido sysops of the region");
         a.areas[1].Set(ar::Title, "Fido");
       },
       {"AREAS.PRM: area 2 (AREA.2): Title: \"Area 2\" -> \"Fido\""}},
      {"list entries",
       1,
       [](PairImage& b, PairImage& a) {
         // The accessors count from 1 and the change lines from 0, so AKA 3 appears as Akas[2].
         // The lines follow the order of the record, which is why the AKA comes last although it
         // is set first.
         b.params.SetAka(3, {2, 280, 1, 0});
         a.params.SetAka(3, {2, 280, 2, 0});
         a.params.Set(gp::Origin(2), "Fido Point");
         // Three bytes of code page 437, shown in the line as the characters they stand for, in
         // UTF-8.
         a.params.Set(gp::Macro(10), "\x01\x1b\xe1");
       },
       {"TAVEL.PRM: Origins[1]: \"Tavel default origin\" -> \"Fido Point\"",
        "TAVEL.PRM: Macros[9]: \"\" -> \"\u263a\u2190\u00df\"",
        "TAVEL.PRM: Akas[2]: 2:280/1.0 -> 2:280/2.0"}},
      {"domain and switches",
       1,
       [](PairImage&, PairImage& a) {
         // Set in reverse on purpose: FormatVersion, changed last, must still be listed first, as
         // it comes first in the record.
         a.params.Set(gp::DomainZone(4), 2);
         a.params.Set(gp::DomainName(4), "fidonet");
         a.params.Set(gp::NoSound, 1);
         a.params.Set(gp::FormatVersion, 19);
       },
       {"TAVEL.PRM: FormatVersion: 20 -> 19", "TAVEL.PRM: NoSound: false -> true",
        "TAVEL.PRM: Domains[3].zone: 0 -> 2", "TAVEL.PRM: Domains[3].name: \"\" -> \"fidonet\""}},
      // A NUL in a text is escaped; the other low bytes are code page 437 glyphs.
      {"control byte",
       1,
       [](PairImage&, PairImage& a) { a.params.Set(gp::SysOp, std::string("a\0b", 3)); },
       {"TAVEL.PRM: SysOp: \"\" -> \"a\\0b\""}},
      {"raw bytes",
       1,
       [](PairImage& b, PairImage& a) {
         a.params.bytes[gp::ReservedText.offset] = 3;  // a field the program does not read
         a.params.bytes[gp::ReservedBlock + 10] = 7;
         a.params.bytes[gp::ReservedBlock + 11] = 7;
         // Slack, so it is absent from the expected offsets; at the default setting it is no
         // change.
         a.params.bytes[gp::SysOp.offset + 5] = 'x';  // after the (empty) text
         // 1 and 2 both mean on, so there is no field line. The byte itself differs and is listed
         // as raw byte 1280.
         b.params.Set(gp::ScanArea, 1);
         a.params.Set(gp::ScanArea, 2);  // on either way
         // Bytes after the record are numbered on from its end, at 7901. The first is equal, the
         // second differs and the third is new, which gives 7902-7903.
         b.tavel_tail = {1, 2};
         a.tavel_tail = {1, 3, 4};
       },
       {"TAVEL.PRM: raw bytes changed: 2, 1280, 4069-4070, 7902-7903 (6 bytes)"}},
      {"many raw runs",
       1,
       [](PairImage&, PairImage& a) {
         // Every second byte, so that no two changes join into one run: 12 runs. The line lists
         // the first ten, then dots, yet still counts all 12 bytes.
         for (size_t k = 0; k < 12; ++k) a.params.bytes[gp::ReservedBlock + 2 * k] = 1;
       },
       {"TAVEL.PRM: raw bytes changed: 4059, 4061, 4063, 4065, 4067, 4069, 4071, 4073, 4075, "
        "4077, ... (12 bytes)"}},
      {"area field",
       20,
       [](PairImage& b, PairImage& a) {
         // The tag goes into both sides, so it names the area in the lines without being a change
         // itself.
         b.areas[11].Set(ar::Tag, "FIDO.SYSOP");
         a.areas[11].Set(ar::Tag, "FIDO.SYSOP");
         a.areas[11].Set(ar::OriginNumber, 4);
         // The offset reported, 350, counts from the start of this area's record, not of the file.
         a.areas[11].bytes[ar::ReservedBytes + 1] = 9;
       },
       {"AREAS.PRM: area 12 (FIDO.SYSOP): OriginNumber: 1 -> 4",
        "AREAS.PRM: area 12 (FIDO.SYSOP): raw bytes changed: 350"}},
      {"inserted at the front of 199",
       199,
       [](PairImage&, PairImage& a) {
         // All 199 areas shift by one place, but a shift caused by an insertion is not a move: one
         // line is expected, not 200.
         a.areas.insert(a.areas.begin(), Area("Local chat", "LOCAL.CHAT", "C:\\CHAT\\"));
       },
       {"AREAS.PRM: area 1 added: \"Local chat\" (LOCAL.CHAT)"}},
      {"deleted",
       20,
       [](PairImage&, PairImage& a) { a.areas.erase(a.areas.begin() + 6); },
       {"AREAS.PRM: area 7 deleted: \"Area 7\" (AREA.7)"}},
      {"moved far",
       200,
       [](PairImage&, PairImage& a) { Move(a.areas, 39, 2); },
       {"AREAS.PRM: area 40 moved to 3: \"Area 40\" (AREA.40)"}},
      {"neighbours swapped",
       20,
       [](PairImage&, PairImage& a) { std::swap(a.areas[4], a.areas[5]); },
       {"AREAS.PRM: area 6 moved to 5: \"Area 6\" (AREA.6)"}},
      {"swapped apart",
       10,
       [](PairImage&, PairImage& a) { std::swap(a.areas[2], a.areas[6]); },
       {"AREAS.PRM: area 7 moved to 3: \"Area 7\" (AREA.7)",
        "AREAS.PRM: area 3 moved to 7: \"Area 3\" (AREA.3)"}},
      // The edited area is the one that moved, not its unchanged neighbour.
      {"edited neighbours swapped",
       2,
       [](PairImage&, PairImage& a) {
         // After the swap index 1 holds area 1, so that is the one edited. The line for the move
         // gives its old number and then the new one; the line for the field uses the new number.
         std::swap(a.areas[0], a.areas[1]);
         a.areas[1].Set(ar::Kind, kKindNet);
       },
       {"AREAS.PRM: area 1 moved to 2: \"Area 1\" (AREA.1)",
        "AREAS.PRM: area 2 (AREA.1): Kind: 2 -> 3"}},
      {"matched by tag",
       20,
       [](PairImage&, PairImage& a) {
         // Title and path both change, which leaves only the tag to recognise the area by.
         // Otherwise a deletion and an addition would be shown.
         a.areas[4].Set(ar::Title, "Fifth");
         a.areas[4].Set(ar::Path, "12");
       },
       {"AREAS.PRM: area 5 (AREA.5): Title: \"Area 5\" -> \"Fifth\"",
        "AREAS.PRM: area 5 (AREA.5): Path: \"C:\\MAIL\\5\\\" -> \"12\""}},
      {"matched by tag in another case",
       20,
       [](PairImage& b, PairImage& a) {
         // The after side was copied before this runs and still has the tag AREA.5, so the area is
         // copied again. Then all three texts change, and the tag matches only if case is ignored.
         b.areas[4].Set(ar::Tag, "fido");
         a.areas[4] = b.areas[4];
         a.areas[4].Set(ar::Title, "Fido");
         a.areas[4].Set(ar::Path, "C:\\FIDO\\");
         a.areas[4].Set(ar::Tag, "FIDO");
       },
       {"AREAS.PRM: area 5 (FIDO): Title: \"Area 5\" -> \"Fido\"",
        "AREAS.PRM: area 5 (FIDO): Path: \"C:\\MAIL\\5\\\" -> \"C:\\FIDO\\\"",
        "AREAS.PRM: area 5 (FIDO): Tag: \"fido\" -> \"FIDO\""}},
      {"matched by title and path",
       20,
       [](PairImage&, PairImage& a) {
         // The tag no longer helps, so title and path must find the area, even though it also
         // moves to the front.
         a.areas[4].Set(ar::Tag, "FIFTH");
         Move(a.areas, 4, 0);
       },
       {"AREAS.PRM: area 5 moved to 1: \"Area 5\" (FIFTH)",
        "AREAS.PRM: area 1 (FIFTH): Tag: \"AREA.5\" -> \"FIFTH\""}},
      {"area without a tag, retitled",
       3,
       [](PairImage& b, PairImage& a) {
         // Without tags the equal path is what links the two. The line names the area by its new
         // title.
         b.areas[2] = Area("Old", "", "C:\\LOCAL\\");
         a.areas[2] = Area("New", "", "C:\\LOCAL\\");
       },
       {"AREAS.PRM: area 3 (\"New\"): Title: \"Old\" -> \"New\""}},
      // A deletion is shown before what took its place.
      {"replaced",
       10,
       [](PairImage&, PairImage& a) {
         // Title, tag and path are all new, so nothing links it to area 7, although it stands in
         // the same place.
         a.areas[6] = Area("Local chat", "LOCAL.CHAT", "C:\\CHAT\\");
         a.areas.push_back(Area("Last", "", "C:\\LAST\\"));
       },
       {"AREAS.PRM: area 7 deleted: \"Area 7\" (AREA.7)",
        "AREAS.PRM: area 7 added: \"Local chat\" (LOCAL.CHAT)",
        "AREAS.PRM: area 11 added: \"Last\""}},
      // Of two identical areas, the one whose loss keeps the order is deleted.
      {"one of two equal areas deleted",
       0,
       [](PairImage& b, PairImage& a) {
         // From 4, 1, 4 to 1, 4: deleting the first leaves the others in order, while deleting the
         // last would also need a move. The shorter account is expected.
         b.areas = {Numbered(4), Numbered(1), Numbered(4)};
         a.areas = {Numbered(1), Numbered(4)};
       },
       {"AREAS.PRM: area 1 deleted: \"Area 4\" (AREA.4)"}},
      {"all deleted",
       2,
       [](PairImage&, PairImage& a) { a.areas.clear(); },
       {"AREAS.PRM: area 1 deleted: \"Area 1\" (AREA.1)",
        "AREAS.PRM: area 2 deleted: \"Area 2\" (AREA.2)"}},
      {"incomplete last record",
       1,
       [](PairImage&, PairImage& a) {
         // The before side has no tail, so both bytes are new. Their offsets count from the start
         // of the incomplete record.
         a.areas_tail = {0, 0};
       },
       {"AREAS.PRM: incomplete last record: raw bytes changed: 0-1 (2 bytes)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PairImage before = Pair(c.areas);
    // A copy of the same pair, so any difference comes from the case's change alone.
    PairImage after = before;
    c.change(before, after);
    EXPECT_EQ(Changes(before, after, c.raw), c.lines);
  }
}

// The matcher's pairs, seen from both sides, and that the two sides agree.
TEST(MatchAreas, BothSidesAgree) {
  // The edits below turn 1 2 3 4 5 6 into New 6 1 3 4 5, which covers a deletion, an addition and
  // a move at once.
  const PairImage base = Pair(6);
  std::vector<AreaRec> after = base.areas;
  after.erase(after.begin() + 1);                                // area 2 deleted
  after.insert(after.begin(), Area("New", "NEW", "C:\\NEW\\"));  // added first
  Move(after, 5, 1);                                             // area 6 moved to 2
  const AreaMatch m = MatchAreas(base.areas, after);
  // Indexed by the old place and holding the new one, both from 0, with -1 for a deleted area: old
  // area 6, at index 5, is now at index 1.
  EXPECT_EQ(m.after_of, (std::vector<int>{2, -1, 3, 4, 5, 1}));
  // The same pairs from the other side, with -1 for the area added. Where after_of[i] is j,
  // before_of[j] must be i.
  EXPECT_EQ(m.before_of, (std::vector<int>{-1, 5, 0, 2, 3, 4}));
  // Indexed by the new place. Areas 1, 3, 4 and 5 keep their order among themselves, so only area
  // 6 counts as moved.
  EXPECT_EQ(m.moved, (std::vector<bool>{false, true, false, false, false, false}));
}

// The listing prints unchanged and empty fields too, so its length and the place of a field in it
// are fixed and can be tested by index.
TEST(PairFields, EveryFieldOneLine) {
  PairImage p = Pair(0);
  p.params.Set(gp::SysOp, "Joe Smith");
  p.params.Set(gp::SysOp, "Joe");  // " Smith" left after the text
  p.params.SetAka(10, {2, 280, 1, 5});
  // Two neighbouring bytes make one run, listed as raw[4059]: 5aff. Reserved bytes left at zero
  // are not listed.
  p.params.bytes[gp::ReservedBlock] = 0x5a;
  p.params.bytes[gp::ReservedBlock + 1] = 0xff;
  p.tavel_tail = {1, 2};
  const Lines lines = ParamFields(p);
  // Each name once, in the order of the record: 2 + 1 + 1 + 10 + 5 + 4 + 10 +
  // 10 + 2 + 10 + 20 x 2 + 1 + 1 + 4, then the raw runs.
  ASSERT_EQ(lines.size(), 101u + 2u);
  // Samples at the edges of the repeated fields: the last AKA is followed by the first domain, and
  // 20 domains of two lines each fill 55 to 94. A field added to the record shifts all indexes
  // after it.
  EXPECT_EQ(lines[0], "TAVEL.PRM: FormatVersion: 20");
  EXPECT_EQ(lines[2], "TAVEL.PRM: SysOp: \"Joe\"");
  EXPECT_EQ(lines[4], "TAVEL.PRM: Origins[0]: \"Tavel default origin\"");
  EXPECT_EQ(lines[20], "TAVEL.PRM: SwapToEms: false");
  EXPECT_EQ(lines[54], "TAVEL.PRM: Akas[9]: 2:280/1.5");
  EXPECT_EQ(lines[55], "TAVEL.PRM: Domains[0].zone: 0");
  EXPECT_EQ(lines[94], "TAVEL.PRM: Domains[19].name: \"\"");
  EXPECT_EQ(lines[96], "TAVEL.PRM: QuoteHeader: \"On <%d  %h> %f writes:\"");
  EXPECT_EQ(lines[100], "TAVEL.PRM: CapitalizeNames: true");
  // Raw runs come after the fields, by offset, and the bytes of the tail are numbered on from the
  // end of the record.
  EXPECT_EQ(lines[101], "TAVEL.PRM: raw[4059]: 5aff");
  EXPECT_EQ(lines[102], "TAVEL.PRM: raw[7901]: 0102");
  // Asking for all bytes adds just one run, the " Smith" left after "Joe". It begins at 23 and so
  // comes before the reserved block.
  const Lines all = ParamFields(p, RawBytes::kAll);
  ASSERT_EQ(all.size(), lines.size() + 1);
  EXPECT_EQ(all[101], "TAVEL.PRM: raw[23]: 20536d697468");
  EXPECT_EQ(all[102], lines[101]);

  // Areas named by their tag, else their path, else their title.
  PairImage q = Pair(0);
  // One area for each way of naming: by tag, by title when tag and path are both empty, and by
  // path when only the tag is.
  q.areas = {Area("Fido sysops", "FIDO.SYSOP", "C:\\FIDO\\"), Area("Local chat", "", ""),
             Area("Net mail of the whole system", "", "C:\\NET\\")};
  q.areas[1].bytes[ar::ReservedTail] = 1;
  // The offset of this byte counts from the start of the file: three records of 361 bytes come
  // before it, hence raw[1083].
  q.areas_tail = {7};
  Lines expected{
      "AREAS.PRM: area (FIDO.SYSOP): Title: \"Fido sysops\"",
      "AREAS.PRM: area (FIDO.SYSOP): Path: \"C:\\FIDO\\\"",
      "AREAS.PRM: area (FIDO.SYSOP): Kind: 2",
      "AREAS.PRM: area (FIDO.SYSOP): OriginNumber: 1",
      "AREAS.PRM: area (FIDO.SYSOP): Tag: \"FIDO.SYSOP\"",
      "AREAS.PRM: area (FIDO.SYSOP): DefaultAttributes: 0",
      "AREAS.PRM: area (FIDO.SYSOP): AkaNumber: 0",
      "AREAS.PRM: area (\"Local chat\"): Title: \"Local chat\"",
      "AREAS.PRM: area (\"Local chat\"): Path: \"\"",
      "AREAS.PRM: area (\"Local chat\"): Kind: 1",
      "AREAS.PRM: area (\"Local chat\"): OriginNumber: 1",
      "AREAS.PRM: area (\"Local chat\"): Tag: \"\"",
      "AREAS.PRM: area (\"Local chat\"): DefaultAttributes: 0",
      "AREAS.PRM: area (\"Local chat\"): AkaNumber: 0",
      "AREAS.PRM: area (\"Local chat\"): raw[354]: 01",
      "AREAS.PRM: area (\"C:\\NET\\\"): Title: \"Net mail of the whole system\"",
      "AREAS.PRM: area (\"C:\\NET\\\"): Path: \"C:\\NET\\\"",
      "AREAS.PRM: area (\"C:\\NET\\\"): Kind: 1",
      "AREAS.PRM: area (\"C:\\NET\\\"): OriginNumber: 1",
      "AREAS.PRM: area (\"C:\\NET\\\"): Tag: \"\"",
      "AREAS.PRM: area (\"C:\\NET\\\"): DefaultAttributes: 0",
      "AREAS.PRM: area (\"C:\\NET\\\"): AkaNumber: 0",
      "AREAS.PRM: raw[1083]: 07",
  };
  EXPECT_EQ(AreaFields(q), expected);
  // With the slack: what a new area's title left after the shorter ones.
  expected.insert(expected.begin() + 7,
                  "AREAS.PRM: area (FIDO.SYSOP): raw[12]: 6c742061726561207469746c65");
  // The index counts the line just inserted: 7 lines of the first area, its slack line and 7 of
  // the second make 15. The run goes before raw[354], as its offset is lower. The third title is
  // longer than the default one and leaves no slack.
  expected.insert(expected.begin() + 15,
                  "AREAS.PRM: area (\"Local chat\"): raw[11]: 756c742061726561207469746c65");
  EXPECT_EQ(AreaFields(q, RawBytes::kAll), expected);
}

// 200 areas against 200, shuffled, edited and with many equal keys: the
// matcher's passes stay quadratic at worst.
TEST(MatchAreas, TwoHundredAgainstTwoHundredInWellUnderASecond) {
  // A fixed seed, so the areas are the same in each run.
  std::mt19937 rng(7);
  std::vector<AreaRec> before, after;
  // 5 titles, 3 tags and 4 paths give at most 60 combinations for 200 areas, so many areas are
  // alike in all their keys.
  for (int k = 0; k < 200; ++k) {
    // Few distinct tags, titles and paths, so that every pass has work.
    AreaRec a = Area("T" + std::to_string(rng() % 5), "G" + std::to_string(rng() % 3),
                     "P" + std::to_string(rng() % 4));
    a.bytes[ar::ReservedBytes] = uint8_t(rng());
    before.push_back(a);
    // A second random byte, so the two copies of an area mostly differ and whole-record comparison
    // alone cannot pair them all.
    a.bytes[ar::ReservedBytes] = uint8_t(rng());
    after.push_back(a);
  }
  std::shuffle(after.begin(), after.end(), rng);
  PairImage b = Pair(0), a = Pair(0);
  b.areas = before;
  a.areas = after;
  // A steady clock, as a change of the system time during the test would spoil the measurement.
  const auto start = std::chrono::steady_clock::now();
  const Lines lines = AreaChanges(b, a);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Wall-clock time, so it also depends on the machine and its load; the bound guards against
  // growth faster than quadratic, not against small slowdowns.
  EXPECT_LT(seconds, 0.25);
  // The shuffled and edited areas must produce lines; an empty result would make the time
  // meaningless.
  EXPECT_FALSE(lines.empty());
}

}  // namespace
}  // namespace tavel
