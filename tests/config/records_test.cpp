// The layouts of TAVEL.PRM and AREAS.PRM, the values of new records, the
// field accessors and the area table.
#include "config/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "store/fields.h"

namespace tavel {
namespace {

// Pins down the byte layout of the two record files, the values of new records and the behaviour
// of the accessors and the area table. A string field is a length byte at its offset followed by
// room for `max` characters. The tables of string fields drive both the offset checks and the
// round trip over random bytes, and the one for TAVEL.PRM also yields the bytes that DefaultParams
// must leave alone. Records are filled with a pattern before a call, so that a byte nobody wrote
// shows up.
struct StrCase {
  const char* name;
  StrField field;
  size_t offset;
  size_t max;
};

// Every string field of both records, with its offset and maximum.
const StrCase kParamStrings[] = {
    {"ReservedText", gp::ReservedText, 2, 16},
    {"SysOp", gp::SysOp, 19, 35},
    {"Origin 1", gp::Origin(1), 62, 80},
    {"Origin 2", gp::Origin(2), 143, 80},
    {"Origin 10", gp::Origin(10), 791, 80},
    {"QbbsPath", gp::QbbsPath, 872, 80},
    {"UserList_1", gp::UserList_1, 953, 80},
    {"UserList_2", gp::UserList_2, 1034, 80},
    {"TossLog", gp::TossLog, 1115, 80},
    {"EchoFile", gp::EchoFile, 1196, 80},
    {"Macro 1", gp::Macro(1), 1281, 80},
    {"Macro 10", gp::Macro(10), 2010, 80},
    {"Shell 1", gp::Shell(1), 2091, 80},
    {"Shell 10", gp::Shell(10), 2820, 80},
    {"Swap", gp::Swap, 2901, 80},
    {"NodelPath", gp::NodelPath, 2982, 80},
    {"DomainName 1", gp::DomainName(1), 3134, 40},
    {"DomainName 20", gp::DomainName(20), 3932, 40},
    {"QuoteHeader", gp::QuoteHeader, 3974, 80},
};
// Each field ends at offset + 1 + max, where the next one starts: Title 0 + 41 is Path at 41, Path
// 41 + 81 is Kind at 122, and ReservedText3 288 + 61 is ReservedBytes at 349.
const StrCase kAreaStrings[] = {
    {"Title", ar::Title, 0, 40},
    {"Path", ar::Path, 41, 80},
    {"Tag", ar::Tag, 124, 40},
    {"ReservedText1", ar::ReservedText1, 166, 60},
    {"ReservedText2", ar::ReservedText2, 227, 60},
    {"ReservedText3", ar::ReservedText3, 288, 60},
};

// These numbers are the format of the files. A field that moves makes existing files read wrongly,
// even if all the other tests still pass.
TEST(RecordLayout, FieldOffsets) {
  for (const auto& c : kParamStrings) {
    EXPECT_EQ(c.field.offset, c.offset) << c.name;
    EXPECT_EQ(c.field.max, c.max) << c.name;
  }
  for (const auto& c : kAreaStrings) {
    EXPECT_EQ(c.field.offset, c.offset) << c.name;
    EXPECT_EQ(c.field.max, c.max) << c.name;
  }
  const std::pair<ByteField, size_t> bytes[] = {
      {gp::FormatVersion, 0},      {gp::FormatRevision, 1},
      {gp::SwapEnabled, 1277},     {gp::SwapToEms, 1278},
      {gp::NoSound, 1279},         {gp::ScanArea, 1280},
      {gp::DomainZone(1), 3133},   {gp::DomainZone(20), 3931},
      {gp::UseDomains, 3973},      {gp::TranslateNumbers, 4055},
      {gp::PutTearLine, 4056},     {gp::PutPidLine, 4057},
      {gp::CapitalizeNames, 4058}, {ar::Kind, 122},
      {ar::OriginNumber, 123},     {ar::DefaultAttributes, 165},
      {ar::AkaNumber, 353},
  };
  for (const auto& [field, offset] : bytes) EXPECT_EQ(field.offset, offset);
  // An address takes 7 bytes: 55 + 7 is Origin 1 at 62, and Aka 10 is at 3063 + 9 * 7 = 3126.
  EXPECT_EQ(gp::MainAddress, 55u);
  EXPECT_EQ(gp::Aka(1), 3063u);
  EXPECT_EQ(gp::Aka(10), 3126u);
  EXPECT_EQ(gp::ReservedBlock, 4059u);
  EXPECT_EQ(gp::kReservedBlockSize, 3842u);
  EXPECT_EQ(ar::ReservedBytes, 349u);
  EXPECT_EQ(ar::ReservedTail, 354u);
  // The types hold the file's bytes and nothing more, without padding: 4059 + 3842 = 7901, and 354
  // + 7 = 361.
  EXPECT_EQ(sizeof(GlobalParams), 7901u);
  EXPECT_EQ(sizeof(AreaRec), 361u);
}

// The offsets a fill routine leaves alone: run it over two different fillings
// and keep the bytes whose results differ.
template <typename Rec, typename Fill>
std::set<size_t> UntouchedBytes(Fill fill) {
  Rec a, b;
  // 0xAA and 0x55 differ in every bit. A byte set to a fixed value comes out equal in both
  // records, and one left alone stays different.
  a.bytes.fill(0xAA);
  b.bytes.fill(0x55);
  fill(a);
  fill(b);
  std::set<size_t> kept;
  for (size_t i = 0; i < Rec::kSize; ++i)
    if (a.bytes[i] != b.bytes[i]) kept.insert(i);
  return kept;
}
// The text bytes of `f` after its first `used` characters.
void AddTextTail(std::set<size_t>& s, StrField f, size_t used) {
  // size() counts the length byte too. For Origin 1 at 62 with 20 characters used, the tail is
  // bytes 83 to 142. A text of full length has no tail, and the loop adds nothing.
  for (size_t i = f.offset + 1 + used; i < f.offset + f.size(); ++i) s.insert(i);
}

TEST(DefaultParams, ValuesOfANewRecord) {
  GlobalParams p;
  // Without this filling a zero that DefaultParams forgot to write could pass unnoticed.
  p.bytes.fill(0xAA);
  DefaultParams(p);
  EXPECT_EQ(p.Get(gp::FormatVersion), 20);
  EXPECT_EQ(p.Get(gp::FormatRevision), 0);
  for (int n = 1; n <= 10; ++n) {
    EXPECT_EQ(p.Get(gp::Origin(n)), "Tavel default origin") << n;
    EXPECT_EQ(p.Get(gp::Macro(n)), "") << n;
    EXPECT_EQ(p.Get(gp::Shell(n)), "") << n;
    EXPECT_EQ(AddressText(p.Aka(n)), "0:0/0.0") << n;
  }
  EXPECT_EQ(p.Get(gp::QuoteHeader), "On <%d  %h> %f writes:");
  for (StrField f : {gp::ReservedText, gp::SysOp, gp::QbbsPath, gp::UserList_1, gp::UserList_2,
                     gp::TossLog, gp::EchoFile, gp::Swap, gp::NodelPath})
    EXPECT_EQ(p.Get(f), "") << f.offset;
  EXPECT_EQ(AddressText(p.MainAddress()), "0:0/0.0");
  for (int n = 1; n <= 20; ++n) {
    EXPECT_EQ(p.Get(gp::DomainZone(n)), 0) << n;
    EXPECT_EQ(p.Get(gp::DomainName(n)), "") << n;
  }
  const std::pair<ByteField, int> switches[] = {
      {gp::SwapEnabled, 0}, {gp::SwapToEms, 0},  {gp::NoSound, 0},
      {gp::ScanArea, 0},    {gp::UseDomains, 0}, {gp::TranslateNumbers, 1},
      {gp::PutTearLine, 0}, {gp::PutPidLine, 1}, {gp::CapitalizeNames, 1},
  };
  for (const auto& [f, v] : switches) EXPECT_EQ(p.Get(f), v) << f.offset;
  for (size_t i = 0; i < gp::kReservedBlockSize; ++i)
    ASSERT_EQ(p.bytes[gp::ReservedBlock + i], 0) << i;
}

TEST(DefaultParams, WritesOnlyTheListedBytes) {
  std::set<size_t> want;
  for (const auto& c : kParamStrings) {
    const std::string name = c.name;
    // 20 and 22 are the lengths of the default origin and quote header; the other texts start
    // empty, so their whole text area is left alone.
    const size_t used = name.rfind("Origin", 0) == 0 ? 20 : name == "QuoteHeader" ? 22 : 0;
    AddTextTail(want, c.field, used);
  }
  // The table lists only some members of each numbered group, and these loops add the rest. Origin
  // 2 is in both, which a set absorbs.
  for (int n = 2; n <= 9; ++n) AddTextTail(want, gp::Origin(n), 20);
  for (int n = 2; n <= 9; ++n) {
    AddTextTail(want, gp::Macro(n), 0);
    AddTextTail(want, gp::Shell(n), 0);
  }
  for (int n = 2; n <= 19; ++n) AddTextTail(want, gp::DomainName(n), 0);
  // Equal sets check both directions: a byte that should be written and is not, and one written
  // beyond the list.
  EXPECT_EQ(UntouchedBytes<GlobalParams>([](GlobalParams& p) { DefaultParams(p); }), want);
}

TEST(DefaultArea, ValuesOfANewArea) {
  // 3 + 97 + 1 characters, more than the 80 that Path holds, so the default path is cut.
  const std::string long_dir = "C:\\" + std::string(97, 'D') + "\\";  // 101 characters
  struct Case {
    std::string program_dir;
    std::string path;
  };
  const Case cases[] = {
      {"", ""}, {"C:\\TAVEL\\", "C:\\TAVEL\\"}, {long_dir, long_dir.substr(0, 80)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program_dir);
    AreaRec a;
    a.bytes.fill(0xAA);
    DefaultArea(a, c.program_dir);
    EXPECT_EQ(a.Get(ar::Title), "Tavel default area title");
    EXPECT_EQ(a.Get(ar::Path), c.path);
    EXPECT_EQ(a.Get(ar::Kind), kKindNet);
    EXPECT_EQ(a.Get(ar::OriginNumber), 1);
    EXPECT_EQ(a.Get(ar::DefaultAttributes), 0);
    EXPECT_EQ(a.Get(ar::AkaNumber), 0);
    for (StrField f : {ar::Tag, ar::ReservedText1, ar::ReservedText2, ar::ReservedText3})
      EXPECT_EQ(a.Get(f), "") << f.offset;
    // These bytes have no accessor, so they are read from the record directly.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(a.bytes[ar::ReservedBytes + i], 0);
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(a.bytes[ar::ReservedTail + i], 0);

    std::set<size_t> want;
    AddTextTail(want, ar::Title, 24);
    // Depends on the case: an empty directory leaves all 80 text bytes alone, the long one leaves
    // none.
    AddTextTail(want, ar::Path, c.path.size());
    for (StrField f : {ar::Tag, ar::ReservedText1, ar::ReservedText2, ar::ReservedText3})
      AddTextTail(want, f, 0);
    EXPECT_EQ(UntouchedBytes<AreaRec>([&](AreaRec& r) { DefaultArea(r, c.program_dir); }), want);
  }
}

// Reading and writing back every field of a record full of random bytes
// changes no byte, except a length byte above its maximum, which reads as the
// maximum.
template <typename Rec>
void RoundTrip(const StrCase* begin, const StrCase* end, uint32_t seed) {
  // A fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(seed);
  Rec rec;
  for (uint8_t& b : rec.bytes) b = static_cast<uint8_t>(rng());
  for (const StrCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    // A fresh copy for each field keeps the changes of one from hiding those of another.
    Rec copy = rec;
    const uint8_t len = rec.bytes[c->offset];
    // Random length bytes are often too large: 200 in a field of 40 must read as 40.
    const size_t want = len > c->max ? c->max : len;
    const std::string text = copy.Get(c->field);
    ASSERT_EQ(text.size(), want);
    EXPECT_EQ(text, std::string(reinterpret_cast<const char*>(&rec.bytes[c->offset + 1]), want));
    copy.Set(c->field, text);
    // Set stored the length it was given, which is the maximum where the old byte was above it.
    // With the old byte back, any remaining difference is a byte that Set should not have touched.
    copy.bytes[c->offset] = len;
    EXPECT_TRUE(copy == rec);
    // A longer text is cut at the maximum and stays inside the field.
    copy.Set(c->field, std::string(300, 'x'));
    EXPECT_EQ(copy.Get(c->field), std::string(c->max, 'x'));
    for (size_t i = 0; i < Rec::kSize; ++i) {
      // Both neighbours are covered: the bytes before the length byte and those after the last
      // character.
      if (i < c->offset || i >= c->offset + c->field.size()) {
        ASSERT_EQ(copy.bytes[i], rec.bytes[i]) << i;
      }
    }
  }
}

TEST(ByteRecord, AccessorsStayInsideTheirFields) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    RoundTrip<GlobalParams>(std::begin(kParamStrings), std::end(kParamStrings), seed);
    RoundTrip<AreaRec>(std::begin(kAreaStrings), std::end(kAreaStrings), seed);
  }
  GlobalParams p;
  p.bytes.fill('s');
  p.bytes[gp::SysOp.offset] = 255;
  EXPECT_EQ(p.Get(gp::SysOp), std::string(35, 's'));
  AreaRec a;
  a.bytes.fill('r');
  // Taken at its word, the length 255 would lead from byte 289 to 543, far beyond the record's 361
  // bytes.
  a.bytes[ar::ReservedText3.offset] = 255;  // the last string of the record
  EXPECT_EQ(a.Get(ar::ReservedText3), std::string(60, 'r'));
}

