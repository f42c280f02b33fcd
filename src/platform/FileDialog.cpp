// qel: gui
#include "platform/FileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QQueue>

namespace platform {

namespace {
// When true, getOpenFileName shows no dialog: it records each request and hands back the next
// queued answer instead.
bool g_recording = false;
// Answers queued by setNextAnswer, used first in, first out; clearRequests empties this queue
// along with the recorded requests.
QQueue<QString> g_answers;
QList<OpenFileRequest> g_requests;
} // namespace

QString FileDialog::getOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter)
{
    // The short form asks for no default suffix and for a file that already exists.
    return getOpenFileName(parent, OpenFileRequest{title, folder, filter, QString(), true});
}

QString FileDialog::getOpenFileName(QWidget *parent, const OpenFileRequest &request)
{
    if (g_recording) {
        g_requests.append(request);
        // With no answer queued this returns empty, which callers take as Cancel.
        return g_answers.isEmpty() ? QString() : g_answers.dequeue();
    }
    QFileDialog dialog(parent, request.title, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Patterns match names regardless of letter case, as on the drives the program was written for.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    // Cancel, or an accept with nothing selected, both return an empty path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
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
    // Only the folder of each request, in the order the requests were made; openRequests gives the
    // whole of each.
    QList<QString> folders;
    for (const OpenFileRequest &r : std::as_const(g_requests))
        folders.append(r.folder);
    return folders;
}

QList<OpenFileRequest> FileDialog::openRequests()
{
    return g_requests;
}

void FileDialog::clearRequests()
{
    g_requests.clear();
    g_answers.clear();
}

} // namespace platform
