#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// What a user types on the command line while a command asks for input. Pure logic.
//
//   ""            Enter
//   x,y           an absolute point (a third coordinate is accepted and dropped)
//   d<angle       an absolute point at distance d from the origin, angle in degrees
//   @dx,dy        a point relative to the last point ("@" alone: the last point itself)
//   @d<angle      a point at distance d from the last point
//   d             a bare number: a distance along the cursor's direction, or a value
//   K             an option keyword of the prompt ("C" of "[闭合(C)/放弃(U)]"), also by its label
// Full-width commas and angle brackets count as their ASCII forms.
struct ParsedInput {
    enum Kind { Enter, Point, RelativePoint, Number, Keyword, Invalid };
    Kind kind = Invalid;
    QPointF point; // Point: absolute; RelativePoint: the offset from the last point
    double number = 0;
    QString keyword; // the keyword as the prompt writes it ("C", "3P")
};

// One option of a prompt: "闭合(C)" is label "闭合", key "C".
struct PromptKeyword {
    QString key;
    QString label;
};

// The options a prompt offers in its "[...]" part, in order.
QVector<PromptKeyword> promptKeywords(const QString &prompt);

ParsedInput parseInput(const QString &text, const QVector<PromptKeyword> &keywords = {});
