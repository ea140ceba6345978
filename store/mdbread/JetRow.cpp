#include "store/mdbread/JetRow.h"

#include <algorithm>
#include <numeric>

namespace virdal {

namespace {

constexpr int kMaxColumns = 255;  // Access allows 255 columns a table

std::string Q(const std::string& s) { return "«" + s + "»"; }

unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

}  // namespace

std::string CheckJetLayout(JetLayout& layout) {
  const auto& cols = layout.columns;
  if (cols.size() > kMaxColumns)
    return "столбцов: " + std::to_string(cols.size()) + ", а их бывает не больше " + std::to_string(kMaxColumns);
  std::vector<const JetColumn*> fixed, var;
  for (const JetColumn& c : cols) {
    if (c.nullBit < 0 || c.nullBit >= 256 || c.size < 0 || c.fixedOffset < 0 || c.varIndex < 0)
      return "столбец " + Q(c.name) + " описан неверно";
    (c.fixed ? fixed : var).push_back(&c);
  }
  if (static_cast<int>(var.size()) != layout.declaredVarColumns)
    return "столбцов переменной длины: " + std::to_string(var.size()) + ", а по счёту в описании: " +
           std::to_string(layout.declaredVarColumns);
  for (std::size_t i = 0; i < cols.size(); ++i)
    for (std::size_t k = i + 1; k < cols.size(); ++k) {
      const JetColumn &a = cols[i], &b = cols[k];
      if (a.nullBit == b.nullBit)
        return "у столбцов " + Q(a.name) + " и " + Q(b.name) + " один номер в строке";
      if (a.fixed && b.fixed && a.size > 0 && b.size > 0 && a.fixedOffset < b.fixedOffset + b.size &&
          b.fixedOffset < a.fixedOffset + a.size)
        return "столбцы " + Q(a.name) + " и " + Q(b.name) + " занимают одни и те же байты строки";
      if (!a.fixed && !b.fixed && a.varIndex == b.varIndex)
        return "у столбцов " + Q(a.name) + " и " + Q(b.name) + " одно место в таблице смещений строки";
    }

  // Exact: nothing was ever deleted from the table.
  bool exact = true;
  std::vector<int> bits;
  for (const JetColumn& c : cols) bits.push_back(c.nullBit);
  std::sort(bits.begin(), bits.end());
  for (std::size_t i = 0; i < bits.size(); ++i) exact = exact && bits[i] == static_cast<int>(i);
  std::sort(fixed.begin(), fixed.end(),
            [](const JetColumn* a, const JetColumn* b) { return a->fixedOffset < b->fixedOffset; });
  int end = 0;
  for (const JetColumn* c : fixed) {
    exact = exact && c->fixedOffset == end;
    end = c->fixedOffset + c->size;
  }
  std::vector<int> entries;
  for (const JetColumn* c : var) entries.push_back(c->varIndex);
  std::sort(entries.begin(), entries.end());
  for (std::size_t i = 0; i < entries.size(); ++i) exact = exact && entries[i] == static_cast<int>(i);
  layout.exact = exact;
  return {};
}

std::string SplitJetRow(const unsigned char* row, std::size_t size, const JetLayout& layout,
                        std::vector<JetField>& fields) {
  const auto& cols = layout.columns;
  fields.assign(cols.size(), JetField{});
  if (size < 3) return "её длина всего " + std::to_string(size) + " байт";
  const unsigned n = U16(row);
  const std::size_t mask = (n + 7) / 8;
  if (n == 0 || n > 256 || size < 2 + mask)
    return "число столбцов строки (" + std::to_string(n) + ") не сходится с её длиной";
  if (layout.exact && n != cols.size())
    return "столбцов в строке: " + std::to_string(n) + ", в таблице: " + std::to_string(cols.size());
  const unsigned char* nulls = row + size - mask;
  const auto hasValue = [&](int bit) { return bit < static_cast<int>(n) && ((nulls[bit / 8] >> (bit % 8)) & 1); };

  // The variable part, read from the end of the row.
  std::size_t fixedEnd = size - mask;  // where the fixed columns must end at the latest
  std::vector<std::size_t> offsets;
  unsigned v = 0;
  if (layout.declaredVarColumns > 0) {
    if (size < 2 + mask + 2) return "в ней нет таблицы смещений";
    v = U16(row + size - mask - 2);
    if (size < 2 + mask + 2 + 2 * (v + 1)) return "таблица смещений (" + std::to_string(v) + ") длиннее строки";
    if (layout.exact && v != static_cast<unsigned>(layout.declaredVarColumns))
      return "столбцов переменной длины в строке: " + std::to_string(v) + ", в таблице: " +
             std::to_string(layout.declaredVarColumns);
    const std::size_t table = size - mask - 4 - 2 * v;  // where the end-of-data entry sits
    for (unsigned i = 0; i <= v; ++i) offsets.push_back(U16(row + size - mask - 4 - 2 * i));
    if (offsets[v] != table) return "конец данных переменной длины не там, где начинается таблица смещений";
    for (unsigned i = 0; i < v; ++i)
      if (offsets[i] > offsets[i + 1]) return "смещения столбцов переменной длины идут не по порядку";
    if (offsets[0] < 2) return "данные переменной длины начинаются внутри числа столбцов";
    fixedEnd = offsets[0];
  }
  // The fixed columns: in exact tables they fill the space up to the
  // variable data to the byte.
  std::size_t fixedSize = 0;
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const JetColumn& c = cols[i];
    if (!c.fixed) continue;
    if (c.nullBit >= static_cast<int>(n)) continue;  // added after the row was written
    const std::size_t at = 2 + static_cast<std::size_t>(c.fixedOffset);
    if (at + static_cast<std::size_t>(c.size) > fixedEnd)
      return "столбец " + Q(c.name) + " выходит за постоянную часть строки";
    fixedSize = std::max(fixedSize, static_cast<std::size_t>(c.fixedOffset + c.size));
    fields[i] = {true, !hasValue(c.nullBit), at, static_cast<std::size_t>(c.size)};
  }
  if (layout.exact && 2 + fixedSize != fixedEnd)
    return "длина постоянной части строки (" + std::to_string(fixedEnd - 2) + " байт) не та, что у таблицы (" +
           std::to_string(fixedSize) + ")";
  for (std::size_t i = 0; i < cols.size(); ++i) {
    const JetColumn& c = cols[i];
    if (c.fixed) continue;
    if (c.varIndex >= static_cast<int>(v) || c.nullBit >= static_cast<int>(n)) {
      if (hasValue(c.nullBit)) return "у столбца " + Q(c.name) + " есть значение, но нет места в строке";
      continue;  // added after the row was written
    }
    const std::size_t from = offsets[static_cast<std::size_t>(c.varIndex)];
    const std::size_t to = offsets[static_cast<std::size_t>(c.varIndex) + 1];
    const bool null = !hasValue(c.nullBit);
    if (null && to != from) return "столбец " + Q(c.name) + " пуст (NULL), но занимает " + std::to_string(to - from) + " байт";
    fields[i] = {true, null, from, to - from};
  }
  return {};
}

}  // namespace virdal
