// vqnote with picture and voice notes: the listing of their files and comments, the icons'
// tooltips in the SVG, and grip drags. The paths are data: markup, control characters and a
// very long path are shown as text and never break the listing or the document. The drawing
// is made here with the module's classes and saved; vqnote then reads it as any drawing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DbDatabase.h"
#include "DbFiles.h"
#include "RxDynamicLinker.h"
#include "VQNotePictrue.h"
#include "VQNoteVoice.h"
#include "VqHost.h"
#include "host_fixture.h"
#include "vqnote_runner.h"

namespace {

using vqtest::RunResult;
using vqtest::TempDir;
using vqtest::vqnote;

const std::wstring kLongPath = L"archive/" + std::wstring(3000, L'd') + L"/photo.jpg";

// Files and comments of the picture note, and how vqnote shows them.
struct Attachment {
  std::wstring path, comment;
  std::string shownPath, shownComment;  // UTF-8
};

const std::vector<Attachment>& attachments() {
  static const std::vector<Attachment> list = {
      {L"<script>alert('x')</script>&amp;.jpg", L"]]> <!-- & \"quoted\" -->",
       "<script>alert('x')</script>&amp;.jpg", "]]> <!-- & \"quoted\" -->"},
      {L"first\nFILE9 = forged\x1b[2J\x07.jpg", L"tab\there",
       "first<U+000A>FILE9 = forged<U+001B>[2J<U+0007>.jpg", "tab<U+0009>here"},
      {L"C:\\Fotos\\K\u00fcche \u5199\u771f \U0001F4F7.jpg", L"\u00e9t\u00e9 \u2014 ok",
       "C:\\Fotos\\K\xc3\xbc"
       "che \xe5\x86\x99\xe7\x9c\x9f \xf0\x9f\x93\xb7.jpg",
       "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 ok"},
      {kLongPath, L"", OdString(kLongPath).toUtf8(), ""},
  };
  return list;
}

// A drawing with the picture note "odd-picture" at (100, 50), a voice note "odd-voice" at
// (300, 50) and a plain polyline, saved to the file.
void makeDrawing(const std::string& file) {
  OdDbDatabasePtr db = resetHostForTest();
  ASSERT_FALSE(odrxDynamicLinker()->loadModule(OdString(VQNOTE_MODULE_PATH)).isNull());
  VQNotePictruePtr pPicture = VQNotePictrue::createObject();
  pPicture->SetID(L"odd-picture");
  pPicture->SetPosition(OdGePoint3d(100, 50, 0));
  for (const Attachment& a : attachments())
    ASSERT_TRUE(pPicture->AddFile(OdString(a.path), CString(a.comment)));
  db->addEntity(pPicture.get());
  VQNoteVoicePtr pVoice = VQNoteVoice::createObject();
  pVoice->SetID(L"odd-voice");
  pVoice->SetPosition(OdGePoint3d(300, 50, 0));
  pVoice->AddFile(L"voice/<b>.m4a", L"");
  pVoice->SetSeconds(65535);
  db->addEntity(pVoice.get());
  ASSERT_EQ(odSaveDatabase(db.get(), OdString::fromUtf8(file)), eOk) << odLastSaveError().toUtf8();
  pPicture.release();
  pVoice.release();
  db.release();
  vqHostReset();
}

class AttachViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file = dir.file("odd.vqd");
    makeDrawing(file);
  }
  TempDir dir;
  std::string file;
};

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(AttachViewTest, ListShowsFilesAndCommentsAsText) {
  const RunResult r = vqnote({"list", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<Attachment>& a = attachments();
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i + 1);
    EXPECT_NE(r.out.find("\nFILE" + n + " = " + a[i].shownPath + "\n"), std::string::npos);
    if (!a[i].comment.empty()) {
      EXPECT_NE(r.out.find("\nCOMMENT" + n + " = " + a[i].shownComment + "\n"), std::string::npos);
    }
  }
  EXPECT_NE(r.out.find("\nFILE1 = voice/<b>.m4a\n"), std::string::npos) << "the voice note's file";
  // No control character reached the output, and no path made a line of its own.
  for (char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_EQ(count(r.out, "\nFILE9"), 0u);
}

TEST_F(AttachViewTest, RenderGivesTheIconsTooltipsThatAreText) {
  const std::string svgFile = dir.file("odd.svg");
  const RunResult r = vqnote({"render", file, "-o", svgFile});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vqtest::SvgSummary svg = vqtest::readSvg(svgFile);
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  ASSERT_EQ(svg.notes.size(), 2u);
  const vqtest::SvgNote& picture = svg.notes[0];
  EXPECT_EQ(picture.cssClass, "VQNotePictrue");
  ASSERT_TRUE(picture.hasTooltip);
  std::string expected;
  const std::vector<Attachment>& a = attachments();
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) expected += "\n";
    expected += "File " + std::to_string(i + 1) + ": " + a[i].shownPath;
    if (!a[i].comment.empty()) expected += "\n  Comment: " + a[i].shownComment;
  }
  EXPECT_EQ(picture.tooltip, expected);
  EXPECT_GT(picture.shapes, 0);
  const vqtest::SvgNote& voice = svg.notes[1];
  ASSERT_TRUE(voice.hasTooltip);
  EXPECT_EQ(voice.tooltip, "File 1: voice/<b>.m4a");
  // The markup in the paths is text of the document, never elements of it.
  const std::string doc = vqtest::readFile(svgFile);
  EXPECT_EQ(doc.find("<script"), std::string::npos);
  EXPECT_EQ(doc.find("<b>"), std::string::npos);
  EXPECT_NE(doc.find("&lt;script&gt;"), std::string::npos);
}

