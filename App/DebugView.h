#pragma once

// The camera the overlay draws the player character's bones with: the view
// the game's world pass drew the frame from (the level's default view), so
// they line up; a fixed view over the origin until a level is shown. Main
// thread only.

struct TavMatrix;

namespace debugoverlay {

struct View {
    float eye[3];
    float forward[3];  // unit length
    float fieldOfView; // vertical, radians
    float nearClip;
    float farClip;
};

// The view used until a level is shown: from (2.2, 1.6, 3.6) towards
// (0, 0.9, 0), 50 degrees, clip planes 0.1 and 60.
View FigureView();
// The view this frame draws with.
const View& ActiveView();
void SetActiveView(const View& view);

// The view's camera frame (rows right, up, forward, eye) and perspective
// projection for the screen's aspect, as row-vector matrices.
void ViewMatrices(const View& view, float aspect, TavMatrix* frame, TavMatrix* projection);
// Scales v to unit length (a zero vector stays zero).
void NormaliseVector(float v[3]);
// A world point in the view's clip space (x, y, z, w).
void ProjectPoint(const View& view, float aspect, const float point[3], float out[4]);

} // namespace debugoverlay
