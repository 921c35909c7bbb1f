#pragma once

// Small work objects that furniture measures time with. Each counts in steps inside a routine that
// its client starts on its own scene object (so the count stops with that object) and calls the
// client back when it ends. A forced end still calls back, with the quit flag set; a client that
// wants no call empties `client` first.

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {
class Camera;
class Renderer;
}  // namespace engine

namespace tmb {

class ITMBWork;
class TMBFurnitureBase;

class ITMBWorkClient {
 public:
  virtual ~ITMBWorkClient() = default;
  virtual void DoWork() {}
  virtual void OnWorkDone(ITMBWork& work) = 0;
};

// Works live in a shared_ptr: the routine of DoWork keeps its work alive until it ends.
class ITMBWork : public std::enable_shared_from_this<ITMBWork> {
 public:
  virtual ~ITMBWork() = default;
  ITMBWorkClient* client = nullptr;
  std::any userData;
  bool forceQuitHooker = false;

  // A fresh routine over this work; starting it twice gives two routines over the one work.
  virtual engine::Routine DoWork() = 0;
  // Ends the work and calls the client.
  virtual void Done();
};

// Counts whole seconds of game time.
class TMBSpendingTimeWork : public ITMBWork {
 public:
  int32_t period = 0;
  int32_t remain = 0;
  int32_t progression = 0;
  engine::Routine DoWork() override;
  void Done() override;
};

// Waits until a moment of the device clock (whole seconds since the epoch).
class TMBSpendingTimeWorkUntil : public ITMBWork {
 public:
  int32_t until = 0;
  int32_t remain = 0;
  static int32_t now();
  engine::Routine DoWork() override;
  void Done() override;
};

// Adds up time after each fixed physics step.
class TMBSpendingTimeWorkUsingFixedFrame : public ITMBWork {
 public:
  float delay = 0;
  float total = 0;
  engine::Routine DoWork() override;
};

// Makes furniture look alive: while its object can be seen it fires evt_FurnitureOnIdle every 20 to
// 39 seconds. One countdown runs at a time: a new start replaces the one running.
class TMBFurnitureIdleWorker : public engine::ComponentOf<TMBFurnitureIdleWorker>, public ITMBWorkClient {
 public:
  TMBFurnitureBase* furniture = nullptr;
  std::shared_ptr<TMBSpendingTimeWork> worker;
  int32_t IdleDefaultDelay = 20;
  int32_t IdleRandomMaxDelay = 20;

  TMBFurnitureIdleWorker();
  TMBFurnitureIdleWorker(const TMBFurnitureIdleWorker& o);

  void DoWork() override;
  void OnWorkDone(ITMBWork& work) override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  void Quit();
  bool SeenNow() const;
  bool hasDrawing_ = false;
  // The main camera, looked up again only once it is gone or switched off: a lookup walks the scene.
  mutable engine::ObjectRef<engine::Camera> mainCamera_;
  // The renderers of the piece's tree, kept while the runtime's structure stays the same: a frame's
  // look for them cast every component of every piece.
  mutable std::vector<const engine::Renderer*> renderers_;
  mutable uint64_t renderersEpoch_ = 0;
  bool seen_ = false;
  engine::RoutineHandle running_;
};

}  // namespace tmb
