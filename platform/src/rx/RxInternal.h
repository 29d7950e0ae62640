// Registry operations used by other parts of the runtime, not part of the platform API.
#pragma once

// Classes still registered when a library is about to be closed must not keep addresses into
// it: their class-pointer addresses and pseudo-constructors that lie in the library (given by
// its link map) are forgotten, so that deleting or creating through them later cannot reach
// unmapped memory.
void odrxForgetLibraryAddresses(const void* pLinkMap);

// The link map (struct link_map*) of the loaded object that contains an address; null if none.
const void* odrxLinkMapOf(const void* pAddress);