// The zone is one unsigned byte; net, node and point are signed 16-bit numbers, low byte first. So
// 4C 01 is 332, FF FF is -1 and 01 80 is -32767.
TEST(Address, TextForm) {
  struct Case {
    std::vector<uint8_t> bytes;  // zone, net, node, point, little-endian
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, "0:0/0.0"},
      {{2, 0x4C, 0x01, 0xF4, 0x01, 0x01, 0x00}, "2:332/500.1"},
      {{255, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "255:-1/-1.-1"},
      {{1, 0x00, 0x80, 0xFF, 0x7F, 0x01, 0x80}, "1:-32768/32767.-32767"},
  };
  for (const Case& c : cases) {
    GlobalParams p;
    for (size_t i = 0; i < kAddressSize; ++i) {
      p.bytes[gp::MainAddress + i] = c.bytes[i];
      // The same bytes in a numbered slot check the slot arithmetic as well: Aka 7 is at 3063 + 6
      // * 7 = 3105.
      p.bytes[gp::Aka(7) + i] = c.bytes[i];
    }
    EXPECT_EQ(AddressText(p.MainAddress()), c.text);
    EXPECT_EQ(AddressText(p.Aka(7)), c.text);
    // Written back from the parsed value, the bytes are the same.
    GlobalParams q;
    q.SetMainAddress(p.MainAddress());
    q.SetAka(7, p.Aka(7));
    // Compares whole records, so a setter that writes outside its 7 bytes fails here too.
    EXPECT_TRUE(q == p) << c.text;
  }
}

