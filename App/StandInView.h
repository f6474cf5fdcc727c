#pragma once

// The camera the stand-in view draws with: the sample figure's, or a level's
// default view while the level is shown. The figure, the level and the
// player character's bones all draw through the active view, so they line
// up. Main thread only.

struct TavMatrix;

namespace standin {

struct View {
    float eye[3];
    float forward[3];  // unit length
    float fieldOfView; // vertical, radians
    float nearClip;
    float farClip;
};

// The figure's view: from its eye towards its target.
View FigureView();
// The view this frame draws with (the figure's until a level sets its own).
const View& ActiveView();
void SetActiveView(const View& view);

// The view's camera frame (rows right, up, forward, eye) and perspective
// projection for the screen's aspect, as row-vector matrices.
void ViewMatrices(const View& view, float aspect, TavMatrix* frame, TavMatrix* projection);
// Scales v to unit length (a zero vector stays zero).
void NormaliseVector(float v[3]);
// A world point in the view's clip space (x, y, z, w).
void ProjectPoint(const View& view, float aspect, const float point[3], float out[4]);

} // namespace standin
