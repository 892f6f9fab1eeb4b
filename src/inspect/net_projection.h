// The lower-hemisphere equal-area (Schmidt) net: where an axis falls on it,
// and which axis a point of it shows. The stereonet draws with these, and
// the Kamb counts run over the net's points.

#ifndef ZEL_INSPECT_NET_PROJECTION_H
#define ZEL_INSPECT_NET_PROJECTION_H

#include <array>

// Where an axis falls on the net, in radii of the primitive circle from its
// centre: x to the east, y to the south (down the page, as in SVG).
struct net_position {
  double x = 0;
  double y = 0;
};

// The axis of trend and plunge (degrees, plunge positive downwards). An
// axis plunging upwards is drawn at its lower-hemisphere end: trend + 180,
// plunge negated. The distance from the centre is sqrt(2) sin((90 - P)/2).
net_position project_axis(double trend, double plunge);

// A unit vector (east, north, up).
using unit_vector = std::array<double, 3>;

// The axis of trend and plunge (degrees, plunge positive downwards).
unit_vector axis_vector(double trend, double plunge);

// The lower-hemisphere axis at the point p of the net (|p| <= 1; beyond
// the rim, the axis at the rim in p's direction).
unit_vector net_vector(const net_position& p);

#endif  // ZEL_INSPECT_NET_PROJECTION_H
