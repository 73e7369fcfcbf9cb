#pragma once
// Display names of texture ids, from the saved catalogue when it names them.

#include <string>

std::string prettyName(std::string id);
