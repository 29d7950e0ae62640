// The context a drawable draws its view-independent geometry into.
#pragma once

#include "Gi/GiCommonDraw.h"
#include "Gi/GiGeometry.h"

class OdGiWorldDraw : public OdGiCommonDraw {
 public:
  virtual OdGiWorldGeometry& geometry() const = 0;
};
