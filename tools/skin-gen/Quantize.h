#pragma once

#include <QImage>
#include <QList>
#include <QRgb>

namespace skingen {

// Reduces an RGB picture to 8-bit indexed colour with at most 256 palette entries (median
// cut). Every colour listed in `exact` keeps its exact value, and only pixels of exactly that
// colour use it, so e.g. pure black stays reserved for where it was painted.
// Deterministic: the same picture gives the same palette and indices.
QImage ToIndexed8(const QImage& picture, const QList<QRgb>& exact);

} // namespace skingen
