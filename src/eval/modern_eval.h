// The Modern search's evaluation: the designed per-node terms plus terms
// that are computed at every node instead of frozen at the root.
#pragma once

#include "board/position.h"

// Pawns, White's point of view, a multiple of 1/64: evaluate(pos) and the
// Modern-only terms.  Reads the position only; safe on any thread.
float modern_evaluate(const Position& pos);
// The Modern-only terms alone, same units.
float modern_terms(const Position& pos);
