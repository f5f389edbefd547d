// The formula lines of the polar graph: each number "0.000#" (rounded to
// four decimals, the fourth only when it is not 0), the first with its own
// sign, the others as "+ 0.000#" or "- 0.000#".
#include "flight/QBPolarModel.h"
#include "flight/gui/QBPolarDraw.h"

#include "support/GuiTest.h"

namespace {

using PolarFormula = GuiTest;

TEST_F(PolarFormula, NumbersOfTheCubicAndTheBezierForm) {
  polarModelT model;
  model.Data.Stat = 0;
  model.Data.Coef = {0.12351, -1.23456, 0.0005, 2.00049};
  ASSERT_GE(PolarFormulaLines(model).size(), 2u);
  EXPECT_EQ(PolarFormulaLines(model)[1], "Vs = 0.1235·Vh³ - 1.2346·Vh² + 0.0005·Vh + 2.0005");

  // A negative first number, a fourth decimal that rounds to 0, and a
  // value that rounds to 0 (no sign).
  model.Data.Coef = {-1.23456, 2.00001, -0.00004, 0};
  EXPECT_EQ(PolarFormulaLines(model)[1], "Vs = -1.2346·Vh³ + 2.000·Vh² + 0.000·Vh + 0.000");

  model.Data.Stat = 1;
  model.Data.WorkBezier = {0, 5.5, -1.05, 10.25, -1.5, 20.00049, -3};
  const std::vector<std::string> bezier = PolarFormulaLines(model);
  ASSERT_GE(bezier.size(), 3u);
  EXPECT_EQ(bezier[1], "Vh = 5.500·(1-t)² + 10.250·2·t·(1-t) + 20.0005·t²");
  EXPECT_EQ(bezier[2], "Vs = -1.050·(1-t)² - 1.500·2·t·(1-t) - 3.000·t²");
}

}  // namespace
