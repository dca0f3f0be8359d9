/*
 * Adds areas to a table or updates those already in it, finding EchoMail and passthru areas by
 * tag, netmail and local ones by kind and path. Both indexes hold area numbers from 1, so the
 * table may only grow at its end while they are in use; removing or reordering records would make
 * them point at the wrong areas.
 */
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
    // Passthru areas are indexed too, so that a listed tag finds them and does not become a second
    // area.
    if ((kind == kKindEcho || kind == kKindPassthru) && !tag.empty()) by_tag_.emplace(tag, k);
    if (kind == kKindNet || kind == kKindLocal)
      by_path_.emplace(PathKey(kind, areas_[k - 1].Get(ar::Path)), k);
  }
}

std::string AreaMerge::PathKey(uint8_t kind, const std::string& path) {
  // The kind as a leading byte keeps a netmail and a local area with the same path apart. The path
  // itself is compared byte for byte.
  return std::string(1, char(kind)) + path;
}

// Appends without consulting the indexes; the new area's number is the table's size after the
// push.
void AreaMerge::AddImported(const ImportedArea& imported) {
  areas_.push_back(new_area_());
  ApplyImported(areas_.back(), imported);
  if (imported.kind == kKindNet || imported.kind == kKindLocal)
    by_path_.emplace(PathKey(imported.kind, imported.path), areas_.size());
}

AreaMerge::Listed AreaMerge::AddDefined(const Defined& defined,
                                        const std::function<std::string()>& title) {
  if (defined.kind == kKindEcho) {
    const Listed done =
        AddListed({0, defined.tag, defined.path}, [&](const std::string&) { return title(); });
    // The AKA is set only where AddListed wrote the record, so an area it left alone keeps its
    // own.
    if (done.outcome == Listed::kAdded || done.outcome == Listed::kUpdated)
      areas_[done.area - 1].Set(ar::AkaNumber, defined.aka);
    return done;
  }
  const std::string key = PathKey(defined.kind, defined.path);
  if (const auto it = by_path_.find(key); it != by_path_.end()) {
    // Returns before `title` is called, so a title is only asked for when it will be stored.
    if (!update_) return {Listed::kAlreadyThere, it->second};
    AreaRec& area = areas_[it->second - 1];
    area.Set(ar::Title, title());
    area.Set(ar::AkaNumber, defined.aka);
    return {Listed::kUpdated, it->second};
  }
  AreaRec area = new_area_();
  area.Set(ar::Kind, defined.kind);
  area.Set(ar::Path, defined.path);
  area.Set(ar::Title, title());
  area.Set(ar::AkaNumber, defined.aka);
  areas_.push_back(area);
  by_path_.emplace(key, areas_.size());
  return {Listed::kAdded, areas_.size()};
}

AreaMerge::Listed AreaMerge::AddListed(
    const ListedArea& listed, const std::function<std::string(const std::string& tag)>& title) {
  // The index holds upper-case tags, so `listed.tag` must come in upper case to be found.
  if (const auto it = by_tag_.find(listed.tag); it != by_tag_.end()) {
    AreaRec& area = areas_[it->second - 1];
    if (!update_) return {Listed::kAlreadyThere, it->second};
    // Reached only when updating; otherwise a passthru area is reported as already there. Either
    // way its record stays as it is.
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
  // Set for new areas only; an update leaves the origin number alone.
  area.Set(ar::OriginNumber, 1);
  areas_.push_back(area);
  by_tag_.emplace(listed.tag, areas_.size());
  return {Listed::kAdded, areas_.size()};
}

}  // namespace tavel
