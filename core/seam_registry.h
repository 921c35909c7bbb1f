#pragma once

// Every seam and hook that the program fills at start-up names itself here, beside its own
// definition, so that one check after the start-up can find any that was left empty. A seam may be
// left open on purpose (what fills it is not built yet); it then says why. A TMBSeam (core/seam.h)
// registers itself; the registrations below are for what is not one.

#include <functional>
#include <string>
#include <vector>

namespace tmb {

struct TMBSeamRecord {
  std::string name;
  std::function<bool()> filled;   // asked when the check runs, not when the seam registers
  std::string openReason;         // not empty: left open on purpose, for this reason
  const void* owner = nullptr;    // the seam object that registered, if one did
  std::function<void()> clear{};  // empties the seam (tests), where the seam can be emptied
  // Tests: takes the seam's fill as it is now and answers what puts it back.
  std::function<std::function<void()>()> keep{};
  bool open() const { return !openReason.empty(); }
};

class TMBSeamRegistry {
 public:
  // A second registration under the same name replaces the first.
  static void Add(TMBSeamRecord seam);
  // Drops the record of `name` if `owner` made it (a seam that ends before the program does).
  static void Remove(const std::string& name, const void* owner);
  static std::vector<TMBSeamRecord> All();

  // Seams neither filled nor left open on purpose.
  static std::vector<std::string> Unfilled();
  // Seams marked open that are filled after all: the mark is out of date.
  static std::vector<std::string> FilledButMarkedOpen();

  // Tests: empties every seam whose name begins with `prefix` (a class's, with "TMBClass.").
  static void Clear(const std::string& prefix);
};

// Tests: the fills of every seam whose name begins with `prefix` (a class's, with "TMBClass."), as
// they are when it is made, put back when it ends.
class TMBSeamSnapshot {
 public:
  explicit TMBSeamSnapshot(const std::string& prefix);
  ~TMBSeamSnapshot();
  TMBSeamSnapshot(const TMBSeamSnapshot&) = delete;
  TMBSeamSnapshot& operator=(const TMBSeamSnapshot&) = delete;

 private:
  std::vector<std::function<void()>> restore_;
};

// Registers a seam during static initialisation; put it in the file that defines the seam, so that
// it is linked whenever the seam is.
struct TMBSeamRegistration {
  TMBSeamRegistration(std::string name, std::function<bool()> filled, std::string openReason = {});
};

}  // namespace tmb
