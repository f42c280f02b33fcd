// qel: gui
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace platform {

// A top-level window of the program: laid out in twips, with a help context for F1, an
// optional default button (Enter) and cancel button (Esc), and the load, unload and resize
// steps that each window implements.
class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget *parent = nullptr);

    // Where the window first shows: cascaded from the screen's top-left corner, fully on the
    // screen (the default), or centred on the screen.
    enum class StartUpPosition { WindowsDefault, CenterScreen };
    void setStartUpPosition(StartUpPosition position) { m_startUpPosition = position; }

    void setClientSizeTwips(int width, int height);
    static void placeTwips(QWidget *control, int left, int top, int width, int height);

    void setHelpContextID(int id) { m_helpContextId = id; }
    int helpContextID() const { return m_helpContextId; }

    void setDefaultButton(QPushButton *button) { m_defaultButton = button; }
    void setCancelButton(QPushButton *button) { m_cancelButton = button; }

    // Runs the load step once; showForm() calls it before the window first shows.
    void load();
    bool isLoaded() const { return m_loaded; }
    // True once the window has been closed (its unload step ran and did not cancel).
    bool isUnloaded() const { return m_unloaded; }

protected:
    virtual void Form_Load() {}
    virtual void Form_Unload(bool &cancel) { Q_UNUSED(cancel); }
    virtual void Form_Resize() {}

    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void placeOnFirstShow();

    StartUpPosition m_startUpPosition = StartUpPosition::WindowsDefault;
    bool m_placed = false;
    int m_helpContextId = 0;
    bool m_loaded = false;
    bool m_unloaded = false;
    QPointer<QPushButton> m_defaultButton;
    QPointer<QPushButton> m_cancelButton;
};

// Shows a window modeless: loads it when it is not open, else brings the open one forward.
// Each window type exists at most once; a closed window is deleted and loads afresh next time.
template <typename F> F *showForm(QPointer<F> &slot)
{
    if (!slot) {
        slot = new F();
        slot->setAttribute(Qt::WA_DeleteOnClose);
        slot->load();
    }
    // A load step may close the window it loads; such a window never shows.
    if (slot && !slot->isUnloaded()) {
        slot->show();
        slot->raise();
        slot->activateWindow();
    }
    return slot && !slot->isUnloaded() ? slot.data() : nullptr;
}

} // namespace platform
