// qel: gui
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace platform {

class MaskEdBox;

// Colours are given as &HBBGGRR.
QColor vbColor(unsigned bgr);

void setRole(QWidget *w, QPalette::ColorRole role, const QColor &colour);

QFont pointFont(const QFont &base, qreal points, bool bold);

// A label in the given font whose text shows in an &HBBGGRR colour.
QLabel *colouredLabel(QWidget *parent, const char *name, const QString &text, const QFont &font,
                      unsigned colour);

// A borderless frame filled with one &HBBGGRR colour; nested 30 twips apart, such frames draw
// thin coloured lines round what the innermost holds.
QFrame *outlineFrame(QWidget *parent, const char *name, unsigned colour);

// A masked box with the prompt "_"; an empty mask leaves it a plain box.
MaskEdBox *maskedBox(QWidget *parent, const char *name, const QString &mask, int maxLength);

} // namespace platform
