/*
 * Makes the empty kind record that matches a furniture type; a type outside the five listed yields
 * null, and TMBFurnitureProperty::Farm and EcoPoint, which cast that record, then give null and 0.
 */
#include "data/state/house_records.h"

namespace tmb {

TMBFurnitureDerivedPropertyPtr TMBFurnitureProperty::CreateDerivedProperty(FurnitureType type) {
  switch (type) {
    case FURNITURE_TYPE_APPLIANCE:
      return std::make_shared<TMBFurnitureApplianceProperty>();
    case FURNITURE_TYPE_FARM:
      return std::make_shared<TMBFurnitureFarmProperty>();
    case FURNITURE_TYPE_DECORATION:
      return std::make_shared<TMBFurnitureDecorationProperty>();
    case FURNITURE_TYPE_DESIRE:
      return std::make_shared<TMBFurnitureDesireProperty>();
    case FURNITURE_TYPE_UTILITY:
      return std::make_shared<TMBFurnitureUtilityProperty>();
    default:
      return nullptr;
  }
}

}  // namespace tmb
