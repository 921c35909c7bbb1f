#pragma once

// Holds the game's state containers as components of one scene object that survives scene loads.
// Containers of later layers (cat assets, strategies) come through seams; an uninstalled seam
// leaves its slot empty.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/atlas_container.h"
#include "core/singleton.h"
#include "core/sound_container.h"
#include "data/state/bistro_container.h"
#include "data/state/cat_containers.h"
#include "data/state/house_containers.h"
#include "data/state/inventory.h"
#include "data/state/mail_container.h"
#include "data/state/mini_game_context.h"
#include "data/state/pigcat_container.h"
#include "data/state/social_containers.h"

namespace tmb {

class TMBNpcInfo;

class TMBGameContextBinder : public TMBSingleton<TMBGameContextBinder> {
 public:
  using Seam = std::function<engine::Component*(engine::SceneObject&)>;
  struct Seams {
    Seam catEffectContainer, catPropsContainer, catAnimContainer, catActionStrategyProvider;
  };
  static Seams& seams();

  TMBGameContextBinder();
  ~TMBGameContextBinder() override;

  TMBGlobalTreeContainer* treeContainer() const { return _treeContainer.get(); }
  TMBGlobalFurnitureContainer* furnitureContainer() const { return _furnitureContainer.get(); }
  TMBGlobalCatContainer* catContainer() const { return _catContainer.get(); }
  engine::Component* catEffectContainer() const { return _catEffectContainer.get(); }
  engine::Component* catPropsContainer() const { return _catPropsContainer.get(); }
  engine::Component* catAnimContainer() const { return _catAnimContainer.get(); }
  engine::Component* catActionStrategyProvider() const { return _catActionStrategyProvider.get(); }
  TMBGlobalCatSkillContainer* catSkillContainer() const { return _catSkillContainer.get(); }
  TMBGlobalInventory* inventory() const { return _inventory.get(); }
  TMBGlobalFriendGamePropertyContainer* friendGamePropertyContainer() const {
    return _friendGamePropertyContainer.get();
  }
  TMBGlobalBistroContainer* bistroContainer() const { return _bistroContainer.get(); }
  TMBGlobalPigCatContainer* pigcatContainer() const { return _pigcatContainer.get(); }
  TMBGlobalSoundContainer* soundContainer() const { return _soundContainer.get(); }
  TMBGlobalVisitorBookContainer* visitorBookContainer() const { return _visitorBookContainer.get(); }
  TMBGlobalSocialActivityContainer* socialActivityContainer() const { return _socialActivityContainer.get(); }
  TMBGlobalMiniGameContext* miniGameContext() const { return _miniGameContext.get(); }
  TMBGlobalMailContainer* mailContainer() const { return _mailContainer.get(); }
  TMBGlobalAtlasContainer* atlasContainer() const { return _atlasContainer.get(); }
  TMBGlobalU2UGiftContainer* u2uContainer() const { return _u2uContainer.get(); }

  engine::ObjectRef<engine::SceneObject> controllers;

  // Empties the player-state containers; asset caches, skills, the friend's house, sounds, the
  // mini-game, atlases and the gift scratch record stay.
  void Clear();

  // The containers in the order they were made ("treeContainer", ...), for diagnostics.
  const std::vector<std::string>& CreationOrder() const { return creationOrder_; }

 protected:
  void _init() override;

 private:
  template <class T>
  T* Add(engine::ObjectRef<T>& slot, const char* name);
  engine::Component* AddSeam(engine::ObjectRef<engine::Component>& slot, const Seam& seam, const char* name);

  engine::ObjectRef<TMBGlobalTreeContainer> _treeContainer;
  engine::ObjectRef<TMBGlobalFurnitureContainer> _furnitureContainer;
  engine::ObjectRef<TMBGlobalCatContainer> _catContainer;
  engine::ObjectRef<engine::Component> _catEffectContainer, _catPropsContainer, _catAnimContainer,
      _catActionStrategyProvider;
  engine::ObjectRef<TMBGlobalCatSkillContainer> _catSkillContainer;
  engine::ObjectRef<TMBGlobalInventory> _inventory;
  engine::ObjectRef<TMBGlobalFriendGamePropertyContainer> _friendGamePropertyContainer;
  engine::ObjectRef<TMBGlobalBistroContainer> _bistroContainer;
  engine::ObjectRef<TMBGlobalPigCatContainer> _pigcatContainer;
  engine::ObjectRef<TMBGlobalSoundContainer> _soundContainer;
  engine::ObjectRef<TMBGlobalVisitorBookContainer> _visitorBookContainer;
  engine::ObjectRef<TMBGlobalSocialActivityContainer> _socialActivityContainer;
  engine::ObjectRef<TMBGlobalMiniGameContext> _miniGameContext;
  engine::ObjectRef<TMBGlobalMailContainer> _mailContainer;
  engine::ObjectRef<TMBGlobalAtlasContainer> _atlasContainer;
  engine::ObjectRef<TMBGlobalU2UGiftContainer> _u2uContainer;
  std::unique_ptr<TMBNpcInfo> npcInfo_;
  std::vector<std::string> creationOrder_;
};

// Installs the global binder's seams for the player info and the gem-fruit container, and the atlas
// container's look-up of the item table. The application and tests call it before the global binder
// is first used.
void InstallPlayerStateSeams();

}  // namespace tmb
