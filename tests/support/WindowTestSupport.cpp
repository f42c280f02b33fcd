// qel: gui
#include "support/WindowTestSupport.h"

#include "platform/Form.h"

#include <QImage>

namespace testsupport {

bool openWindow(platform::Form *window)
{
    window->load();
    window->show();
    return QTest::qWaitForWindowActive(window);
}

bool giveFocus(QWidget *control)
{
    control->setFocus(Qt::MouseFocusReason);
    return QTest::qWaitFor([&] { return control->hasFocus(); });
}

bool enterTo(QWidget *from, QWidget *next)
{
    QTest::keyClick(from, Qt::Key_Return);
    return QTest::qWaitFor([&] { return next->hasFocus(); });
}

QColor shownBackground(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

} // namespace testsupport
