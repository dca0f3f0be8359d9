#include "config/records.h"

#include <stdexcept>

namespace tavel {

std::string AddressText(const Address4D& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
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
