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
#include "core/seam.h"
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
  // The cats' containers of the world layer, each made on the binder's object; unfilled, none.
  using Seam = TMBSeam<engine::Component*(engine::SceneObject&)>;
  struct Seams {
    static inline Seam catEffectContainer{"TMBGameContextBinder.catEffectContainer"};
    static inline Seam catPropsContainer{"TMBGameContextBinder.catPropsContainer"};
    static inline Seam catAnimContainer{"TMBGameContextBinder.catAnimContainer"};
    static inline Seam catActionStrategyProvider{"TMBGameContextBinder.catActionStrategyProvider"};
  };

  TMBGameContextBinder();
  ~TMBGameContextBinder() override;

  TMBGlobalTreeContainer* treeContainer() const { return treeContainer_.get(); }
  TMBGlobalFurnitureContainer* furnitureContainer() const { return furnitureContainer_.get(); }
  TMBGlobalCatContainer* catContainer() const { return catContainer_.get(); }
  engine::Component* catEffectContainer() const { return catEffectContainer_.get(); }
  engine::Component* catPropsContainer() const { return catPropsContainer_.get(); }
  engine::Component* catAnimContainer() const { return catAnimContainer_.get(); }
  engine::Component* catActionStrategyProvider() const { return catActionStrategyProvider_.get(); }
  TMBGlobalCatSkillContainer* catSkillContainer() const { return catSkillContainer_.get(); }
  TMBGlobalInventory* inventory() const { return inventory_.get(); }
  TMBGlobalFriendGamePropertyContainer* friendGamePropertyContainer() const {
    return friendGamePropertyContainer_.get();
  }
  TMBGlobalBistroContainer* bistroContainer() const { return bistroContainer_.get(); }
  TMBGlobalPigCatContainer* pigcatContainer() const { return pigcatContainer_.get(); }
  TMBGlobalSoundContainer* soundContainer() const { return soundContainer_.get(); }
  TMBGlobalVisitorBookContainer* visitorBookContainer() const { return visitorBookContainer_.get(); }
  TMBGlobalSocialActivityContainer* socialActivityContainer() const { return socialActivityContainer_.get(); }
  TMBGlobalMiniGameContext* miniGameContext() const { return miniGameContext_.get(); }
  TMBGlobalMailContainer* mailContainer() const { return mailContainer_.get(); }
  TMBGlobalAtlasContainer* atlasContainer() const { return atlasContainer_.get(); }
  TMBGlobalU2UGiftContainer* u2uContainer() const { return u2uContainer_.get(); }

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

  engine::ObjectRef<TMBGlobalTreeContainer> treeContainer_;
  engine::ObjectRef<TMBGlobalFurnitureContainer> furnitureContainer_;
  engine::ObjectRef<TMBGlobalCatContainer> catContainer_;
  engine::ObjectRef<engine::Component> catEffectContainer_, catPropsContainer_, catAnimContainer_,
      catActionStrategyProvider_;
  engine::ObjectRef<TMBGlobalCatSkillContainer> catSkillContainer_;
  engine::ObjectRef<TMBGlobalInventory> inventory_;
  engine::ObjectRef<TMBGlobalFriendGamePropertyContainer> friendGamePropertyContainer_;
  engine::ObjectRef<TMBGlobalBistroContainer> bistroContainer_;
  engine::ObjectRef<TMBGlobalPigCatContainer> pigcatContainer_;
  engine::ObjectRef<TMBGlobalSoundContainer> soundContainer_;
  engine::ObjectRef<TMBGlobalVisitorBookContainer> visitorBookContainer_;
  engine::ObjectRef<TMBGlobalSocialActivityContainer> socialActivityContainer_;
  engine::ObjectRef<TMBGlobalMiniGameContext> miniGameContext_;
  engine::ObjectRef<TMBGlobalMailContainer> mailContainer_;
  engine::ObjectRef<TMBGlobalAtlasContainer> atlasContainer_;
  engine::ObjectRef<TMBGlobalU2UGiftContainer> u2uContainer_;
  std::unique_ptr<TMBNpcInfo> npcInfo_;
  std::vector<std::string> creationOrder_;
};

// Installs the global binder's seams for the player info and the gem-fruit container, and the atlas
// container's look-up of the item table. The application and tests call it before the global binder
// is first used.
void InstallPlayerStateSeams();

}  // namespace tmb
