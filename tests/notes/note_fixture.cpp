// The note tests' shared fixture and helpers.
#include "note_fixture.h"

#include <dlfcn.h>

#include <cmath>
#include <sstream>

#include "Ge/GeVector3d.h"
#include "NoteMsgFilter.h"
#include "RxDynamicLinker.h"
#include "VQNoteLine.h"
#include "yxHost.h"

OdString noteModulePath() {
  // The module is linked into this program; its file is where one of its symbols lives.
  Dl_info info;
  // dladdr finds the loaded library that contains the address of desc. If it finds none, or no
  // file name, the path is empty.
  if (!dladdr(reinterpret_cast<void*>(&VQNoteLine::desc), &info) || !info.dli_fname)
    return OdString();
  return OdString(info.dli_fname);
}

bool loadNoteModule() {
  // An already loaded module counts as success, which lets SetUp call this before each test.
  if (!odrxDynamicLinker()->getModule(noteModulePath()).isNull()) return true;
  try {
    OdRxModulePtr pModule = odrxDynamicLinker()->loadModule(noteModulePath());
    return !pModule.isNull();
  } catch (const OdError& err) {
    ADD_FAILURE() << "cannot load " << narrow(noteModulePath()) << ": "
                  << narrow(err.description());
    return false;
  }
}

bool unloadNoteModule() {
  return odrxDynamicLinker()->unloadModule(noteModulePath());
}

void NoteFixture::SetUp() {
  HostFixture::SetUp();
  // A failed ASSERT ends only this SetUp, so a derived fixture has to check HasFatalFailure before
  // it goes on.
  ASSERT_TRUE(loadNoteModule());
  ASSERT_NE(VQNoteLine::desc(), nullptr) << "the module registers its classes when it loads";
  // The host was reset after the module had installed its filter; install it again, as a
  // freshly started viewer would have it.
  yxedRegisterFilterWinMsg(&NoteMsgFilter);
  // The interaction record is a global that outlives a test, so it is reset here and again in
  // TearDown to keep one test's drag out of the next.
  g_stuMsgCallbackData = SMsgFilterCallbackData();
}

void NoteFixture::TearDown() {
  g_stuMsgCallbackData = SMsgFilterCallbackData();
  HostFixture::TearDown();
}

void NoteFixture::zoom(double unitsPerPixel) {
  ASSERT_TRUE(vqHostSetZoom(unitsPerPixel));
}

OdDbObjectId NoteFixture::add(OdDbEntity* pEnt, const OdDbObjectId& blockId) {
  OdDbObjectId id = db->addEntity(pEnt, blockId);
  EXPECT_FALSE(id.isNull());
  return id;
}

OdString NoteFixture::listingAfterTheEntityLines(OdDbEntity* pEnt) {
  vqHostClearCapturedOutput();
  // The qualified call prints the platform entity's lines alone, even when the class overrides
  // subList. Their length then tells where the note's own lines start in the full listing.
  pEnt->OdDbEntity::subList();
  const OdString common = output();
  EXPECT_FALSE(common.isEmpty()) << "the platform entity lists lines of its own";
  // Without this second clearing the common lines would be captured twice and the cut below would
  // leave one copy in the result.
  vqHostClearCapturedOutput();
  pEnt->list();
  const OdString all = output();
  EXPECT_EQ(narrow(all.left(common.getLength())), narrow(common))
      << "the platform entity's lines come first";
  return all.mid(common.getLength());
}

OdDbGripDataPtrArray gripRecords(const OdDbEntity* pEnt) {
  OdDbGripDataPtrArray grips;
  // A refusal gives an empty array, even if some records were added before it.
  if (pEnt->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0) != eOk) grips.clear();
  return grips;
}

std::vector<OdGePoint3d> gripPositions(const OdDbEntity* pEnt) {
  std::vector<OdGePoint3d> result;
  OdDbGripDataPtrArray grips;
  // The point form is tried only when this form refuses. Success with no records returns an empty
  // list at once.
  if (pEnt->getGripPoints(grips, 1.0, 5, OdGeVector3d::kZAxis, 0) == eOk) {
    for (unsigned i = 0; i < grips.size(); ++i) result.push_back(grips[i]->gripPoint());
    return result;
  }
  OdGePoint3dArray points;
  if (pEnt->getGripPoints(points) == eOk)
    for (unsigned i = 0; i < points.size(); ++i) result.push_back(points[i]);
  return result;
}

std::string narrow(const OdString& text) {
  std::string out;
  // One character out for each one in, with "?" for anything outside ASCII, so the length is kept.
  for (OdChar ch : text.str()) out += (ch >= 0 && ch < 128) ? static_cast<char>(ch) : '?';
  return out;
}

static std::string describe(const OdGePoint3d& p) {
  std::ostringstream out;
  // The default of six digits would print 1234.5678 as 1234.57 and could show two differing points
  // as equal.
  out.precision(12);
  out << "(" << p.x << ", " << p.y << ", " << p.z << ")";
  return out.str();
}

::testing::AssertionResult pointsNear(const OdGePoint3d& expected, const OdGePoint3d& actual,
                                      double tol) {
  // The tolerance applies to each axis, not to the distance: with 0.1, an offset of (0.09, 0.09,
  // 0) passes though it is about 0.127 long. A NaN coordinate fails, as its comparison is false.
  if (std::fabs(expected.x - actual.x) <= tol && std::fabs(expected.y - actual.y) <= tol &&
      std::fabs(expected.z - actual.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "expected " << describe(expected) << ", got " << describe(actual);
}

::testing::AssertionResult extentsNear(const OdDbExtents& expected, const OdDbExtents& actual,
                                       double tol) {
  ::testing::AssertionResult lo = pointsNear(expected.minPoint(), actual.minPoint(), tol);
  // The maximum is compared only once the minimum agrees, so a message names one corner even when
  // both are off.
  if (!lo) return ::testing::AssertionFailure() << "minimum: " << lo.message();
  ::testing::AssertionResult hi = pointsNear(expected.maxPoint(), actual.maxPoint(), tol);
  if (!hi) return ::testing::AssertionFailure() << "maximum: " << hi.message();
  return ::testing::AssertionSuccess();
}
