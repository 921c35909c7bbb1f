#pragma once
// Sample data served with some tables of a test's own.

#include <filesystem>
#include <map>
#include <string>

namespace tmb::app::testing {

// The text of one of the sample data's files.
std::string SampleDataText(const std::string& file);

// A copy of the sample data in `folder` in which each of `changed` (a file's name to its text) takes the
// place of the sample's own, its checksum in the list rewritten so that the client syncs it; `folder`.
std::filesystem::path ServeSampleDataWith(const std::filesystem::path& folder,
                                          const std::map<std::string, std::string>& changed);

}  // namespace tmb::app::testing
