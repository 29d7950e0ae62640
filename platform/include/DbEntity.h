// OdDbEntity: an object with a place in a drawing (layer, colour, geometry).
//
// The public operations are non-virtual wrappers around the virtual sub... hooks that classes
// override. The default hooks: no transformation (eNotApplicable, whatever grips the class
// offers), the extents of what the entity draws (eInvalidExtents when it draws nothing), no
// grip records (eNotImplementedYet) and no grip points, listing of the common data through
// odPrintConsole.
#pragma once

#include "DbExtents.h"
#include "DbGripData.h"
#include "DbObject.h"
#include "Ge/GeMatrix3d.h"
#include "Ge/GePoint3d.h"
#include "Ge/GeVector3d.h"
#include "Gi/GiSubEntityTraits.h"
#include "OdArray.h"
#include "OdString.h"
#include "OdaCommon.h"

class OdGiDrawableTraits;
class OdGiWorldDraw;
class OdGiViewportDraw;

typedef OdArray<int> OdIntArray;
typedef OdArray<void*> OdDbVoidPtrArray;
typedef OdArray<OdGePoint3d> OdGePoint3dArray;

// Command-line printing. The host installs its printer with odSetPrintHook; without one the
// text goes to standard output (UTF-8). Passing null restores that default.
typedef void (*OdPrintHookFn)(const OdString& text);
void odPrintConsole(const OdString& text);
void odSetPrintHook(OdPrintHookFn hook);
OdPrintHookFn odGetPrintHook();