TEST(Domain, EntryBytesAndEmptiness) {
  GlobalParams p;
  p.bytes.fill('n');
  // Zone 0 is an empty entry, whatever its name holds.
  p.bytes[gp::Domain(3)] = 0;
  // An entry is the zone byte, then the name's length byte and its 40 characters, 42 bytes in all.
  // The name stays readable although the zone is 0.
  p.bytes[gp::Domain(3) + 1] = 5;
  EXPECT_EQ(p.Get(gp::DomainZone(3)), 0);
  EXPECT_EQ(p.Get(gp::DomainName(3)), "nnnnn");
  // Entry 20 is the last 42 bytes before UseDomains; a long name is cut at
  // 40 and the entry's neighbours keep their bytes.
  const GlobalParams before = p;
  p.Set(gp::DomainZone(20), 2);
  p.Set(gp::DomainName(20), std::string(50, 'f'));
  EXPECT_EQ(p.Get(gp::DomainZone(20)), 2);
  EXPECT_EQ(p.Get(gp::DomainName(20)), std::string(40, 'f'));
  // 3133 + 19 * 42 = 3931 is the zone of entry 20, and its name's length follows.
  EXPECT_EQ(p.bytes[3931], 2);
  EXPECT_EQ(p.bytes[3932], 40);
  for (size_t i = 0; i < gp::kSize; ++i) {
    if (i < 3931 || i >= 3973) {
      ASSERT_EQ(p.bytes[i], before.bytes[i]) << i;
    }
  }
}

