// qel: gui
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

enum class MsgButtons { OK, OKCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };
enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgAnswer { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxCall
{
    QString text;
    QString title;
    MsgButtons buttons;
    MsgIcon icon;
    int defaultButton; // 1, 2 or 3: which of the buttons, left to right
    QString details;
    bool hourglass = false; // the busy pointer was showing when the box opened
};

// Every message box of the program goes through here, so that tests can answer it.
class MessageBox
{
public:
    // An empty title shows the application's title, "QEL". details, when given, is the
    // technical text behind a short sentence for the user.
    static MsgAnswer show(QWidget *parent, const QString &text, const QString &title,
                          MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                          int defaultButton = 1, const QString &details = QString());

    // How many boxes have been shown so far, answered by the user or by a test: whoever called
    // something that may ask can tell whether it did.
    static int shownCount();

    // Tests: answer from a queue (or with the default button when it is empty) and record.
    static void setRecording(bool on);
    static void setNextAnswer(MsgAnswer answer);
    static QList<MessageBoxCall> calls();
    static void clearCalls();
};

} // namespace platform
