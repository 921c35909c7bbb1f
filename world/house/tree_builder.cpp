/*
 * Builds the tree's parts and shop buildings from templates, and later gives them the look of
 * another skin. Combine functions turn a skin id into a template path. Create functions hand such
 * a path to the factory and pass the object to the caller's callback, while Change functions load
 * a throwaway object and copy its meshes and materials onto the one already standing. Both take
 * the skin from the static TreeId, which must be set first. Shops, signs and the like are found
 * again through static references filled on creation; the other parts are looked up by name under
 * the current tree's object.
 */
#include "world/house/tree_builder.h"

#include <cstdio>

#include "core/scene_components.h"
#include "engine/media/rendering.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/runtime.h"
#include "world/base/tables.h"
#include "world/base/touch.h"
#include "world/house/factory.h"
#include "world/house/house_state.h"
#include "world/house/tree.h"

namespace tmb {

using engine::ObjectRef;
using engine::SceneObject;

int TMBTreeBuilder::RoomCount = 0;
// Item id of the skin in use. It is read when a Create or Change function is called, not when the
// load ends, so a new value does not redirect a request already made.
int TMBTreeBuilder::TreeId = 0;
// Filled by the matching Create function and read by the matching Change function. A reference
// that is still empty makes its Change function do nothing.
ObjectRef<SceneObject> TMBTreeBuilder::beautyShopRef, TMBTreeBuilder::beautyShopLockRef,
    TMBTreeBuilder::interiorShopRef, TMBTreeBuilder::interiorShopLockRef, TMBTreeBuilder::bistroRef,
    TMBTreeBuilder::bistroLockRef, TMBTreeBuilder::inventoryRef, TMBTreeBuilder::pigCatSignRef,
    TMBTreeBuilder::pigCatSignLockRef, TMBTreeBuilder::gemFruitRef;

// Null while there is no current tree; the Change functions that search below the root then skip
// their work.
SceneObject* TMBTreeBuilder::TreeRoot() {
  TMBTree* t = house::CurrentTree();
  return t ? t->object_ptr() : nullptr;
}

int TMBTreeBuilder::maxRoomCount() {
  return world::RoomTables().GetMaxRoomFloor();
}

// Null when the skin has no row, which the path functions below turn into an empty path.
const TMBTreeMetaData* TMBTreeBuilder::GetTreeData(int itemId) {
  return world::Items().GetTreeData(itemId);
}

// Levels past the second share the last suffix, so "_Lv01" belongs to the second level and the
// first has none.
std::string TMBTreeBuilder::LevelSuffix() {
  if (Level1Tree()) return "";
  if (Level2Tree()) return "_Lv01";
  return "_Lv02";
}

// "Prefabs/Tree/" + the skin's template name, or nothing when the skin has no row.
static bool SkinPrefix(int itemId, std::string* p) {
  // On a missing row the output string is left untouched, so the result must be tested before it
  // is used.
  const TMBTreeMetaData* row = TMBTreeBuilder::GetTreeData(itemId);
  if (!row) return false;
  *p = TMBTreeBuilder::prefabDirectory + row->prefab;
  return true;
}

// Without a row the tail is dropped too, so callers get either a full path or an empty string,
// never a bare tail such as "_Sky".
static std::string Skin(int itemId, const std::string& tail) {
  std::string p;
  return SkinPrefix(itemId, &p) ? p + tail : std::string();
}

std::string TMBTreeBuilder::CombineTopPrefab(int id) {
  return Skin(id, "_Top" + LevelSuffix());
}
// The style is drawn anew on each call, so two calls with the same id can name different
// templates. Style 3 on a second level tree gives the tail "_Middle03_Lv01".
std::string TMBTreeBuilder::CombineMiddlePrefab(int id) {
  char style[16];
  std::snprintf(style, sizeof style, "_Middle%02d", engine::Random::Range(1, maxStyle + 1));
  return Skin(id, style + LevelSuffix());
}
std::string TMBTreeBuilder::CombineBottomPrefab(int id) {
  return Skin(id, "_Bottom" + LevelSuffix());
}
std::string TMBTreeBuilder::CombineGroundPrefab(int id) {
  return Skin(id, "_Ground" + LevelSuffix());
}
// Takes no level suffix: the sky depends on the skin alone.
std::string TMBTreeBuilder::CombineSkyPrefab(int id) {
  return Skin(id, "_Sky");
}
// Ignores the id, so this path is never empty, even for a skin without a row.
std::string TMBTreeBuilder::CombineDeploySkyPrefab(int) {
  return prefabDirectory + "TMB_BG_Tree_Sky_mode";
}
std::string TMBTreeBuilder::CombineMailBoxPrefab(int id) {
  return Skin(id, "_MailBox");
}
std::string TMBTreeBuilder::CombineVisitorBookPrefab(int id) {
  return Skin(id, "_GuestBook");
}
// The row only decides whether there is a path at all; the template itself is shared by all skins
// that have one.
std::string TMBTreeBuilder::CombineLockPrefab(int id) {
  return GetTreeData(id) ? prefabDirectory + "TMB_BG_Room_Lock" : std::string();
}
std::string TMBTreeBuilder::CombineCloudPrefab(int id) {
  return GetTreeData(id) ? prefabDirectory + "TMB_BG_Cloud" : std::string();
}
std::string TMBTreeBuilder::CombineInteriorShopPrefab(int id, bool l) {
  return Skin(id, l ? "_Shop_Interior_Lock" : "_Shop_Interior");
}
std::string TMBTreeBuilder::CombineBeautyShopPrefab(int id, bool l) {
  return Skin(id, l ? "_Shop_Beauty_Lock" : "_Shop_Beauty");
}
std::string TMBTreeBuilder::CombineBistroPrefab(int id, bool l) {
  return Skin(id, l ? "_Shop_Bistro_Lock" : "_Shop_Bistro");
}
std::string TMBTreeBuilder::CombineInventoryPrefab(int id) {
  return Skin(id, "_cubbyhole");
}
std::string TMBTreeBuilder::CombinePigCatSignPrefab(int id) {
  return Skin(id, "_PigCatSign");
}
std::string TMBTreeBuilder::CombineGemFruitPrefab(int id) {
  return Skin(id, "_GemFruit");
}

static void MakeAtOrigin(const std::string& path, const TMBTreeBuilder::Callback& cb) {
  TMBGlobalFactory::CreateTreePrefab2(path, [cb](SceneObject* o) {
    // The position is reset before the callback runs, so a callback that places the part has the
    // last word.
    if (o) o->transform().set_local_position(engine::Vector3::zero());
    // The callback is also run with null when no object was made, so it must check its argument.
    if (cb) cb(o);
  });
}

// Unlike MakeAtOrigin, this leaves the position the object came with. The reference is captured by
// address and written when the load ends, so it must outlive the request; the static members
// passed here do.
static void MakeRemembered(const std::string& path, ObjectRef<SceneObject>& ref,
                           const TMBTreeBuilder::Callback& cb) {
  TMBGlobalFactory::CreateTreePrefab2(path, [&ref, cb](SceneObject* o) {
    // The first object is kept: a second one made while it stands still goes to the callback but
    // does not replace it.
    if (o && !ref) ref = o;
    if (cb) cb(o);
  });
}

// A building whose tap opens a window: the controllers object hears `handler`, and a box takes the tap
// where the template brings none. A shop's tap also tells the controllers `effectHandler`, by which the
// shop answers with its touch animation.
static void MakeRememberedOpening(const std::string& path, ObjectRef<SceneObject>& ref, const char* handler,
                                  const TMBTreeBuilder::Callback& cb, const char* effectHandler = nullptr) {
  MakeRemembered(path, ref, [handler, effectHandler, cb](SceneObject* o) {
    // A template that brings its own touch component is left wholly alone, box included. The test
    // stands outside the loop because the first handler added would otherwise block the second.
    if (o && !o->GetComponent<TMBTouch>()) {
      // Each handler needs a touch component of its own, since one holds a single handler name. A
      // shop ends up with two, the inventory with one. The names are kept as plain pointers until
      // the load ends, so pass string literals.
      for (const char* h : {handler, effectHandler}) {
        if (!h) continue;
        auto* t = o->AddComponent<TMBTouch>();
        t->listenerObjectName = "Controller";
        t->touchMeHandler = h;
      }
      // A box anywhere below the object is enough; a new one goes on the object itself.
      if (!o->GetComponentInChildren<engine::BoxCollider>()) o->AddComponent<engine::BoxCollider>();
    }
    if (cb) cb(o);
  });
}

void TMBTreeBuilder::CreateTop(Callback cb) {
  MakeAtOrigin(CombineTopPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateMiddle(Callback cb) {
  MakeAtOrigin(CombineMiddlePrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateBottom(Callback cb) {
  MakeAtOrigin(CombineBottomPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateSky(Callback cb) {
  MakeAtOrigin(CombineSkyPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateDeploySky(Callback cb) {
  MakeAtOrigin(CombineDeploySkyPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateGround(Callback cb) {
  MakeAtOrigin(CombineGroundPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateMailBox(Callback cb) {
  MakeAtOrigin(CombineMailBoxPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateVisitorBook(Callback cb) {
  MakeAtOrigin(CombineVisitorBookPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateLock(Callback cb) {
  MakeAtOrigin(CombineLockPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateCloud(Callback cb) {
  MakeAtOrigin(CombineCloudPrefab(TreeId), cb);
}
void TMBTreeBuilder::CreateInteriorShop(Callback cb) {
  MakeRememberedOpening(CombineInteriorShopPrefab(TreeId, false), interiorShopRef,
                        "OpenInteriorShopUIOnClick", cb, "TouchInteriorShopForEffect");
}
void TMBTreeBuilder::CreateInteriorShopLock(Callback cb) {
  MakeRemembered(CombineInteriorShopPrefab(TreeId, true), interiorShopLockRef, cb);
}
void TMBTreeBuilder::CreateBeautyShop(Callback cb) {
  MakeRememberedOpening(CombineBeautyShopPrefab(TreeId, false), beautyShopRef, "OpenBeautyShopUIOnClick", cb,
                        "TouchBeautyShopForEffect");
}
void TMBTreeBuilder::CreateBeautyShopLock(Callback cb) {
  MakeRemembered(CombineBeautyShopPrefab(TreeId, true), beautyShopLockRef, cb);
}
// Remembered like the shops, but no tap is wired to it here.
void TMBTreeBuilder::CreateBistro(Callback cb) {
  MakeRemembered(CombineBistroPrefab(TreeId, false), bistroRef, cb);
}
void TMBTreeBuilder::CreateBistroLock(Callback cb) {
  MakeRemembered(CombineBistroPrefab(TreeId, true), bistroLockRef, cb);
}
void TMBTreeBuilder::CreatePigCatSign(Callback cb) {
  MakeRemembered(CombinePigCatSignPrefab(TreeId), pigCatSignRef, cb);
}
void TMBTreeBuilder::CreateGemFruit(Callback cb) {
  MakeRemembered(CombineGemFruitPrefab(TreeId), gemFruitRef, cb);
}
void TMBTreeBuilder::CreateInventory(Callback cb) {
  MakeRememberedOpening(CombineInventoryPrefab(TreeId), inventoryRef, "OpenInventoryUIOnClick", cb);
}

// Makes a fresh source with `create`, parks it, copies its look onto `target` and drops it.
static void Reskin(SceneObject* target, const std::string& sourceChild,
                   const std::function<void(TMBTreeBuilder::Callback)>& create) {
  if (!target) return;
  // The target can be destroyed before the source arrives, so it is held by a reference that is
  // tested again in the callback instead of by a raw pointer.
  ObjectRef<SceneObject> t(target);
  create([t, sourceChild](SceneObject* src) {
    if (!src) return;
    src->transform().set_position(TMBTreeBuilder::referencePos);
    // An empty child name means the whole source is copied; a named child that is absent means
    // nothing is copied.
    SceneObject* from = sourceChild.empty() ? src : src->FindChild(sourceChild);
    if (t && from) TMBTreeBuilder::ChangeMesh(t.get(), from);
    // Runs whether or not the look was copied, so no source stays behind at the parking place.
    src->DestroyImmediate();
  });
}

static SceneObject* RootChild(const char* path) {
  SceneObject* root = TMBTreeBuilder::TreeRoot();
  return root ? root->FindChild(path) : nullptr;
}

void TMBTreeBuilder::ChangeSky() {
  Reskin(RootChild("Sky"), "", [](Callback c) { CreateSky(c); });
}
void TMBTreeBuilder::ChangeTop() {
  // The mailbox and the visitor book also hang under "Top", so only the "Mesh" child is matched on
  // both sides. Taking all of "Top" would draw their meshes into the pairing that ChangeMesh does.
  Reskin(RootChild("Top/Mesh"), "Mesh", [](Callback c) { CreateTop(c); });
}
// Each middle piece gets a load of its own and so its own random style, which may differ from its
// neighbours'.
void TMBTreeBuilder::ChangeMiddle() {
  SceneObject* root = TreeRoot();
  if (!root) return;
  for (SceneObject* ch : root->children())
    if (ch->name() == middleName) Reskin(ch, "", [](Callback c) { CreateMiddle(c); });
}
void TMBTreeBuilder::ChangeBottom() {
  Reskin(RootChild("Bottom"), "", [](Callback c) { CreateBottom(c); });
}
void TMBTreeBuilder::ChangeGround() {
  Reskin(RootChild("Ground"), "", [](Callback c) { CreateGround(c); });
}
void TMBTreeBuilder::ChangeMailBox() {
  Reskin(RootChild("Top/MailBox"), "", [](Callback c) { CreateMailBox(c); });
}
void TMBTreeBuilder::ChangeVisitorBook() {
  Reskin(RootChild("Top/VisitorBook"), "", [](Callback c) { CreateVisitorBook(c); });
}

// Goes straight to the factory instead of through the Create functions, so that the throwaway
// source is neither remembered as the building nor given touch handlers.
static void ReskinRef(ObjectRef<SceneObject>& ref, const std::string& path) {
  Reskin(ref.get(), "", [path](TMBTreeBuilder::Callback c) { TMBGlobalFactory::CreateTreePrefab2(path, c); });
}
void TMBTreeBuilder::ChangeInteriorShop() {
  ReskinRef(interiorShopRef, CombineInteriorShopPrefab(TreeId, false));
}
void TMBTreeBuilder::ChangeInteriorShopLock() {
  ReskinRef(interiorShopLockRef, CombineInteriorShopPrefab(TreeId, true));
}
void TMBTreeBuilder::ChangeBeautyShop() {
  ReskinRef(beautyShopRef, CombineBeautyShopPrefab(TreeId, false));
}
void TMBTreeBuilder::ChangeBeautyShopLock() {
  ReskinRef(beautyShopLockRef, CombineBeautyShopPrefab(TreeId, true));
}
void TMBTreeBuilder::ChangeBistro() {
  ReskinRef(bistroRef, CombineBistroPrefab(TreeId, false));
}
void TMBTreeBuilder::ChangeBistroLock() {
  ReskinRef(bistroLockRef, CombineBistroPrefab(TreeId, true));
}
void TMBTreeBuilder::ChangeInventory() {
  ReskinRef(inventoryRef, CombineInventoryPrefab(TreeId));
}
void TMBTreeBuilder::ChangePigCatSign() {
  ReskinRef(pigCatSignRef, CombinePigCatSignPrefab(TreeId));
}
void TMBTreeBuilder::ChangeGemFruit() {
  ReskinRef(gemFruitRef, CombineGemFruitPrefab(TreeId));
}

void TMBTreeBuilder::ChangeTree(int itemId) {
  // Must come first, as each step below forms its path from it. The room lock, the cloud and the
  // deploy sky have no step because their templates do not vary with the skin.
  TreeId = itemId;
  ChangeSky();
  ChangeTop();
  ChangeMiddle();
  ChangeBottom();
  ChangeGround();
  ChangeMailBox();
  ChangeVisitorBook();
  ChangeInteriorShop();
  ChangeInteriorShopLock();
  ChangeBeautyShop();
  ChangeBeautyShopLock();
  ChangeBistro();
  ChangeBistroLock();
  ChangeInventory();
  ChangePigCatSign();
  ChangeGemFruit();
}

// Copies by position in the two component lists: the first mesh of the reference goes to the first
// of the target, and so on. Both templates must therefore hold their meshes in the same order;
// only the counts are checked, so three against two is refused.
bool TMBTreeBuilder::ChangeMesh(SceneObject* target, SceneObject* reference) {
  if (!target || !reference) return false;
  auto src = reference->GetComponentsInChildren<engine::MeshFilter>(true);
  auto dst = target->GetComponentsInChildren<engine::MeshFilter>(true);
  if (src.size() != dst.size()) return false;
  for (size_t k = 0; k < src.size(); ++k) {
    dst[k]->set_shared_mesh(src[k]->shared_mesh());
    auto* rs = src[k]->object().GetComponent<engine::MeshRenderer>();
    auto* rd = dst[k]->object().GetComponent<engine::MeshRenderer>();
    // Where either side has no renderer beside its mesh filter, the mesh is still taken over and
    // the materials stay as they were.
    if (rs && rd) {
      rd->set_shared_materials(rs->shared_materials());
      rd->set_shared_material(rs->shared_material());
    }
  }
  auto ssrc = reference->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
  auto sdst = target->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true);
  // Skinned meshes are counted apart from the static ones, which have already been copied by now.
  // Two empty lists match, so a part without skinned meshes passes.
  if (ssrc.size() != sdst.size()) return false;
  for (size_t k = 0; k < ssrc.size(); ++k) {
    sdst[k]->set_shared_mesh(ssrc[k]->shared_mesh());
    sdst[k]->set_shared_materials(ssrc[k]->shared_materials());
    sdst[k]->set_shared_material(ssrc[k]->shared_material());
  }
  // The old component is removed at once, not at a later moment, so that the one added next starts
  // anew with the copied materials already in place.
  if (auto* old = target->GetComponent<TMBApplyShader>()) old->runtime().DestroyImmediate(old);
  target->AddComponent<TMBApplyShader>();
  return true;
}

}  // namespace tmb
