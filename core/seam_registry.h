#pragma once

// Every seam and hook that the program fills at start-up names itself here, beside its own
// definition, so that one check after the start-up can find any that was left empty. A seam may be
// left open on purpose (what fills it is not built yet); it then says why.

#include <functional>
#include <string>
#include <vector>

namespace tmb {

struct TMBSeam {
  std::string name;
  std::function<bool()> filled;  // asked when the check runs, not when the seam registers
  std::string openReason;        // not empty: left open on purpose, for this reason
  bool open() const { return !openReason.empty(); }
};

class TMBSeamRegistry {
 public:
  // A second registration under the same name replaces the first.
  static void Add(TMBSeam seam);
  static std::vector<TMBSeam> All();

  // Seams neither filled nor left open on purpose.
  static std::vector<std::string> Unfilled();
  // Seams marked open that are filled after all: the mark is out of date.
  static std::vector<std::string> FilledButMarkedOpen();
};

// Registers a seam during static initialisation; put it in the file that defines the seam, so that
// it is linked whenever the seam is.
struct TMBSeamRegistration {
  TMBSeamRegistration(std::string name, std::function<bool()> filled, std::string openReason = {});
};

}  // namespace tmb

namespace tmb {

// "Filled" for a member of a seams struct reached through its accessor, e.g.
// TMBSeamIsSet(&TMBGlobalBinder::seams, &TMBGlobalBinder::Seams::network).
template <class S, class M>
std::function<bool()> TMBSeamIsSet(S& (*seams)(), M S::*member) {
  return [seams, member] { return static_cast<bool>(seams().*member); };
}

}  // namespace tmb
