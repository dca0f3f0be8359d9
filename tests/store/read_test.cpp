// The bounded reads: the size is looked at first, so a huge or sparse file
// costs neither time nor memory, and each reader keeps no more than it may.
#include "store/read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "store/errors.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

class ReadTest : public StoreTest {
 protected:
  // The readers are given the program's form of a path, with a backslash, while the tests write
  // the same file through dir / leaf.
  std::string Name(const char* leaf) { return dir.string() + "\\" + leaf; }
  void Sparse(const char* leaf, off_t size) {
    // ftruncate then stretches the emptied file without writing data, so its size is large while
    // it takes up next to no disk space.
    const int fd = ::open((dir / leaf).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
};

TEST_F(ReadTest, TavelFileOfEverySize) {
  const GlobalParams p = ParamsOf("Joe");
  const Bytes record(p.bytes.begin(), p.bytes.end());
  struct Case {
    const char* name;
    size_t tail;          // bytes after the record; record only when whole is true
    bool whole;           // the file holds at least the record
    uint64_t keep_after;  // the bound asked for
    // False only when the tail is longer than the bound: 64 KB and one byte against 64 KB, or one
    // byte against 0. A file with no tail counts as read, even one too short for the record.
    bool tail_read;
  } cases[] = {
      {"empty", 0, false, kMaxTavelTail, true},
      {"one byte short", 0, false, kMaxTavelTail, true},
      {"exactly the record", 0, true, kMaxTavelTail, true},
      {"one byte over", 1, true, kMaxTavelTail, true},
      {"64 KB over", size_t(kMaxTavelTail), true, kMaxTavelTail, true},
      {"64 KB and one over", size_t(kMaxTavelTail) + 1, true, kMaxTavelTail, false},
      {"one byte over, the record only", 1, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file;
    if (c.whole) {
      file = record;
      // Gives 1, 14, 27 and so on, wrapping at 256, so neighbouring bytes differ and a tail read
      // from the wrong place would not match.
      for (size_t k = 0; k < c.tail; ++k) file.push_back(uint8_t(k * 13 + 1));
    } else if (std::string(c.name) == "one byte short") {
      // Drops the last byte of the record. The "empty" row comes through with no bytes at all.
      file.assign(record.begin(), record.end() - 1);
    }
    WriteFile(dir / "TAVEL.PRM", file);
    const TavelFile t = ReadTavel(Name("TAVEL.PRM"), c.keep_after);
    // The size is that of the file on disk, also when the tail was not kept.
    EXPECT_EQ(t.size, file.size());
    EXPECT_EQ(t.Whole(), c.whole);
    EXPECT_EQ(t.tail_read, c.tail_read);
    if (c.whole) {
      EXPECT_TRUE(t.params == p);
      // A tail over the bound is left out whole, not cut to the bound.
      EXPECT_EQ(t.tail, c.tail_read ? Bytes(file.begin() + gp::kSize, file.end()) : Bytes{});
      EXPECT_NO_THROW(RequireWhole(t, Name("TAVEL.PRM")));
    } else {
      EXPECT_THROW(RequireWhole(t, Name("TAVEL.PRM")), dos::IoError);
    }
  }
}

TEST_F(ReadTest, AreasFileOfEverySize) {
  const auto areas = AreasOf(200, "A");
  Bytes all;
  for (const AreaRec& a : areas) all.insert(all.end(), a.bytes.begin(), a.bytes.end());
  struct Case {
    const char* name;
    size_t bytes;
    size_t records;  // read
    // What is left after the last full record: kSize + 100 bytes make one record and a tail of
    // 100. With too many records both counts are 0, as nothing is kept.
    size_t tail;
    bool too_many;
  } cases[] = {
      {"empty", 0, 0, 0, false},
      {"one record", ar::kSize, 1, 0, false},
      {"a record and a part", ar::kSize + 100, 1, 100, false},
      {"200 records", 200 * ar::kSize, 200, 0, false},
      {"201 records", 201 * ar::kSize, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only 200 records exist to copy from, so the copy stops there; for the row of 201 the resize
    // below adds the last one as filler bytes.
    Bytes file(all.begin(), all.begin() + std::min(c.bytes, all.size()));
    file.resize(c.bytes, 0x41);
    WriteFile(dir / "AREAS.PRM", file);
    const AreasFile f = ReadAreas(Name("AREAS.PRM"));
    EXPECT_EQ(f.size, c.bytes);
    EXPECT_EQ(f.areas.size(), c.records);
    EXPECT_EQ(f.tail.size(), c.tail);
    EXPECT_EQ(f.TooMany(), c.too_many);
    for (size_t k = 0; k < f.areas.size(); ++k) EXPECT_TRUE(f.areas[k] == areas[k]) << k;
    if (c.too_many) {
      // Even with true, the more lenient setting, a table that is too long is refused.
      EXPECT_THROW(RequireUsable(f, Name("AREAS.PRM"), true), TooManyAreas);
    } else if (c.tail > 0) {
      // The last argument decides about a part of a record at the end: false refuses it, true lets
      // it pass.
      EXPECT_THROW(RequireUsable(f, Name("AREAS.PRM"), false), dos::IoError);
      EXPECT_NO_THROW(RequireUsable(f, Name("AREAS.PRM"), true));
    }
  }
}

// A sparse file of 1 GB: told at once, nothing of it kept.
TEST_F(ReadTest, AGigabyteIsToldUnread) {
  Sparse("TAVEL.PRM", off_t(1) << 30);
  Sparse("AREAS.PRM", off_t(1) << 30);
  // A steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  const TavelFile t = ReadTavel(Name("TAVEL.PRM"), kMaxTavelTail);
  const AreasFile a = ReadAreas(Name("AREAS.PRM"));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(t.size, uint64_t(1) << 30);
  EXPECT_FALSE(t.tail_read);
  EXPECT_TRUE(t.tail.empty());
  EXPECT_TRUE(a.TooMany());
  EXPECT_TRUE(a.areas.empty());
  // The record itself was still read from the huge TAVEL.PRM, while for AREAS.PRM the size alone
  // settled the matter and nothing was covered.
  EXPECT_EQ(t.loaded.covered, gp::kSize);
  EXPECT_EQ(a.loaded.covered, 0u);
  EXPECT_LT(seconds, 0.1);
}

}  // namespace
}  // namespace tavel::test
