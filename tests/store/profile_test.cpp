// The profile of a configuration, line by line, and the catalogue's account
// of every field in it.
#include "store/profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "store/fields.h"
#include "store/profile_configs.h"

namespace tavel::test {
namespace {

TEST(ProfileLines, AreTheGoldenProfiles) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.golden);
    PairImage pair;
    std::string main_address_text;
    c.configure(pair, main_address_text);
    const std::string expected = Golden(c.golden);
    ASSERT_FALSE(expected.empty());
    std::string joined;
    for (const std::string& line : ProfileLines(pair, main_address_text)) joined += line + "\r\n";
    EXPECT_EQ(joined, expected);
  }
}

// A value of entry `k` of `f` other than the one it holds.
template <size_t N>
void Vary(ByteRecord<N>& r, const fields::FieldSpec& f, int k) {
  const size_t off = fields::EntryOffset(f, k);
  switch (f.kind) {
    case fields::Kind::kText: {
      const StrField text{off, f.max};
      r.Set(text, r.Get(text) == "Xy" ? "Zz" : "Xy");
      break;
    }
    case fields::Kind::kSwitch:
      r.bytes[off] = r.bytes[off] == 0 ? 1 : 0;
      break;
    case fields::Kind::kByte:
      r.bytes[off] = r.bytes[off] == 1 ? 2 : 1;
      break;
    case fields::Kind::kAddress:
      r.bytes[off] = uint8_t(r.bytes[off] + 1);
      break;
    case fields::Kind::kDomain:
      r.bytes[off] = uint8_t(r.bytes[off] == 7 ? 8 : 7);
      break;
  }
}

// The lines that one of the profiles of `before` and `after` has and the
// other has not.
std::vector<std::string> ChangedLines(const PairImage& before, const PairImage& after) {
  // The main address as --export writes it, from the record.
  auto lines = [](const PairImage& p) {
    return ProfileLines(p, AddressText(p.params.MainAddress()));
  };
  const std::vector<std::string> b = lines(before), a = lines(after);
  std::multiset<std::string> only_before(b.begin(), b.end());
  std::vector<std::string> changed;
  for (const std::string& line : a)
    if (auto it = only_before.find(line); it != only_before.end())
      only_before.erase(it);
    else
      changed.push_back(line);
  changed.insert(changed.end(), only_before.begin(), only_before.end());
  if (changed.empty() && a != b) changed.push_back("(lines reordered)");
  return changed;
}

// Every field of the catalogue is in the profile or declared left out of it:
// a change of a field in it shows in a line (with the field's label, where it
// has one) of the profile of a rich or of a new configuration, a change of a
// field left out shows in neither.
TEST(ProfileLines, EveryFieldIsWrittenOrDeclaredLeftOut) {
  std::vector<PairImage> bases(2);
  std::string typed;
  RichConfiguration(bases[0], typed);
  NewConfiguration(bases[1], typed);
  const size_t echo_area = 1;  // "Fido test": EchoMail, so its tag is written
  ASSERT_EQ(bases[0].areas[echo_area].Get(ar::Kind), kKindEcho);
  // `vary` changes one field of a copy of each base.
  auto check = [&](const fields::FieldSpec& f, int k, auto vary) {
    SCOPED_TRACE(std::string(f.name) + " " + std::to_string(k));
    std::vector<std::string> changed;
    for (const PairImage& base : bases) {
      PairImage after = base;
      vary(after);
      const auto more = ChangedLines(base, after);
      changed.insert(changed.end(), more.begin(), more.end());
    }
    switch (f.profile) {
      case fields::InProfile::kUndeclared:
        ADD_FAILURE() << "neither in the profile nor declared left out of it";
        break;
      case fields::InProfile::kLeftOut:
        EXPECT_EQ(changed, std::vector<std::string>{});
        break;
      default:
        ASSERT_FALSE(changed.empty()) << "a change is not written";
        if (f.label) {
          EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](const std::string& line) {
            return line.find(f.label) != std::string::npos;
          })) << changed.front();
        }
    }
  };
  for (const fields::FieldSpec& f : fields::kParamFields)
    for (int k = 0; k < std::max(f.count, 1); ++k)
      check(f, k, [&](PairImage& p) { Vary(p.params, f, k); });
  for (const fields::FieldSpec& f : fields::kAreaFields)
    check(f, 0,
          [&](PairImage& p) { Vary(p.areas[std::min(echo_area, p.areas.size() - 1)], f, 0); });
}

}  // namespace
}  // namespace tavel::test
