// qel: gui
#include "platform/MessageBox.h"

#include "platform/Hourglass.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace platform {

namespace {
// While set, show opens no window: it appends the call to g_calls and answers from g_answers.
bool g_recording = false;
// Counts every call to show, recorded or not; clearCalls leaves it as it is.
int g_shown = 0;
// Answers given by setNextAnswer, taken first in, first out by recorded shows; once it is empty,
// the default button answers.
QQueue<MsgAnswer> g_answers;
QList<MessageBoxCall> g_calls;

// The answers of a button set, left to right; defaultButton 1 picks index 0, so YesNoCancel with
// defaultButton 2 defaults to No.
QList<MsgAnswer> answersOf(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK:
        return {MsgAnswer::OK};
    case MsgButtons::OKCancel:
        return {MsgAnswer::OK, MsgAnswer::Cancel};
    case MsgButtons::AbortRetryIgnore:
        return {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore};
    case MsgButtons::YesNoCancel:
        return {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel};
    case MsgButtons::YesNo:
        return {MsgAnswer::Yes, MsgAnswer::No};
    case MsgButtons::RetryCancel:
        return {MsgAnswer::Retry, MsgAnswer::Cancel};
    }
    // Reached only by a value outside the enum's named ones.
    return {MsgAnswer::OK};
}

QMessageBox::StandardButton standardButton(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::OK:
        return QMessageBox::Ok;
    case MsgAnswer::Cancel:
        return QMessageBox::Cancel;
    case MsgAnswer::Abort:
        return QMessageBox::Abort;
    case MsgAnswer::Retry:
        return QMessageBox::Retry;
    case MsgAnswer::Ignore:
        return QMessageBox::Ignore;
    case MsgAnswer::Yes:
        return QMessageBox::Yes;
    case MsgAnswer::No:
        return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon qtIcon(MsgIcon icon)
{
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}
} // namespace

MsgAnswer MessageBox::show(QWidget *parent, const QString &text, const QString &title, MsgButtons buttons,
                           MsgIcon icon, int defaultButton, const QString &details)
{
    const QList<MsgAnswer> answers = answersOf(buttons);
    // defaultButton is one-based and clamped to the buttons there are: 0 gives the first, and 5
    // with YesNo gives No (index 1).
    const int defaultIndex = qBound(0, defaultButton - 1, int(answers.size()) - 1);
    const QString shownTitle = title.isEmpty() ? QStringLiteral("QEL") : title;
    ++g_shown;

    if (g_recording) {
        // Whether the busy pointer shows is taken as the box opens.
        g_calls.append({text, shownTitle, buttons, icon, defaultButton, details, Hourglass::showing()});
        return g_answers.isEmpty() ? answers.at(defaultIndex) : g_answers.dequeue();
    }

    QMessageBox box(qtIcon(icon), shownTitle, text, QMessageBox::NoButton, parent);
    QAbstractButton *escape = nullptr;
    for (MsgAnswer a : answers) {
        QAbstractButton *b = box.addButton(standardButton(a));
        // The last match stands, so YesNoCancel escapes with Cancel rather than No; a lone OK
        // escapes with OK, and AbortRetryIgnore has no escape button.
        if (a == MsgAnswer::Cancel || a == MsgAnswer::No || answers.size() == 1)
            escape = b;
    }
    box.setDefaultButton(standardButton(answers.at(defaultIndex)));
    if (escape)
        box.setEscapeButton(escape);
    if (!details.isEmpty())
        box.setDetailedText(details);
    // Some titles carry the message's point (the annual return names its file there): wide
    // enough that the window's title bar shows it whole. The title font is often bold.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout())) {
        // A title 200 pixels wide in the box's font asks for 200 * 6 / 5 + 120 = 360 pixels.
        const int titleWidth = box.fontMetrics().horizontalAdvance(shownTitle) * 6 / 5 + 120;
        // The spacer fills a new bottom row across every column with zero height, so it only
        // raises the minimum width.
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    const auto clicked = box.standardButton(box.clickedButton());
    for (MsgAnswer a : answers) {
        if (standardButton(a) == clicked)
            return a;
    }
    // Reached when no listed button was clicked, such as a window closed while it has no escape
    // button.
    return answers.at(defaultIndex);
}

int MessageBox::shownCount()
{
    return g_shown;
}

void MessageBox::setRecording(bool on)
{
    g_recording = on;
}

void MessageBox::setNextAnswer(MsgAnswer answer)
{
    g_answers.enqueue(answer);
}

QList<MessageBoxCall> MessageBox::calls()
{
    return g_calls;
}

void MessageBox::clearCalls()
{
    g_calls.clear();
    // Leftover queued answers go too, so they cannot answer a later test's boxes; shownCount is
    // not reset.
    g_answers.clear();
}

} // namespace platform
