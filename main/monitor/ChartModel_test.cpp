// Navigation of a trend chart: window, first/last, scrolling, and the
// guards of a chart with a single point.
#include "main/monitor/ChartModel.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

struct NavFixture : ::testing::Test {
  NavFixture() {
    st.Medium = 'V';
    st.ParamCount = 1;
    st.Params[0].Name = "T";
    chart.Build(st);
  }
  void Add(double x, double y) {
    st.Params[0].Value = y;
    chart.AddPoints(st, 1, x, "");
  }
  MonitorChannelState st;
  ChartModel chart;
};

TEST_F(NavFixture, WindowButtonsAndScrollBar) {
  for (int i = 0; i <= 100; ++i) Add(i, i);  // X 0..100
  const double w = 10;
  chart.ApplyTimeWindow(w, st);
  EXPECT_DOUBLE_EQ(chart.XMin, 90.5);
  EXPECT_DOUBLE_EQ(chart.XMax, 100.5);
  EXPECT_EQ(st.MinX, 0);
  EXPECT_EQ(st.MaxX, 100);
  chart.Back(w);
  EXPECT_DOUBLE_EQ(chart.XMin, 80.5);
  EXPECT_EQ(chart.ScrollPosition(st), 100 - 14);  // centre 85.5: 14.5 % from the end
  chart.Forward(w);
  EXPECT_DOUBLE_EQ(chart.XMax, 100.5);
  chart.First(w, st);
  EXPECT_DOUBLE_EQ(chart.XMin, 0);
  EXPECT_DOUBLE_EQ(chart.XMax, 100.5);
  chart.Last(w, st);
  EXPECT_DOUBLE_EQ(chart.XMin, 90.5);
  EXPECT_DOUBLE_EQ(chart.XMax, 100);
  chart.ScrollTo(30, w, st);
  EXPECT_DOUBLE_EQ(chart.XMin, 25);
  EXPECT_DOUBLE_EQ(chart.XMax, 35);
  EXPECT_EQ(chart.ScrollPosition(st), 30);
  // Far outside the data: the bar goes to the start.
  chart.Back(1000);
  EXPECT_EQ(chart.ScrollPosition(st), 0);
}

TEST_F(NavFixture, SinglePointAndConstantSeriesKeepUsableAxes) {
  Add(5, 0);
  chart.ApplyTimeWindow(1, st);
  EXPECT_EQ(chart.ScrollPosition(st), 0);  // no span: no division by zero
  EXPECT_LT(chart.Series[0].AxisMin, chart.Series[0].AxisMax);
  chart.ScrollTo(50, 0, st);  // a zero window still gives min < max
  EXPECT_LT(chart.XMin, chart.XMax);
  Add(6, 0);
  Add(7, 0);
  EXPECT_LT(chart.Series[0].AxisMin, chart.Series[0].AxisMax);
}

TEST_F(NavFixture, NegativeFirstValueGivesAnAxisBelowZero) {
  Add(0, -10);
  EXPECT_DOUBLE_EQ(chart.Series[0].AxisMin, -11);
  EXPECT_DOUBLE_EQ(chart.Series[0].AxisMax, 0);
  EXPECT_EQ(chart.Series[0].Points[0].Y, 0);
}

}  // namespace
}  // namespace vorn
