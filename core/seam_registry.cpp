#include "core/seam_registry.h"

#include <algorithm>
#include <mutex>

namespace tmb {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<TMBSeam> seams;
};

Registry& TheRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void TMBSeamRegistry::Add(TMBSeam seam) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto same =
      std::find_if(r.seams.begin(), r.seams.end(), [&](const TMBSeam& s) { return s.name == seam.name; });
  if (same != r.seams.end())
    *same = std::move(seam);
  else
    r.seams.push_back(std::move(seam));
}

std::vector<TMBSeam> TMBSeamRegistry::All() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<TMBSeam> all = r.seams;
  std::sort(all.begin(), all.end(), [](const TMBSeam& a, const TMBSeam& b) { return a.name < b.name; });
  return all;
}

std::vector<std::string> TMBSeamRegistry::Unfilled() {
  std::vector<std::string> out;
  for (const TMBSeam& s : All())
    if (!s.open() && !(s.filled && s.filled())) out.push_back(s.name);
  return out;
}

std::vector<std::string> TMBSeamRegistry::FilledButMarkedOpen() {
  std::vector<std::string> out;
  for (const TMBSeam& s : All())
    if (s.open() && s.filled && s.filled()) out.push_back(s.name);
  return out;
}

TMBSeamRegistration::TMBSeamRegistration(std::string name, std::function<bool()> filled,
                                         std::string openReason) {
  TMBSeamRegistry::Add(TMBSeam{std::move(name), std::move(filled), std::move(openReason)});
}

}  // namespace tmb
