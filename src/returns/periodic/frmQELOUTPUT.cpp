// qel: gui
#include "returns/periodic/frmQELOUTPUT.h"

#include "data/Connection.h"
#include "data/Formats.h"
#include "data/QELModules.h"
#include "data/QelError.h"
#include "data/Recordset.h"
#include "platform/Appearance.h"
#include "platform/Clock.h"
#include "platform/CommandButton.h"
#include "platform/ControlEvents.h"
#include "platform/Hourglass.h"
#include "platform/MaskEdBox.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "returns/periodic/PendingEvents.h"
#include "returns/periodic/PeriodicReturnFormat.h"
#include "returns/periodic/PeriodicReturnWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <optional>

// The window that showWindow() hands to platform::showForm(); being a QPointer, it becomes null
// once the window is destroyed.
QPointer<frmQELOUTPUT> frmQELOUTPUT::s_window;

using platform::pointFont;
using platform::setRole;
using platform::vbColor;

namespace {

const QString kCaption = QStringLiteral(" QEL - ASCII output");
const QString kNotRecreated = QStringLiteral("Unable to re-create document from log file");
// Added to every failure message where neither the file nor the register has been changed.
const QString kNothingChanged =
    QStringLiteral(" No entry has been marked as sent, and the earlier return file is as it was.");

} // namespace

// Picks the message for each failure. Every case except RegisterAfterReplacing ends with
// kNothingChanged, since only in that case does the new file stay in place. None gives an empty
// text.
QString frmQELOUTPUT::failureText(const PeriodicReturnWriter::Outcome &outcome)
{
    using Failure = PeriodicReturnWriter::Failure;
    switch (outcome.failure) {
    case Failure::ReturnFile:
        return QStringLiteral("The return file ") + outcome.returnFile +
               QStringLiteral(" could not be written, so the return has not been created.") + kNothingChanged;
    case Failure::RowChanged:
        return QStringLiteral("An entry in the list has been changed or deleted in the register since this "
                              "window was opened, so the return has not been created.") +
               kNothingChanged +
               QStringLiteral(" Close this window and open it again to take the entries as they are now.");
    case Failure::Register:
        return QStringLiteral("The register QEL.mdb could not be updated, so the return has not been "
                              "created.") +
               kNothingChanged;
    case Failure::RegisterAfterReplacing:
        return QStringLiteral("The register QEL.mdb could not be updated, so no entry has been marked as "
                              "sent. The new return had already replaced the earlier one, which could not "
                              "be put back: ") +
               outcome.returnFile +
               QStringLiteral(" now holds the new return. If it is submitted, the same entries will be in "
                              "the next return again.");
    case Failure::Entry:
        return QStringLiteral("The return has not been created: ") + outcome.refusal +
               QStringLiteral(". Correct the entry, then close this window and open it again.") +
               kNothingChanged;
    case Failure::None:
        break;
    }
    return QString();
}

frmQELOUTPUT::frmQELOUTPUT(QWidget *parent)
    : platform::Form(parent)
{
    setWindowTitle(kCaption);
    setClientSizeTwips(4995, 3450);
    setHelpContextID(4000);
    setFont(pointFont(font(), 8.25, false));
    buildControls();

    using platform::ControlEvents;
    // The date box's focus and key events go through ControlEvents, while the buttons use their
    // clicked signals.
    ControlEvents::onGotFocus(mskPEnd, [this] { mskPEnd_GotFocus(); });
    ControlEvents::onKeyPress(mskPEnd, [this](int &key) { mskPEnd_KeyPress(key); });
    ControlEvents::onLostFocus(mskPEnd, [this] { mskPEnd_LostFocus(); });
    connect(cmdXML, &QPushButton::clicked, this, &frmQELOUTPUT::cmdXML_Click);
    connect(cmdRecreate, &QPushButton::clicked, this, &frmQELOUTPUT::cmdRecreate_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmQELOUTPUT::cmdExit_Click);
}

frmQELOUTPUT::~frmQELOUTPUT() = default;

frmQELOUTPUT *frmQELOUTPUT::showWindow()
{
    return platform::showForm(s_window);
}

