// qel: gui
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace platform {

// What an open-file dialog is set up with.
struct OpenFileRequest
{
    QString title;
    QString folder;        // the local folder it opens in; empty for the dialog's own choice
    QString filter;        // name patterns, such as "*.LOG"; they match regardless of letter case
    QString defaultSuffix; // added to a typed name that has none; empty for none
    bool mustExist = true; // false: a typed name that names no file is returned too
};

// The open-file dialog, answerable by tests.
class FileDialog
{
public:
    // The chosen file's local path, or empty when the user cancels.
    static QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                   const QString &filter);
    static QString getOpenFileName(QWidget *parent, const OpenFileRequest &request);

    static void setRecording(bool on);
    static void setNextAnswer(const QString &path); // empty answers as Cancel
    static QList<QString> requests();               // the folders asked for
    static QList<OpenFileRequest> openRequests();   // the whole of each request
    static void clearRequests();
};

} // namespace platform
