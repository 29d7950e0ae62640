// The layers of a drawing: the layers command, and the choice of layers a render shows.
#pragma once

#include <string>
#include <vector>

#include "Commands.h"
#include "DbDatabase.h"

// Lists the layers of each drawing: name, colour, whether on, frozen and locked, and how many
// entities (in every block) are on it; as JSON with json.
int vqLayers(const std::vector<std::string>& files, bool json, const VqModuleChoice& module);

// The layers a render shows: with shown non-empty only those (turned on and thawed), then
// without those in hidden. A name that is no layer of the drawing is a VqUsageError that
// names the drawing's layers. Changes only the drawing in memory.
void vqChooseLayers(OdDbDatabase* pDb, const std::vector<std::string>& shown,
                    const std::vector<std::string>& hidden);

// A comma list of layer names (spaces around a name are dropped; empty names refused).
std::vector<std::string> vqParseLayerList(const std::string& text, const std::string& option);
