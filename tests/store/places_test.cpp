// Where the pair is, from a table of DIRECTORY arguments, TAVEL and DROMO
// values and the files that exist: the one rule both front ends use.
#include "store/places.h"

#include <gtest/gtest.h>

#include <optional>

#include "store/errors.h"
#include "store_fixture.h"

namespace tavel::test {
namespace {

// Adds to StoreTest a way to write paths in the tables below before the scratch directory's name
// is known.
class PlacesTest : public StoreTest {
 protected:
  // "@x" stands for the scratch directory's x, as a host path with a final
  // backslash once the program keeps it.
  std::string Root(const std::string& s) {
    // Only a leading "@" is replaced. With a scratch directory /tmp/x, "@prog\" becomes
    // "/tmp/x/prog\", while an empty text or one that starts otherwise comes back unchanged.
    // Inputs and expected values both pass through here, so they share the same prefix.
    return !s.empty() && s[0] == '@' ? dir.string() + "/" + s.substr(1) : s;
  }
};

TEST_F(PlacesTest, FromEveryKindOfSource) {
  struct Case {
    const char* name;
    // nullopt means that no DIRECTORY was given, which is not the same as an empty one.
    std::optional<std::string> directory;
    const char* tavel;  // nullptr: unset
    const char* dromo;
    // Decides what becomes of a TAVEL or DROMO directory that is not there. Under kFallBack the
    // rows expect the current directory in place of TAVEL, and the program directory in place of
    // DROMO.
    MissingDir missing;
    std::vector<std::string> areas_in;  // directories holding an AREAS.PRM
    std::string program_dir, mail_dir;  // expected, "" the current directory
    // False when no AREAS.PRM exists in the places looked at; mail_dir then equals program_dir.
    bool areas_found;
  } cases[] = {
      {"TAVEL's directory",
       std::nullopt,
       "@prog",
       nullptr,
       MissingDir::kFallBack,
       {"prog"},
       "@prog\\",
       "@prog\\",
       true},
      {"DROMO's AREAS.PRM",
       std::nullopt,
       "@prog",
       "@mail",
       MissingDir::kFallBack,
       {"mail"},
       "@prog\\",
       "@mail\\",
       true},
      {"the program directory's wins",
       std::nullopt,
       "@prog",
       "@mail",
       MissingDir::kFallBack,
       {"prog", "mail"},
       "@prog\\",
       "@prog\\",
       true},
      {"none: made beside TAVEL.PRM",
       std::nullopt,
       "@prog",
       "@mail",
       MissingDir::kFallBack,
       {},
       "@prog\\",
       "@prog\\",
       false},
      {"DIRECTORY in TAVEL's place",
       "@other",
       "@prog",
       nullptr,
       MissingDir::kRefuse,
       {"other"},
       "@other\\",
       "@other\\",
       true},
      {"a missing TAVEL falls back",
       std::nullopt,
       "@nowhere",
       nullptr,
       MissingDir::kFallBack,
       {},
       "",
       "",
       false},
      {"a missing DROMO falls back",
       std::nullopt,
       "@prog",
       "@nowhere",
       MissingDir::kFallBack,
       {"prog"},
       "@prog\\",
       "@prog\\",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // "nowhere" is left out on purpose: the rows for a missing directory need it not to exist.
    for (const char* d : {"prog", "mail", "other"}) fs::create_directories(dir / d);
    // An empty file is enough, since the choice of directory is tested here and not the contents.
    for (const auto& d : c.areas_in) WriteFile(dir / d / "AREAS.PRM", {});
    // Both variables are set or cleared in every row, or a value from the row before would still
    // be in force.
    c.tavel ? host.SetEnv("TAVEL", Root(c.tavel)) : host.UnsetEnv("TAVEL");
    c.dromo ? host.SetEnv("DROMO", Root(c.dromo)) : host.UnsetEnv("DROMO");
    std::optional<std::string> directory;
    if (c.directory) directory = Root(*c.directory);
    const Places p = Locate({directory, c.missing});
    EXPECT_EQ(p.program_dir, Root(c.program_dir));
    EXPECT_EQ(p.mail_dir, Root(c.mail_dir));
    // Plain joining works because a directory either ends in a backslash or is empty, and the
    // empty one gives just "TAVEL.PRM".
    EXPECT_EQ(p.tavel, Root(c.program_dir) + "TAVEL.PRM");
    EXPECT_EQ(p.areas, Root(c.mail_dir) + "AREAS.PRM");
    EXPECT_EQ(p.areas_found, c.areas_found);
    // Left in place, the first row's prog/AREAS.PRM would win in the second row, which expects the
    // one in mail.
    for (const char* d : {"prog", "mail", "other"}) fs::remove_all(dir / d);
  }
}

TEST_F(PlacesTest, WhatIsRefused) {
  fs::create_directories(dir / "prog");
  WriteFile(dir / "file", {});
  // 127 characters, so the final backslash makes it 128, one over the limit. A row keeps a pointer
  // into this string, so it must outlive the table.
  const std::string deep = "/" + std::string(126, 'a');
  struct Case {
    const char* name;
    std::optional<std::string> directory;
    const char* tavel;
    const char* dromo;
    // The rows for a bad DIRECTORY pass kFallBack and are refused all the same: falling back is
    // for TAVEL and DROMO only, and does not excuse a DROMO that is too long.
    MissingDir missing;
    std::string line;  // what() of the refusal
  } cases[] = {
      {"a DIRECTORY that is not there", "@tavle", nullptr, nullptr, MissingDir::kFallBack,
       "@tavle: No such file or directory"},
      {"a DIRECTORY that is a file", "@file", nullptr, nullptr, MissingDir::kFallBack,
       "@file: Not a directory"},
      {"TAVEL not there, command line", std::nullopt, "@tavle", nullptr, MissingDir::kRefuse,
       "@tavle: No such file or directory (TAVEL)"},
      {"DROMO not there, command line", std::nullopt, "@prog", "@dromo", MissingDir::kRefuse,
       "@dromo: No such file or directory (DROMO)"},
      {"too long", std::string(deep + "a"), nullptr, nullptr, MissingDir::kFallBack,
       "DIRECTORY '" + deep + "a' is longer than 127 characters with its final backslash"},
      {"not code page 437", std::string("/\u4e2d"), nullptr, nullptr, MissingDir::kFallBack,
       "DIRECTORY '/\u4e2d' holds characters that code page 437 cannot write"},
      {"a DROMO too long, even with the fallback", std::nullopt, "@prog", deep.c_str(),
       MissingDir::kFallBack,
       "DROMO '" + deep + "' is longer than 127 characters with its final backslash"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.tavel ? host.SetEnv("TAVEL", Root(c.tavel)) : host.UnsetEnv("TAVEL");
    c.dromo ? host.SetEnv("DROMO", Root(c.dromo)) : host.UnsetEnv("DROMO");
    std::optional<std::string> directory;
    if (c.directory) directory = Root(*c.directory);
    try {
      Locate({directory, c.missing});
      // Reached only when Locate returned. The failure is not fatal, so the remaining rows still
      // run.
      ADD_FAILURE() << "not refused";
    } catch (const DirRefused& e) {
      // Root rewrites only the messages that begin with "@"; those beginning with DIRECTORY or
      // DROMO are compared as they stand.
      EXPECT_EQ(e.what(), Root(c.line));
    }
  }
}

}  // namespace
}  // namespace tavel::test
