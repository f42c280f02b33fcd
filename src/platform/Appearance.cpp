// qel: gui
#include "platform/Appearance.h"

#include "platform/MaskEdBox.h"

#include <QFrame>
#include <QLabel>

namespace platform {

// Unpacks a &HBBGGRR value, with red in the low byte: 0x0000FF gives QColor(255, 0, 0) and
// 0xFF0000 gives QColor(0, 0, 255).
QColor vbColor(unsigned bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void setRole(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    // Starts from the widget's current palette, so only this one role changes.
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

QFont pointFont(const QFont &base, qreal points, bool bold)
{
    QFont f = base;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QLabel *colouredLabel(QWidget *parent, const char *name, const QString &text, const QFont &font,
                      unsigned colour)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setFont(font);
    setRole(l, QPalette::WindowText, vbColor(colour));
    return l;
}

QFrame *outlineFrame(QWidget *parent, const char *name, unsigned colour)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::NoFrame);
    // Without auto-fill the Window colour is never painted and the frame shows its parent's
    // background.
    frame->setAutoFillBackground(true);
    setRole(frame, QPalette::Window, vbColor(colour));
    return frame;
}

MaskEdBox *maskedBox(QWidget *parent, const char *name, const QString &mask, int maxLength)
{
    auto *box = new MaskEdBox(parent);
    box->setObjectName(QLatin1String(name));
    // An empty mask skips both calls and leaves a plain box; the length limit applies either way.
    if (!mask.isEmpty()) {
        box->setMask(mask);
        box->setPromptChar(QLatin1Char('_'));
    }
    box->setMaxLength(maxLength);
    return box;
}

} // namespace platform
