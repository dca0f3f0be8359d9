// The two parameter records as byte images. A record keeps every byte it was
// read with, so a file round-trips byte for byte; the accessors read and write
// single fields and never step outside them, whatever a length byte says.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavel {

// A length-prefixed string field: one length byte, then `max` text bytes.
struct StrField {
  size_t offset;
  uint8_t max;
  constexpr size_t size() const { return size_t{max} + 1; }
};
// A one-byte field (a number or a switch: 0 off, anything else on).
struct ByteField {
  size_t offset;
};

struct Address4D {
  uint8_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
  bool operator==(const Address4D&) const = default;
};
constexpr size_t kAddressSize = 7;
// zone ":" net "/" node "." point, net, node and point signed.
std::string AddressText(const Address4D& a);

// Field access shared by both records.
template <size_t N>
class ByteRecord {
 public:
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t Get(ByteField f) const { return bytes[f.offset]; }
  void Set(ByteField f, uint8_t v) { bytes[f.offset] = v; }
  // The counted text; a length byte above the maximum reads as the maximum.
  std::string Get(StrField f) const {
    size_t len = bytes[f.offset];
    if (len > f.max) len = f.max;
    return std::string(reinterpret_cast<const char*>(&bytes[f.offset + 1]), len);
  }
  // Stores at most `max` characters; the bytes after the new text keep theirs.
  void Set(StrField f, std::string_view v) {
    size_t len = v.size() > f.max ? f.max : v.size();
    bytes[f.offset] = static_cast<uint8_t>(len);
    for (size_t i = 0; i < len; ++i) bytes[f.offset + 1 + i] = static_cast<uint8_t>(v[i]);
  }
  Address4D GetAddress(size_t offset) const {
    Address4D a;
    a.zone = bytes[offset];
    a.net = Word(offset + 1);
    a.node = Word(offset + 3);
    a.point = Word(offset + 5);
    return a;
  }
  void SetAddress(size_t offset, const Address4D& a) {
    bytes[offset] = a.zone;
    SetWord(offset + 1, a.net);
    SetWord(offset + 3, a.node);
    SetWord(offset + 5, a.point);
  }
  bool operator==(const ByteRecord&) const = default;

 private:
  int16_t Word(size_t off) const {
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[off] | (bytes[off + 1] << 8)));
  }
  void SetWord(size_t off, int16_t v) {
    bytes[off] = static_cast<uint8_t>(static_cast<uint16_t>(v) & 0xFF);
    bytes[off + 1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
  }
};

// ---- TAVEL.PRM -------------------------------------------------------------

namespace gp {
constexpr ByteField FormatVersion{0};
constexpr ByteField FormatRevision{1};
constexpr StrField ReservedText{2, 16};
constexpr StrField SysOp{19, 35};
constexpr size_t MainAddress = 55;
constexpr size_t OriginsBase = 62;
constexpr StrField Origin(int n) { return {OriginsBase + size_t(n - 1) * 81, 80}; }  // n 1-10
constexpr StrField QbbsPath{872, 80};
constexpr StrField UserList_1{953, 80};
constexpr StrField UserList_2{1034, 80};
constexpr StrField TossLog{1115, 80};
constexpr StrField EchoFile{1196, 80};
constexpr ByteField SwapEnabled{1277};
constexpr ByteField SwapToEms{1278};
constexpr ByteField NoSound{1279};
constexpr ByteField ScanArea{1280};
constexpr size_t MacrosBase = 1281;
constexpr StrField Macro(int n) { return {MacrosBase + size_t(n - 1) * 81, 80}; }  // n 1-10
constexpr size_t ShellsBase = 2091;
constexpr StrField Shell(int n) { return {ShellsBase + size_t(n - 1) * 81, 80}; }  // n 1-10
constexpr StrField Swap{2901, 80};
constexpr StrField NodelPath{2982, 80};
constexpr size_t AkasBase = 3063;
constexpr size_t Aka(int n) { return AkasBase + size_t(n - 1) * kAddressSize; }  // n 1-10
constexpr size_t DomainsBase = 3133;
constexpr size_t kDomainSize = 42;
constexpr ByteField DomainZone(int n) { return {DomainsBase + size_t(n - 1) * kDomainSize}; }
constexpr StrField DomainName(int n) { return {DomainsBase + size_t(n - 1) * kDomainSize + 1, 40}; }
constexpr ByteField UseDomains{3973};
constexpr StrField QuoteHeader{3974, 80};
constexpr ByteField TranslateNumbers{4055};
constexpr ByteField PutTearLine{4056};
constexpr ByteField PutPidLine{4057};
constexpr ByteField CapitalizeNames{4058};
constexpr size_t ReservedBlock = 4059;
constexpr size_t kReservedBlockSize = 3842;
constexpr size_t kSize = 7901;
}  // namespace gp

class GlobalParams : public ByteRecord<gp::kSize> {
 public:
  Address4D MainAddress() const { return GetAddress(gp::MainAddress); }
  void SetMainAddress(const Address4D& a) { SetAddress(gp::MainAddress, a); }
  Address4D Aka(int n) const { return GetAddress(gp::Aka(n)); }
  void SetAka(int n, const Address4D& a) { SetAddress(gp::Aka(n), a); }
};

