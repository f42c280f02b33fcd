// qel: gui
#pragma once

#include <QApplication>
#include <QColor>
#include <QPointer>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>

class QComboBox;
class QWidget;

namespace platform {
class Form;
}

namespace testsupport {

// The named control of a window; a missing one ends the test run, as no assertion could follow.
template <typename T = QWidget> T *control(const QWidget *window, const QString &name)
{
    T *child = window->findChild<T *>(name);
    if (!child)
        qFatal("no control %s", qPrintable(name));
    return child;
}

// Loads and shows a window the test made; true once it is active.
bool openWindow(platform::Form *window);

// A window the test owns, as the user meets it once open() has answered true.
template <typename F> struct OwnedWindow
{
    std::unique_ptr<F> w = std::make_unique<F>();

    bool open() { return openWindow(w.get()); }
    template <typename T = QWidget> T *get(const QString &name) const { return control<T>(w.get(), name); }
};

// The one window of its kind, as the main window's button shows it.
template <typename F> struct SingleWindow
{
    QPointer<F> w;

    bool open()
    {
        w = F::showWindow();
        return w && QTest::qWaitForWindowActive(w.data());
    }
    template <typename T = QWidget> T *get(const QString &name) const { return control<T>(w.data(), name); }
};

// Focus as a click gives it; true once the control has it.
bool giveFocus(QWidget *control);

// Enter in a control, then wait for the Tab it sends to land on the next one.
bool enterTo(QWidget *from, QWidget *next);

// Mouse wheel notches (down for a positive count) over the middle of a control, delivered as the
// window system delivers them: to the innermost widget there, spontaneous, so that a widget that
// takes the focus by the wheel takes it.
void wheelOver(QWidget *control, int notches);

// Opens a combo box's own list as a person does: "Alt+Down" or "F4" in the box, which takes the
// focus first as by Tab, or "mouse" on its arrow. True once the list shows.
bool openList(QComboBox *combo, const QString &how);

// Chooses an entry of the open list by the arrow keys and Enter, or by a mouse click on it. True
// once the list has closed.
bool pickFromList(QComboBox *combo, int row, bool byMouse);

// Text arriving by the mouse, at a point of a control (its middle when none is given), as the
// window system delivers it:
// - a right click, which opens the control's context menu, then a click on the menu's entry whose
//   caption begins with `caption` ("&Paste"); true once the entry, enabled, was clicked and the
//   menu has closed;
// - a click of the middle button, which pastes the selection clipboard where there is one;
// - a drop of text dragged from another program; true when the control took the drop.
bool chooseFromContextMenu(QWidget *control, const QString &caption, QPoint at = {});
void middleClick(QWidget *control, QPoint at = {});
bool dropText(QWidget *control, const QString &text, QPoint at = {});

// Closes the open top-level windows of these kinds and lets them go.
template <typename... Windows> void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if ((qobject_cast<Windows *>(w) || ...))
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Colours as the user sees them: read from the rendered widget, since a palette role can be set
// and never painted. A box's background shows near its right edge, inside its frame.
QColor shownBackground(QWidget *w);

// Input the user gives while a handler is still busy: queued, as the window system queues it,
// for whatever runs the event loop next. A click in the middle of a button, and the window's
// close box.
void queueClick(QWidget *button);
void queueCloseBox(QWidget *window);

// Calls `painted` each time the widget is painted, while the watch lives.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<void()> painted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_painted;
};

} // namespace testsupport