class OdDbEntity : public OdDbObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbEntity);

  OdDbEntity();
  ~OdDbEntity() override;

  // Layer. setLayer by name looks the layer up (case-insensitively) in the entity's database
  // or, for an entity in none, in the current database: eKeyNotFound when there is no such
  // layer (or no database), eInvalidInput for a hidden layer unless allowed; nothing changes
  // on failure. The layer of a new entity is "0" (its ID is null until it gets one).
  OdResult setLayer(const OdString& layerName, bool doSubents = true,
                    bool allowHiddenLayer = false);
  // By ID: eNullObjectId for the null ID, eKeyNotFound when the ID is not a layer.
  OdResult setLayer(const OdDbObjectId& layerId, bool doSubents = true,
                    bool allowHiddenLayer = false);
  OdString layer() const;
  OdDbObjectId layerId() const;

  // Colour index: 0 by block, 1..255 a colour, 256 by layer (the default). eInvalidInput for
  // anything above 256, and nothing changes.
  OdUInt16 colorIndex() const;
  OdResult setColorIndex(OdUInt16 colorIndex, bool doSubents = true);
  // The colour the entity shows: its own, or its layer's for 256 (7 when the layer is unknown).
  OdUInt16 effectiveColorIndex() const;

  // True colour 0xRRGGBB (drawings of other programs carry them): shown instead of the colour
  // index while set; setColorIndex leaves it. Kept in memory and in DXF (group 420); the
  // project's drawing file keeps the colour index only.
  bool hasTrueColor() const;
  OdUInt32 trueColor() const;
  void setTrueColor(OdUInt32 rgb);
  void clearTrueColor();

  // Line type: a record of DbLinetypeTableRecord.h, or the null ID for by layer (the
  // default); linetype() names it ("ByLayer" for the null ID). setLinetype by name finds the
  // record in the entity's database (or the current one): eKeyNotFound when there is none.
  OdDbObjectId linetypeId() const;
  OdString linetype() const;
  void setLinetype(const OdDbObjectId& id);
  OdResult setLinetype(const OdString& name);
  // The entity's own scale of its line type's pattern (1 by default); eInvalidInput for a
  // scale that is not positive.
  double linetypeScale() const;
  OdResult setLinetypeScale(double scale);
  // Line weight in hundredths of a millimetre, or by layer (the default), by block or the
  // default weight; eInvalidInput for another value.
  OdDb::LineWeight lineWeight() const;
  OdResult setLineWeight(OdDb::LineWeight weight);

  // The owner block record (the null ID for an entity in no block).
  OdDbObjectId blockId() const;

  // Sets layer "0" of pDb (used when an entity joins a database without a layer of it).
  void setDatabaseDefaults(OdDbDatabase* pDb);

  OdResult transformBy(const OdGeMatrix3d& xfm) { return subTransformBy(xfm); }
  OdResult getGeomExtents(OdDbExtents& extents) const { return subGetGeomExtents(extents); }

  OdResult getGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize, int gripSize,
                         const OdGeVector3d& curViewDir, int bitFlags) const {
    return subGetGripPoints(grips, curViewUnitSize, gripSize, curViewDir, bitFlags);
  }
  // The point form: the grip points, with an object-snap mode and a geometry identifier per
  // point where the class gives them.
  OdResult getGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                         OdIntArray& geomIds) const {
    return subGetGripPoints(gripPoints, osnapModes, geomIds);
  }
  OdResult moveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                            int bitFlags) {
    return subMoveGripPointsAt(grips, offset, bitFlags);
  }
  OdResult moveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset) {
    return subMoveGripPointsAt(indices, offset);
  }

  // Prints the entity's data on the command line.
  void list() const { subList(); }

  // Hooks.
  virtual OdResult subTransformBy(const OdGeMatrix3d& xfm);
  virtual OdResult subGetGeomExtents(OdDbExtents& extents) const;
  virtual OdResult subGetGripPoints(OdDbGripDataPtrArray& grips, double curViewUnitSize,
                                    int gripSize, const OdGeVector3d& curViewDir,
                                    int bitFlags) const;
  virtual OdResult subGetGripPoints(OdGePoint3dArray& gripPoints, OdIntArray& osnapModes,
                                    OdIntArray& geomIds) const;
  virtual OdResult subMoveGripPointsAt(const OdDbVoidPtrArray& grips, const OdGeVector3d& offset,
                                       int bitFlags);
  virtual OdResult subMoveGripPointsAt(const OdIntArray& indices, const OdGeVector3d& offset);
  // Prints the class name, handle, layer, space and colour, one line each.
  virtual void subList() const;

  // Common entity data, before every class's own fields:
  //   DWG: version byte (1), layer (hard pointer ID), colour index (unsigned 16-bit).
  //   DXF: marker "AcDbEntity", 67 = 1 in paper space, 8 layer name, 6 line type unless by
  //   layer, 62 colour unless 256, 420 the true colour when set, 370 line weight unless by
  //   layer, 48 line type scale unless 1.
  // Reading a version above 1 answers eMakeMeProxy.
  OdResult dwgInFields(OdDbDwgFiler* pFiler) override;
  OdResult dwgOutFields(OdDbDwgFiler* pFiler) const override;
  OdResult dxfInFields(OdDbDxfFiler* pFiler) override;
  OdResult dxfOutFields(OdDbDxfFiler* pFiler) const override;

 protected:
  OdDbEntity(const OdDbEntity& other);
  OdDbEntity& operator=(const OdDbEntity& other);

  // Sets the traits' colour to the entity's colour index and the layer to its layer; answers
  // kDrawableIsAnEntity.
  OdUInt32 subSetAttributes(OdGiDrawableTraits* pTraits) const override;
  // Draws nothing; true.
  bool subWorldDraw(OdGiWorldDraw* pWd) const override;
  void subViewportDraw(OdGiViewportDraw* pVd) const override;

 private:
  friend class OdDbDatabase;
  friend class OdDbObjectId;
  OdDbObjectId m_layerId;
  OdUInt16 m_colorIndex = 256;
  bool m_hasTrueColor = false;
  OdUInt32 m_trueColor = 0;
  OdDbObjectId m_linetypeId;
  double m_linetypeScale = 1.0;
  OdDb::LineWeight m_lineWeight = OdDb::kLnWtByLayer;
};

typedef OdSmartPtr<OdDbEntity> OdDbEntityPtr;
