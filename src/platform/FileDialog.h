// qel: gui
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

// The open-file dialog, answerable by tests.
class FileDialog
{
public:
    // The chosen file's local path, or empty when the user cancels.
    static QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                   const QString &filter);

    static void setRecording(bool on);
    static void setNextAnswer(const QString &path); // empty answers as Cancel
    static QList<QString> requests();               // the folders asked for
    static void clearRequests();
};

} // namespace platform
