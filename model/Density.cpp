// The density table of the drill's materials and the mass of a solid.

#include "model/DrillSolid.h"

#include "common/Utf8.h"

#include <cmath>
#include <cstdio>

namespace virdal::model {

namespace {

// Tool steels and the hard alloy a drill is made of, g/cm³ (the README's
// table). A grade with and without the letter А (high quality) weighs the same.
struct Grade {
  const char* grade;
  double density;
};
constexpr Grade kGrades[] = {
    {"9ХС", 7.83},   {"ХВГ", 7.85},    {"У7", 7.83},     {"У7А", 7.83},  {"У8", 7.83},
    {"У8А", 7.83},   {"У10", 7.81},    {"У10А", 7.81},   {"У12", 7.81},  {"У12А", 7.81},
    {"У13", 7.81},   {"У13А", 7.81},   {"Р6М5", 8.15},   {"Р6М5К5", 8.16}, {"Р18", 8.80},
    {"ВК8", 14.6},
};

// Upper case, and the Latin letters that look like Cyrillic ones taken as
// those (a grade typed as "9XC" in Latin letters is still 9ХС).
char32_t Fold(char32_t c) {
  if (c >= U'а' && c <= U'я') return c - U'а' + U'А';
  if (c == U'ё') return U'Ё';
  if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  switch (c) {
    case U'A': return U'А';
    case U'B': return U'В';
    case U'C': return U'С';
    case U'E': return U'Е';
    case U'H': return U'Н';
    case U'K': return U'К';
    case U'M': return U'М';
    case U'O': return U'О';
    case U'P': return U'Р';
    case U'T': return U'Т';
    case U'X': return U'Х';
    case U'Y': return U'У';
    default: return c;
  }
}

bool Separator(char32_t c) {
  return c == U' ' || c == U'\t' || c == U',' || c == U';' || c == U'(' || c == U')' || c == U'«' ||
         c == U'»' || c == U'"' || c == U'\u00a0';
}

std::vector<std::string> FoldedWords(const std::string& text) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = NextCodePointOrReplacement(text, i);
    if (Separator(c)) {
      if (!words.back().empty()) words.emplace_back();
      continue;
    }
    AppendUtf8(words.back(), Fold(c));
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

std::string DecimalComma(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  for (char& c : s)
    if (c == '.') c = ',';
  return s;
}

}  // namespace

Density DensityOf(const std::string& material) {
  const std::vector<std::string> words = FoldedWords(material);
  for (const Grade& g : kGrades)
    for (const std::string& w : words)
      if (w == g.grade) return {g.density, true, g.grade};
  return {};
}

Mass MassOf(double volumeMm3, const std::string& material) {
  Mass m;
  m.density = DensityOf(material);
  // mm³ · g/cm³ = 1e-3 g = 1e-6 kg.
  m.kg = volumeMm3 * m.density.gPerCm3 * 1e-6;
  if (!m.density.known)
    m.note = "плотность материала «" + VisibleText(material) + "» неизвестна, принята 7,85 г/см³";
  return m;
}

std::string MassText(double kg) {
  if (!(kg > 0) || !std::isfinite(kg)) return "0,000";
  int decimals = 3;
  // At least two significant digits for a part under 10 g.
  while (decimals < 12 && std::round(kg * std::pow(10.0, decimals)) < 10) ++decimals;
  return DecimalComma(kg, decimals);
}

std::string StepProductName(const StepProduct& p) {
  if (p.designation.empty()) return p.name;
  if (p.name.empty()) return p.designation;
  return p.designation + " " + p.name;
}

}  // namespace virdal::model
