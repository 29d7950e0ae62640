// Documents: the note layer in every database the host creates or opens, the working
// database.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "DbFiles.h"
#include "DbHostAppServices.h"
#include "OdError.h"
#include "host_fixture.h"

namespace {

// Checks that the note layer is present whichever way a database becomes current: newly created,
// opened from disk, or set by hand. The tests start from the fixture's db and compare the host's
// working database by pointer after each step. Databases made with createObject() bypass the host
// and serve as the starting point without the layer.
class DocumentTest : public HostFixture {
 protected:
  std::string tempPath(const char* name) {
    return ::testing::TempDir() + "vqhost_" + std::to_string(::getpid()) + "_" + name;
  }
};

TEST_F(DocumentTest, NewDatabasesHaveTheNoteLayerAndBecomeCurrent) {
  EXPECT_TRUE(db->hasLayer(kVqNoteLayerName));
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), db.get());
  OdDbDatabasePtr second = vqHostNewDatabase();
  EXPECT_TRUE(second->hasLayer(kVqNoteLayerName));
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), second.get());
}

TEST_F(DocumentTest, TheLayerNameIsTheNotesOwn) {
  // Wrapping both sides in OdString compares the text itself instead of two pointers.
  EXPECT_EQ(
      OdString(kVqNoteLayerName),
      OdString(L"Marlowbrindle4.2-ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-note-layer-VQNoteLayer"));
}

TEST_F(DocumentTest, OpenedDrawingsGetTheNoteLayer) {
  OdDbDatabasePtr plain = OdDbDatabase::createObject();
  // Shows that the saved drawing lacks the layer, so finding it later proves that opening added
  // it.
  ASSERT_FALSE(plain->hasLayer(kVqNoteLayerName));
  const std::string path = tempPath("plain.vqd");
  ASSERT_EQ(odSaveDatabase(plain.get(), OdString(path.c_str())), eOk);
  OdDbDatabasePtr opened = vqHostOpenDatabase(OdString(path.c_str()));
  ASSERT_FALSE(opened.isNull());
  EXPECT_TRUE(opened->hasLayer(kVqNoteLayerName));
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), opened.get());
  std::remove(path.c_str());
}

TEST_F(DocumentTest, OpeningAMissingFileThrowsAndKeepsTheCurrentDocument) {
  EXPECT_THROW(vqHostOpenDatabase(OdString(tempPath("missing.vqd").c_str())), OdError);
  // The failed open must leave the fixture's database current.
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), db.get());
}

TEST_F(DocumentTest, EnsuringTheLayerTwiceAddsItOnce) {
  const OdDbObjectId first = vqHostEnsureNoteLayer(db.get());
  // Counted after the first call, so the second one must add nothing and return the same ID.
  const size_t layers = db->layerIds().size();
  EXPECT_EQ(vqHostEnsureNoteLayer(db.get()), first);
  EXPECT_EQ(db->layerIds().size(), layers);
  EXPECT_TRUE(vqHostEnsureNoteLayer(nullptr).isNull());
}

TEST_F(DocumentTest, ExistingDatabasesCanBeMadeCurrent) {
  OdDbDatabasePtr other = OdDbDatabase::createObject();
  vqHostSetCurrentDatabase(other.get());
  EXPECT_TRUE(other->hasLayer(kVqNoteLayerName));
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), other.get());
  // Closing leaves no working database, even though other still holds its own reference.
  vqHostCloseDatabase();
  EXPECT_EQ(oddbHostApplicationServices()->workingDatabase(), nullptr);
}

}  // namespace
