#pragma once

#include <QMap>
#include <QString>

// The options of one control, set by settings lists ("ObjectModifyEvent=Y,EnableUndo=Y").
// Every item is kept; the engine acts on the flags it knows (see the k... names below).
class ControlSettings {
  public:
    static constexpr const char *kObjectModifyEvent = "ObjectModifyEvent";
    static constexpr const char *kCommandLineInfo = "ENABLECOMMADLINEINFO";
    static constexpr const char *kFixedCoordinates = "FixedPosDrawCoord";
    static constexpr const char *kEnableUndo = "EnableUndo";
    static constexpr const char *kGridLines = "DrawGridLine";

    // Applies a settings list; false when an item could not be read (the others still apply),
    // which is logged unless `quiet` (the caller has said so already).
    bool apply(const QString &list, bool quiet = false);
    void applyAll(const ControlSettings &other);
    QString value(const QString &name) const; // "" when never set
    bool flag(const QString &name, bool fallback = false) const;
    // The settings as a list again, in name order.
    QString text() const;

  private:
    QMap<QString, QPair<QString, QString>> m_items; // lower-case name -> (name as written, value)
};
