/*
 * Keeps one process-wide list of seam records behind a mutex and answers the start-up check's
 * questions about it. Add and Remove edit the list under the lock; the reports, Clear and the
 * snapshot walk a sorted copy from All, so the records' callbacks run with the lock released and
 * may use the registry themselves.
 */
#include "core/seam_registry.h"

#include <algorithm>
#include <mutex>

namespace tmb {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<TMBSeamRecord> seams;
};

// Built on first use, so seams in other files can register during static initialisation whatever
// the order of the files.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void TMBSeamRegistry::Add(TMBSeamRecord seam) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto same = std::find_if(r.seams.begin(), r.seams.end(),
                           [&](const TMBSeamRecord& s) { return s.name == seam.name; });
  if (same != r.seams.end())
    *same = std::move(seam);
  else
    r.seams.push_back(std::move(seam));
}

void TMBSeamRegistry::Remove(const std::string& name, const void* owner) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // The owner must match too: if a later seam took over the name, the end of the earlier one
  // leaves the newer record alone.
  std::erase_if(r.seams, [&](const TMBSeamRecord& s) { return s.owner == owner && s.name == name; });
}

std::vector<TMBSeamRecord> TMBSeamRegistry::All() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<TMBSeamRecord> all = r.seams;
  std::sort(all.begin(), all.end(),
            [](const TMBSeamRecord& a, const TMBSeamRecord& b) { return a.name < b.name; });
  return all;
}

std::vector<std::string> TMBSeamRegistry::Unfilled() {
  std::vector<std::string> out;
  // A record without a `filled` function counts as unfilled.
  for (const TMBSeamRecord& s : All())
    if (!s.open() && !(s.filled && s.filled())) out.push_back(s.name);
  return out;
}

std::vector<std::string> TMBSeamRegistry::FilledButMarkedOpen() {
  std::vector<std::string> out;
  for (const TMBSeamRecord& s : All())
    if (s.open() && s.filled && s.filled()) out.push_back(s.name);
  return out;
}

// An empty prefix matches every name.
void TMBSeamRegistry::Clear(const std::string& prefix) {
  for (const TMBSeamRecord& s : All())
    if (s.clear && s.name.compare(0, prefix.size(), prefix) == 0) s.clear();
}

TMBSeamSnapshot::TMBSeamSnapshot(const std::string& prefix) {
  for (const TMBSeamRecord& s : TMBSeamRegistry::All())
    if (s.keep && s.name.compare(0, prefix.size(), prefix) == 0) restore_.push_back(s.keep());
}

// The kept functions write into the seams themselves, so those seams must outlive the snapshot.
TMBSeamSnapshot::~TMBSeamSnapshot() {
  for (auto& put : restore_) put();
}

TMBSeamRegistration::TMBSeamRegistration(std::string name, std::function<bool()> filled,
                                         std::string openReason) {
  TMBSeamRegistry::Add(TMBSeamRecord{std::move(name), std::move(filled), std::move(openReason)});
}

}  // namespace tmb
