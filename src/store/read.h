// The bounded reads of the pair. Each file is read through one descriptor and
// its size is looked at before anything is read, so that a huge or sparse
// file costs no time and no memory: AREAS.PRM of more than 200 records is
// refused unread, and of TAVEL.PRM no more is read than the record and, for
// the command line's byte-for-byte round trip, a bounded tail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/records.h"
#include "platform/dosfs.h"
#include "store/image.h"
#include "store/places.h"

namespace tavel {

// The most TAVEL.PRM may hold after its record for the command line to keep
// it: past it --dump and --load refuse the file.
constexpr uint64_t kMaxTavelTail = 64 * 1024;

// What a load read of a file, to notice another program's writes before a
// save: identity, size, modification time and a checksum of the bytes read.
struct Loaded {
  dos::FileStamp stamp;
  uint64_t covered = 0;  // the bytes the checksum covers
};

struct TavelFile {
  uint64_t size = 0;    // of the whole file
  GlobalParams params;  // the record, when size >= gp::kSize
  Bytes tail;           // the bytes after it, when read (at most the bound asked for)
  bool tail_read = false;
  Loaded loaded;
  bool Whole() const { return size >= gp::kSize; }
};
// Reads the record of TAVEL.PRM and, when the file holds no more than
// `keep_after` bytes after it, those bytes too. A file shorter than the
// record is read whole, for --check (params then zero-padded). IoError for a
// file that cannot be opened or read.
TavelFile ReadTavel(const std::string& dos_name, uint64_t keep_after);

struct AreasFile {
  uint64_t size = 0;
  std::vector<AreaRec> areas;  // read only when the file holds at most 200
  Bytes tail;                  // an incomplete last record
  Loaded loaded;
  uint64_t Records() const { return size / ar::kSize; }
  bool TooMany() const { return Records() > uint64_t(AreaTable::kMaxAreas); }
};
// Reads AREAS.PRM: its records and the bytes of an incomplete last one,
// nothing when it holds more than 200 records. IoError as ReadTavel.
AreasFile ReadAreas(const std::string& dos_name);

// The loaders of the full-screen program and the command line, which refuse
// what they cannot use: a TAVEL.PRM shorter than its record (IoError 100),
// an AREAS.PRM of more than 200 records (TooManyAreas), an incomplete last
// area record unless `keep_partial` (IoError 100).
void RequireWhole(const TavelFile& file, const std::string& dos_name);
void RequireUsable(const AreasFile& file, const std::string& dos_name, bool keep_partial);

// Both files as one version of the pair, for the command line's readers,
// which take no lock: a save that runs meanwhile is waited for (at most
// kSaveWait; SaveStillRunning past it, with nothing read), so the pair is
// seen as before or after it, never half. A save counts as running only while
// its process lives. SideFileRefused for a journal that may not be used. A file not found has found
// == false; a failure to read it is kept in `error` (its IoError rethrown by Rethrow).
struct PairRead {
  struct Part {
    bool found = false;
    std::exception_ptr error;
    void Rethrow() const {
      if (error) std::rethrow_exception(error);
    }
  };
  Part tavel_part, areas_part;
  TavelFile tavel;
  AreasFile areas;
};
PairRead ReadPair(const Places& where, uint64_t keep_after);

// How long a reader waits for a save, and after how long it says so, once,
// through the notice (set by the front end; the store has no screen).
constexpr int kSaveWaitSeconds = 10;
constexpr int kSaveNoticeMs = 1000;
void SetSaveWaitNotice(std::function<void(long pid)> notice);
// Test hook: another bound for the wait, in milliseconds; 0 restores it.
void SetSaveWaitBound(int ms);

// What the file holds now, to compare with what a load read.
Loaded StampNow(const std::string& dos_name, uint64_t covered);

// Test hook: called with the file's name after each read of a file of the
// pair (another program's write can then come between a read and a save).
// nullptr clears it.
void SetReadHook(std::function<void(const std::string& dos_name)> hook);

}  // namespace tavel
