#pragma once
// Display names of texture ids, from the saved catalogue when it names them.

#include <string>
#include <utility>
#include <vector>

std::string prettyName(std::string id);

// The cached texture ids, sorted and unique, each with its display name.
std::vector<std::pair<std::string, std::string>> cachedTextures();
