#include "store/area_merge.h"

#include <utility>

#include "platform/cp437.h"

namespace tavel {
namespace {

std::string Upper(std::string_view s) {
  return AsciiUpper(s);
}

}  // namespace

AreaMerge::AreaMerge(AreaList& areas, std::function<AreaRec()> new_area, bool update)
    : areas_(areas), new_area_(std::move(new_area)), update_(update) {
  for (size_t k = 1; k <= areas_.size(); ++k) {
    const uint8_t kind = areas_[k - 1].Get(ar::Kind);
    const std::string tag = Upper(areas_[k - 1].Get(ar::Tag));
    if ((kind == kKindEcho || kind == kKindPassthru) && !tag.empty()) by_tag_.emplace(tag, k);
  }
}

void AreaMerge::AddImported(const ImportedArea& imported) {
  areas_.push_back(new_area_());
  ApplyImported(areas_.back(), imported);
}

AreaMerge::Listed AreaMerge::AddListed(
    const ListedArea& listed, const std::function<std::string(const std::string& tag)>& title) {
  if (const auto it = by_tag_.find(listed.tag); it != by_tag_.end()) {
    AreaRec& area = areas_[it->second - 1];
    if (!update_) return {Listed::kAlreadyThere, it->second};
    if (area.Get(ar::Kind) == kKindPassthru) return {Listed::kPassthru, it->second};
    area.Set(ar::Path, listed.path);
    area.Set(ar::Title, title(listed.tag));
    return {Listed::kUpdated, it->second};
  }
  AreaRec area = new_area_();
  area.Set(ar::Kind, kKindEcho);
  area.Set(ar::Tag, listed.tag);
  area.Set(ar::Path, listed.path);
  area.Set(ar::Title, title(listed.tag));
  area.Set(ar::OriginNumber, 1);
  areas_.push_back(area);
  by_tag_.emplace(listed.tag, areas_.size());
  return {Listed::kAdded, areas_.size()};
}

}  // namespace tavel
