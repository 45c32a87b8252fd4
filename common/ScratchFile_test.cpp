/*
 * Checks that publishing an unbuilt scratch file fails and keeps the target, that a built one
 * replaces it, and that the destructor removes the scratch file.
 */
#include "common/ScratchFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/TempDir.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ScratchFile, PublishesWholeOrLeavesTheTargetAlone) {
  TempDir dir("vorn_scratch_");
  const fs::path target = dir.path / "book.xlsx";
  std::string scratchPath;
  {
    ScratchFile s;
    ASSERT_TRUE(s.Create("vorn-test"));
    scratchPath = s.Path();
    std::ofstream(target) << "old";
    std::string why;
    // Nothing built yet: the old file stays.
    EXPECT_FALSE(s.PublishAs(target.string(), &why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(Slurp(target), "old");
    std::ofstream(s.Path()) << "new book";
    ASSERT_TRUE(s.PublishAs(target.string(), &why)) << why;
    EXPECT_EQ(Slurp(target), "new book");
    // A target in a missing folder fails.
    EXPECT_FALSE(s.PublishAs((dir.path / "no" / "such" / "dir.xlsx").string(), &why));
  }
  // Leaving the block ran the destructor, which deleted the scratch file.
  EXPECT_FALSE(fs::exists(scratchPath));
}

}  // namespace
}  // namespace vorn
