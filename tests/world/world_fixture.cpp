/*
 * Builds the seam around two raw pointers, which must stay valid while it can be called; `*front`
 * names the latest front without owning it.
 */
#include "world_fixture.h"

#include "tests/support/recording_front.h"

namespace tmb::testing {

std::function<std::shared_ptr<TMBNetwork>(TMBGlobalBinder&)> RecordingFrontSeam(std::vector<int32_t>* sent,
                                                                                RecordingFront** front) {
  return [sent, front](TMBGlobalBinder&) -> std::shared_ptr<TMBNetwork> {
    auto f = std::make_shared<RecordingFront>(sent);
    *front = f.get();
    return f;
  };
}

}  // namespace tmb::testing
