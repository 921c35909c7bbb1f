/*
 * Fills the offer's title, OK step and message from the window data.
 */
#include "ui/windows/get_cat_window.h"

#include "core/text.h"
#include "data/tables/item_meta_data.h"
#include "data/tables/meta_data_binder.h"

namespace tmb {

void TMBUIWindowGetCatOkCancel::Set(const TMBWindowData& datas, engine::SceneObject* caller) {
  TMBKilnUIMessageWindow::Set(datas, caller);
  catId = 0;
  // An empty list or a first entry that is not an int32_t leaves catId at 0.
  if (!datas.empty())
    if (const auto* id = std::any_cast<int32_t>(&datas[0])) catId = *id;
  title = TMBLocalization::Get("@GlobalOKCancelTitle");
  procedure = TMBWindowDataProcedure(datas, 1);
  autoCloseTag = AutoCloseTag::None;
  autoCloseTagData = std::any();
  // An id without a row still gives a message, with an empty name.
  const TMBItemMetaDataBase* kind = TMBMetaDataBinder::instance().itemMetaData().GetData(catId);
  SetMessage(TMBLocalizedFormat("@GetCatOkCancelMessage", kind ? kind->name : std::string()));
}

}  // namespace tmb
