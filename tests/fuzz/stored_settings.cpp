// The settings file the game keeps on the device: read back with every typed getter.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine/settings.h"
#include "tests/fuzz/fuzz.h"

// Writes each input to a temporary file, opens that as engine::Settings and asks for each key as
// integer, float and string.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The process id keeps fuzzers running in parallel off each other's file.
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tmb-fuzz-settings-" + std::to_string(::getpid()) + ".json");
  {
    // The enclosing block closes the stream, so the bytes are flushed before Settings opens the
    // file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    engine::Settings settings(file);
    for (const auto& key : settings.Keys()) {
      settings.GetInt(key);
      settings.GetFloat(key);
      settings.GetString(key);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
