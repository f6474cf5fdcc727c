#pragma once

// What it takes to push a stiff body standing on its base over: a statue,
// or the frozen Tumbo. A level push (an impulse J, N s) at height h over the
// floor turns the body about the edge of its base it pushes it towards, with
// angular momentum J h about that edge and kinetic energy (J h)^2 / (2 I),
// I the body's moment of inertia about the edge. The body tips over when
// that energy lifts its centre of mass, at height c over the floor and a
// level distance d inside the edge, over the edge: from c to
// R = sqrt(c^2 + d^2). Anything less and it rocks back onto its base.

namespace StatueTipping {

struct Body {
    float mass = 0.0f;             // kg
    float inertiaAboutCentre = 0.0f; // kg m^2, about the level axis along the edge, through the centre of mass
    float centreHeight = 0.0f;     // m over the floor
    float edgeDistance = 0.0f;     // m, level, from the centre of mass to the edge
};

// The least impulse (N s) a level push at pushHeight (m over the floor)
// must carry to tip the body over, under gravity g (m/s^2, its size). A
// body whose centre of mass is over or past the edge already (edgeDistance
// not positive) tips at any push: 0. A body that cannot be read (mass,
// height, push height or g not positive and finite, a negative inertia)
// is not tipped by any push: infinity.
float TippingImpulse(const Body& body, float pushHeight, float g);

} // namespace StatueTipping
