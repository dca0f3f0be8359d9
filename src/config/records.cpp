/*
 * Spells addresses as text and changes the area table, turning area numbers from 1 into list
 * positions from 0.
 */
#include "config/records.h"

#include <stdexcept>

namespace tavel {

std::string AddressText(const Address4D& a) {
  return std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node) + "." +
         std::to_string(a.point);
}

bool AreaTable::Insert(int k, const AreaRec& rec) {
  if (Full()) return false;
  // Count() + 1 is allowed and appends. A full table has already returned false, whatever k is.
  if (k < 1 || k > Count() + 1) throw std::out_of_range("area insert position");
  records_->insert(records_->begin() + (k - 1), rec);
  return true;
}

size_t AreaTable::Index(int k) const {
  if (k < 1 || k > Count()) throw std::out_of_range("area number");
  return size_t(k - 1);
}

void AreaTable::Remove(int k) {
  if (k < 1 || k > Count()) throw std::out_of_range("area remove position");
  records_->erase(records_->begin() + (k - 1));
}

}  // namespace tavel
