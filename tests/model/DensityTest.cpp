// The density table by the material's name, the mass and its text.

#include "model/DrillSolid.h"

#include <gtest/gtest.h>

namespace virdal::model {
namespace {

TEST(Density, MaterialNamesFindTheirGrade) {
  const struct {
    const char* material;
    double density;
    const char* grade;
  } cases[] = {
      {"Сталь 9ХС", 7.83, "9ХС"},         // the catalogue's default material
      {"сталь 9хс", 7.83, "9ХС"},         // small letters
      {"Сталь 9XC", 7.83, "9ХС"},         // Latin X and C typed for Х and С
      {"Сталь У12А ГОСТ 1435-99", 7.81, "У12А"},
      {"Р6М5", 8.15, "Р6М5"},
      {"Сталь Р6М5К5", 8.16, "Р6М5К5"},  // not taken for Р6М5
      {"Твёрдый сплав ВК8", 14.6, "ВК8"},
  };
  for (const auto& c : cases) {
    const Density d = DensityOf(c.material);
    EXPECT_TRUE(d.known) << c.material;
    EXPECT_DOUBLE_EQ(d.gPerCm3, c.density) << c.material;
    EXPECT_EQ(d.grade, c.grade) << c.material;
  }
}

TEST(Density, AnUnknownMaterialTakesSteelsDensityWithANote) {
  for (const char* material : {"", "Сталь 45", "9ХС2", "Латунь"}) {
    const Mass m = MassOf(1000, material);
    EXPECT_FALSE(m.density.known) << material;
    EXPECT_DOUBLE_EQ(m.kg, 0.00785) << material;
    EXPECT_NE(m.note.find("принята 7,85 г/см³"), std::string::npos) << m.note;
  }
  const Mass known = MassOf(1000, "Сталь 9ХС");
  EXPECT_DOUBLE_EQ(known.kg, 0.00783);
  EXPECT_TRUE(known.note.empty());
}

TEST(Density, MassTextKeepsTwoSignificantDigitsOfSmallParts) {
  const struct {
    double kg;
    const char* text;
  } cases[] = {{0.12, "0,120"}, {1.23456, "1,235"}, {0.0104, "0,010"}, {0.0052, "0,0052"},
               {0.000123, "0,00012"}, {0, "0,000"}};
  for (const auto& c : cases) EXPECT_EQ(MassText(c.kg), c.text) << c.kg;
}

TEST(Density, StepProductNameJoinsDesignationAndName) {
  EXPECT_EQ(StepProductName({"000.000-01", "Сверло", "", {}}), "000.000-01 Сверло");
  EXPECT_EQ(StepProductName({"", "Сверло", "", {}}), "Сверло");
  EXPECT_EQ(StepProductName({"000.000-01", "", "", {}}), "000.000-01");
}

}  // namespace
}  // namespace virdal::model
