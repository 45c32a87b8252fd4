#include <gtest/gtest.h>

#include <vector>

#include "main/device/ConversionTableEntry.h"
#include "main/device/TDevObj.h"
#include "main/device/TDevObjFluid.h"
#include "main/device/TDevObjHeat.h"
#include "testing/ImageBuilder.h"

namespace vorn {
namespace {

TEST(ConversionTableTest, EvaluateInterpolatesDescendingPoints) {
  ConversionTableEntry t;
  t.pointCount = 3;
  t.args = {10, 5, 0};
  t.values = {100, 50, 20};
  struct Case {
    double x;
    double y;
  };
  for (const Case c : {Case{12, 100}, Case{10, 100}, Case{7.5, 75}, Case{5, 50}, Case{2.5, 35},
                       Case{0, 20}, Case{-1, 0}}) {
    EXPECT_DOUBLE_EQ(t.Evaluate(c.x), c.y) << c.x;
  }
}

TEST(ConversionTableTest, PointCountIsBoundedToTwenty) {
  struct Case {
    int32_t stored;
    int usable;
  };
  for (const Case c : {Case{0, 0}, Case{-3, 0}, Case{1, 1}, Case{20, 20}, Case{21, 20},
                       Case{255, 20}, Case{INT32_MAX, 20}}) {
    ConversionTableEntry t;
    t.pointCount = c.stored;
    EXPECT_EQ(t.UsablePoints(), c.usable) << c.stored;
  }
  // with no usable point every value is 0
  ConversionTableEntry t;
  t.pointCount = -1;
  t.args.fill(-100);
  t.values.fill(9);
  EXPECT_EQ(t.Evaluate(0), 0.0);
  // the last of twenty points still counts when the stored count is too big
  ConversionTableEntry full;
  full.pointCount = 1000;
  for (int i = 0; i < 20; ++i) {
    full.args[i] = static_cast<float>(100 - i);
    full.values[i] = static_cast<float>(i);
  }
  EXPECT_DOUBLE_EQ(full.Evaluate(81), 19);
  EXPECT_DOUBLE_EQ(full.Evaluate(80), 0);
}

TEST(ConversionTableTest, EqualNeighbourArgumentsDoNotDivideByZero) {
  ConversionTableEntry t;
  t.pointCount = 2;
  t.args = {5, 5};
  t.values = {1, 2};
  EXPECT_DOUBLE_EQ(t.Evaluate(6), 1);
  EXPECT_DOUBLE_EQ(t.Evaluate(5), 1);  // the first point decides
}

TEST(ConversionTableTest, StoreFindsKeyOrFirstFreeEntry) {
  TDevObj obj;
  ImageBuilder b('-');
  b.Medium(1, 'D');
  obj.LoadImage(b.Build());
  obj.SelectChannel(1);
  // fresh store: the first entry is free
  ConversionTableEntry* first = obj.ConversionTable(0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsFree());

  // claim nine entries with nine descriptors of slot 0
  std::vector<ConversionTableEntry*> claimed;
  for (uint8_t r = 0; r < 9; ++r) {
    obj.ImageBytes()[73 + 1] = 'A';
    obj.ImageBytes()[73 + 2] = r;
    ConversionTableEntry* e = obj.ConversionTable(0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->IsFree());
    e->key = obj.SensorDescriptor(0);
    e->pointCount = r + 1;
    claimed.push_back(e);
  }
  // each descriptor finds its own entry again
  for (uint8_t r = 0; r < 9; ++r) {
    obj.ImageBytes()[73 + 2] = r;
    EXPECT_EQ(obj.ConversionTable(0), claimed[r]);
    EXPECT_EQ(obj.ConversionTable(0)->pointCount, r + 1);
  }
  // a tenth descriptor finds nothing
  obj.ImageBytes()[73 + 2] = 9;
  EXPECT_EQ(obj.ConversionTable(0), nullptr);

  // a free entry before the keyed one wins
  claimed[2]->key = SensorRef{0, 0};
  obj.ImageBytes()[73 + 2] = 5;
  EXPECT_EQ(obj.ConversionTable(0), claimed[2]);
}

TEST(ConversionTableTest, HeatAndFluidKeepTheirOwnStores) {
  TDevObjHeat heat;
  TDevObjFluid fluid;
  heat.SelectChannel(1);
  fluid.SelectChannel(1);
  ASSERT_NE(heat.ConversionTable(2), nullptr);
  ASSERT_NE(fluid.ConversionTable(2), nullptr);
  heat.ConversionTable(2)->key = SensorRef{0xFF, 0xFF};
  heat.ConversionTable(2)->pointCount = 4;
  // erased descriptor keys the entry; the fluid store is untouched
  EXPECT_EQ(heat.ConversionTable(2)->pointCount, 4);
  EXPECT_EQ(fluid.ConversionTable(2)->pointCount, 0);
  // the store survives a reload of the image
  heat.LoadImage(ImageBuilder('H', ImageBuilder::Start::Erased).Build());
  EXPECT_EQ(heat.ConversionTable(2)->pointCount, 4);
}

}  // namespace
}  // namespace vorn
