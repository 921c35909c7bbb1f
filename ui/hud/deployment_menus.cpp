#include "ui/hud/deployment_menus.h"

#include "core/event_router.h"
#include "core/global_binder.h"
#include "core/global_util.h"
#include "core/state_machine.h"
#include "core/text.h"
#include "data/state/house_containers.h"
#include "data/state/user_info.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/item_rows.h"
#include "data/tables/shop_tables.h"
#include "engine/log.h"
#include "engine/scene_object.h"
#include "engine/transform.h"
#include "protocol/front/network.h"
#include "protocol/shop.tmb.h"
#include "ui/hud/navigation.h"
#include "ui/windows/full_screen_window.h"
#include "world/factory.h"
#include "world/furniture_base.h"
#include "world/house_checks.h"
#include "world/house_state.h"
#include "world/tables.h"
#include "world/world_services.h"

namespace tmb {

namespace {

using engine::SceneObject;

SceneObject* MenuChild(SceneObject* parent, const std::string& name, engine::Vector3 at) {
  SceneObject* o = SceneObject::Create(name);
  o->transform().SetParent(&parent->transform(), false);
  o->set_layer(engine::LayerMask::kUI);
  o->transform().set_local_position(at);
  return o;
}

TMBGlobalUserInfo* ShopUserInfo() {
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  return b ? b->UserInfo() : nullptr;
}

}  // namespace

// ---- purchase menu ----

TMBKilnUINavigation* TMBUIDeploymentPurchaseMenu::Build(SceneObject* parent, SceneObject* controllers) {
  SceneObject* o = MenuChild(parent, "DeployPurchaseMenu", {0, 0, 0});
  o->SetActive(false);
  auto* nav = o->AddComponent<TMBKilnUINavigation>();
  o->AddComponent<TargetFollowingUI>();
  auto* menu = o->AddComponent<TMBUIDeploymentPurchaseMenu>();
  menu->Controller = controllers;
  menu->navigation = nav;
  SceneObject* buttons = MenuChild(o, "Buttons", {0, -120, 0});
  auto button = [nav](SceneObject* at, const char* name, engine::Vector3 pos, const char* region) {
    SceneObject* b = MenuChild(at, name, pos);
    auto* g = TMBKilnUIHudGraphic::AddSprite(b, "Icon", 0, 0, 80, 80, "UI/Atlas/TMB_Bot2", region, 11);
    g->object().set_layer(engine::LayerMask::kUI);
    nav->graphics.push_back(g);
    nav->AddHitControl(b, 80, 80, nullptr);
    return b;
  };
  menu->moveButton = button(o, "moveButton", {0, 100, 0}, "Bot_EditMode_Icon");
  menu->ConfirmButton = button(buttons, "confirmButton", {-60, 0, 0}, "Bot_Confirm");
  menu->cancelButton = button(buttons, "cancelButton", {60, 0, 0}, "Bot_Close");
  menu->buttonParent = buttons;
  return nav;
}

engine::Vector3 TMBUIDeploymentPurchaseMenu::GetCameraOffset() {
  TMBFurnitureBase* f = TargetObject ? TargetObject->GetComponent<TMBFurnitureBase>() : nullptr;
  return f && f->deployment.deployType == ROOM_PARTTYPE_CEILING ? engine::Vector3(0, -0.5f, 0)
                                                                : engine::Vector3(0, 0.5f, 0);
}

void TMBUIDeploymentPurchaseMenu::BindActions(std::function<void()> move, std::function<void()> confirm,
                                              std::function<void()> cancel) {
  TMBKilnUINavigation* nav = navigation.get();
  if (!nav) return;
  nav->BindAction(moveButton.get(), std::move(move), true);
  nav->BindAction(ConfirmButton.get(), std::move(confirm), false);
  nav->BindAction(cancelButton.get(), std::move(cancel), false);
}

TMBControllerUIDeploymentPurchaseMenu::TMBControllerUIDeploymentPurchaseMenu() {
  AnswerMessage("SetParam", &TMBControllerUIDeploymentPurchaseMenu::SetParam);
}

void TMBControllerUIDeploymentPurchaseMenu::Start() {
  router = GlobalRouter();
  TMBUIDeploymentPurchaseMenu* menu = uiPlaceHolder.get();
  if (!menu) return;
  engine::ObjectRef<TMBControllerUIDeploymentPurchaseMenu> self(this);
  menu->BindActions(
      [self] {
        if (auto* c = self.get()) c->OnPressMove_PurchaseMode();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickPurchaseConfirm();
      },
      [self] {
        if (auto* c = self.get()) c->OnClickPurchaseCancel();
      });
}

void TMBControllerUIDeploymentPurchaseMenu::SetParam(TMBFurnitureBase* f) {
  if (TMBFurnitureBase::IsLive(f)) furniture = f;
}

void TMBControllerUIDeploymentPurchaseMenu::OnPressMove_PurchaseMode() {
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_MoveButtonPressed.Fire(f);
}

void TMBControllerUIDeploymentPurchaseMenu::OnClickPurchaseCancel() {
  if (TMBFurnitureBase* f = furniture.get(); f && router) router->evt_PurchaseDeploymentCanceled.Fire(f);
}

void TMBControllerUIDeploymentPurchaseMenu::OnClickPurchaseConfirm() {
  TMBFurnitureBase* f = furniture.get();
  if (!f || !f->property) return;
  f->isDonTouchMe = true;
  if (router) router->evt_PurchaseDeploymentEnded.Fire();
  TMBGlobalUtil::ZoomOut();
  if (const TMBShopData* row = world::Shops().GetUsingItemId(f->property->id))
    if (TMBNetwork* n = house::Network()) n->ReqBuyItem(row->shop_id);
  furniture = nullptr;
}

// ---- shop purchases ----

TMBControllerUIShop::TMBControllerUIShop() {
  AnswerMessage("OpenInteriorShopUIOnClick", &TMBControllerUIShop::OpenInteriorShopUIOnClick);
  AnswerMessage("CloseInteriorShopUIOnClick", &TMBControllerUIShop::CloseInteriorShopUIOnClick);
}

void TMBControllerUIShop::Awake() {
  _router = GlobalRouter();
  if (!_router) return;
  using S = TMBControllerUIShop;
  _router->evt_UIStoreTryingToBuy.Register({this, &S::Evt_UIStoreTryingToBuy});
  _router->evt_RepurchaseConfirm.Register({this, &S::Evt_RepurchaseConfirm});
  _router->evt_StoreBuyingTransactionEnded.Register({this, &S::Evt_StoreBuyingTransactionEnded});
  _router->evt_DeploymentDone.Register({this, &S::Evt_DeploymentDone});
  _router->evt_PurchaseDeploymentStarted.Register({this, &S::Evt_PurchaseDeploymentStarted});
  _router->evt_PurchaseDeploymentEnded.Register({this, &S::Evt_PurchaseDeploymentEnded});
  _router->evt_TreeThemePurchaseCancel.Register({this, &S::Evt_TreeThemePurchaseCancel});
}

void TMBControllerUIShop::OnDestroy() {
  if (!_router || TMBGlobalBinder::IsShuttingDown()) return;
  using S = TMBControllerUIShop;
  _router->evt_UIStoreTryingToBuy.UnRegister({this, &S::Evt_UIStoreTryingToBuy});
  _router->evt_RepurchaseConfirm.UnRegister({this, &S::Evt_RepurchaseConfirm});
  _router->evt_StoreBuyingTransactionEnded.UnRegister({this, &S::Evt_StoreBuyingTransactionEnded});
  _router->evt_DeploymentDone.UnRegister({this, &S::Evt_DeploymentDone});
  _router->evt_PurchaseDeploymentStarted.UnRegister({this, &S::Evt_PurchaseDeploymentStarted});
  _router->evt_PurchaseDeploymentEnded.UnRegister({this, &S::Evt_PurchaseDeploymentEnded});
  _router->evt_TreeThemePurchaseCancel.UnRegister({this, &S::Evt_TreeThemePurchaseCancel});
}

void TMBControllerUIShop::OpenInteriorShopUIOnClick() {
  if (_isPurchaseDeployMode) return;
  TMBGlobalBinder* b = TMBGlobalBinder::Existing();
  if (b && b->State() && b->State()->IsOverview()) return;
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
    w->Open(TMBControllerFullScreenWindow::Types::InteriorShop);
}

void TMBControllerUIShop::CloseInteriorShopUIOnClick() {
  if (TMBControllerFullScreenWindow* w = TMBControllerFullScreenWindow::instance())
    w->Close(TMBControllerFullScreenWindow::Types::InteriorShop);
}

void TMBControllerUIShop::Evt_UIStoreTryingToBuy(TMBShopData* row, bool isRePurchase) {
  if (!row || !_router) return;
  if (isRePurchase) {
    _router->evt_UIStoreTryingToRePurchase.Fire(row);
    return;
  }
  if (house::GotoExchangeBoothWhenCantBuyIt(*row)) return;
  const ItemType type = TMBGlobalItemMetaData::GetItemType(row->itemid);
  switch (type) {
    case ITEM_TYPE_APPLIANCE:
    case ITEM_TYPE_DECORATION: {
      CloseInteriorShopUIOnClick();
      // Placed on trial under the client-only guid; the request goes out when the player confirms.
      const TMBMap inventory(0);
      TMBFurniturePropertyPtr record = TMBGlobalFactory::CreateFurnitureProperty(
          TMBGlobalFurnitureContainer::prePurchasedFurnitureGuid, row->itemid, &inventory);
      TMBGlobalFurnitureContainer* fc = house::Furnitures();
      if (!record || !fc) return;
      fc->AddFurnitureProperty(record);
      TMBGlobalEventRouter* router = _router;
      TMBGlobalFactory::CreateFurniture2(record, [router](TMBFurnitureBase* f) {
        if (f && router) router->evt_FurnitureSpawned.Fire(f, TMBDeployment_State::PurchaseFromStore);
      });
      break;
    }
    case ITEM_TYPE_TREE: {
      CloseInteriorShopUIOnClick();
      TMBGlobalBinder* b = TMBGlobalBinder::Existing();
      if (b && b->State() && b->State()->IsDeploymentMode)
        _router->evt_TreeEditStarted.Fire(TMBDeployment_State::PurchaseFromStore);
      else
        TMBWorldPopups::AddEvent(TMBPopupEvent_Type::FurnitureDeployment, 0,
                                 {std::any(int32_t{2}), std::any(static_cast<TMBFurnitureBase*>(nullptr)),
                                  std::any(static_cast<int32_t>(TMBDeployment_State::PurchaseFromStore))});
      _router->evt_TreeThemeTryPurchase.Fire(row);
      _isPurchaseDeployMode = true;
      break;
    }
    case ITEM_TYPE_ROOM:
      CloseInteriorShopUIOnClick();
      _router->evt_ThemeBuyConfirmed.Fire(row);
      break;
    case ITEM_TYPE_SPECIAL:
      _router->evt_SpecialItemPurchaseConfirm.Fire(row);
      break;
    default:
      break;
  }
}

void TMBControllerUIShop::Evt_RepurchaseConfirm(TMBShopData* row) {
  if (!row || house::GotoExchangeBoothWhenCantBuyIt(*row)) return;
  TMBNetwork* n = house::Network();
  const ItemType type = TMBGlobalItemMetaData::GetItemType(row->itemid);
  if (type == ITEM_TYPE_CAT_DECO) {
    if (n) n->ReqBuyItem(row->shop_id);
    return;
  }
  if (type == ITEM_TYPE_APPLIANCE || type == ITEM_TYPE_DECORATION) {
    const auto* data = dynamic_cast<const TMBFurnitureMetaDataBase*>(world::Items().GetData(row->itemid));
    const TMBDecorationMetaData* deco = world::Items().GetDecorationData(row->itemid);
    const RoomPartType part = deco ? deco->roomPart : ROOM_PARTTYPE_FLOOR;
    if (!data || house::GetMaxRoomSpace(part) < data->size) {
      if (_router) _router->evt_DeployConstraintWindowShow.Fire(row->itemid);
      return;
    }
  } else if (type != ITEM_TYPE_ROOM) {
    return;
  }
  if (n) n->ReqBuyItem(row->shop_id);
  CloseInteriorShopUIOnClick();
}

void TMBControllerUIShop::Evt_StoreBuyingTransactionEnded(const M_RpyBuyItem* reply) {
  _isPurchaseDeployMode = false;
  if (!reply) return;
  using Result = M_RpyBuyItem::Types::Result;
  if (reply->Result() != Result::RESULT_SUCCESS) {
    if (TMBNetwork* n = house::Network())
      n->showErrorMessage(
          TMBLocalization::Get(reply->Result() == Result::RESULT_FAIL_NOT_ENOUGH_MONEY ? "@NotEnoughMoney"
                                                                                       : "@BuyingFailed"),
          msgid::M_RpyBuyItem, static_cast<int32_t>(reply->Result()));
    return;
  }
  // The server's totals, and only those it sent.
  if (TMBGlobalUserInfo* info = ShopUserInfo()) {
    if (reply->HasMoney()) info->MyInfo.SetMoney(reply->Money());
    if (reply->HasCash()) info->MyInfo.SetCash(reply->Cash());
  }
  const ItemType type = TMBGlobalItemMetaData::GetItemType(reply->Itemid());
  if (type == ITEM_TYPE_SPECIAL) {
    if (const TMBShopData* row = world::Shops().GetUsingItemId(reply->Itemid()); row && _router)
      _router->evt_ItemBuySucceeded.Fire(const_cast<TMBShopData*>(row));
  } else if (type == ITEM_TYPE_CAT_DECO && _router) {
    _router->evt_NotifyPopupShow.Fire(TMBLocalization::Get("@GlobalPopupTitle"),
                                      TMBLocalization::Get("@BuyingSucceeded"), nullptr, true);
  }
}

}  // namespace tmb
