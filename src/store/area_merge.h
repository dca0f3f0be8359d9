// How imported areas join the areas of AREAS.PRM: the areas of FOLDER.FD and
// MESSAGES.RA are appended as they come; an area of AREAS.BBS is matched by
// its tag against the EchoMail and passthru areas already there (and those it
// added), and is added only when none has its tag; an area that has it keeps
// its path and title, or with `update` takes the listed ones, unless it is a
// passthru area, which is never changed. An area of the tosser's own
// configuration joins as an AREAS.BBS area does when it is EchoMail, with its
// address number too; a NetMail or Local one is matched by its kind and path.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/records.h"
#include "store/area_lists.h"
#include "store/imports.h"

namespace tavel {

class AreaMerge {
 public:
  // Works on `areas` in place; `new_area` gives a new area of the pair.
  AreaMerge(AreaList& areas, std::function<AreaRec()> new_area, bool update);

  // Appends an area of FOLDER.FD or MESSAGES.RA.
  void AddImported(const ImportedArea& imported);

  // What became of an area of AREAS.BBS; `area` is the number from 1 of the
  // area added, changed or left as it was.
  struct Listed {
    enum Outcome { kAdded, kUpdated, kAlreadyThere, kPassthru } outcome;
    size_t area;
  };
  // Adds or updates the listed area as EchoMail; `title` gives the title of
  // a tag, and is asked only when an area takes it.
  Listed AddListed(const ListedArea& listed,
                   const std::function<std::string(const std::string& tag)>& title);

  // An area of the tosser's configuration: EchoMail (matched by its tag),
  // NetMail or Local (matched by kind and path); `title` is asked only when
  // an area takes it. --update sets the path (EchoMail), title and address
  // number of the area matched.
  struct Defined {
    uint8_t kind;
    std::string tag;  // upper case; EchoMail only
    std::string path;
    uint8_t aka;
  };
  Listed AddDefined(const Defined& defined, const std::function<std::string()>& title);

 private:
  static std::string PathKey(uint8_t kind, const std::string& path);

  AreaList& areas_;
  std::function<AreaRec()> new_area_;
  bool update_;
  std::unordered_map<std::string, size_t> by_tag_;   // upper-case tag -> area number
  std::unordered_map<std::string, size_t> by_path_;  // PathKey -> area number
};

}  // namespace tavel
