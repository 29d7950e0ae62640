// Every DXF file of Debian's librecad-data (its parts library and hatch patterns, drawn by
// people outside this project) opens, lists and renders, in both builds (the whole walk takes
// about a second, six in the sanitizer build); the test prints how many files opened and how
// many entities were imported and skipped, by type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DbEntity.h"
#include "DbExtents.h"
#include "Gi/GiSvg.h"
#include "OdError.h"
#include "RxInit.h"
#include "VqDxfImport.h"

namespace fs = std::filesystem;

namespace {

const char* const kCorpus = "/usr/share/librecad";

void discardPrint(const OdString&) {}

std::string counts(const std::map<std::string, int>& m) {
  std::vector<std::pair<std::string, int>> rows(m.begin(), m.end());
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string s;
  for (const auto& r : rows)
    s += (s.empty() ? "" : ", ") + std::to_string(r.second) + " " + r.first;
  return s.empty() ? "none" : s;
}

TEST(DxfCorpus, EveryLibrecadFileOpensListsAndRenders) {
  std::vector<std::string> files;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(kCorpus, ec), end; !ec && it != end; it.increment(ec)) {
    std::string ext = it->path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (it->is_regular_file() && ext == ".dxf") files.push_back(it->path().string());
  }
  ASSERT_GT(files.size(), 1000u) << "librecad-data is not installed (scripts/setup.sh installs it)";
  std::sort(files.begin(), files.end());

  odrxInitialize();
  const OdPrintHookFn before = odGetPrintHook();
  odSetPrintHook(&discardPrint);
  std::map<std::string, int> imported, skipped;
  size_t walked = 0, opened = 0, drawn = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    ++walked;
    VqDxfImportReport report;
    OdDbDatabasePtr db;
    try {
      db = vqImportDxfFile(files[i], &report);
    } catch (const OdError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    ++opened;
    for (const auto& e : report.imported) imported[e.first] += e.second;
    for (const auto& e : report.skipped) skipped[e.first] += e.second;

    // List every entity, fit the view to the extents and render, as vqnote does.
    OdDbExtents all;
    const OdDbObjectIdArray ids = db->entityIds(db->getModelSpaceId());
    for (const OdDbObjectId& id : ids) {
      OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
      ASSERT_FALSE(pEnt.isNull()) << files[i];
      pEnt->list();
      OdDbExtents ext;
      if (pEnt->getGeomExtents(ext) == eOk && ext.isValidExtents()) all.addExt(ext);
    }
    OdGiViewParams view;
    view.widthPx = 400;
    view.heightPx = 300;
    if (all.isValidExtents()) {
      const OdGePoint3d lo = all.minPoint(), hi = all.maxPoint();
      view.centerX = (lo.x + hi.x) / 2;
      view.centerY = (lo.y + hi.y) / 2;
      const double upp = std::max((hi.x - lo.x) / 360, (hi.y - lo.y) / 270);
      if (upp > 0) view.unitsPerPixel = upp;
    }
    OdGiSvgWriter svg(view);
    for (const OdDbObjectId& id : ids) {
      OdDbEntityPtr pEnt = OdDbEntity::cast(id.openObject().get());
      svg.draw(pEnt.get());
    }
    if (svg.document().find("<svg") != std::string::npos) ++drawn;
  }
  odSetPrintHook(before);

  std::printf("librecad-data: %zu DXF files walked, %zu opened, %zu rendered\n", walked, opened,
              drawn);
  int nImported = 0, nSkipped = 0;
  for (const auto& e : imported) nImported += e.second;
  for (const auto& e : skipped) nSkipped += e.second;
  std::printf("imported %d entities: %s\n", nImported, counts(imported).c_str());
  std::printf("skipped %d entities: %s\n", nSkipped, counts(skipped).c_str());
  EXPECT_EQ(opened, walked);
  EXPECT_EQ(drawn, walked);
  // The library is mostly lines, arcs and circles; a walk that imports few of them is wrong.
  EXPECT_GT(imported["LINE"], static_cast<int>(walked) * 10);
  EXPECT_GT(nImported, nSkipped * 100);
}

}  // namespace
