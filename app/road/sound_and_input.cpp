/*
 * Fills the static hooks of the sound and atlas containers, the object creator, the loaders, the
 * world's sound and the input controllers with lambdas that reach the bundle manager, the sound
 * controller and the window controllers. The lambdas look up those singletons when they are
 * called, not when they are installed, so a controller may come or go later. Sound calls that find
 * no controller do nothing. The installers must run before the first use that depends on their
 * hooks.
 */
#include "app/road/sound_and_input.h"

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/game/cbt_account.h"
#include "core/asset_sources.h"
#include "core/atlas_container.h"
#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/object_creator.h"
#include "core/scene_components.h"
#include "core/sound_container.h"
#include "engine/media/animation.h"
#include "engine/resources.h"
#include "features/rewards/popup_event.h"
#include "ui/startup/asset_bundle_manager.h"
#include "ui/startup/scene_transition.h"
#include "ui/startup/sound_controller.h"
#include "ui/windows/full_screen_window.h"
#include "ui/windows/kiln_ui.h"
#include "ui/windows/modal_window_controller.h"
#include "ui/windows/native_atlas.h"
#include "update/boot/forest_content.h"
#include "world/cat_anim_loader.h"
#include "world/cats.h"
#include "world/component_types.h"
#include "world/furniture_creator.h"
#include "world/input_controller.h"
#include "world/world_services.h"