TEST_F(AttachViewTest, GripsShowTheOnePositionGrip) {
  const std::string svgFile = dir.file("grips.svg");
  const RunResult r = vqnote({"render", file, "-o", svgFile, "--grips"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const vqtest::SvgSummary svg = vqtest::readSvg(svgFile);
  ASSERT_TRUE(svg.parsed) << svg.parseError;
  ASSERT_EQ(svg.notes.size(), 2u);
  EXPECT_EQ(svg.notes[0].gripGlyphs, 1);
  EXPECT_EQ(svg.notes[1].gripGlyphs, 1);
}

// The position grip dragged by vqnote: the note is moved once and keeps its lists.
TEST_F(AttachViewTest, DragMovesThePositionAndKeepsTheLists) {
  for (const char* id : {"odd-picture", "odd-voice"}) {
    SCOPED_TRACE(id);
    const std::string out = dir.file(std::string(id) + "-moved.vqd");
    const RunResult r =
        vqnote({"drag", file, "--note", id, "--grip", "0", "--by", "40,-25", "-o", out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("grip engine applied"), std::string::npos) << r.out;
    resetHostForTest();
    ASSERT_FALSE(odrxDynamicLinker()->loadModule(OdString(VQNOTE_MODULE_PATH)).isNull());
    OdDbDatabasePtr pDb = vqHostOpenDatabase(OdString::fromUtf8(out));
    ASSERT_FALSE(pDb.isNull());
    int found = 0;
    for (const OdDbObjectId& eid : pDb->entityIds(pDb->getModelSpaceId())) {
      VQNotePictruePtr pNote = VQNotePictrue::cast(eid.openObject().get());
      if (pNote.isNull()) continue;
      const bool dragged = pNote->GetID() == OdString::fromUtf8(id);
      const OdGePoint3d home =
          pNote->isA() == VQNoteVoice::desc() ? OdGePoint3d(300, 50, 0) : OdGePoint3d(100, 50, 0);
      const OdGePoint3d at = pNote->GetPosition();
      const OdGePoint3d want = dragged ? home + OdGeVector3d(40, -25, 0) : home;
      EXPECT_NEAR(at.x, want.x, 1e-9);
      EXPECT_NEAR(at.y, want.y, 1e-9);
      if (pNote->isA() == VQNotePictrue::desc()) {
        EXPECT_EQ(pNote->GetAllFile().size(), attachments().size());
      }
      ++found;
    }
    EXPECT_EQ(found, 2);
    pDb.release();
    vqHostReset();
  }
}

}  // namespace
