// The two parameter records as byte images. A record keeps every byte it was
// read with, so a file round-trips byte for byte; the accessors read and write
// single fields and never step outside them, whatever a length byte says.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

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
// Its 7 bytes: zone, then net, node and point as little-endian words.
namespace addr {
constexpr size_t Zone = 0;
constexpr size_t Net = 1;
constexpr size_t Node = 3;
constexpr size_t Point = 5;
constexpr size_t kSize = 7;
}  // namespace addr
constexpr size_t kAddressSize = addr::kSize;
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
    a.zone = bytes[offset + addr::Zone];
    a.net = Word(offset + addr::Net);
    a.node = Word(offset + addr::Node);
    a.point = Word(offset + addr::Point);
    return a;
  }
  void SetAddress(size_t offset, const Address4D& a) {
    bytes[offset + addr::Zone] = a.zone;
    SetWord(offset + addr::Net, a.net);
    SetWord(offset + addr::Node, a.node);
    SetWord(offset + addr::Point, a.point);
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

// A zone and the name of its network domain (42 bytes); zone 0 marks an
// empty entry, whatever the name holds.
namespace dom {
constexpr ByteField Zone{0};
constexpr StrField Name{1, 40};
constexpr size_t kSize = 42;
}  // namespace dom

// ---- TAVEL.PRM -------------------------------------------------------------

namespace gp {
constexpr ByteField FormatVersion{0};
constexpr ByteField FormatRevision{1};
// The format this program writes: a save puts these two numbers in.
constexpr uint8_t kCurrentFormatVersion = 20;
constexpr uint8_t kCurrentFormatRevision = 0;
constexpr StrField ReservedText{2, 16};
constexpr StrField SysOp{19, 35};
constexpr size_t MainAddress = 55;
// The lists of the record, each numbered from 1.
constexpr int kOrigins = 10, kMacros = 10, kShells = 10, kAkas = 10, kDomains = 20;
constexpr size_t OriginsBase = 62;
constexpr StrField Origin(int n) {
  return {OriginsBase + size_t(n - 1) * 81, 80};
}  // n 1-10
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
constexpr StrField Macro(int n) {
  return {MacrosBase + size_t(n - 1) * 81, 80};
}  // n 1-10
constexpr size_t ShellsBase = 2091;
constexpr StrField Shell(int n) {
  return {ShellsBase + size_t(n - 1) * 81, 80};
}  // n 1-10
constexpr StrField Swap{2901, 80};
constexpr StrField NodelPath{2982, 80};
constexpr size_t AkasBase = 3063;
constexpr size_t Aka(int n) {
  return AkasBase + size_t(n - 1) * kAddressSize;
}  // n 1-10
constexpr size_t DomainsBase = 3133;
constexpr size_t kDomainSize = dom::kSize;
constexpr size_t Domain(int n) {
  return DomainsBase + size_t(n - 1) * kDomainSize;
}  // n 1-20
constexpr ByteField DomainZone(int n) {
  return {Domain(n) + dom::Zone.offset};
}
constexpr StrField DomainName(int n) {
  return {Domain(n) + dom::Name.offset, dom::Name.max};
}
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
constexpr size_t kReservedBytesSize = 4;
constexpr ByteField AkaNumber{353};
constexpr size_t ReservedTail = 354;
constexpr size_t kReservedTailSize = 7;
constexpr size_t kSize = 361;
}  // namespace ar

// Area kinds.
enum AreaKind : uint8_t { kKindLocal = 1, kKindEcho = 2, kKindNet = 3, kKindPassthru = 4 };
// Default attribute bits.
enum AttributeBit : uint8_t {
  kAttrPrivate = 1,
  kAttrCrash = 2,
  kAttrFileAttach = 16,
  kAttrKillSent = 128
};

class AreaRec : public ByteRecord<ar::kSize> {};

// The areas in order, numbered from 0 as a vector's elements are, each record
// its own allocation: a record keeps its address while areas are inserted,
// deleted or moved around it. Copies copy the records.
class AreaList {
  using Slots = std::vector<std::unique_ptr<AreaRec>>;

 public:
  template <bool kConst>
  class Iter {
    using Base = std::conditional_t<kConst, Slots::const_iterator, Slots::iterator>;

   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = AreaRec;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<kConst, const AreaRec&, AreaRec&>;
    using pointer = std::conditional_t<kConst, const AreaRec*, AreaRec*>;
    Iter() = default;
    explicit Iter(Base it) : it_(it) {}
    operator Iter<true>() const { return Iter<true>(it_); }
    reference operator*() const { return **it_; }
    pointer operator->() const { return it_->get(); }
    reference operator[](difference_type n) const { return *it_[n]; }
    Iter& operator++() { return ++it_, *this; }
    Iter operator++(int) { return Iter(it_++); }
    Iter& operator--() { return --it_, *this; }
    Iter operator--(int) { return Iter(it_--); }
    Iter& operator+=(difference_type n) { return it_ += n, *this; }
    Iter& operator-=(difference_type n) { return it_ -= n, *this; }
    friend Iter operator+(Iter i, difference_type n) { return i += n; }
    friend Iter operator+(difference_type n, Iter i) { return i += n; }
    friend Iter operator-(Iter i, difference_type n) { return i -= n; }
    friend difference_type operator-(const Iter& a, const Iter& b) { return a.it_ - b.it_; }
    friend bool operator==(const Iter& a, const Iter& b) { return a.it_ == b.it_; }
    friend auto operator<=>(const Iter& a, const Iter& b) { return a.it_ <=> b.it_; }
    Base base() const { return it_; }

   private:
    Base it_{};
  };
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;
  using value_type = AreaRec;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = AreaRec&;
  using const_reference = const AreaRec&;

  AreaList() = default;
  AreaList(std::initializer_list<AreaRec> records) : AreaList(std::vector<AreaRec>(records)) {}
  // Implicit, both ways: the readers give the areas of a file as a vector.
  AreaList(const std::vector<AreaRec>& records) {
    for (const AreaRec& r : records) push_back(r);
  }
  explicit AreaList(size_t n) { resize(n); }
  AreaList(const AreaList& other) : AreaList(std::vector<AreaRec>(other)) {}
  AreaList(AreaList&&) = default;
  AreaList& operator=(const AreaList& other) {
    if (this != &other) *this = AreaList(other);
    return *this;
  }
  AreaList& operator=(AreaList&&) = default;
  operator std::vector<AreaRec>() const { return std::vector<AreaRec>(begin(), end()); }

  size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }
  AreaRec& operator[](size_t k) { return *slots_[k]; }
  const AreaRec& operator[](size_t k) const { return *slots_[k]; }
  AreaRec& front() { return *slots_.front(); }
  const AreaRec& front() const { return *slots_.front(); }
  AreaRec& back() { return *slots_.back(); }
  const AreaRec& back() const { return *slots_.back(); }
  iterator begin() { return iterator(slots_.begin()); }
  iterator end() { return iterator(slots_.end()); }
  const_iterator begin() const { return const_iterator(slots_.begin()); }
  const_iterator end() const { return const_iterator(slots_.end()); }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  void push_back(const AreaRec& r) { slots_.push_back(std::make_unique<AreaRec>(r)); }
  void pop_back() { slots_.pop_back(); }
  iterator insert(const_iterator at, const AreaRec& r) {
    return iterator(slots_.insert(at.base(), std::make_unique<AreaRec>(r)));
  }
  iterator erase(const_iterator at) { return iterator(slots_.erase(at.base())); }
  iterator erase(const_iterator first, const_iterator last) {
    return iterator(slots_.erase(first.base(), last.base()));
  }
  void clear() { slots_.clear(); }
  void reserve(size_t n) { slots_.reserve(n); }
  // New records are all zero.
  void resize(size_t n) {
    if (n < size()) slots_.resize(n);
    while (size() < n) slots_.push_back(std::make_unique<AreaRec>());
  }
  bool operator==(const AreaList& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
  }

 private:
  Slots slots_;
};