AreaRec Named(const std::string& title) {
  AreaRec a;
  a.Set(ar::Title, title);
  return a;
}
// With titles of one letter the result spells the order of the whole table. Slots count from 1.
std::string Titles(const AreaTable& t) {
  std::string s;
  for (int k = 1; k <= t.Count(); ++k) s += t[k].Get(ar::Title);
  return s;
}

// Each record of a list is its own: it keeps its address while areas are
// inserted, deleted and moved around it, through a table over the list too;
// a copy of the list, and of its records as a vector, holds copies.
TEST(AreaList, RecordsKeepTheirAddressesAndCopiesAreDeep) {
  AreaList list{Named("a"), Named("b")};
  // Points at the record itself; the checks below follow it through the changes.
  AreaRec* b = &list[1];
  // The table works on this list and not on a copy, so its changes show in `list`.
  AreaTable table(list);
  ASSERT_TRUE(table.Insert(1, Named("c")));
  ASSERT_TRUE(table.Append(Named("d")));
  // The order goes from "ab" to "cab", then "cabd", and removing slot 2 takes out the a.
  table.Remove(2);
  EXPECT_EQ(Titles(table), "cbd");
  EXPECT_EQ(&table[2], b);
  // After this `b` still points at slot 2, but the record there now holds area d: a kept pointer
  // follows an area through the table's own calls, not through an algorithm that assigns records.
  std::rotate(list.begin(), list.begin() + 1, list.end());  // moves values, not records
  EXPECT_EQ(Titles(table), "bdc");

  AreaList copy = list;
  const std::vector<AreaRec> as_vector = list;
  // If the copy shared its records, this title would appear in `list` as well.
  copy[0].Set(ar::Title, "x");
  EXPECT_EQ(list[0].Get(ar::Title), "b");
  EXPECT_EQ(AreaList(as_vector), list);
  EXPECT_FALSE(copy == list);
}

