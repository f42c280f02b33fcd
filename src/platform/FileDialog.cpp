// qel: gui
#include "platform/FileDialog.h"

#include <QFileDialog>
#include <QQueue>

namespace platform {

namespace {
bool g_recording = false;
QQueue<QString> g_answers;
QList<QString> g_requests;
} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter)
{
    if (g_recording) {
        g_requests.append(folder);
        return g_answers.isEmpty() ? QString() : g_answers.dequeue();
    }
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

void FileDialog::setRecording(bool on)
{
    g_recording = on;
}

void FileDialog::setNextAnswer(const QString &path)
{
    g_answers.enqueue(path);
}

QList<QString> FileDialog::requests()
{
    return g_requests;
}

void FileDialog::clearRequests()
{
    g_requests.clear();
    g_answers.clear();
}

} // namespace platform