namespace tmb::app {

namespace {

// The pack's tracks carry no length of their own in this build's content form: a track lasts as
// long as its bytes would at 128 kbit/s.
constexpr double kPackBytesPerSecond = 16000.0;

// Gives null when the pack has no asset for the path. The length is worked out in double and then
// narrowed, so part seconds survive: 8,000 bytes give 0.5 s and 480,000 bytes give 30 s.
std::shared_ptr<engine::SoundClip> PackClip(const std::string& path) {
  auto asset = upd::ForestContent::Music(path);
  if (!asset) return nullptr;
  auto clip =
      std::make_shared<engine::SoundClip>(static_cast<float>(asset->data.size() / kPackBytesPerSecond));
  // The clip is built from a length alone, so the path is what ties it to its track.
  clip->set_path(path);
  return clip;
}

// The manager's completion carries no bundle, so the wrapper looks it up by name once loading ends
// and hands on whatever Get returns then. Name and done are captured by copy because the callback
// may outlive this call.
void LoadBundle(const std::string& name, std::function<void(std::shared_ptr<engine::AssetBundle>)> done) {
  AssetBundleManager::Instance().LoadBundle(name,
                                            [name, done] { done(AssetBundleManager::Instance().Get(name)); });
}

}  // namespace

void InstallSoundAndAtlasSeams() {
  auto& sound = TMBGlobalSoundContainer::seams();
  sound.contentPack = PackClip;
  sound.useAssetBundles = [] { return TMBNativeAtlas::UseAssetBundles(); };
  sound.loadBundle = LoadBundle;

  auto& atlas = TMBGlobalAtlasContainer::seams();
  atlas.readResourceIcons = [](const std::string& name) { return TMBNativeAtlas::ReadResourceIcons(name); };
  atlas.readBundleIcons = [](const std::shared_ptr<engine::AssetBundle>& bundle, const std::string& name) {
    return TMBNativeAtlas::ReadBundleIcons(bundle, name);
  };
  atlas.useAssetBundles = [] { return TMBNativeAtlas::UseAssetBundles(); };
  atlas.loadBundle = LoadBundle;
  // The false argument is what keeps the assets already loaded from the bundle.
  atlas.unloadBundleKeepAssets = [](const std::string& name) {
    AssetBundleManager::Instance().Unload(name, false);
  };

  // Called for its effect alone; the pointer is dropped.
  TMBGlobalBinder::seams().soundController = [](TMBGlobalBinder&) { TMBControllerSound::instance(); };
  TMBAnimationEventHandler::playSound() = [](const std::string& path) {
    if (TMBControllerSound* sound = TMBControllerSound::instance()) sound->Play(path);
  };

  // The object factory's bundles are the bundle manager's.
  auto& bundles = TMBAssetSources::bundleSeams();
  bundles.get = [](std::string_view name) { return AssetBundleManager::Instance().Get(name); };
  // Unlike the containers' loadBundle, this completion passes no bundle; it only tells that the
  // bundle can be asked for through get.
  bundles.load = [](const std::string& name, std::function<void()> done) {
    AssetBundleManager::Instance().LoadBundle(name, std::move(done));
  };
  TMBControllerLoadingScene::seams().useAssetBundles = [] {
    return TMBAssetSources::isUseAssetBundleForEditor;
  };
  RegisterSceneComponents();
  RegisterWorldSceneComponents();
  // The object creator's cat copies walk and idle as soon as they stand: their clips come through the
  // cats' clip loader, which the core layer cannot see.
  TMBObjectCreator::loadCatAnimations() = [](engine::SceneObject* cat, std::function<void()> loaded) {
    // A cat without the AI component, or one whose clips are already in, gets its callback at
    // once, before this hook returns. Callers must cope with both the immediate and the later
    // call.
    TMBCatAI* ai = cat->GetComponent<TMBCatAI>();
    if (!ai || ai->isAnimationLoaded) {
      loaded();
      return;
    }
    std::vector<std::string> names;
    TMBCatAnimLoader::AddIdleAnimNames(names);
    names.insert(names.end(), {"C_Appear", "C_Appear_Loop", "C_Move", "C_MoveLeft", "C_MoveRight"});
    // Loading may end after the cat is destroyed, so the callback keeps a reference it can test
    // instead of the raw pointer.
    engine::ObjectRef<TMBCatAI> held = ai;
    TMBCatAnimLoader::Start(cat->GetComponent<engine::Animation>(), names,
                            [held, loaded = std::move(loaded)] {
                              // The flag is set before loaded runs, so code started by it already
                              // sees the cat as ready. loaded runs even when the cat is gone, so
                              // whoever waits for it still hears the end.
                              if (TMBCatAI* a = held.get()) a->isAnimationLoaded = true;
                              loaded();
                            });
  };
  // The cat clips' bundles go back to the bundle manager once no cat loads any more.
  TMBCatAnimLoader::unloadBundle() = [](const std::string& name) {
    AssetBundleManager::Instance().Unload(name, false);
  };
  // The furniture props' bundle likewise once no piece is being made; what was made from it stays.
  TMBFurnitureCreator::unloadBundle() = [](const std::string& name) {
    AssetBundleManager::Instance().Unload(name, false);
  };

  // The world's furniture plays its sounds through the sound controller.
  TMBWorldSound& world = TMBWorldSound::Get();
  world.play = [](const std::string& path) {
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->Play(path);
  };
  world.playLooping = [](const std::string& path) {
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->PlayLooping(path);
  };
  world.stop = [](const std::string& path) {
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->Stop(path);
  };
  // The clip type arrives as a plain number and the cast checks nothing, so it must be a value of
  // ClipTypes.
  world.playClip = [](int32_t type) {
    if (TMBControllerSound* s = TMBControllerSound::instance())
      s->Play(static_cast<TMBControllerSound::ClipTypes>(type));
  };
  world.muteBGM = [](bool mute) {
    if (TMBControllerSound* s = TMBControllerSound::instance()) s->MuteBGM(mute);
  };
}

void InstallInputSeams() {
  TMBControllerInput::blocksInput.Fill([] { return TMBKilnUI::BlocksZuroveInput(); });
  TMBControllerDeviceInput::accountShowing.Fill([] { return CbtAccount::Showing(); });
  // A missing controller counts as not idle, here and for the modal windows, so idling cannot
  // begin before the window controllers exist.
  TMBControllerIdle::fullScreenWindowIdle.Fill([] {
    TMBControllerFullScreenWindow* c = TMBControllerFullScreenWindow::instance();
    return c && !c->ActiveWindow();
  });
  TMBControllerIdle::modalWindowIdle.Fill([] {
    TMBControllerModalWindow* c = TMBControllerModalWindow::instance();
    return c && !c->ActiveWindow();
  });
  // The opposite default to the window questions: without a queue no popup event can be running,
  // so the answer is idle.
  TMBControllerIdle::popupEventIdle.Fill([] {
    const TMBControllerPopupEvent* queue = TMBControllerPopupEvent::instance;
    return !queue || queue->GetCurrentEventType() == TMBPopupEvent_Type::None;
  });
}

}  // namespace tmb::app