TEST(AreaTable, InsertRemoveAndLimit) {
  AreaTable t;
  EXPECT_TRUE(t.Append(Named("b")));
  EXPECT_TRUE(t.Insert(1, Named("a")));
  EXPECT_TRUE(t.Append(Named("d")));
  AreaRec c = Named("c");
  EXPECT_TRUE(t.Insert(3, c));
  c.Set(ar::Title, "changed");  // the table holds its own copy
  EXPECT_EQ(Titles(t), "abcd");
  t.Remove(2);
  EXPECT_EQ(Titles(t), "acd");
  t.Remove(3);
  // Slot 3 went first, so slot 1 is still the a; c moves up to slot 1.
  t.Remove(1);
  EXPECT_EQ(Titles(t), "c");
  EXPECT_THROW(t.Remove(2), std::out_of_range);
  // With one area left, slot 3 would leave a gap and slot 0 lies before the first. A wrong slot
  // throws, while a full table only returns false.
  EXPECT_THROW(t.Insert(3, c), std::out_of_range);
  EXPECT_THROW(t.Insert(0, c), std::out_of_range);
  // Only the slots in use hold an area.
  EXPECT_THROW(t[0], std::out_of_range);
  EXPECT_THROW(t[2], std::out_of_range);
  // as_const picks the const index operator, which has to check its range too.
  EXPECT_THROW(std::as_const(t)[200], std::out_of_range);

  while (t.Count() < AreaTable::kMaxAreas) ASSERT_TRUE(t.Append(Named("x")));
  EXPECT_TRUE(t.Full());
  EXPECT_FALSE(t.Insert(1, Named("y")));
  EXPECT_FALSE(t.Append(Named("y")));
  EXPECT_EQ(t.Count(), 200);
  // The refused calls changed neither end of the table.
  EXPECT_EQ(t[1].Get(ar::Title), "c");
  EXPECT_EQ(t[200].Get(ar::Title), "x");
  t.Remove(200);
  // Removing one area makes room for exactly one, and the insertion at the front moves the others
  // up by a slot.
  EXPECT_TRUE(t.Insert(1, Named("z")));
  EXPECT_EQ(t[1].Get(ar::Title), "z");
  EXPECT_EQ(t[2].Get(ar::Title), "c");
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  // After Clear the next area starts again at slot 1, with nothing of the old ones before it.
  EXPECT_TRUE(t.Append(Named("fresh")));
  EXPECT_EQ(Titles(t), "fresh");
}

}  // namespace
}  // namespace tavel