// The ordered table of at most 200 areas, numbered from 1: a table of its
// own, or the table of a list held elsewhere (the areas of the configuration
// being edited).
class AreaTable {
 public:
  static constexpr int kMaxAreas = 200;
  AreaTable() : records_(&own_) {}
  explicit AreaTable(AreaList& records) : records_(&records) {}
  AreaTable(const AreaTable&) = delete;
  AreaTable& operator=(const AreaTable&) = delete;
  int Count() const { return static_cast<int>(records_->size()); }
  bool Full() const { return Count() >= kMaxAreas; }
  // Area k, 1 <= k <= Count(); any other k throws std::out_of_range.
  AreaRec& operator[](int k) { return (*records_)[Index(k)]; }
  const AreaRec& operator[](int k) const { return (*records_)[Index(k)]; }
  // Inserts a copy of `rec` as area k (1 <= k <= Count() + 1); the areas from
  // k on move up by one. False when the table is full.
  bool Insert(int k, const AreaRec& rec);
  bool Append(const AreaRec& rec) { return Insert(Count() + 1, rec); }
  // Removes area k; the areas after it move down by one.
  void Remove(int k);
  void Clear() { records_->clear(); }

 private:
  size_t Index(int k) const;
  AreaList own_;
  AreaList* records_;
};

