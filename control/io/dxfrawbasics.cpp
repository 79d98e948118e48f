#include "dxfrawbasics.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace cad {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The last value of each small group code of one object (codes from 100 on are not needed here).
class LastValues {
  public:
    explicit LastValues(const RawObject &raw) {
        for (size_t i = 0; i < raw.size(); ++i) {
            const RawGroup &g = raw.at(i);
            if (g.code >= 0 && g.code < int(m_values.size()))
                m_values[size_t(g.code)] = &g.value;
        }
    }
    // A value with nothing in it counts as not given (dxflib itself reads an uninitialised number).
    double real(int code, double fallback) const {
        const std::string *v = given(code);
        return v ? dxflibReal(*v) : fallback;
    }
    long integer(int code, long fallback) const {
        const std::string *v = given(code);
        return v ? long(int(std::strtol(v->c_str(), nullptr, 10))) : fallback;
    }
    const std::string *text(int code) const { return m_values[size_t(code)]; }

  private:
    const std::string *given(int code) const {
        const std::string *v = m_values[size_t(code)];
        if (!v || std::all_of(v->begin(), v->end(), isSpace))
            return nullptr;
        return v;
    }

    std::array<const std::string *, 100> m_values{};
};

} // namespace

double dxflibReal(const std::string &value) {
    std::string withPoints;
    const std::string *s = &value;
    if (value.find(',') != std::string::npos) {
        withPoints = value;
        std::replace(withPoints.begin(), withPoints.end(), ',', '.');
        s = &withPoints;
    }
    const char *b = s->data(), *e = b + s->size();
    while (b < e && isSpace(*b))
        ++b;
    const bool negative = b < e && *b == '-';
    if (b < e && (*b == '+' || *b == '-'))
        ++b;
    // Only digits and a point start a number (no "inf" or "nan", no second sign).
    if (b == e || !((*b >= '0' && *b <= '9') || *b == '.'))
        return 0;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large reads as the largest double, too small as 0.
        const double probe = std::strtod(std::string(b, e).c_str(), nullptr);
        v = std::isinf(probe) ? std::numeric_limits<double>::max() : 0.0;
    } else if (r.ec != std::errc()) {
        return 0;
    } else if (r.ptr < e && (*r.ptr == 'e' || *r.ptr == 'E')) {
        return 0; // an exponent mark without digits makes the whole number unreadable
    }
    return negative ? -v : v;
}

bool pointFromRaw(const RawObject &raw, PointGeom *out) {
    const LastValues values(raw);
    out->position = {values.real(10, 0), values.real(20, 0)};
    return true;
}

bool lineFromRaw(const RawObject &raw, LineGeom *out) {
    const LastValues values(raw);
    out->start = {values.real(10, 0), values.real(20, 0)};
    out->end = {values.real(11, 0), values.real(21, 0)};
    return true;
}

bool arcFromRaw(const RawObject &raw, ArcGeom *out) {
    const LastValues values(raw);
    out->center = {values.real(10, 0), values.real(20, 0)};
    out->radius = values.real(40, 0);
    out->startAngle = values.real(50, 0);
    out->endAngle = values.real(51, 0);
    return true;
}

bool circleFromRaw(const RawObject &raw, CircleGeom *out) {
    const LastValues values(raw);
    out->center = {values.real(10, 0), values.real(20, 0)};
    out->radius = values.real(40, 0);
    return true;
}

bool ellipseFromRaw(const RawObject &raw, EllipseGeom *out) {
    const LastValues values(raw);
    out->center = {values.real(10, 0), values.real(20, 0)};
    out->majorAxis = {values.real(11, 0), values.real(21, 0)};
    out->ratio = values.real(40, 1.0);
    out->startParam = values.real(41, 0);
    out->endParam = values.real(42, 2 * M_PI);
    return true;
}

bool swapEllipseAxes(EllipseGeom *e) {
    if (!(e->ratio > 1) || !std::isfinite(e->ratio))
        return false;
    // The minor axis (the major one turned a quarter, times the ratio) becomes the major one; the old
    // major axis is then the new minor one, and a point's parameter is a quarter turn less.
    const QPointF minor(-e->majorAxis.y() * e->ratio, e->majorAxis.x() * e->ratio);
    const double span = e->endParam - e->startParam;
    e->majorAxis = minor;
    e->ratio = 1 / e->ratio;
    e->startParam = std::fmod(e->startParam - M_PI / 2, 2 * M_PI);
    if (e->startParam < 0)
        e->startParam += 2 * M_PI;
    e->endParam = e->startParam + span;
    return true;
}

bool insertFromRaw(const RawObject &raw, const DxfTextCodec &codec, InsertGeom *out) {
    const LastValues values(raw);
    const std::string *name = values.text(2);
    if (!name || name->empty())
        return false;
    out->block = codec.decode(*name);
    out->position = {values.real(10, 0), values.real(20, 0)};
    out->scaleX = values.real(41, 1);
    out->scaleY = values.real(42, 1);
    out->rotation = values.real(50, 0);
    out->columns = int(std::max(1L, values.integer(70, 1)));
    out->rows = int(std::max(1L, values.integer(71, 1)));
    out->columnSpacing = values.real(44, 0);
    out->rowSpacing = values.real(45, 0);
    return true;
}

} // namespace cad
