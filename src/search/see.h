// Static exchange evaluation: the material a capture (or any move) wins or
// loses when both sides keep recapturing on its square with their least
// valuable piece, each free to stop.  Used by the Modern search to order
// captures and to pass over those that lose material.
#pragma once

#include "board/position.h"

// Exchange values by type (R B Q N P K), in centipawns.
inline constexpr int SEE_VALUE[7] = {0, 500, 325, 975, 325, 100, 20000};

// What the side to move of pos wins with m (negative: loses), in centipawns.
// Pins and checks are not seen; a promotion counts the new piece.
int see(const Position& pos, const Move& m);