// Every field at its offset in the files, with its size.
static_assert(addr::Zone == 0 && addr::Net == 1 && addr::Node == 3 && addr::Point == 5);
static_assert(sizeof(Address4D::net) == 2 && addr::Point + 2 == addr::kSize);
static_assert(dom::Zone.offset == 0 && dom::Name.offset == 1 && dom::Name.max == 40);
static_assert(dom::Name.offset + dom::Name.size() == dom::kSize);

static_assert(gp::FormatVersion.offset == 0 && gp::FormatRevision.offset == 1);
static_assert(gp::ReservedText.offset == 2 && gp::ReservedText.max == 16);
static_assert(gp::SysOp.offset == 19 && gp::SysOp.max == 35);
static_assert(gp::MainAddress == 55);
static_assert(gp::Origin(1).offset == 62 && gp::Origin(10).offset == 791 &&
              gp::Origin(1).max == 80);
static_assert(gp::QbbsPath.offset == 872 && gp::QbbsPath.max == 80);
static_assert(gp::UserList_1.offset == 953 && gp::UserList_1.max == 80);
static_assert(gp::UserList_2.offset == 1034 && gp::UserList_2.max == 80);
static_assert(gp::TossLog.offset == 1115 && gp::TossLog.max == 80);
static_assert(gp::EchoFile.offset == 1196 && gp::EchoFile.max == 80);
static_assert(gp::SwapEnabled.offset == 1277 && gp::SwapToEms.offset == 1278);
static_assert(gp::NoSound.offset == 1279 && gp::ScanArea.offset == 1280);
static_assert(gp::Macro(1).offset == 1281 && gp::Macro(10).offset == 2010 &&
              gp::Macro(1).max == 80);
static_assert(gp::Shell(1).offset == 2091 && gp::Shell(10).offset == 2820 &&
              gp::Shell(1).max == 80);
static_assert(gp::Swap.offset == 2901 && gp::Swap.max == 80);
static_assert(gp::NodelPath.offset == 2982 && gp::NodelPath.max == 80);
static_assert(gp::Aka(1) == 3063 && gp::Aka(10) == 3126);
static_assert(gp::Domain(1) == 3133 && gp::Domain(20) == 3931);
static_assert(gp::DomainZone(20).offset == 3931 && gp::DomainName(20).offset == 3932);
static_assert(gp::UseDomains.offset == 3973);
static_assert(gp::QuoteHeader.offset == 3974 && gp::QuoteHeader.max == 80);
static_assert(gp::TranslateNumbers.offset == 4055 && gp::PutTearLine.offset == 4056);
static_assert(gp::PutPidLine.offset == 4057 && gp::CapitalizeNames.offset == 4058);
static_assert(gp::ReservedBlock == 4059 && gp::kReservedBlockSize == 3842);
static_assert(gp::ReservedBlock + gp::kReservedBlockSize == gp::kSize && gp::kSize == 7901);
static_assert(sizeof(GlobalParams) == gp::kSize);

static_assert(ar::Title.offset == 0 && ar::Title.max == 40);
static_assert(ar::Path.offset == 41 && ar::Path.max == 80);
static_assert(ar::Kind.offset == 122 && ar::OriginNumber.offset == 123);
static_assert(ar::Tag.offset == 124 && ar::Tag.max == 40);
static_assert(ar::DefaultAttributes.offset == 165);
static_assert(ar::ReservedText1.offset == 166 && ar::ReservedText1.max == 60);
static_assert(ar::ReservedText2.offset == 227 && ar::ReservedText2.max == 60);
static_assert(ar::ReservedText3.offset == 288 && ar::ReservedText3.max == 60);
static_assert(ar::ReservedBytes == 349 && ar::AkaNumber.offset == 353);
static_assert(ar::ReservedBytes + ar::kReservedBytesSize == ar::AkaNumber.offset);
static_assert(ar::ReservedTail == 354 && ar::ReservedTail + ar::kReservedTailSize == ar::kSize &&
              ar::kSize == 361);
static_assert(sizeof(AreaRec) == ar::kSize);

}  // namespace tavel