// Fills the record with the values of a new TAVEL.PRM; bytes it does not list
// (the text after each length byte) keep what they held.
void DefaultParams(GlobalParams& p);

// ---- AREAS.PRM -------------------------------------------------------------

namespace ar {
constexpr StrField Title{0, 40};
constexpr StrField Path{41, 80};
constexpr ByteField Kind{122};
constexpr ByteField OriginNumber{123};
constexpr StrField Tag{124, 40};
constexpr ByteField DefaultAttributes{165};
constexpr StrField ReservedText1{166, 60};
constexpr StrField ReservedText2{227, 60};
constexpr StrField ReservedText3{288, 60};
constexpr size_t ReservedBytes = 349;
constexpr ByteField AkaNumber{353};
constexpr size_t ReservedTail = 354;
constexpr size_t kSize = 361;
}  // namespace ar

// Area kinds.
enum AreaKind : uint8_t { kKindLocal = 1, kKindEcho = 2, kKindNet = 3, kKindPassthru = 4 };
// Default attribute bits.
enum AttributeBit : uint8_t { kAttrPrivate = 1, kAttrCrash = 2, kAttrFileAttach = 16, kAttrKillSent = 128 };

class AreaRec : public ByteRecord<ar::kSize> {};

// Fills a record with the values of a new area: only the five length bytes
// and the listed bytes are written. `program_dir` becomes the path (its first
// 80 characters).
void DefaultArea(AreaRec& a, std::string_view program_dir);

// The ordered table of at most 200 areas, numbered from 1.
class AreaTable {
 public:
  static constexpr int kMaxAreas = 200;
  int Count() const { return count_; }
  bool Full() const { return count_ >= kMaxAreas; }
  // Area k, 1 <= k <= Count().
  AreaRec& operator[](int k) { return *slots_.at(size_t(k - 1)); }
  const AreaRec& operator[](int k) const { return *slots_.at(size_t(k - 1)); }
  // Inserts a copy of `rec` as area k (1 <= k <= Count() + 1); the areas from
  // k on move up by one. False when the table is full.
  bool Insert(int k, const AreaRec& rec);
  bool Append(const AreaRec& rec) { return Insert(count_ + 1, rec); }
  // Removes area k; the areas after it move down by one.
  void Remove(int k);
  void Clear();

 private:
  std::array<std::unique_ptr<AreaRec>, kMaxAreas> slots_{};
  int count_ = 0;
};

static_assert(gp::SysOp.offset == gp::ReservedText.offset + gp::ReservedText.size());
static_assert(gp::MainAddress == gp::SysOp.offset + gp::SysOp.size());
static_assert(gp::OriginsBase == gp::MainAddress + kAddressSize);
static_assert(gp::QbbsPath.offset == gp::Origin(10).offset + 81);
static_assert(gp::UserList_1.offset == gp::QbbsPath.offset + 81);
static_assert(gp::UserList_2.offset == gp::UserList_1.offset + 81);
static_assert(gp::TossLog.offset == gp::UserList_2.offset + 81);
static_assert(gp::EchoFile.offset == gp::TossLog.offset + 81);
static_assert(gp::SwapEnabled.offset == gp::EchoFile.offset + 81);
static_assert(gp::MacrosBase == gp::ScanArea.offset + 1);
static_assert(gp::ShellsBase == gp::Macro(10).offset + 81);
static_assert(gp::Swap.offset == gp::Shell(10).offset + 81);
static_assert(gp::NodelPath.offset == gp::Swap.offset + 81);
static_assert(gp::AkasBase == gp::NodelPath.offset + 81);
static_assert(gp::DomainsBase == gp::Aka(10) + kAddressSize);
static_assert(gp::UseDomains.offset == gp::DomainZone(20).offset + gp::kDomainSize);
static_assert(gp::QuoteHeader.offset == gp::UseDomains.offset + 1);
static_assert(gp::TranslateNumbers.offset == gp::QuoteHeader.offset + 81);
static_assert(gp::ReservedBlock == gp::CapitalizeNames.offset + 1);
static_assert(gp::ReservedBlock + gp::kReservedBlockSize == gp::kSize);
static_assert(sizeof(GlobalParams) == gp::kSize);

static_assert(ar::Path.offset == ar::Title.offset + ar::Title.size());
static_assert(ar::Kind.offset == ar::Path.offset + ar::Path.size());
static_assert(ar::Tag.offset == ar::OriginNumber.offset + 1);
static_assert(ar::DefaultAttributes.offset == ar::Tag.offset + ar::Tag.size());
static_assert(ar::ReservedText1.offset == ar::DefaultAttributes.offset + 1);
static_assert(ar::ReservedText2.offset == ar::ReservedText1.offset + 61);
static_assert(ar::ReservedText3.offset == ar::ReservedText2.offset + 61);
static_assert(ar::ReservedBytes == ar::ReservedText3.offset + 61);
static_assert(ar::AkaNumber.offset == ar::ReservedBytes + 4);
static_assert(ar::ReservedTail + 7 == ar::kSize);
static_assert(sizeof(AreaRec) == ar::kSize);

}  // namespace tavel
