#include "config/records.h"

#include <stdexcept>

namespace tavel {

std::string AddressText(const Address4D& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}

void DefaultParams(GlobalParams& p) {
  p.Set(gp::FormatVersion, gp::kCurrentFormatVersion);
  p.Set(gp::FormatRevision, gp::kCurrentFormatRevision);
  p.Set(gp::ReservedText, "");
  p.Set(gp::SysOp, "");
  p.SetMainAddress({});
  for (int n = 1; n <= 10; ++n) p.Set(gp::Origin(n), "Tavel default origin");
  for (StrField f : {gp::QbbsPath, gp::UserList_1, gp::UserList_2, gp::TossLog, gp::EchoFile})
    p.Set(f, "");
  for (ByteField f : {gp::SwapEnabled, gp::SwapToEms, gp::NoSound, gp::ScanArea}) p.Set(f, 0);
  for (int n = 1; n <= 10; ++n) {
    p.Set(gp::Macro(n), "");
    p.Set(gp::Shell(n), "");
  }
  p.Set(gp::Swap, "");
  p.Set(gp::NodelPath, "");
  for (int n = 1; n <= 10; ++n) p.SetAka(n, {});
  for (int n = 1; n <= 20; ++n) {
    p.Set(gp::DomainZone(n), 0);
    p.Set(gp::DomainName(n), "");
  }
  p.Set(gp::UseDomains, 0);
  p.Set(gp::TranslateNumbers, 1);
  p.Set(gp::PutTearLine, 0);
  p.Set(gp::PutPidLine, 1);
  p.Set(gp::CapitalizeNames, 1);
  p.Set(gp::QuoteHeader, "On <%d  %h> %f writes:");
  for (size_t i = 0; i < gp::kReservedBlockSize; ++i) p.bytes[gp::ReservedBlock + i] = 0;
}

void DefaultArea(AreaRec& a, std::string_view program_dir) {
  a.Set(ar::Title, "Tavel default area title");
  a.Set(ar::Path, program_dir.substr(0, ar::Path.max));
  a.Set(ar::Kind, kKindNet);
  a.Set(ar::OriginNumber, 1);
  a.Set(ar::Tag, "");
  a.Set(ar::DefaultAttributes, 0);
  a.Set(ar::ReservedText1, "");
  a.Set(ar::ReservedText2, "");
  a.Set(ar::ReservedText3, "");
  for (size_t i = 0; i < 4; ++i) a.bytes[ar::ReservedBytes + i] = 0;
  a.Set(ar::AkaNumber, 0);
  for (size_t i = 0; i < 7; ++i) a.bytes[ar::ReservedTail + i] = 0;
}

bool AreaTable::Insert(int k, const AreaRec& rec) {
  if (Full()) return false;
  if (k < 1 || k > count_ + 1) throw std::out_of_range("area insert position");
  auto fresh = std::make_unique<AreaRec>(rec);
  for (int i = count_; i >= k; --i) slots_[size_t(i)] = std::move(slots_[size_t(i - 1)]);
  slots_[size_t(k - 1)] = std::move(fresh);
  ++count_;
  return true;
}

size_t AreaTable::Index(int k) const {
  if (k < 1 || k > count_) throw std::out_of_range("area number");
  return size_t(k - 1);
}

void AreaTable::Remove(int k) {
  if (k < 1 || k > count_) throw std::out_of_range("area remove position");
  for (int i = k; i < count_; ++i) slots_[size_t(i - 1)] = std::move(slots_[size_t(i)]);
  slots_[size_t(count_ - 1)].reset();
  --count_;
}

void AreaTable::Clear() {
  for (int i = 0; i < count_; ++i) slots_[size_t(i)].reset();
  count_ = 0;
}

}  // namespace tavel