void frmQELOUTPUT::buildControls()
{
    Label2 = new QLabel(QStringLiteral("Period end"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont bold = pointFont(font(), 8.25, true);
    bold.setFamily(QStringLiteral("MS Sans Serif"));
    Label2->setFont(bold);
    placeTwips(Label2, 120, 165, 1095, 255);

    // The mask puts the day first, the form that parseDayFirstDate() reads in both the leave test
    // and the run.
    mskPEnd = platform::maskedBox(this, "mskPEnd", QStringLiteral("##/##/####"), 10);
    placeTwips(mskPEnd, 1320, 120, 1215, 315);

    Label1 = new QLabel(QStringLiteral("Sample of records to be output"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 120, 600, 4755, 255);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setSortingEnabled(false);
    List1->setUniformItemSizes(true); // thousands of entries stay quick to lay out
    placeTwips(List1, 120, 855, 4755, 1935);

    auto button = [this](const char *name, const QString &caption, int left) {
        auto *b = new platform::CommandButton(caption, this);
        b->setObjectName(QLatin1String(name));
        placeTwips(b, left, 2910, 1455, 420);
        return b;
    };
    cmdXML = button("cmdXML", QStringLiteral("&Create ASCII"), 120);
    cmdRecreate = button("cmdRecreate", QStringLiteral("&Recreate"), 1770);
    cmdExit = button("cmdExit", QStringLiteral("E&xit"), 3420);

    // Each control in the list is chained to the next, so Tab runs from the date box through the
    // three buttons to the list.
    const QList<QWidget *> order{mskPEnd, cmdXML, cmdRecreate, cmdExit, List1};
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order.at(i), order.at(i + 1));
    mskPEnd->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Load and unload

void frmQELOUTPUT::Form_Load()
{
    // A fresh connection is made on each load. If it fails to open, the function returns before
    // rsQEL is made, and cmdXML_Click() checks for exactly that.
    cnQEL = std::make_unique<Connection>();
    std::optional<QString> openError;
    {
        platform::Hourglass busy;
        try {
            cnQEL->setConnectionString(GetConnectionString(QStringLiteral("QEL")));
            cnQEL->open();
        } catch (const QelError &e) {
            openError = e.description();
        }
    }
    if (openError) {
        platform::MessageBox::show(this, QStringLiteral("Unable to access the database\r\n") + *openError,
                                   QString(), platform::MsgButtons::OK, platform::MsgIcon::None);
        return;
    }

    // From here on a step that fails is skipped and nothing is reported; a run then refuses to
    // start without its snapshot.
    platform::Hourglass busy;
    // A failed query gives 0 for either ID, and that 0 goes into the sent reference without any
    // message.
    lngMinID = PendingEvents::idFrom(*cnQEL, PendingEvents::kMinIdQuery);
    lngMaxID = PendingEvents::idFrom(*cnQEL, PendingEvents::kMaxIdQuery);
    rsQEL = std::make_unique<Recordset>();
    List1->clear();
    try {
        // The list gets one entry per snapshot row, and its count later becomes the run's
        // pendingCount.
        PendingEvents::open(*rsQEL, *cnQEL);
        List1->addItems(PendingEvents::listEntries(*rsQEL));
    } catch (const QelError &) {
        // Closing the snapshot makes cmdXML_Click() refuse to run rather than write a nil return
        // while events may be pending.
        rsQEL->close();
        List1->clear();
    }

    // The proposed date is also kept in the Tag, so that refusePeriodEnd() can put it back.
    mskPEnd->setBoxText(formatDdMmYyyy(PeriodicReturnFormat::defaultPeriodEnd(platform::Clock::today())));
    mskPEnd->setTag(mskPEnd->Text());
}

void frmQELOUTPUT::Form_Unload(bool &cancel)
{
    Q_UNUSED(cancel);
    // The snapshot is closed and freed before the connection it was opened on.
    if (rsQEL && rsQEL->isOpen())
        rsQEL->close();
    rsQEL.reset();
    if (cnQEL && cnQEL->isOpen())
        cnQEL->close();
    cnQEL.reset();
}

void frmQELOUTPUT::cmdExit_Click()
{
    close();
}

// ---------------------------------------------------------------------------------------------
// The period end

void frmQELOUTPUT::mskPEnd_GotFocus()
{
    // The whole text is selected on entry, so typing replaces the date rather than adding to it.
    mskPEnd->setSelStart(0);
    mskPEnd->setSelLength(int(mskPEnd->Text().size()));
    setRole(mskPEnd, QPalette::Base, vbColor(0xFFFF00));
}

void frmQELOUTPUT::mskPEnd_KeyPress(int &keyAscii)
{
    // Only Enter is handled: it is cleared so the box does not take it, Create ASCII is enabled
    // and the focus moves there.
    if (keyAscii != 13)
        return;
    keyAscii = 0;
    cmdXML->setEnabled(true);
    cmdXML->setFocus();
}

void frmQELOUTPUT::mskPEnd_LostFocus()
{
    setRole(mskPEnd, QPalette::Base, vbColor(0xFFFFFF));
    // A date that parses is accepted as typed; the Tag is not updated, so a later refusal still
    // goes back to the proposal.
    if (parseDayFirstDate(mskPEnd->Text()).isValid())
        return;
    // After a failed open there is neither a date nor a proposal to bring back.
    if (mskPEnd->typedText().isEmpty() && mskPEnd->Tag().isEmpty())
        return;
    refusePeriodEnd();
}

void frmQELOUTPUT::refusePeriodEnd()
{
    platform::MessageBox::show(this, QStringLiteral("Invalid period end date!"), QString(),
                               platform::MsgButtons::OK, platform::MsgIcon::Exclamation);
    // The box is reset to the Tag, the proposal made by Form_Load, rather than keeping the refused
    // text.
    mskPEnd->setBoxText(mskPEnd->Tag());
}

// ---------------------------------------------------------------------------------------------
// The return

void frmQELOUTPUT::cmdXML_Click()
{
    // Without its snapshot a run would write "NilReturn" over events that may be pending.
    if (!rsQEL || !rsQEL->isOpen()) {
        platform::MessageBox::show(this,
                                   QStringLiteral("The return cannot be created: the pending entries could "
                                                  "not be read from the register when this window was "
                                                  "opened. Close this window and open it again."),
                                   kCaption, platform::MsgButtons::OK, platform::MsgIcon::Information);
        return;
    }
    // The box's leave test has run (an access key moves the focus first); a box it left holding
    // no date still writes no return.
    const QDate periodEnd = parseDayFirstDate(mskPEnd->Text());
    if (!periodEnd.isValid()) {
        refusePeriodEnd();
        return;
    }

    // Recreate's state is saved so a failed run can give it back. After a success, Recreate and
    // Create ASCII both stay disabled, so the window makes one run.
    const bool recreateWasEnabled = cmdRecreate->isEnabled();
    cmdXML->setEnabled(false);
    cmdExit->setEnabled(false);
    cmdRecreate->setEnabled(false);

    PeriodicReturnWriter::Outcome outcome;
    {
        platform::Hourglass busy;
        PeriodicReturnWriter::Inputs inputs;
        inputs.periodEnd = periodEnd;
        // The list's count stands for the snapshot's rows: 0 makes the writer write "NilReturn"
        // without reading them.
        inputs.pendingCount = List1->count();
        inputs.minId = lngMinID;
        inputs.maxId = lngMaxID;
        inputs.returnsPath = GetReturnsPath();
        PeriodicReturnWriter writer(*cnQEL, *rsQEL, inputs);
        outcome = writer.run();
        // A missing log copy does not fail the run; it is reported while the hourglass is still
        // shown, before the success message.
        if (outcome.failure == PeriodicReturnWriter::Failure::None && !outcome.logCopied) {
            platform::MessageBox::show(this,
                                       QStringLiteral("Unable to make a copy of the document [") +
                                           outcome.returnFile + QStringLiteral("] - please do this manually"),
                                       kCaption, platform::MsgButtons::OK, platform::MsgIcon::Information);
        }
    }

    if (outcome.failure != PeriodicReturnWriter::Failure::None) {
        // An entry to mend in the register is input; a file or a register that cannot be used
        // gets the information icon, as in every window.
        const bool entry = outcome.failure == PeriodicReturnWriter::Failure::Entry;
        platform::MessageBox::show(this, failureText(outcome), kCaption, platform::MsgButtons::OK,
                                   entry ? platform::MsgIcon::Exclamation : platform::MsgIcon::Information, 1,
                                   outcome.details);
        // Create ASCII stays disabled after a failure, so the window must be closed and opened
        // again, as the messages ask.
        cmdRecreate->setEnabled(recreateWasEnabled);
        cmdExit->setEnabled(true);
        return;
    }
    platform::MessageBox::show(
        this, QStringLiteral("ASCII file  [") + outcome.returnFile + QStringLiteral("]  has been created"),
        kCaption, platform::MsgButtons::OK, platform::MsgIcon::Information);
    cmdExit->setEnabled(true);
}

void frmQELOUTPUT::cmdRecreate_Click()
{
    // C:\Temp is resolved like the other paths, so the dialog opens on the folder whatever its
    // letter case on the drive.
    CD.folder = platform::Paths::resolve(QStringLiteral("C:\\Temp"));
    CD.defaultSuffix = QStringLiteral("LOG");
    CD.title = QStringLiteral("ZV Log files (Previously ASCII outputs)");
    CD.filter = QStringLiteral("*.LOG");
    // The name as typed, even of no file, so that the test below answers it.
    CD.mustExist = false;
    const QString chosen = platform::FileDialog::getOpenFileName(this, CD);
    if (chosen.isEmpty())
        return;
    // Found whatever the letter case, as typed names are on the drives the program was written for.
    const QString source = platform::Paths::resolve(chosen);
    // A chosen name that is not a plain file ends here, with the buttons left as they were.
    if (!QFileInfo(source).isFile()) {
        platform::MessageBox::show(this, kNotRecreated, kCaption, platform::MsgButtons::OK,
                                   platform::MsgIcon::Information);
        return;
    }

    // Both buttons stay disabled after a recreate, whatever its result; only Exit is given back.
    cmdRecreate->setEnabled(false);
    cmdXML->setEnabled(false);
    // The periodic return file whatever the letter case of its name, else "IRReturn.txt".
    const QString target = platform::Paths::resolve(GetReturnsPath() + PeriodicReturnFormat::kReturnFileName);
    // The target is resolved the same way run() resolves it, so the log copy replaces the existing
    // return file whatever the letter case of its name.
    if (PeriodicReturnWriter::copyOver(source, target)) {
        platform::MessageBox::show(
            this,
            QStringLiteral("ASCII file  [") + GetReturnsPath() +
                QStringLiteral("IRReturn.txt]  has been re-created from the log file."),
            kCaption, platform::MsgButtons::OK, platform::MsgIcon::Information);
    } else {
        platform::MessageBox::show(this, kNotRecreated, kCaption, platform::MsgButtons::OK,
                                   platform::MsgIcon::Information);
    }
    cmdExit->setEnabled(true);
    cmdExit->setFocus();
}
