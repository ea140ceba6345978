#include "sizing/Sizes.h"

#include <stdexcept>

namespace virdal {

namespace {
constexpr std::array<double Sizes::*, 14> kMembers = {
    &Sizes::р1, &Sizes::р2, &Sizes::р3,  &Sizes::р4,  &Sizes::р5,  &Sizes::р6,  &Sizes::р7,
    &Sizes::р8, &Sizes::р9, &Sizes::р10, &Sizes::р11, &Sizes::р12, &Sizes::р13, &Sizes::р14};
}

const std::array<const char*, 14> kSizeNames = {"р1", "р2",  "р3",  "р4",  "р5",  "р6",  "р7",
                                                "р8", "р9", "р10", "р11", "р12", "р13", "р14"};

double& Sizes::at(int n) {
  if (n < 1 || n > 14) throw std::out_of_range("size number out of range");
  return this->*kMembers[n - 1];
}

double Sizes::at(int n) const { return const_cast<Sizes*>(this)->at(n); }

}  // namespace virdal
