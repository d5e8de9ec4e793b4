#pragma once

#include <string>

class AndsfDatabase;
struct BrelAndsfParams;

// Overlays `params` with what an open database holds for an access point; an empty `apid` asks for
// the values that hold for all. Returns whether every table could be read.
bool readAndsfParams(AndsfDatabase& database, const std::string& apid, BrelAndsfParams& params);
