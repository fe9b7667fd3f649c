// Sine, cosine and arc tangent of floats, computed by the engine itself so that every build of
// the game gets the same bits from the same arguments. The C library's versions differ between
// targets in the last place of about one result in a hundred (the desktop's and the browser's C
// libraries round differently), which is enough to make a level's physics part ways after a few
// hundred frames.
//
// float_maths.cpp also defines the C library's `sinf`, `cosf`, `sincosf` and `atan2f` as these,
// for the whole program: the game's own `std::sin(float)` calls and the physics library's (which
// on the desktop is a shared library, compiled elsewhere) all land here.
#pragma once

namespace engine {

/// Results are the exact value rounded to the nearest float in all but rare cases, the same bits
/// on every target. sin and cos are that accurate for arguments up to 1e5 in size; further out
/// (far beyond any angle the game turns through) they are only the same everywhere. Special
/// values follow the C library: sin(±0) = ±0, sin and cos of ±inf are NaN, atan2 keeps the signs
/// of zeros.
float sin(float x);
float cos(float x);
void sinCos(float x, float& s, float& c);
float atan2(float y, float x);

}  // namespace engine
