#pragma once

// Similarity transforms of the plane (move, rotate, uniform scale, mirror and their compositions) and
// their application to every kind of entity: the geometry behind move, copy, rotate, scale and mirror.
// Non-uniform scaling is not a Transform2D: circles and texts could not follow it.

#include "entity.h"
#include "status.h"

#include <QPointF>
#include <QTransform>

namespace cad {

class Transform2D {
  public:
    Transform2D() = default; // identity

    static Transform2D translation(const QPointF &delta);
    // Counter-clockwise by `degrees` about `center`; multiples of 90 degrees are exact.
    static Transform2D rotation(const QPointF &center, double degrees);
    // Uniform scale about `center`; a factor that is not a finite number > 0 gives an invalid transform.
    static Transform2D scaling(const QPointF &center, double factor);
    // Mirror about the line through a and b; coincident points give an invalid transform.
    static Transform2D mirror(const QPointF &a, const QPointF &b);
    // The transform of a matrix that is a similarity (|scale x| == |scale y|, no shear); invalid otherwise.
    static Transform2D fromQTransform(const QTransform &matrix);

    // This transform first, then `next`.
    Transform2D then(const Transform2D &next) const;

    // Success, or why the transform cannot be applied.
    Status validity() const { return m_error.isEmpty() ? Status::success() : Status::failure(m_error); }
    bool isValid() const { return m_error.isEmpty(); }

    QPointF map(const QPointF &p) const;
    QPointF mapVector(const QPointF &v) const; // without the translation
    // The direction `degrees` (counter-clockwise from +X) after the transform, in [0, 360).
    double mapAngle(double degrees) const;
    double scaleFactor() const { return m_scale; }
    bool isMirror() const { return m_mirror; }
    // The rotation of the linear part in degrees: it is scale * R(rotation), times a flip of Y if mirrored.
    double rotationDegrees() const { return m_rotation; }
    QTransform toQTransform() const;

  private:
    // x' = a x + c y + tx, y' = b x + d y + ty (QTransform's m11, m12, m21, m22 order).
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1, m_tx = 0, m_ty = 0;
    double m_scale = 1, m_rotation = 0;
    bool m_mirror = false;
    QString m_error;

    static Transform2D invalid(const QString &why);
    static Transform2D linear(double scale, double rotationDegrees, bool mirror, const QPointF &fixedPoint);
};

// Angle in degrees brought into [0, 360).
double normalizedDegrees(double degrees);

// Applies the transform to the entity in place; an invalid transform is refused and changes nothing.
// - Arcs, ellipses and hatch arc edges stay counter-clockwise where their kind requires it (a mirror
//   swaps the ends); polyline bulges change sign under a mirror; widths and text heights scale.
// - Texts, attributes and multi-line texts stay readable under a mirror: the anchor is mirrored, the
//   characters are not reversed, and the rotation follows the mirrored baseline the way that is
//   nearest to the old rotation (aligned and fitted texts swap their two points when that reverses).
// - Inserts keep their attributes in step; a mirror gives a negative X or Y scale.
// - A dimension loses its picture block (it would stay behind); the display draws it from its points.
Status transformEntity(Entity &entity, const Transform2D &transform);
// A transformed copy. The transform must be valid; an invalid one returns the entity unchanged.
Entity transformed(const Entity &entity, const Transform2D &transform);

} // namespace cad
